// OpenAI object model, chat completions: reading and writing of the request and the completion.
#include "openai/ozkHTTP_API_OpenAI_Endpoints_Chat.h"

#include "openai/ozkHTTP_API_OpenAI_Endpoints_Internal.h"

// --- Chat completions ----------------------------------------------------------------------------

void TozkOpenAIClass_Request_ChatCompletion_Function_Parameter::DoWriteJSON() {
  // kTypeNames is indexed by F_Type, so its order must match the enumerator values up to
  // oafptObject; any value past oafptObject falls back to "string".
  static const char16_t* const kTypeNames[] = {u"string", u"integer", u"number", u"boolean",
                                               u"object"};
  TozkJSON* lDoc = GetJSON();
  lDoc->AddPair(u"type", kTypeNames[F_Type <= oafptObject ? F_Type : oafptString]);
  if (!FDescription.empty()) lDoc->AddPair(u"description", FDescription);
}

// Writes the base type and description first, then a "properties" object keyed by each child's
// Name, with the child's own AsString as its value. Null children are skipped, and an empty list
// writes no properties member.
void TozkOpenAIClass_Request_ChatCompletion_Function_Parameter_Object::DoWriteJSON() {
  TozkOpenAIClass_Request_ChatCompletion_Function_Parameter::DoWriteJSON();
  if (FProperties.empty()) return;
  TozkJSON* lProperties = GetJSON()->AddObject(u"properties", u"")->JSONObject();
  for (const auto& lParameter : FProperties)
    if (lParameter) lProperties->AddObject(lParameter->Name(), lParameter->AsString());
}

TozkOpenAIClass_Request_ChatCompletion_Function_Parameter_Object*
TozkOpenAIClass_Request_ChatCompletion_Function::Parameters() {
  return Lazy(FParameters);
}

// Temperature, top_p and n start at 1, so an untouched request sends all three; DoWriteJSON skips
// zero values, so setting any of them to 0 leaves it out.
TozkOpenAIClass_Request_ChatCompletion::TozkOpenAIClass_Request_ChatCompletion() {
  FTemperature = 1.0;
  FTop_p = 1.0;
  FN = 1;
}

void TozkOpenAIClass_Request_ChatCompletion::DoWriteJSON() {
  TozkJSON* lDoc = GetJSON();
  // Written afresh each time: the same request is sent again and again (a conversation, a tool
  // loop), and what an earlier AsString wrote must not linger when a field changed since (a
  // stream switched off would still ask for events; a tool choice turned from a word into an
  // object would stay quoted).
  lDoc->Clear();
  // For the penalties and max_tokens, zero means unset: a value of exactly 0 is never sent.
  if (FFrequency_penalty != 0) lDoc->AddPair(u"frequency_penalty", FFrequency_penalty);
  if (!FLogit_bias.empty()) lDoc->AddPair(u"logit_bias", FLogit_bias);
  if (FMaxTokens != 0) lDoc->AddPair(u"max_tokens", FMaxTokens);
  // model is written unconditionally, even when it is empty.
  lDoc->AddPair(u"model", FModel);
  if (!FMessages.empty()) {
    TozkJSON* lItems = lDoc->AddArray(u"messages", u"")->JSONObject();
    for (size_t i = 0; i < FMessages.size(); ++i) {
      // Null entries are skipped, but i still counts them, so the keys can have gaps: messages [a,
      // null, b] are keyed by IndexName(0) and IndexName(2).
      if (!FMessages[i]) continue;
      // Today's messages write themselves; the plain ones give only their role and content.
      if (auto* lToday =
              dynamic_cast<TozkOpenAIClass_Request_ChatCompletion_Message*>(FMessages[i].get())) {
        lItems->AddObject(IndexName(i), lToday->AsString());
        continue;
      }
      // A message of any other type writes only its role and content; whatever else it holds is
      // not sent.
      TozkJSON* lMessage = lItems->AddObject(IndexName(i), u"")->JSONObject();
      lMessage->AddPair(u"role", FMessages[i]->Role());
      lMessage->AddPair(u"content", FMessages[i]->Content());
    }
  }
  if (!FFunctions.empty()) {
    TozkJSON* lItems = lDoc->AddArray(u"functions", u"")->JSONObject();
    for (size_t i = 0; i < FFunctions.size(); ++i) {
      if (!FFunctions[i]) continue;
      TozkJSON* lFunction = lItems->AddObject(IndexName(i), u"")->JSONObject();
      lFunction->AddPair(u"name", FFunctions[i]->Name());
      if (!FFunctions[i]->Description().empty())
        lFunction->AddPair(u"description", FFunctions[i]->Description());
      // Every non-null function writes a parameters member, taken from the AsString of its
      // parameter object, even when no properties were added.
      lFunction->AddObject(u"parameters", FFunctions[i]->Parameters()->AsString());
    }
  }
  if (!FFunctionCall.empty()) lDoc->AddPair(u"function_call", FFunctionCall);
  if (FN != 0) lDoc->AddPair(u"n", FN);
  if (FPresence_penalty != 0) lDoc->AddPair(u"presence_penalty", FPresence_penalty);
  if (!FStop.empty()) WriteStop(*lDoc, FStop);
  if (FStream) lDoc->AddPair(u"stream", true);
  if (FTemperature != 0) lDoc->AddPair(u"temperature", FTemperature);
  if (FTop_p != 0) lDoc->AddPair(u"top_p", FTop_p);
  if (!FUser.empty()) lDoc->AddPair(u"user", FUser);
  // The newer members go into the same cleared document, after the older ones.
  WriteToday(*lDoc);
}

namespace {

// Creates the list on the first call and returns the same list afterwards, so the result is never
// null.
TStringList* LazyList(std::unique_ptr<TStringList>& aList) {
  if (!aList) aList = std::make_unique<TStringList>();
  return aList.get();
}

} // namespace

TozkOpenAIClass_ChatCompletion_ResponseFormat*
TozkOpenAIClass_Request_ChatCompletion::ResponseFormat() {
  return Lazy(FResponseFormat);
}

// Sets the type to json_schema and fills in the name, schema and strict flag; any other member of
// an existing format keeps its value.
void TozkOpenAIClass_Request_ChatCompletion::SetResponseFormatJSONSchema(
    const std::u16string& aName, const std::u16string& aSchema, bool aStrict) {
  TozkOpenAIClass_ChatCompletion_ResponseFormat* lFormat = ResponseFormat();
  lFormat->Set_Type(u"json_schema");
  lFormat->SetName(aName);
  lFormat->SetSchema(aSchema);
  lFormat->SetStrict(aStrict);
}

// Builds the tool choice as the text of a JSON object, with aName inserted between quotes as it
// stands and not escaped.
void TozkOpenAIClass_Request_ChatCompletion::SetToolChoiceFunction(const std::u16string& aName) {
  FToolChoice = uR"({"type":"function","function":{"name":")" + aName + u"\"}}";
}

TStringList* TozkOpenAIClass_Request_ChatCompletion::MetaData() {
  return LazyList(FMetaData);
}

TStringList* TozkOpenAIClass_Request_ChatCompletion::Modalities() {
  return LazyList(FModalities);
}

// Each newer member has its own test for being set: max_completion_tokens above 0, top_logprobs at
// 0 or more, and separate flags for seed, parallel_tool_calls and store. Because of those flags,
// false or 0 can still be sent, e.g. FStoreSet with FStore false writes "store": false.
void TozkOpenAIClass_Request_ChatCompletion::WriteToday(TozkJSON& aDoc) {
  if (FMaxCompletionTokens > 0) aDoc.AddPair(u"max_completion_tokens", FMaxCompletionTokens);
  if (!FReasoningEffort.empty()) aDoc.AddPair(u"reasoning_effort", FReasoningEffort);
  if (FSeedSet) aDoc.AddPair(u"seed", FSeed);
  if (FLogprobs) aDoc.AddPair(u"logprobs", true);
  if (FTopLogprobs >= 0) aDoc.AddPair(u"top_logprobs", FTopLogprobs);
  if (FResponseFormat) aDoc.AddObject(u"response_format", FResponseFormat->AsString());
  if (!FTools.empty()) WriteObjectArray(aDoc, u"tools", FTools);
  if (!FToolChoice.empty()) aDoc.AddPair(u"tool_choice", FToolChoice);
  if (FParallelToolCallsSet) aDoc.AddPair(u"parallel_tool_calls", FParallelToolCalls);
  // The service refuses stream options on an answer that is not streamed.
  if (FStream && FStreamIncludeUsageSet)
    aDoc.AddObject(u"stream_options", u"")
        ->JSONObject()
        ->AddPair(u"include_usage", FStreamIncludeUsage);
  // Passes null when MetaData() was never called, since only that accessor creates the list.
  WriteMetaData(aDoc, FMetaData.get());
  if (FStoreSet) aDoc.AddPair(u"store", FStore);
  if (!FSafetyIdentifier.empty()) aDoc.AddPair(u"safety_identifier", FSafetyIdentifier);
  if (!FPromptCacheKey.empty()) aDoc.AddPair(u"prompt_cache_key", FPromptCacheKey);
  if (!FServiceTier.empty()) aDoc.AddPair(u"service_tier", FServiceTier);
  // modalities is written only when the list exists and holds at least one entry.
  if (FModalities && FModalities->Count() > 0) WriteStringList(aDoc, u"modalities", *FModalities);
}

// function_call and audio are read only when they are JSON objects; otherwise, including JSON
// null, their fields are reset to empty or 0, so an object that is read again keeps nothing from
// the earlier answer.
void TozkOpenAIClass_Response_ChatCompletion_Choices_Message::DoReadJSON() {
  FRole = ReadText(u"role");
  FContent = ReadText(u"content");
  FRefusal = ReadText(u"refusal");
  ReadObjectArray(u"tool_calls", FToolCalls);
  ReadObjectArray(u"annotations", FAnnotations);
  TozkObjectJSON* lCall = FindMember(u"function_call");
  const bool lHasCall = lCall && lCall->JSONType() == ozkJSONObject;
  FFunctionCallName = lHasCall ? ReadText(u"name", lCall) : std::u16string();
  FFunctionCallArguments = lHasCall ? ReadText(u"arguments", lCall) : std::u16string();
  TozkObjectJSON* lAudio = FindMember(u"audio");
  const bool lHasAudio = lAudio && lAudio->JSONType() == ozkJSONObject;
  FAudioId = lHasAudio ? ReadText(u"id", lAudio) : std::u16string();
  FAudioData = lHasAudio ? ReadText(u"data", lAudio) : std::u16string();
  FAudioTranscript = lHasAudio ? ReadText(u"transcript", lAudio) : std::u16string();
  FAudioExpiresAt = lHasAudio ? ReadInteger(u"expires_at", lAudio) : 0;
}

// message and logprobs are rebuilt from their members or reset when absent, so no child from an
// earlier read survives; logprobs must be an object, while message is taken whatever its type.
void TozkOpenAIClass_Response_ChatCompletion_Choices::DoReadJSON() {
  F_Index = ReadInteger(u"index");
  FFinishReason = ReadText(u"finish_reason");
  if (TozkObjectJSON* lMember = FindMember(u"message"))
    F_Message =
        CreateFromMember<TozkOpenAIClass_Response_ChatCompletion_Choices_Message>(*this, *lMember);
  else
    F_Message.reset();
  TozkObjectJSON* lLogprobs = FindMember(u"logprobs");
  if (lLogprobs && lLogprobs->JSONType() == ozkJSONObject)
    FLogprobs = CreateFromMember<TozkOpenAIClass_ChatCompletion_Logprobs>(*this, *lLogprobs);
  else
    FLogprobs.reset();
}

TozkOpenAIClass_ChatCompletion_Usage* TozkOpenAIClass_Response_ChatCompletion::Usage() {
  return Lazy(FUsage);
}

// Returns null when there are no choices or the first choice is null; otherwise it returns
// whatever that choice's _Message gives.
TozkOpenAIClass_Response_ChatCompletion_Choices_Message*
TozkOpenAIClass_Response_ChatCompletion::FirstMessage() const {
  if (FChoices.empty() || !FChoices.front()) return nullptr;
  return FChoices.front()->_Message();
}

// usage is read through ReadLazyChild into FUsage, the same member that Usage() creates on demand.
void TozkOpenAIClass_Response_ChatCompletion::DoReadJSON() {
  ReadObjectArray<TozkOpenAIClass_Response_ChatCompletion_Choices>(u"choices", FChoices);
  FCreated = ReadInteger(u"created");
  FId = ReadText(u"id");
  F_Object = ReadText(u"object");
  FModel = ReadText(u"model");
  FSystemFingerprint = ReadText(u"system_fingerprint");
  FServiceTier = ReadText(u"service_tier");
  ReadLazyChild(u"usage", FUsage);
}
