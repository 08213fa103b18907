// OpenAI object model, speech: the request that turns text into audio. The answer is the audio
// itself, not JSON; TozkHTTP_API_OpenAI::CreateSpeech writes it to a stream or a file.
#pragma once

#include "openai/ozkHTTP_API_OpenAI_ModelBase.h"

// Model, Input and Voice are always written; Instructions and ResponseFormat when not empty,
// Speed when above 0. Input and Instructions are written as stored: escape free text with
// EscapeJSONString first. Unlike the catalogue's requests, AsString writes a fresh document.
class TozkOpenAIClass_Request_Speech : public TozkOpenAIClass {
 public:
  TozkOpenAIClass_Request_Speech() = default;
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_Request_Speech, TozkOpenAIClass)

  const std::u16string& Model() const { return FModel; }
  void SetModel(std::u16string aValue) { FModel = std::move(aValue); }
  const std::u16string& Input() const { return FInput; }
  void SetInput(std::u16string aValue) { FInput = std::move(aValue); }
  // A voice name ("alloy"); a custom voice is given as its JSON object ({"id":"voice_..."}).
  const std::u16string& Voice() const { return FVoice; }
  void SetVoice(std::u16string aValue) { FVoice = std::move(aValue); }
  const std::u16string& Instructions() const { return FInstructions; }
  void SetInstructions(std::u16string aValue) { FInstructions = std::move(aValue); }
  // "mp3" (the API's default), "opus", "aac", "flac", "wav" or "pcm".
  const std::u16string& ResponseFormat() const { return FResponseFormat; }
  void SetResponseFormat(std::u16string aValue) { FResponseFormat = std::move(aValue); }
  double Speed() const { return FSpeed; }
  void SetSpeed(double aValue) { FSpeed = aValue; }

 protected:
  void DoWriteJSON() override;

 private:
  std::u16string FModel;
  std::u16string FInput;
  std::u16string FVoice;
  std::u16string FInstructions;
  std::u16string FResponseFormat;
  double FSpeed = 0;
};
