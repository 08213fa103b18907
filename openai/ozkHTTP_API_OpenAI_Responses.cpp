// OpenAI object model, responses family: reading and writing of responses, their tools, items,
// content parts and annotations, stream events, conversations and item lists.
#include "openai/ozkHTTP_API_OpenAI_Responses.h"

#include "openai/ozkHTTP_API_OpenAI_ResponsesItems.h"
#include "openai/ozkHTTP_API_OpenAI_ResponsesTools.h"

namespace {

// Creates the list on first use, so each list accessor built on it never returns null; writers
// that test the member directly (as at 117 and 559) avoid creating it.
TStringList* LazyList(std::unique_ptr<TStringList>& aList) {
  if (!aList) aList = std::make_unique<TStringList>();
  return aList.get();
}

// An absent member and a JSON null are treated alike, so callers can map both to empty text with a
// single test.
bool IsNullMember(const TozkObjectJSON* aMember) {
  return !aMember || aMember->JSONType() == ozkJSONNull;
}

} // namespace

std::u16string TozkOpenAIClass_Responses::ReadText(std::u16string_view aName,
                                                   TozkObjectJSON* aMember) {
  // The member is looked up first, so ReadString is only called for a member that exists and is
  // not null; absent also gives empty text.
  return IsNullMember(FindMember(aName, aMember)) ? std::u16string() : ReadString(aName, aMember);
}

std::u16string TozkOpenAIClass_Responses::ReadTextOrJSON(std::u16string_view aName,
                                                         TozkObjectJSON* aMember) {
  // Objects and lists come back as their JSON text, undecoded; a tool_choice of
  // {"type":"function","name":"f"} stays that text, while "auto" passes through ReadText and is
  // decoded.
  TozkObjectJSON* lMember = FindMember(aName, aMember);
  if (lMember && (lMember->JSONType() == ozkJSONObject || lMember->JSONType() == ozkJSONList))
    return ValueText(*lMember);
  return ReadText(aName, aMember);
}

void TozkOpenAIClass_Responses::DropMember(TozkJSON& aDoc, std::u16string_view aName) {
  // The member stays in its place, emptied and made a list whatever it held (null, text).
  if (TozkObjectJSON* lMember = aDoc.GetNode(aName)) {
    lMember->Clear();
    lMember->SetJSONType(ozkJSONList);
  }
}

// --- Tools ---------------------------------------------------------------------------------------

std::unique_ptr<TozkOpenAIClass_ResponseTool>
TozkOpenAIClass_ResponseTool::CreateFromItem(TozkOpenAIClass& aParent, TozkObjectJSON& aItem) {
  // Types are tested in this order and the first match chooses the class.
  std::u16string lType = ItemType(aItem);
  if (lType == u"file_search")
    return CreateFromMember<TozkOpenAIClass_ResponseTool_FileSearch>(aParent, aItem);
  if (lType == u"code_interpreter")
    return CreateFromMember<TozkOpenAIClass_ResponseTool_CodeInterpreter>(aParent, aItem);
  if (lType == u"function")
    return CreateFromMember<TozkOpenAIClass_ResponseTool_Function>(aParent, aItem);
  // A starts-with test (rfind at position 0): "web_search" and any type beginning with it, such as
  // "web_search_preview", make the web search tool.
  if (lType.rfind(u"web_search", 0) == 0)
    return CreateFromMember<TozkOpenAIClass_ResponseTool_WebSearch>(aParent, aItem);
  if (lType == u"mcp") return CreateFromMember<TozkOpenAIClass_ResponseTool_Mcp>(aParent, aItem);
  if (lType == u"custom")
    return CreateFromMember<TozkOpenAIClass_ResponseTool_Custom>(aParent, aItem);
  if (lType == u"computer_use_preview")
    return CreateFromMember<TozkOpenAIClass_ResponseTool_ComputerUsePreview>(aParent, aItem);
  if (lType == u"image_generation")
    return CreateFromMember<TozkOpenAIClass_ResponseTool_ImageGeneration>(aParent, aItem);
  // Only the fallback checks the JSON type: an element of an unmatched type that is not an object
  // gives no tool.
  if (aItem.JSONType() != ozkJSONObject) return nullptr;
  return CreateFromMember<TozkOpenAIClass_ResponseTool>(aParent, aItem);
}

void TozkOpenAIClass_ResponseTool::DoReadJSON() {
  // Empty when "type" is absent or not text, and then DoWriteJSON writes no "type".
  F_Type = ReadType();
}

void TozkOpenAIClass_ResponseTool::DoWriteJSON() {
  if (!F_Type.empty()) GetJSON()->AddPair(u"type", F_Type);
}

TStringList* TozkOpenAIClass_ResponseTool_FileSearch::VectorStoreIds() {
  return LazyList(FVectorStoreIds);
}

void TozkOpenAIClass_ResponseTool_FileSearch::DoReadJSON() {
  TozkOpenAIClass_ResponseTool::DoReadJSON();
  // The accessor creates the list before it is filled, so the read never goes through a null
  // pointer.
  ReadStringList(u"vector_store_ids", *VectorStoreIds());
  FMaxNumResults = ReadInteger(u"max_num_results");
}

void TozkOpenAIClass_ResponseTool_FileSearch::DoWriteJSON() {
  TozkOpenAIClass_ResponseTool::DoWriteJSON();
  TozkJSON* lDoc = GetJSON();
  // The accessor is used rather than the member, so a tool whose ids were never touched still
  // writes an empty "vector_store_ids" array.
  WriteList(*lDoc, u"vector_store_ids", *VectorStoreIds());
  // 0 or a negative value leaves the member out.
  if (FMaxNumResults > 0) lDoc->AddPair(u"max_num_results", FMaxNumResults);
}

TStringList* TozkOpenAIClass_ResponseTool_CodeInterpreter::FileIds() {
  return LazyList(FFileIds);
}

void TozkOpenAIClass_ResponseTool_CodeInterpreter::DoReadJSON() {
  TozkOpenAIClass_ResponseTool::DoReadJSON();
  // Both fields are reset first, so reading an object again does not keep the container id or
  // files of an earlier read.
  FContainerId.clear();
  FileIds()->Clear();
  TozkObjectJSON* lContainer = FindMember(u"container");
  // Without "container" both stay empty, and writing then gives the automatic container.
  if (!lContainer) return;
  // Only "file_ids" is taken from an object container; its own "type" is not kept, and writing
  // always gives "auto".
  if (lContainer->JSONType() == ozkJSONObject)
    ReadStringList(u"file_ids", *FileIds(), lContainer);
  else
    FContainerId = ReadText(u"container");
}

void TozkOpenAIClass_ResponseTool_CodeInterpreter::DoWriteJSON() {
  TozkOpenAIClass_ResponseTool::DoWriteJSON();
  TozkJSON* lDoc = GetJSON();
  // A container id takes precedence over the file list: with both set, only the id is written and
  // FileIds is ignored.
  if (!FContainerId.empty()) {
    lDoc->AddPair(u"container", FContainerId);
    return;
  }
  // Built as a nested object, e.g. {"type":"auto","file_ids":["f1"]}.
  TozkJSON* lAuto = lDoc->AddObject(u"container", u"")->JSONObject();
  lAuto->AddPair(u"type", u"auto");
  // Tested through the member, so writing does not create the list; "file_ids" is left out when
  // there are none.
  if (FFileIds && FFileIds->Count() > 0) WriteList(*lAuto, u"file_ids", *FFileIds);
}

// --- Annotations ---------------------------------------------------------------------------------

std::unique_ptr<TozkOpenAIClass_ResponseAnnotation>
TozkOpenAIClass_ResponseAnnotation::CreateFromItem(TozkOpenAIClass& aParent,
                                                   TozkObjectJSON& aItem) {
  std::u16string lType = ItemType(aItem);
  if (lType == u"file_citation")
    return CreateFromMember<TozkOpenAIClass_ResponseAnnotation_FileCitation>(aParent, aItem);
  if (lType == u"file_path")
    return CreateFromMember<TozkOpenAIClass_ResponseAnnotation_FilePath>(aParent, aItem);
  if (lType == u"url_citation")
    return CreateFromMember<TozkOpenAIClass_ResponseAnnotation_UrlCitation>(aParent, aItem);
  // Only the fallback checks the JSON type; a non-object element of an unmatched type gives no
  // annotation.
  if (aItem.JSONType() != ozkJSONObject) return nullptr;
  return CreateFromMember<TozkOpenAIClass_ResponseAnnotation>(aParent, aItem);
}

std::unique_ptr<TozkOpenAIClass_ResponseAnnotation>
TozkOpenAIClass_ResponseAnnotation::CreateFromText(const std::u16string& aJSON) {
  // The text is parsed here only to pick the class; the chosen class is then constructed from the
  // same text.
  TozkJSON lDoc;
  lDoc.Read(aJSON);
  std::u16string lType = DocumentType(&lDoc);
  if (lType == u"file_citation")
    return std::make_unique<TozkOpenAIClass_ResponseAnnotation_FileCitation>(aJSON);
  if (lType == u"file_path")
    return std::make_unique<TozkOpenAIClass_ResponseAnnotation_FilePath>(aJSON);
  if (lType == u"url_citation")
    return std::make_unique<TozkOpenAIClass_ResponseAnnotation_UrlCitation>(aJSON);
  // Unlike CreateFromItem, this always returns an object, even for text that is not a JSON object.
  return std::make_unique<TozkOpenAIClass_ResponseAnnotation>(aJSON);
}

void TozkOpenAIClass_ResponseAnnotation::DoReadJSON() {
  F_Type = ReadType();
}

void TozkOpenAIClass_ResponseAnnotation::DoWriteJSON() {
  if (!F_Type.empty()) GetJSON()->AddPair(u"type", F_Type);
}

void TozkOpenAIClass_ResponseAnnotation_FileCitation::DoReadJSON() {
  TozkOpenAIClass_ResponseAnnotation::DoReadJSON();
  // A null or absent id or filename becomes empty text rather than "null".
  FFileId = ReadText(u"file_id");
  FFilename = ReadText(u"filename");
  F_Index = ReadInteger(u"index");
}

void TozkOpenAIClass_ResponseAnnotation_FileCitation::DoWriteJSON() {
  TozkOpenAIClass_ResponseAnnotation::DoWriteJSON();
  TozkJSON* lDoc = GetJSON();
  // Every member is written even when empty or 0; the filename is free text and goes through
  // WriteQuotedText.
  lDoc->AddPair(u"file_id", FFileId);
  WriteQuotedText(*lDoc, u"filename", FFilename);
  lDoc->AddPair(u"index", F_Index);
}

void TozkOpenAIClass_ResponseAnnotation_FilePath::DoReadJSON() {
  TozkOpenAIClass_ResponseAnnotation::DoReadJSON();
  FFileId = ReadText(u"file_id");
  F_Index = ReadInteger(u"index");
}

void TozkOpenAIClass_ResponseAnnotation_FilePath::DoWriteJSON() {
  TozkOpenAIClass_ResponseAnnotation::DoWriteJSON();
  TozkJSON* lDoc = GetJSON();
  // Both members are written even when empty or 0.
  lDoc->AddPair(u"file_id", FFileId);
  lDoc->AddPair(u"index", F_Index);
}

void TozkOpenAIClass_ResponseAnnotation_UrlCitation::DoReadJSON() {
  TozkOpenAIClass_ResponseAnnotation::DoReadJSON();
  FUrl = ReadText(u"url");
  FTitle = ReadText(u"title");
  FStartIndex = ReadInteger(u"start_index");
  FEndIndex = ReadInteger(u"end_index");
}

void TozkOpenAIClass_ResponseAnnotation_UrlCitation::DoWriteJSON() {
  TozkOpenAIClass_ResponseAnnotation::DoWriteJSON();
  TozkJSON* lDoc = GetJSON();
  // The URL goes out as a plain pair; only the title is free text.
  lDoc->AddPair(u"url", FUrl);
  WriteQuotedText(*lDoc, u"title", FTitle);
  lDoc->AddPair(u"start_index", FStartIndex);
  lDoc->AddPair(u"end_index", FEndIndex);
}

// --- Content parts -------------------------------------------------------------------------------

std::unique_ptr<TozkOpenAIClass_ResponseContent>
TozkOpenAIClass_ResponseContent::CreateFromItem(TozkOpenAIClass& aParent, TozkObjectJSON& aItem) {
  std::u16string lType = ItemType(aItem);
  if (lType == u"input_image")
    return CreateFromMember<TozkOpenAIClass_ResponseContent_Image>(aParent, aItem);
  if (lType == u"input_file")
    return CreateFromMember<TozkOpenAIClass_ResponseContent_File>(aParent, aItem);
  // Only the fallback checks the JSON type; image and file parts are made whatever their element's
  // shape.
  if (aItem.JSONType() != ozkJSONObject) return nullptr;
  return CreateFromMember<TozkOpenAIClass_ResponseContent>(aParent, aItem);
}

std::unique_ptr<TozkOpenAIClass_ResponseContent>
TozkOpenAIClass_ResponseContent::CreateFromText(const std::u16string& aJSON) {
  TozkJSON lDoc;
  lDoc.Read(aJSON);
  std::u16string lType = DocumentType(&lDoc);
  if (lType == u"input_image")
    return std::make_unique<TozkOpenAIClass_ResponseContent_Image>(aJSON);
  if (lType == u"input_file") return std::make_unique<TozkOpenAIClass_ResponseContent_File>(aJSON);
  // Any other type, including text that is not a JSON object, is built as the base part class.
  return std::make_unique<TozkOpenAIClass_ResponseContent>(aJSON);
}

namespace {

// The part types whose text is stored under "text" and which this class writes in full.
bool IsTextPart(std::u16string_view aType) {
  return aType == u"input_text" || aType == u"output_text" || aType == u"text" ||
         aType == u"summary_text" || aType == u"reasoning_text";
}

} // namespace

void TozkOpenAIClass_ResponseContent::DoReadJSON() {
  F_Type = ReadType();
  // A refusal keeps its text under "refusal"; e.g. {"type":"refusal","refusal":"No"} gives Text
  // "No". Every other type reads "text", which is empty when absent.
  FText = ReadText(F_Type == u"refusal" ? u"refusal" : u"text");
  // Annotations are read for every part type, but they are written back for output_text only.
  ReadObjectArray(u"annotations", FAnnotations, TozkOpenAIClass_ResponseAnnotation::CreateFromItem);
}

void TozkOpenAIClass_ResponseContent::DoWriteJSON() {
  TozkJSON* lDoc = GetJSON();
  // Unlike items and tools, "type" is written even when it is empty.
  lDoc->AddPair(u"type", F_Type);
  if (F_Type == u"refusal") {
    WriteQuotedText(*lDoc, u"refusal", FText);
    return;
  }
  // A part of a type this class does not know keeps its JSON as it was read.
  if (!IsTextPart(F_Type)) return;
  WriteQuotedText(*lDoc, u"text", FText);
  // input_text and the other text types write only "type" and "text"; annotations and logprobs
  // belong to output_text.
  if (F_Type != u"output_text") return;
  WriteArray(*lDoc, u"annotations", FAnnotations);
  // The model keeps no log probabilities; those the document holds stay as they are.
  if (!lDoc->GetNode(u"logprobs")) lDoc->AddArray(u"logprobs", u"");
}

// --- Items ---------------------------------------------------------------------------------------

namespace {

// The class of an item: its "type", or "message" for the short form of input messages (no
// "type", a "role").
enum class TItemKind {
  // Falls back to the base item class, which keeps the element's JSON.
  Other,
  Message,
  FileSearchCall,
  CodeInterpreterCall,
  FunctionCall,
  FunctionCallOutput,
  Reasoning,
  WebSearchCall,
  CustomToolCall
};

TItemKind ItemKindOf(std::u16string_view aType, bool aHasRole) {
  // {"role":"user","content":"Hi"} has no type but a role, so it is a Message; an element with
  // neither is Other.
  if (aType == u"message" || (aType.empty() && aHasRole)) return TItemKind::Message;
  if (aType == u"file_search_call") return TItemKind::FileSearchCall;
  if (aType == u"code_interpreter_call") return TItemKind::CodeInterpreterCall;
  if (aType == u"function_call") return TItemKind::FunctionCall;
  if (aType == u"function_call_output") return TItemKind::FunctionCallOutput;
  if (aType == u"reasoning") return TItemKind::Reasoning;
  if (aType == u"web_search_call") return TItemKind::WebSearchCall;
  if (aType == u"custom_tool_call") return TItemKind::CustomToolCall;
  return TItemKind::Other;
}

// The item of each kind, made by aMake<T>.
template <class TMake>
std::unique_ptr<TozkOpenAIClass_ResponseItem> MakeItem(TItemKind aKind, TMake aMake) {
  // Maps the kind to a class and lets aMake construct it, so the same switch serves both building
  // from a member and building from text.
  switch (aKind) {
  case TItemKind::Message:
    // The class cannot be deduced from any argument, so the lambda's template call operator is
    // named explicitly with the template keyword.
    return aMake.template operator()<TozkOpenAIClass_ResponseItem_Message>();
  case TItemKind::FileSearchCall:
    return aMake.template operator()<TozkOpenAIClass_ResponseItem_FileSearchCall>();
  case TItemKind::CodeInterpreterCall:
    return aMake.template operator()<TozkOpenAIClass_ResponseItem_CodeInterpreterCall>();
  case TItemKind::FunctionCall:
    return aMake.template operator()<TozkOpenAIClass_ResponseItem_FunctionCall>();
  case TItemKind::FunctionCallOutput:
    return aMake.template operator()<TozkOpenAIClass_ResponseItem_FunctionCallOutput>();
  case TItemKind::Reasoning:
    return aMake.template operator()<TozkOpenAIClass_ResponseItem_Reasoning>();
  case TItemKind::WebSearchCall:
    return aMake.template operator()<TozkOpenAIClass_ResponseItem_WebSearchCall>();
  case TItemKind::CustomToolCall:
    return aMake.template operator()<TozkOpenAIClass_ResponseItem_CustomToolCall>();
  case TItemKind::Other:
    break;
  }
  // Other leaves the switch, and so does any enum value without a case, so every path returns an
  // object.
  return aMake.template operator()<TozkOpenAIClass_ResponseItem>();
}

} // namespace

std::unique_ptr<TozkOpenAIClass_ResponseItem>
TozkOpenAIClass_ResponseItem::CreateFromItem(TozkOpenAIClass& aParent, TozkObjectJSON& aItem) {
  // Non-object elements are rejected before any type lookup, including the ones that would be
  // messages.
  if (aItem.JSONType() != ozkJSONObject) return nullptr;
  TozkJSON* lNested = aItem.NestedJSON();
  // An element with no nested document counts as having no role.
  bool lHasRole = lNested && lNested->GetNode(u"role");
  return MakeItem(ItemKindOf(ItemType(aItem), lHasRole),
                  [&]<class T>() -> std::unique_ptr<TozkOpenAIClass_ResponseItem> {
                    return CreateFromMember<T>(aParent, aItem);
                  });
}

std::unique_ptr<TozkOpenAIClass_ResponseItem>
TozkOpenAIClass_ResponseItem::CreateFromText(const std::u16string& aJSON) {
  TozkJSON lDoc;
  lDoc.Read(aJSON);
  // A top-level array gives no item; any other text, including an object of unknown type, gives
  // one.
  if (lDoc.IsArray()) return nullptr;
  return MakeItem(ItemKindOf(DocumentType(&lDoc), lDoc.GetNode(u"role") != nullptr),
                  [&]<class T>() -> std::unique_ptr<TozkOpenAIClass_ResponseItem> {
                    return std::make_unique<T>(aJSON);
                  });
}

void TozkOpenAIClass_ResponseItem::DoReadJSON() {
  F_Type = ReadType();
  // A null id or status reads as empty, so it is left out when the item is written again.
  FId = ReadText(u"id");
  FStatus = ReadText(u"status");
}

void TozkOpenAIClass_ResponseItem::DoWriteJSON() {
  TozkJSON* lDoc = GetJSON();
  // Empty fields are left out; a base item read from text keeps the members it was read with.
  if (!F_Type.empty()) lDoc->AddPair(u"type", F_Type);
  if (!FId.empty()) lDoc->AddPair(u"id", FId);
  if (!FStatus.empty()) lDoc->AddPair(u"status", FStatus);
}

void TozkOpenAIClass_ResponseItem_Message::DoReadJSON() {
  TozkOpenAIClass_ResponseItem::DoReadJSON();
  // The short form names no type; the item is a message all the same.
  if (_Type().empty()) Set_Type(u"message");
  FRole = ReadText(u"role");
  // Both content forms are cleared, so after a read exactly one of them can hold data.
  FContentText.clear();
  FContent.clear();
  TozkObjectJSON* lContent = FindMember(u"content");
  // Only a JSON string goes to ContentText ("content":"Hi" gives "Hi" and no parts); an array,
  // null or absent content goes to the part reader.
  if (lContent && lContent->JSONType() == ozkJSONString)
    FContentText = ReadString(u"content");
  else
    ReadObjectArray(u"content", FContent, TozkOpenAIClass_ResponseContent::CreateFromItem);
}

void TozkOpenAIClass_ResponseItem_Message::DoWriteJSON() {
  TozkOpenAIClass_ResponseItem::DoWriteJSON();
  TozkJSON* lDoc = GetJSON();
  if (!FRole.empty()) lDoc->AddPair(u"role", FRole);
  // With both set, ContentText is written and the parts are left out.
  if (!FContentText.empty())
    WriteQuotedText(*lDoc, u"content", FContentText);
  else
    WriteArray(*lDoc, u"content", FContent);
}

std::u16string TozkOpenAIClass_ResponseItem_Message::Text() const {
  // ContentText short-circuits; otherwise every non-refusal part adds its Text with no separator,
  // so parts "Hello, " and "world" give "Hello, world".
  if (!FContentText.empty()) return FContentText;
  std::u16string lText;
  for (const auto& lPart : FContent)
    if (lPart && lPart->_Type() != u"refusal") lText += lPart->Text();
  return lText;
}

TStringList* TozkOpenAIClass_ResponseItem_FileSearchCall::Queries() {
  return LazyList(FQueries);
}

TStringList* TozkOpenAIClass_ResponseItem_FileSearchCall::Results() {
  return LazyList(FResults);
}

void TozkOpenAIClass_ResponseItem_FileSearchCall::DoReadJSON() {
  TozkOpenAIClass_ResponseItem::DoReadJSON();
  // The accessor creates the list before it is filled.
  ReadStringList(u"queries", *Queries());
  // After this call FResults exists, so the loop below can use the member directly.
  Results()->Clear();
  TozkObjectJSON* lResults = FindMember(u"results");
  // An absent or null "results" leaves the list empty.
  if (!lResults || !lResults->NestedJSON()) return;
  for (const auto& lResult : lResults->NestedJSON()->Members()) {
    TozkJSON* lFields = lResult->NestedJSON();
    // Elements that are not objects add no line.
    if (!lFields) continue;
    // A null or absent side gives an empty string, so a result with only text "x" becomes "=x".
    TozkObjectJSON* lFile = lFields->GetNode(u"file_id");
    TozkObjectJSON* lText = lFields->GetNode(u"text");
    // Escapes kept: a decoded line break would split the entry.
    FResults->Add((IsNullMember(lFile) ? std::u16string() : ValueText(*lFile)) + u"=" +
                  (IsNullMember(lText) ? std::u16string() : ValueText(*lText)));
  }
}

void TozkOpenAIClass_ResponseItem_CodeInterpreterCall::DoReadJSON() {
  TozkOpenAIClass_ResponseItem::DoReadJSON();
  FContainerId = ReadText(u"container_id");
  FCode = ReadText(u"code");
  // Reset before the loop, because the logs are appended.
  FLogs.clear();
  TozkObjectJSON* lOutputs = FindMember(u"outputs");
  if (!lOutputs || !lOutputs->NestedJSON()) return;
  for (const auto& lOutput : lOutputs->NestedJSON()->Members()) {
    // Outputs of any type other than "logs" are skipped.
    if (ItemType(*lOutput) != u"logs") continue;
    // The lookup runs inside the output element, and the logs of several outputs are joined with
    // no separator.
    FLogs += ReadText(u"logs", lOutput.get());
  }
}

// --- Usage ---------------------------------------------------------------------------------------

void TozkOpenAIClass_ResponseUsage::DoReadJSON() {
  FInputTokens = ReadInteger(u"input_tokens");
  TozkObjectJSON* lInput = FindMember(u"input_tokens_details");
  // Without the details object, both counts are 0.
  FCachedTokens = lInput ? ReadInteger(u"cached_tokens", lInput) : 0;
  FCacheWriteTokens = lInput ? ReadInteger(u"cache_write_tokens", lInput) : 0;
  FOutputTokens = ReadInteger(u"output_tokens");
  TozkObjectJSON* lOutput = FindMember(u"output_tokens_details");
  // Without output details, the reasoning count is 0.
  FReasoningTokens = lOutput ? ReadInteger(u"reasoning_tokens", lOutput) : 0;
  FTotalTokens = ReadInteger(u"total_tokens");
}

// --- Text format and reasoning -------------------------------------------------------------------

void TozkOpenAIClass_ResponseTextFormat::DoReadJSON() {
  // A null type reads as empty, and then only an empty "type" is written.
  F_Type = ReadText(u"type");
  F_Name = ReadText(u"name");
  FDescription = ReadText(u"description");
  FSchema = ReadTextOrJSON(u"schema");
  FStrict = ReadBoolean(u"strict");
}

void TozkOpenAIClass_ResponseTextFormat::DoWriteJSON() {
  TozkJSON* lDoc = GetJSON();
  lDoc->AddPair(u"type", F_Type);
  // "text" and "json_object" write only their type; name, schema and the other fields are dropped
  // for them.
  if (F_Type != u"json_schema") return;
  // The name is written even when empty.
  lDoc->AddPair(u"name", F_Name);
  if (!FDescription.empty()) WriteQuotedText(*lDoc, u"description", FDescription);
  // AddObject takes JSON text, so an empty schema is replaced by "{}".
  lDoc->AddObject(u"schema", FSchema.empty() ? u"{}" : FSchema);
  if (FStrict) lDoc->AddPair(u"strict", true);
}

void TozkOpenAIClass_ResponseReasoning::DoReadJSON() {
  FEffort = ReadText(u"effort");
  FSummary = ReadText(u"summary");
}

void TozkOpenAIClass_ResponseReasoning::DoWriteJSON() {
  TozkJSON* lDoc = GetJSON();
  if (!FEffort.empty()) lDoc->AddPair(u"effort", FEffort);
  if (!FSummary.empty()) lDoc->AddPair(u"summary", FSummary);
}

// --- Responses -----------------------------------------------------------------------------------

TStringList* TozkOpenAIClass_Response_Base::MetaData() {
  return LazyList(FMetaData);
}

void TozkOpenAIClass_Response_Base::DoReadJSON() {
  FModel = ReadText(u"model");
  FInstructions = ReadText(u"instructions");
  TozkObjectJSON* lConversation = FindMember(u"conversation");
  if (lConversation && lConversation->JSONType() == ozkJSONObject)
    FConversation = ReadText(u"id", lConversation);
  else
    FConversation = ReadText(u"conversation");
  FPreviousResponseId = ReadText(u"previous_response_id");
  ReadObjectArray(u"tools", FTools, TozkOpenAIClass_ResponseTool::CreateFromItem);
  FToolChoice = ReadTextOrJSON(u"tool_choice");
  TozkObjectJSON* lParallel = FindMember(u"parallel_tool_calls");
  // Absent and null both count as not set; a read without the member leaves ParallelToolCalls
  // false, not the default true.
  FParallelToolCallsSet = !IsNullMember(lParallel);
  FParallelToolCalls = FParallelToolCallsSet && ReadBoolean(u"parallel_tool_calls");
  FTemperature = ReadDouble(u"temperature");
  FTopP = ReadDouble(u"top_p");
  FMaxOutputTokens = ReadInteger(u"max_output_tokens");
  TozkObjectJSON* lText = FindMember(u"text");
  TozkObjectJSON* lFormat =
      lText && lText->JSONType() == ozkJSONObject ? FindMember(u"format", lText) : nullptr;
  if (lFormat && lFormat->JSONType() == ozkJSONObject)
    ReadChildMember(*this, *TextFormat(), *lFormat);
  else
    FTextFormat.reset();
  FVerbosity = lText && lText->JSONType() == ozkJSONObject ? ReadText(u"verbosity", lText) : u"";
  TozkObjectJSON* lReasoning = FindMember(u"reasoning");
  if (lReasoning && lReasoning->JSONType() == ozkJSONObject)
    ReadChildMember(*this, *Reasoning(), *lReasoning);
  else
    FReasoning.reset();
  FTruncation = ReadText(u"truncation");
  // Cleared first, so entries from an earlier read do not remain.
  MetaData()->Clear();
  ReadMetaData(u"metadata", MetaData());
  FBackground = ReadBoolean(u"background");
  FServiceTier = ReadText(u"service_tier");
  FPromptCacheKey = ReadText(u"prompt_cache_key");
  FSafetyIdentifier = ReadText(u"safety_identifier");
}

void TozkOpenAIClass_Response_Base::DoWriteJSON() {
  // Head then tail with no input between them; the request's writer puts its input between the
  // two.
  WriteHead(*GetJSON());
  WriteTail(*GetJSON());
}

void TozkOpenAIClass_Response_Base::WriteHead(TozkJSON& aDoc) {
  if (!FModel.empty()) aDoc.AddPair(u"model", FModel);
  if (!FInstructions.empty()) WriteQuotedText(aDoc, u"instructions", FInstructions);
}

void TozkOpenAIClass_Response_Base::WriteTail(TozkJSON& aDoc) {
  if (!FConversation.empty()) aDoc.AddPair(u"conversation", FConversation);
  if (!FPreviousResponseId.empty()) aDoc.AddPair(u"previous_response_id", FPreviousResponseId);
  if (!FTools.empty()) WriteArray(aDoc, u"tools", FTools);
  if (!FToolChoice.empty()) aDoc.AddPair(u"tool_choice", FToolChoice);
  if (FParallelToolCallsSet) aDoc.AddPair(u"parallel_tool_calls", FParallelToolCalls);
  // The test is >= 0, so 0 is written: a response object, which starts at 0, writes temperature
  // and top_p 0 even when they were never read.
  if (FTemperature >= 0) aDoc.AddPair(u"temperature", FTemperature);
  if (FTopP >= 0) aDoc.AddPair(u"top_p", FTopP);
  if (FMaxOutputTokens > 0) aDoc.AddPair(u"max_output_tokens", FMaxOutputTokens);
  // A format is written only when its type is not empty.
  bool lFormat = FTextFormat && !FTextFormat->_Type().empty();
  if (lFormat || !FVerbosity.empty()) {
    TozkObjectJSON* lText = aDoc.GetNode(u"text");
    // An object "text" already in the document is filled in place; otherwise a new one is added.
    if (!lText || lText->JSONType() != ozkJSONObject) lText = aDoc.AddObject(u"text", u"");
    TozkJSON* lTextDoc = lText->JSONObject();
    // The format's own serialized JSON is embedded as an object.
    if (lFormat) lTextDoc->AddObject(u"format", FTextFormat->AsString());
    if (!FVerbosity.empty()) lTextDoc->AddPair(u"verbosity", FVerbosity);
  }
  // An empty reasoning child, e.g. one created by a mere call to Reasoning(), writes nothing.
  if (FReasoning && (!FReasoning->Effort().empty() || !FReasoning->Summary().empty()))
    aDoc.AddObject(u"reasoning", FReasoning->AsString());
  if (!FTruncation.empty()) aDoc.AddPair(u"truncation", FTruncation);
  WriteMetaData(aDoc, FMetaData.get());
  if (FBackground) aDoc.AddPair(u"background", true);
  if (!FServiceTier.empty()) aDoc.AddPair(u"service_tier", FServiceTier);
  if (!FPromptCacheKey.empty()) aDoc.AddPair(u"prompt_cache_key", FPromptCacheKey);
  if (!FSafetyIdentifier.empty()) aDoc.AddPair(u"safety_identifier", FSafetyIdentifier);
}

TStringList* TozkOpenAIClass_Request_Response::Include() {
  return LazyList(FInclude);
}

void TozkOpenAIClass_Request_Response::DoWriteJSON() {
  TozkJSON* lDoc = GetJSON();
  WriteHead(*lDoc);
  // InputText takes precedence over Input; with neither, no "input" is written.
  if (!FInputText.empty())
    WriteQuotedText(*lDoc, u"input", FInputText);
  else if (!FInput.empty())
    WriteArray(*lDoc, u"input", FInput);
  WriteTail(*lDoc);
  // Tested through the member, so writing does not create the list.
  if (FInclude && FInclude->Count() > 0) WriteList(*lDoc, u"include", *FInclude);
  // Only an explicit SetStore writes "store", so a store of true set that way is written too.
  if (FStoreSet) lDoc->AddPair(u"store", FStore);
  if (FStream) lDoc->AddPair(u"stream", true);
}

TozkOpenAIClass_ResponseUsage* TozkOpenAIClass_Response::Usage() {
  if (!FUsage) FUsage = std::make_unique<TozkOpenAIClass_ResponseUsage>();
  return FUsage.get();
}

void TozkOpenAIClass_Response::DoReadJSON() {
  TozkOpenAIClass_Response_Base::DoReadJSON();
  FId = ReadText(u"id");
  F_Object = ReadText(u"object");
  FCreatedAt = ReadInteger(u"created_at");
  FCompletedAt = ReadInteger(u"completed_at");
  FStatus = ReadText(u"status");
  TozkObjectJSON* lError = FindMember(u"error");
  // An absent or null error gives no error object; anything else is built as the error class from
  // the member.
  if (IsNullMember(lError))
    FError.reset();
  else
    FError = CreateFromMember<TozkOpenAIClass_Last_Error>(*this, *lError);
  TozkObjectJSON* lDetails = FindMember(u"incomplete_details");
  // A null or absent "incomplete_details" gives empty text; otherwise its "reason" is read.
  FIncompleteDetails = IsNullMember(lDetails) ? std::u16string() : ReadText(u"reason", lDetails);
  ReadObjectArray(u"output", FOutput, TozkOpenAIClass_ResponseItem::CreateFromItem);
  ReadLazyChild(u"usage", FUsage);
}

void TozkOpenAIClass_Response::DoWriteJSON() {
  TozkJSON* lDoc = GetJSON();
  if (!FId.empty()) lDoc->AddPair(u"id", FId);
  if (!F_Object.empty()) lDoc->AddPair(u"object", F_Object);
  if (FCreatedAt != 0) lDoc->AddPair(u"created_at", FCreatedAt);
  if (!FStatus.empty()) lDoc->AddPair(u"status", FStatus);
  if (FCompletedAt != 0) lDoc->AddPair(u"completed_at", FCompletedAt);
  if (FError) {
    // Only "code" and "message" are written for the error.
    TozkJSON* lError = lDoc->AddObject(u"error", u"")->JSONObject();
    lError->AddPair(u"code", FError->Code());
    WriteQuotedText(*lError, u"message", FError->_Message());
  }
  if (!FIncompleteDetails.empty())
    lDoc->AddObject(u"incomplete_details", u"")
        ->JSONObject()
        ->AddPair(u"reason", FIncompleteDetails);
  // The shared fields come after id, status and error; the output items come last.
  TozkOpenAIClass_Response_Base::DoWriteJSON();
  if (!FOutput.empty()) WriteArray(*lDoc, u"output", FOutput);
}

std::u16string TozkOpenAIClass_Response::OutputText() const {
  std::u16string lText;
  for (const auto& lItem : FOutput) {
    // Only message items count; calls, reasoning, other kinds and null entries are skipped.
    auto* lMessage = dynamic_cast<const TozkOpenAIClass_ResponseItem_Message*>(lItem.get());
    if (!lMessage) continue;
    // A message with text content adds it whole and skips its parts.
    if (!lMessage->ContentText().empty()) {
      lText += lMessage->ContentText();
      continue;
    }
    for (const auto& lPart : lMessage->Content())
      if (lPart && lPart->_Type() == u"output_text") lText += lPart->Text();
  }
  return lText;
}

// --- Conversations -------------------------------------------------------------------------------

TStringList* TozkOpenAIClass_Conversation::MetaData() {
  return LazyList(FMetaData);
}

void TozkOpenAIClass_Conversation::DoReadJSON() {
  FId = ReadText(u"id");
  F_Object = ReadText(u"object");
  FCreatedAt = ReadInteger(u"created_at");
  // Cleared first, so a second read does not merge metadata.
  MetaData()->Clear();
  ReadMetaData(u"metadata", MetaData());
}

void TozkOpenAIClass_Conversation::DoWriteJSON() {
  TozkJSON* lDoc = GetJSON();
  if (!FId.empty()) lDoc->AddPair(u"id", FId);
  if (!F_Object.empty()) lDoc->AddPair(u"object", F_Object);
  // A creation time of 0 is left out.
  if (FCreatedAt != 0) lDoc->AddPair(u"created_at", FCreatedAt);
  WriteMetaData(*lDoc, FMetaData.get());
}

TStringList* TozkOpenAIClass_Request_Conversation::MetaData() {
  return LazyList(FMetaData);
}

void TozkOpenAIClass_Request_Conversation::DoWriteJSON() {
  TozkJSON* lDoc = GetJSON();
  // Metadata goes first, and "items" only when there are items.
  WriteMetaData(*lDoc, FMetaData.get());
  if (!FItems.empty()) WriteArray(*lDoc, u"items", FItems);
}

TStringList* TozkOpenAIClass_Request_ConversationUpdate::MetaData() {
  return LazyList(FMetaData);
}

void TozkOpenAIClass_Request_ConversationUpdate::DoWriteJSON() {
  TozkJSON* lDoc = GetJSON();
  // Without entries, an empty "metadata" object is written, which the update body uses to clear
  // the metadata.
  if (FMetaData && FMetaData->Count() > 0)
    WriteMetaData(*lDoc, FMetaData.get());
  else
    lDoc->AddObject(u"metadata", u"");
}

void TozkOpenAIClass_Request_ConversationItems::DoWriteJSON() {
  WriteArray(*GetJSON(), u"items", FItems);
}

// --- Lists ---------------------------------------------------------------------------------------

void TozkOpenAIClass_Response_List_Items::DoReadJSON() {
  TozkOpenAIClass_Response_List::DoReadJSON();
  // A list of no items gives null ids.
  auto lId = [this](std::u16string_view aName) {
    // FirstId and LastId are empty both when the member is absent and when it is null.
    return IsNullMember(FindMember(aName)) ? std::u16string() : ReadString(aName);
  };
  FFirstId = lId(u"first_id");
  FLastId = lId(u"last_id");
  FHasMore = ReadBoolean(u"has_more");
}

void TozkOpenAIClass_Response_List_Items::DoAddItem(const std::u16string& aJSON) {
  // The class is chosen as for any item text; array text adds an empty pointer to Items.
  FItems.push_back(TozkOpenAIClass_ResponseItem::CreateFromText(aJSON));
}

void TozkOpenAIClass_Response_List_Items::DoAddItemMember(TozkObjectJSON& aItem) {
  // The list is the parent; a non-object element adds an empty pointer to Items.
  FItems.push_back(TozkOpenAIClass_ResponseItem::CreateFromItem(*this, aItem));
}
