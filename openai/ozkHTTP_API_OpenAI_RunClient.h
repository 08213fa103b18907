// What the streamed runs add to the REST client's interface: the stream object with typed
// events (ozkHTTP_API_OpenAI_RunStream.h), the requests of the thread-and-run and of several
// tool outputs (ozkHTTP_API_OpenAI_RunRequests.h), and the error of a stream that reported one.
#pragma once

#include <string>

#include "base/ozkException.h"
#include "openai/ozkHTTP_API_OpenAI_RunRequests.h"
#include "openai/ozkHTTP_API_OpenAI_RunStream.h"

// A streamed run whose stream carried an "error" event. The message is "The run's stream
// reported an error: " and the service's message, followed by its code in brackets. A run that
// failed is no such error: its run comes back with status "failed" and its LastError.
class EozkOpenAIRunStreamError : public Exception {
 public:
  EozkOpenAIRunStreamError(const std::u16string& aCode, const std::u16string& aMessage);
  const std::u16string& Code() const { return FCode; }

 private:
  std::u16string FCode;
};
