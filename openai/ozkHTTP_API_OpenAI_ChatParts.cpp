// OpenAI object model, chat completions: reading and writing of tool calls, tools, content
// parts, the answer's format, log probabilities, annotations, usage and messages.
#include "openai/ozkHTTP_API_OpenAI_ChatParts.h"

namespace {

// A missing member and a JSON null are treated alike.
bool IsNull(const TozkObjectJSON* aMember) {
  return !aMember || aMember->JSONType() == ozkJSONNull;
}

} // namespace

// Gives empty text for an absent or null member, so a null is never read as text.
std::u16string TozkOpenAIClass_Chat::ReadText(std::u16string_view aName, TozkObjectJSON* aMember) {
  return IsNull(FindMember(aName, aMember)) ? std::u16string() : ReadString(aName, aMember);
}

bool TozkOpenAIClass_Chat::Holds(std::u16string_view aName, TozkObjectJSON* aMember) {
  return !IsNull(FindMember(aName, aMember));
}

// --- Tool calls ----------------------------------------------------------------------------------

void TozkOpenAIClass_ChatCompletion_ToolCall::DoReadJSON() {
  // A call without "index" gets -1, which keeps it apart from a real index of 0.
  F_Index = FindMember(u"index") ? ReadInteger(u"index") : -1;
  FId = ReadText(u"id");
  F_Type = ReadText(u"type");
  // Cleared first, so a call without a matching holder object ends with an empty name and
  // arguments rather than earlier values.
  FName.clear();
  FArguments.clear();
  // The name and arguments stand in the member named after the call's kind; a streamed piece
  // may carry "function" without naming the type.
  const std::u16string lKind = F_Type.empty() ? std::u16string(u"function") : F_Type;
  TozkObjectJSON* lHolder = FindMember(lKind);
  if (!lHolder || lHolder->JSONType() != ozkJSONObject) return;
  FName = ReadText(u"name", lHolder);
  // A custom call keeps its text in "input", every other kind in "arguments"; for example
  // {"type":"custom","custom":{"name":"n","input":"x"}} gives Arguments "x".
  FArguments = ReadText(lKind == u"custom" ? u"input" : u"arguments", lHolder);
}

void TozkOpenAIClass_ChatCompletion_ToolCall::DoWriteJSON() {
  TozkJSON* lDoc = GetJSON();
  if (!FId.empty()) lDoc->AddPair(u"id", FId);
  if (!F_Type.empty()) lDoc->AddPair(u"type", F_Type);
  // Only function and custom calls get a holder object, named after the type; any other type
  // writes just its id and type.
  if (F_Type != u"function" && F_Type != u"custom") return;
  TozkJSON* lCall = lDoc->AddObject(F_Type, u"")->JSONObject();
  lCall->AddPair(u"name", FName);
  WriteQuotedText(*lCall, F_Type == u"custom" ? u"input" : u"arguments", FArguments);
}

// --- Tools ---------------------------------------------------------------------------------------

void TozkOpenAIClass_ChatCompletion_Tool::DoReadJSON() {
  F_Type = ReadText(u"type");
  TozkObjectJSON* lFunction = FindMember(u"function");
  // Without a "function" object only the type is read.
  if (!lFunction || lFunction->JSONType() != ozkJSONObject) return;
  FName = ReadText(u"name", lFunction);
  FDescription = ReadText(u"description", lFunction);
  TozkObjectJSON* lParameters = FindMember(u"parameters", lFunction);
  // The parameter schema is kept as JSON text; null or absent gives empty text, and then nothing
  // is written back.
  FParameters = IsNull(lParameters) ? std::u16string() : ValueText(*lParameters);
  // Records whether "strict" was present and not null, apart from its value, so DoWriteJSON writes
  // strict only when it was set.
  FStrictSet = Holds(u"strict", lFunction);
  FStrict = ReadBoolean(u"strict", lFunction);
}

void TozkOpenAIClass_ChatCompletion_Tool::DoWriteJSON() {
  TozkJSON* lDoc = GetJSON();
  lDoc->AddPair(u"type", F_Type);
  // Tools other than "function" are written as their type alone.
  if (F_Type != u"function") return;
  TozkJSON* lFunction = lDoc->AddObject(u"function", u"")->JSONObject();
  lFunction->AddPair(u"name", FName);
  if (!FDescription.empty()) WriteQuotedText(*lFunction, u"description", FDescription);
  if (!FParameters.empty()) lFunction->AddObject(u"parameters", FParameters);
  if (FStrictSet) lFunction->AddPair(u"strict", FStrict);
}

// --- Content parts -------------------------------------------------------------------------------

namespace {

std::unique_ptr<TozkOpenAIClass_ChatCompletion_ContentPart> Part(const char16_t* aType) {
  auto lPart = std::make_unique<TozkOpenAIClass_ChatCompletion_ContentPart>();
  lPart->Set_Type(aType);
  return lPart;
}

} // namespace

std::unique_ptr<TozkOpenAIClass_ChatCompletion_ContentPart>
TozkOpenAIClass_ChatCompletion_ContentPart::MakeText(const std::u16string& aText) {
  auto lPart = Part(u"text");
  lPart->SetText(aText);
  return lPart;
}

std::unique_ptr<TozkOpenAIClass_ChatCompletion_ContentPart>
TozkOpenAIClass_ChatCompletion_ContentPart::MakeImageURL(const std::u16string& aURL,
                                                         const std::u16string& aDetail) {
  auto lPart = Part(u"image_url");
  lPart->SetImageURL(aURL);
  lPart->SetImageDetail(aDetail);
  return lPart;
}

std::unique_ptr<TozkOpenAIClass_ChatCompletion_ContentPart>
TozkOpenAIClass_ChatCompletion_ContentPart::MakeInputAudio(const std::u16string& aData,
                                                           const std::u16string& aFormat) {
  auto lPart = Part(u"input_audio");
  lPart->SetAudioData(aData);
  lPart->SetAudioFormat(aFormat);
  return lPart;
}

std::unique_ptr<TozkOpenAIClass_ChatCompletion_ContentPart>
TozkOpenAIClass_ChatCompletion_ContentPart::MakeFile(const std::u16string& aFileId) {
  // MakeFile and MakeFileData both build a "file" part; DoWriteJSON writes only the non-empty file
  // members, so the first sends file_id and the second sends filename and file_data.
  auto lPart = Part(u"file");
  lPart->SetFileId(aFileId);
  return lPart;
}

std::unique_ptr<TozkOpenAIClass_ChatCompletion_ContentPart>
TozkOpenAIClass_ChatCompletion_ContentPart::MakeFileData(const std::u16string& aFileName,
                                                         const std::u16string& aData) {
  auto lPart = Part(u"file");
  lPart->SetFileName(aFileName);
  lPart->SetFileData(aData);
  return lPart;
}

void TozkOpenAIClass_ChatCompletion_ContentPart::DoReadJSON() {
  F_Type = ReadText(u"type");
  // A refusal part keeps its text in "refusal", every other kind in "text"; both end up in FText.
  FText = ReadText(F_Type == u"refusal" ? u"refusal" : u"text");
  TozkObjectJSON* lImage = FindMember(u"image_url");
  TozkObjectJSON* lAudio = FindMember(u"input_audio");
  TozkObjectJSON* lFile = FindMember(u"file");
  // Each nested member is read only when its holder is an object; otherwise it is empty. All
  // holders are read whatever the type, so the members of other kinds stay empty.
  auto lIn = [this](TozkObjectJSON* aHolder, std::u16string_view aName) {
    return aHolder && aHolder->JSONType() == ozkJSONObject ? ReadText(aName, aHolder)
                                                           : std::u16string();
  };
  FImageURL = lIn(lImage, u"url");
  FImageDetail = lIn(lImage, u"detail");
  FAudioData = lIn(lAudio, u"data");
  FAudioFormat = lIn(lAudio, u"format");
  FFileId = lIn(lFile, u"file_id");
  FFileName = lIn(lFile, u"filename");
  FFileData = lIn(lFile, u"file_data");
}

void TozkOpenAIClass_ChatCompletion_ContentPart::DoWriteJSON() {
  TozkJSON* lDoc = GetJSON();
  lDoc->AddPair(u"type", F_Type);
  // For text and refusal the member is named after the type, so a refusal part writes
  // {"type":"refusal","refusal":"..."}; types not listed here write only "type".
  if (F_Type == u"text" || F_Type == u"refusal") {
    WriteQuotedText(*lDoc, F_Type, FText);
  } else if (F_Type == u"image_url") {
    TozkJSON* lImage = lDoc->AddObject(u"image_url", u"")->JSONObject();
    WriteQuotedText(*lImage, u"url", FImageURL);
    if (!FImageDetail.empty()) lImage->AddPair(u"detail", FImageDetail);
  } else if (F_Type == u"input_audio") {
    TozkJSON* lAudio = lDoc->AddObject(u"input_audio", u"")->JSONObject();
    WriteQuotedText(*lAudio, u"data", FAudioData);
    lAudio->AddPair(u"format", FAudioFormat);
  } else if (F_Type == u"file") {
    TozkJSON* lFile = lDoc->AddObject(u"file", u"")->JSONObject();
    if (!FFileId.empty()) lFile->AddPair(u"file_id", FFileId);
    if (!FFileName.empty()) WriteQuotedText(*lFile, u"filename", FFileName);
    if (!FFileData.empty()) WriteQuotedText(*lFile, u"file_data", FFileData);
  }
}

// --- The format of the answer --------------------------------------------------------------------

void TozkOpenAIClass_ChatCompletion_ResponseFormat::DoWriteJSON() {
  TozkJSON* lDoc = GetJSON();
  lDoc->AddPair(u"type", F_Type);
  // Any format other than json_schema writes only its type, such as {"type":"json_object"}.
  if (F_Type != u"json_schema") return;
  TozkJSON* lSchema = lDoc->AddObject(u"json_schema", u"")->JSONObject();
  lSchema->AddPair(u"name", FName);
  if (!FDescription.empty()) WriteQuotedText(*lSchema, u"description", FDescription);
  if (!FSchema.empty()) lSchema->AddObject(u"schema", FSchema);
  if (FStrictSet) lSchema->AddPair(u"strict", FStrict);
}

// --- Log probabilities ---------------------------------------------------------------------------

void TozkOpenAIClass_ChatCompletion_TopLogprob::DoReadJSON() {
  FToken = ReadText(u"token");
  FLogprob = ReadDouble(u"logprob");
  // Cleared first; the bytes are read only when "bytes" is a list, and each element's text is
  // turned into an integer.
  FBytes.clear();
  TozkObjectJSON* lBytes = FindMember(u"bytes");
  if (!lBytes || lBytes->JSONType() != ozkJSONList || !lBytes->NestedJSON()) return;
  for (const auto& lByte : lBytes->NestedJSON()->Members())
    FBytes.push_back(OpenAITextToInteger(ValueText(*lByte)));
}

void TozkOpenAIClass_ChatCompletion_TokenLogprob::DoReadJSON() {
  // The base read fills the token, logprob and bytes before the token's own "top_logprobs".
  TozkOpenAIClass_ChatCompletion_TopLogprob::DoReadJSON();
  ReadObjectArray(u"top_logprobs", FTopLogprobs);
}

void TozkOpenAIClass_ChatCompletion_Logprobs::DoReadJSON() {
  ReadObjectArray(u"content", FContent);
  ReadObjectArray(u"refusal", FRefusal);
}

// --- Annotations ---------------------------------------------------------------------------------

void TozkOpenAIClass_ChatCompletion_Annotation::DoReadJSON() {
  F_Type = ReadText(u"type");
  // The citation's members stand in "url_citation"; some servers put them beside "type".
  TozkObjectJSON* lHolder = HolderOf(u"url", u"url_citation");
  // A holder that is not an object is dropped, and the four reads below then get a null holder.
  if (lHolder && lHolder->JSONType() != ozkJSONObject) lHolder = nullptr;
  FUrl = ReadText(u"url", lHolder);
  FTitle = ReadText(u"title", lHolder);
  FStartIndex = ReadInteger(u"start_index", lHolder);
  FEndIndex = ReadInteger(u"end_index", lHolder);
}

// --- Usage ---------------------------------------------------------------------------------------

void TozkOpenAIClass_ChatCompletion_Usage::DoReadJSON() {
  // The base usage counts come first; each detail count is 0 when its details member is missing or
  // not an object.
  TozkOpenAIClass_Usage::DoReadJSON();
  TozkObjectJSON* lPrompt = FindMember(u"prompt_tokens_details");
  TozkObjectJSON* lCompletion = FindMember(u"completion_tokens_details");
  auto lIn = [this](TozkObjectJSON* aHolder, std::u16string_view aName) {
    return aHolder && aHolder->JSONType() == ozkJSONObject ? ReadInteger(aName, aHolder) : 0;
  };
  FCachedTokens = lIn(lPrompt, u"cached_tokens");
  FPromptAudioTokens = lIn(lPrompt, u"audio_tokens");
  FReasoningTokens = lIn(lCompletion, u"reasoning_tokens");
  FCompletionAudioTokens = lIn(lCompletion, u"audio_tokens");
  FAcceptedPredictionTokens = lIn(lCompletion, u"accepted_prediction_tokens");
  FRejectedPredictionTokens = lIn(lCompletion, u"rejected_prediction_tokens");
}

// --- Messages ------------------------------------------------------------------------------------

TozkOpenAIClass_Request_ChatCompletion_Message::TozkOpenAIClass_Request_ChatCompletion_Message(
    const std::u16string& aRole, const std::u16string& aContent) {
  SetRole(aRole);
  SetContent(aContent);
}

void TozkOpenAIClass_Request_ChatCompletion_Message::DoWriteJSON() {
  TozkJSON* lDoc = GetJSON();
  // Afresh, as the request itself: content that turned from text into parts must not keep the
  // kind of the text member it had.
  lDoc->Clear();
  lDoc->AddPair(u"role", Role());
  if (!Name().empty()) lDoc->AddPair(u"name", Name());
  // Either tool calls or a function_call name counts as calls for the null-content rule below.
  const bool lCalls = !FToolCalls.empty() || !FFunctionCallName.empty();
  // Content parts take precedence over text; an assistant message with calls and no text gets
  // "content": null, and any other message writes its text, even when it is empty, such as
  // "content":"" for an empty user message.
  if (!FContentParts.empty())
    WriteObjectArray(*lDoc, u"content", FContentParts);
  else if (Content().empty() && lCalls && Role() == u"assistant")
    // The calls are the message; null says there is no text beside them.
    lDoc->AddPair(u"content");
  else
    WriteQuotedText(*lDoc, u"content", Content());
  if (!FRefusal.empty()) WriteQuotedText(*lDoc, u"refusal", FRefusal);
  if (!FToolCalls.empty()) WriteObjectArray(*lDoc, u"tool_calls", FToolCalls);
  if (!FToolCallId.empty()) lDoc->AddPair(u"tool_call_id", FToolCallId);
  // The function_call object is written only when a name is set; its arguments then go out even
  // when they are empty.
  if (!FFunctionCallName.empty()) {
    TozkJSON* lCall = lDoc->AddObject(u"function_call", u"")->JSONObject();
    lCall->AddPair(u"name", FFunctionCallName);
    WriteQuotedText(*lCall, u"arguments", FFunctionCallArguments);
  }
}
