// OpenAI object model, audio transcription and translation: the request and response objects and
// their JSON form.
#pragma once

#include <functional>

#include "openai/ozkHTTP_API_OpenAI_Files.h"
#include "openai/ozkHTTP_API_OpenAI_ModelBase.h"

// --- Audio ---------------------------------------------------------------------------------------

// Sent as a multipart form: "file" names the local audio file.
class TozkOpenAIClass_Request_Transcription : public TozkOpenAIClass {
 public:
  TozkOpenAIClass_Request_Transcription() = default;
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_Request_Transcription, TozkOpenAIClass)

  const std::u16string& Model() const { return FModel; }
  void SetModel(std::u16string aValue) { FModel = std::move(aValue); }
  const std::u16string& Prompt() const { return FPrompt; }
  void SetPrompt(std::u16string aValue) { FPrompt = std::move(aValue); }
  const std::u16string& FileName() const { return FFileName; }
  void SetFileName(std::u16string aValue) { FFileName = std::move(aValue); }
  // Another name of FileName, as the recording methods of the client know it.
  const std::u16string& File() const { return FFileName; }
  void SetFile(std::u16string aValue) { FFileName = std::move(aValue); }
  const std::u16string& Language() const { return FLanguage; }
  void SetLanguage(std::u16string aValue) { FLanguage = std::move(aValue); }
  // Held as text, written as a JSON string.
  const std::u16string& Temperature() const { return FTemperature; }
  void SetTemperature(std::u16string aValue) { FTemperature = std::move(aValue); }
  const std::u16string& ResponseFormat() const { return FResponseFormat; }
  void SetResponseFormat(std::u16string aValue) { FResponseFormat = std::move(aValue); }
  // What the answer adds ("logprobs"); each goes out as a field "include[]".
  TozkArrayOfString& Include() { return FInclude; }
  // "word" and "segment" (verbose JSON only); each goes out as "timestamp_granularities[]".
  TozkArrayOfString& TimestampGranularities() { return FTimestampGranularities; }
  // "auto", or the JSON object of a voice-activity configuration; empty sends none.
  const std::u16string& ChunkingStrategy() const { return FChunkingStrategy; }
  void SetChunkingStrategy(std::u16string aValue) { FChunkingStrategy = std::move(aValue); }
  // Set by CreateTranscriptionStream, which reads the answer as events.
  bool Stream() const { return FStream; }
  void SetStream(bool aValue) { FStream = aValue; }

 protected:
  void DoWriteJSON() override;

 private:
  std::u16string FModel;
  std::u16string FPrompt;
  std::u16string FFileName;
  std::u16string FLanguage;
  std::u16string FTemperature;
  std::u16string FResponseFormat;
  TozkArrayOfString FInclude;
  TozkArrayOfString FTimestampGranularities;
  std::u16string FChunkingStrategy;
  bool FStream = false;
};

// Sent as a multipart form: "file" names the local audio file.
class TozkOpenAIClass_Request_Translation : public TozkOpenAIClass {
 public:
  TozkOpenAIClass_Request_Translation() = default;
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_Request_Translation, TozkOpenAIClass)

  const std::u16string& Model() const { return FModel; }
  void SetModel(std::u16string aValue) { FModel = std::move(aValue); }
  const std::u16string& Prompt() const { return FPrompt; }
  void SetPrompt(std::u16string aValue) { FPrompt = std::move(aValue); }
  const std::u16string& FileName() const { return FFileName; }
  void SetFileName(std::u16string aValue) { FFileName = std::move(aValue); }
  // Another name of FileName, as the recording methods of the client know it.
  const std::u16string& File() const { return FFileName; }
  void SetFile(std::u16string aValue) { FFileName = std::move(aValue); }
  const std::u16string& Temperature() const { return FTemperature; }
  void SetTemperature(std::u16string aValue) { FTemperature = std::move(aValue); }
  const std::u16string& ResponseFormat() const { return FResponseFormat; }
  void SetResponseFormat(std::u16string aValue) { FResponseFormat = std::move(aValue); }

 protected:
  void DoWriteJSON() override;

 private:
  std::u16string FModel;
  std::u16string FPrompt;
  std::u16string FFileName;
  std::u16string FTemperature;
  std::u16string FResponseFormat;
};

// A word of a verbose transcription, with its times in seconds.
class TozkOpenAIClass_TranscriptionWord : public TozkOpenAIClass {
 public:
  TozkOpenAIClass_TranscriptionWord() = default;
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_TranscriptionWord, TozkOpenAIClass)

  const std::u16string& Word() const { return FWord; }
  double Start() const { return FStart; }
  double End() const { return FEnd; }

 protected:
  void DoReadJSON() override;

 private:
  std::u16string FWord;
  double FStart = 0;
  double FEnd = 0;
};

class TozkOpenAIClass_TranscriptionSegment : public TozkOpenAIClass {
 public:
  TozkOpenAIClass_TranscriptionSegment() = default;
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_TranscriptionSegment, TozkOpenAIClass)

  int32_t Id() const { return FId; }
  double Start() const { return FStart; }
  double End() const { return FEnd; }
  const std::u16string& Text() const { return FText; }

 protected:
  void DoReadJSON() override;

 private:
  int32_t FId = 0;
  double FStart = 0;
  double FEnd = 0;
  std::u16string FText;
};

// The log probability of one token of a transcription.
class TozkOpenAIClass_TranscriptionLogprob : public TozkOpenAIClass {
 public:
  TozkOpenAIClass_TranscriptionLogprob() = default;
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_TranscriptionLogprob, TozkOpenAIClass)

  const std::u16string& Token() const { return FToken; }
  double Logprob() const { return FLogprob; }

 protected:
  void DoReadJSON() override;

 private:
  std::u16string FToken;
  double FLogprob = 0;
};

using TozkOpenAIArray_TranscriptionWords =
    std::vector<std::unique_ptr<TozkOpenAIClass_TranscriptionWord>>;
using TozkOpenAIArray_TranscriptionSegments =
    std::vector<std::unique_ptr<TozkOpenAIClass_TranscriptionSegment>>;
using TozkOpenAIArray_TranscriptionLogprobs =
    std::vector<std::unique_ptr<TozkOpenAIClass_TranscriptionLogprob>>;

class TozkOpenAIClass_Response_Transcription : public TozkOpenAIClass {
 public:
  TozkOpenAIClass_Response_Transcription() = default;
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_Response_Transcription, TozkOpenAIClass)

  const std::u16string& Text() const { return FText; }
  // Verbose JSON only: the language, the length in seconds, the words and the segments.
  const std::u16string& Language() const { return FLanguage; }
  double Duration() const { return FDuration; }
  const TozkOpenAIArray_TranscriptionWords& Words() const { return FWords; }
  const TozkOpenAIArray_TranscriptionSegments& Segments() const { return FSegments; }
  // With "logprobs" included.
  const TozkOpenAIArray_TranscriptionLogprobs& Logprobs() const { return FLogprobs; }

 protected:
  void DoReadJSON() override;

 private:
  std::u16string FText;
  std::u16string FLanguage;
  double FDuration = 0;
  TozkOpenAIArray_TranscriptionWords FWords;
  TozkOpenAIArray_TranscriptionSegments FSegments;
  TozkOpenAIArray_TranscriptionLogprobs FLogprobs;
};

// One event of a streamed transcription: "transcript.text.delta" with a piece of the text in
// Delta, or "transcript.text.done" with the whole text in Text; Logprobs with "logprobs"
// included.
class TozkOpenAIClass_TranscriptionStreamEvent : public TozkOpenAIClass {
 public:
  TozkOpenAIClass_TranscriptionStreamEvent() = default;
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_TranscriptionStreamEvent, TozkOpenAIClass)

  const std::u16string& _Type() const { return F_Type; }
  const std::u16string& Delta() const { return FDelta; }
  const std::u16string& Text() const { return FText; }
  const TozkOpenAIArray_TranscriptionLogprobs& Logprobs() const { return FLogprobs; }

 protected:
  void DoReadJSON() override;

 private:
  std::u16string F_Type;
  std::u16string FDelta;
  std::u16string FText;
  TozkOpenAIArray_TranscriptionLogprobs FLogprobs;
};

// Receives each event of a streamed transcription as it arrives.
using TozkOpenAITranscriptionEventHandler =
    std::function<void(const TozkOpenAIClass_TranscriptionStreamEvent& aEvent)>;

class TozkOpenAIClass_Response_Translation : public TozkOpenAIClass {
 public:
  TozkOpenAIClass_Response_Translation() = default;
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_Response_Translation, TozkOpenAIClass)

  const std::u16string& Text() const { return FText; }

 protected:
  void DoReadJSON() override;

 private:
  std::u16string FText;
};
