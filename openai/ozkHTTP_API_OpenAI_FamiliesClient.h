// What the typed methods of the families beside the catalogue add to the REST client's
// interface: the error of a streamed transcription that the service ended with an "error"
// event. The methods themselves are declared in ozkHTTP_API_OpenAI_Client.h.
#pragma once

#include <string>

#include "base/ozkException.h"

// The message is "The transcription failed: " and the service's message, with its code in
// brackets when it gave one.
class EozkOpenAITranscriptionError : public Exception {
 public:
  EozkOpenAITranscriptionError(const std::u16string& aCode, const std::u16string& aMessage);
  const std::u16string& Code() const { return FCode; }

 private:
  std::u16string FCode;
};
