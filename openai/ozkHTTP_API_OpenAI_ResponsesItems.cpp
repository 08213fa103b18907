// OpenAI object model, responses family: reading and writing of function calls and their
// outputs, reasoning, web search and custom tool calls, and image and file parts.
#include "openai/ozkHTTP_API_OpenAI_ResponsesItems.h"

// --- Content parts -------------------------------------------------------------------------------

void TozkOpenAIClass_ResponseContent_Image::DoReadJSON() {
  // The base class is read first so the type and the shared members are filled before the image's
  // own members.
  TozkOpenAIClass_ResponseContent::DoReadJSON();
  FImageUrl = ReadText(u"image_url");
  FFileId = ReadText(u"file_id");
  FDetail = ReadText(u"detail");
}

// "type" and "detail" are always written, even when detail is empty. "image_url" and "file_id" are
// written only when set, with the URL written as quoted text.
void TozkOpenAIClass_ResponseContent_Image::DoWriteJSON() {
  TozkJSON* lDoc = GetJSON();
  lDoc->AddPair(u"type", _Type());
  if (!FImageUrl.empty()) WriteQuotedText(*lDoc, u"image_url", FImageUrl);
  if (!FFileId.empty()) lDoc->AddPair(u"file_id", FFileId);
  lDoc->AddPair(u"detail", FDetail);
}

// The base class is read first, then the four file members. A member the JSON lacks is read as
// empty, so it is not written back later.
void TozkOpenAIClass_ResponseContent_File::DoReadJSON() {
  TozkOpenAIClass_ResponseContent::DoReadJSON();
  FFileId = ReadText(u"file_id");
  FFileUrl = ReadText(u"file_url");
  FFileData = ReadText(u"file_data");
  FFilename = ReadText(u"filename");
}

// "type" is always written. Each of the other members is skipped when empty, so a part naming only
// a file id carries just "type" and "file_id".
void TozkOpenAIClass_ResponseContent_File::DoWriteJSON() {
  TozkJSON* lDoc = GetJSON();
  lDoc->AddPair(u"type", _Type());
  if (!FFileId.empty()) lDoc->AddPair(u"file_id", FFileId);
  if (!FFileUrl.empty()) WriteQuotedText(*lDoc, u"file_url", FFileUrl);
  if (!FFileData.empty()) WriteQuotedText(*lDoc, u"file_data", FFileData);
  if (!FFilename.empty()) WriteQuotedText(*lDoc, u"filename", FFilename);
}

// --- Function calls ------------------------------------------------------------------------------

void TozkOpenAIClass_ResponseItem_FunctionCall::DoReadJSON() {
  // The base item is read first, then the call's id, name and arguments text.
  TozkOpenAIClass_ResponseItem::DoReadJSON();
  FCallId = ReadText(u"call_id");
  F_Name = ReadText(u"name");
  FArguments = ReadText(u"arguments");
}

// The base item writes its members first. The three call members follow, and "arguments" is
// written as quoted text even when empty.
void TozkOpenAIClass_ResponseItem_FunctionCall::DoWriteJSON() {
  TozkOpenAIClass_ResponseItem::DoWriteJSON();
  TozkJSON* lDoc = GetJSON();
  lDoc->AddPair(u"call_id", FCallId);
  lDoc->AddPair(u"name", F_Name);
  WriteQuotedText(*lDoc, u"arguments", FArguments);
}

// Both forms are cleared first so a second read cannot keep the other form's old value. A list
// "output" fills the parts, and any other value is read as text.
void TozkOpenAIClass_ResponseItem_FunctionCallOutput::DoReadJSON() {
  TozkOpenAIClass_ResponseItem::DoReadJSON();
  FCallId = ReadText(u"call_id");
  FOutput.clear();
  FOutputParts.clear();
  TozkObjectJSON* lOutput = FindMember(u"output");
  if (lOutput && lOutput->JSONType() == ozkJSONList)
    ReadObjectArray(u"output", FOutputParts, TozkOpenAIClass_ResponseContent::CreateFromItem);
  else
    FOutput = ReadText(u"output");
}

// Parts are written only when Output is empty and there is at least one part. Otherwise Output is
// written as quoted text, so an item with neither still writes an empty "output".
void TozkOpenAIClass_ResponseItem_FunctionCallOutput::DoWriteJSON() {
  TozkOpenAIClass_ResponseItem::DoWriteJSON();
  TozkJSON* lDoc = GetJSON();
  lDoc->AddPair(u"call_id", FCallId);
  if (FOutput.empty() && !FOutputParts.empty())
    WriteArray(*lDoc, u"output", FOutputParts);
  else
    WriteQuotedText(*lDoc, u"output", FOutput);
}

// --- Reasoning -----------------------------------------------------------------------------------

void TozkOpenAIClass_ResponseItem_Reasoning::DoReadJSON() {
  // Both arrays are built through the content factory. The encrypted form is read as plain text.
  TozkOpenAIClass_ResponseItem::DoReadJSON();
  ReadObjectArray(u"summary", FSummary, TozkOpenAIClass_ResponseContent::CreateFromItem);
  ReadObjectArray(u"content", FContent, TozkOpenAIClass_ResponseContent::CreateFromItem);
  FEncryptedContent = ReadText(u"encrypted_content");
}

// "summary" is written even when it is empty. "content" and "encrypted_content" are skipped when
// empty.
void TozkOpenAIClass_ResponseItem_Reasoning::DoWriteJSON() {
  TozkOpenAIClass_ResponseItem::DoWriteJSON();
  TozkJSON* lDoc = GetJSON();
  WriteArray(*lDoc, u"summary", FSummary);
  if (!FContent.empty()) WriteArray(*lDoc, u"content", FContent);
  if (!FEncryptedContent.empty()) lDoc->AddPair(u"encrypted_content", FEncryptedContent);
}

// Null parts are skipped and never add a blank line. For example, parts "a", null and "b" give
// "a\nb", and an empty summary gives an empty string.
std::u16string TozkOpenAIClass_ResponseItem_Reasoning::SummaryText() const {
  std::u16string lText;
  for (const auto& lPart : FSummary) {
    if (!lPart) continue;
    if (!lText.empty()) lText += u'\n';
    lText += lPart->Text();
  }
  return lText;
}

// --- Web search and custom tool calls ------------------------------------------------------------

void TozkOpenAIClass_ResponseItem_WebSearchCall::DoReadJSON() {
  TozkOpenAIClass_ResponseItem::DoReadJSON();
  TozkObjectJSON* lAction = FindMember(u"action");
  // When "action" is missing or not an object, all four members are cleared. Otherwise Action
  // keeps the whole member as text, and the type, query and URL are read from inside it.
  bool lObject = lAction && lAction->JSONType() == ozkJSONObject;
  FAction = lObject ? ReadString(u"action") : std::u16string();
  FActionType = lObject ? ReadText(u"type", lAction) : std::u16string();
  FQuery = lObject ? ReadText(u"query", lAction) : std::u16string();
  FUrl = lObject ? ReadText(u"url", lAction) : std::u16string();
}

// The base item is read first, then the call's id, name and free-form input.
void TozkOpenAIClass_ResponseItem_CustomToolCall::DoReadJSON() {
  TozkOpenAIClass_ResponseItem::DoReadJSON();
  FCallId = ReadText(u"call_id");
  F_Name = ReadText(u"name");
  FInput = ReadText(u"input");
}

// The base item writes its members first. The call members follow, and "input" is written as
// quoted text even when empty.
void TozkOpenAIClass_ResponseItem_CustomToolCall::DoWriteJSON() {
  TozkOpenAIClass_ResponseItem::DoWriteJSON();
  TozkJSON* lDoc = GetJSON();
  lDoc->AddPair(u"call_id", FCallId);
  lDoc->AddPair(u"name", F_Name);
  WriteQuotedText(*lDoc, u"input", FInput);
}
