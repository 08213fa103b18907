// OpenAI object model, audio transcription and translation: reading and writing.
#include "openai/ozkHTTP_API_OpenAI_Endpoints_Audio.h"

// --- Audio ---------------------------------------------------------------------------------------

void TozkOpenAIClass_Request_Transcription::DoWriteJSON() {
  // Each string member is written only when it is not empty, so an unset field sends nothing
  // rather than an empty value. The document is not cleared first, which is why TranscriptionForm
  // keeps out a "stream" member when it builds a form that is not streamed.
  TozkJSON* lDoc = GetJSON();
  if (!FModel.empty()) lDoc->AddPair(u"model", FModel);
  if (!FPrompt.empty()) lDoc->AddPair(u"prompt", FPrompt);
  if (!FFileName.empty()) lDoc->AddPair(u"file", FFileName);
  if (!FLanguage.empty()) lDoc->AddPair(u"language", FLanguage);
  if (!FTemperature.empty()) lDoc->AddPair(u"temperature", FTemperature);
  if (!FResponseFormat.empty()) lDoc->AddPair(u"response_format", FResponseFormat);
  // Lists go out as one form field per entry (see TozkHTTP_API_OpenAI::DoPostForm).
  auto lList = [&](std::u16string_view aName, const TozkArrayOfString& aValues) {
    // An empty list adds no array at all; otherwise each entry is keyed by IndexName(i) and
    // written as quoted text, so Include holding only "logprobs" gives one entry at index 0.
    if (aValues.empty()) return;
    TozkJSON* lItems = lDoc->AddArray(aName, u"")->JSONObject();
    for (size_t i = 0; i < aValues.size(); ++i) WriteQuotedText(*lItems, IndexName(i), aValues[i]);
  };
  lList(u"include", FInclude);
  lList(u"timestamp_granularities", FTimestampGranularities);
  if (!FChunkingStrategy.empty()) {
    // Only the first character decides: a value starting with '{' is embedded as a JSON object,
    // and anything else, such as "auto", is written as quoted text.
    if (FChunkingStrategy.front() == u'{')
      lDoc->AddObject(u"chunking_strategy", FChunkingStrategy);
    else
      WriteQuotedText(*lDoc, u"chunking_strategy", FChunkingStrategy);
  }
  // stream is written only when true; false leaves the member out.
  if (FStream) lDoc->AddPair(u"stream", true);
}

// Follows the same rule as the transcription, where empty fields are left out; a translation
// writes no language, lists, chunking strategy or stream.
void TozkOpenAIClass_Request_Translation::DoWriteJSON() {
  TozkJSON* lDoc = GetJSON();
  if (!FModel.empty()) lDoc->AddPair(u"model", FModel);
  if (!FPrompt.empty()) lDoc->AddPair(u"prompt", FPrompt);
  if (!FFileName.empty()) lDoc->AddPair(u"file", FFileName);
  if (!FTemperature.empty()) lDoc->AddPair(u"temperature", FTemperature);
  if (!FResponseFormat.empty()) lDoc->AddPair(u"response_format", FResponseFormat);
}

void TozkOpenAIClass_TranscriptionWord::DoReadJSON() {
  FWord = ReadString(u"word");
  FStart = ReadDouble(u"start");
  FEnd = ReadDouble(u"end");
}

void TozkOpenAIClass_TranscriptionSegment::DoReadJSON() {
  FId = ReadInteger(u"id");
  FStart = ReadDouble(u"start");
  FEnd = ReadDouble(u"end");
  FText = ReadString(u"text");
}

void TozkOpenAIClass_TranscriptionLogprob::DoReadJSON() {
  FToken = ReadString(u"token");
  FLogprob = ReadDouble(u"logprob");
}

void TozkOpenAIClass_Response_Transcription::DoReadJSON() {
  FText = ReadString(u"text");
  FLanguage = ReadString(u"language");
  FDuration = ReadDouble(u"duration");
  ReadObjectArray<TozkOpenAIClass_TranscriptionWord>(u"words", FWords);
  ReadObjectArray<TozkOpenAIClass_TranscriptionSegment>(u"segments", FSegments);
  ReadObjectArray<TozkOpenAIClass_TranscriptionLogprob>(u"logprobs", FLogprobs);
}

// Every member is read whatever the event type, so the caller checks _Type before choosing between
// Delta and Text.
void TozkOpenAIClass_TranscriptionStreamEvent::DoReadJSON() {
  F_Type = ReadString(u"type");
  FDelta = ReadString(u"delta");
  FText = ReadString(u"text");
  ReadObjectArray<TozkOpenAIClass_TranscriptionLogprob>(u"logprobs", FLogprobs);
}

void TozkOpenAIClass_Response_Translation::DoReadJSON() {
  FText = ReadString(u"text");
}
