// Copy rules of the assistant's options and tools.
#include "ai/ozkAI_OpenAI_Audio_Assistant.h"

// Copies only the enabled flag, so any two tools of this base can be assigned to each other; any
// other source goes to TPersistent::Assign.
void TozkAI_OpenAI_Assistant_Tools_Base::Assign(const TPersistent& aSource) {
  if (auto* lSource = dynamic_cast<const TozkAI_OpenAI_Assistant_Tools_Base*>(&aSource)) {
    FEnabled = lSource->FEnabled;
    return;
  }
  TPersistent::Assign(aSource);
}

TozkAI_OpenAI_Assistant_Tools::TozkAI_OpenAI_Assistant_Tools()
    : FFileSearch(std::make_unique<TozkAI_OpenAI_Assistant_Tools_FileSearch>()),
      FCodeInterpreter(std::make_unique<TozkAI_OpenAI_Assistant_Tools_CodeInterpreter>()),
      FFunctions(std::make_unique<TozkAI_OpenAI_Assistant_Tools_Functions>()) {}

TozkAI_OpenAI_Assistant_Tools::~TozkAI_OpenAI_Assistant_Tools() = default;

// Each tool is copied in place through its own Assign, so the three owned tool objects stay the
// same objects and only their flags change.
void TozkAI_OpenAI_Assistant_Tools::Assign(const TPersistent& aSource) {
  if (auto* lSource = dynamic_cast<const TozkAI_OpenAI_Assistant_Tools*>(&aSource)) {
    FFileSearch->Assign(*lSource->FFileSearch);
    FCodeInterpreter->Assign(*lSource->FCodeInterpreter);
    FFunctions->Assign(*lSource->FFunctions);
    return;
  }
  TPersistent::Assign(aSource);
}

TozkAI_OpenAI_Assistant_Options::TozkAI_OpenAI_Assistant_Options()
    : FInstructions(std::make_unique<TStringList>()),
      FTools(std::make_unique<TozkAI_OpenAI_Assistant_Tools>()) {}

TozkAI_OpenAI_Assistant_Options::~TozkAI_OpenAI_Assistant_Options() = default;

// Writes the fields directly, without SetAnswerFormat's check: the schema and its name are copied
// together with the format, so a JSON-schema format never arrives without its schema.
void TozkAI_OpenAI_Assistant_Options::Assign(const TPersistent& aSource) {
  if (auto* lSource = dynamic_cast<const TozkAI_OpenAI_Assistant_Options*>(&aSource)) {
    FName = lSource->FName;
    FInstructions->Assign(*lSource->FInstructions);
    FModel = lSource->FModel;
    FTools->Assign(*lSource->FTools);
    FTemperature = lSource->FTemperature;
    FTopP = lSource->FTopP;
    FAnswerFormat = lSource->FAnswerFormat;
    FAnswerSchema = lSource->FAnswerSchema;
    FAnswerSchemaName = lSource->FAnswerSchemaName;
    return;
  }
  TPersistent::Assign(aSource);
}

// The JSON-schema format needs a schema set beforehand; SetAnswerSchema sets both at once.
void TozkAI_OpenAI_Assistant_Options::SetAnswerFormat(TozkAI_OpenAI_AnswerFormat aValue) {
  if (aValue == oaafJSONSchema && FAnswerSchema.empty())
    throw EozkAI_OpenAI_Assistant(u"structured output needs a schema: use SetAnswerSchema");
  FAnswerFormat = aValue;
}

void TozkAI_OpenAI_Assistant_Options::SetAnswerSchema(const std::u16string& aSchema,
                                                      const std::u16string& aName) {
  const std::u16string lProblem = JSONSyntaxProblem(aSchema);
  if (!lProblem.empty())
    throw EozkAI_OpenAI_Assistant(u"the answer schema is not valid JSON: " + lProblem);
  // The first non-blank character tells an object from other valid JSON: "  {...}" passes, while
  // "[1]" or "true" raises.
  const size_t lStart = aSchema.find_first_not_of(u" \t\r\n");
  if (aSchema[lStart] != u'{')
    throw EozkAI_OpenAI_Assistant(u"the answer schema must be a JSON object");
  // The name must be 1 to 64 ASCII letters, digits, "_" or "-": "reply_v2" passes, while "my
  // schema" fails on its space.
  const bool lNameValid =
      !aName.empty() && aName.size() <= 64 &&
      aName.find_first_not_of(
          u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-") ==
          std::u16string::npos;
  if (!lNameValid)
    throw EozkAI_OpenAI_Assistant(u"the answer schema's name \"" + aName +
                                  u"\" must be 1 to 64 letters, digits, \"_\" or \"-\"");
  // Stored only after every check has passed, so a rejected call leaves the earlier schema, name
  // and format as they were.
  FAnswerSchema = aSchema;
  FAnswerSchemaName = aName;
  FAnswerFormat = oaafJSONSchema;
}
