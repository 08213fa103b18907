// The streamed forms of the run methods on the REST client: create a run, create a thread and
// run it, submit tool outputs; each sends its body with "stream": true and reads the run's
// events into the caller's stream object as they arrive.
#include "openai/ozkHTTP_API_OpenAI_Client.h"

#include "base/ozkText.h"
#include "openai/ozkHTTP_API_OpenAI_Errors.h"

namespace {

std::u16string Id(const std::u16string& aId) {
  return PercentEncode(aId);
}

// The statuses that the backoff policy repeats, as for every other request.
bool RetryableStatus(int aCode) {
  return aCode == 408 || aCode == 409 || aCode == 429 || aCode >= 500;
}

// The text of a request object with "stream" switched on; the object keeps what its caller set.
template <class T> std::u16string StreamedBody(T& aRequest) {
  const bool lWas = aRequest.Stream();
  aRequest.SetStream(true);
  std::u16string lBody;
  try {
    lBody = aRequest.AsString();
  } catch (...) {
    aRequest.SetStream(lWas);
    throw;
  }
  aRequest.SetStream(lWas);
  return lBody;
}

} // namespace

EozkOpenAIRunStreamError::EozkOpenAIRunStreamError(const std::u16string& aCode,
                                                   const std::u16string& aMessage)
    : Exception(u"The run's stream reported an error: " +
                (aMessage.empty() ? u"no reason given" : aMessage) +
                (aCode.empty() ? u"" : u" (" + aCode + u")")),
      FCode(aCode) {}

std::unique_ptr<TozkOpenAIClass_Run>
TozkHTTP_API_OpenAI::CreateRunStream(const std::u16string& aThreadId,
                                     TozkOpenAIClass_Request_Run& aRequest,
                                     TozkOpenAIRunStream& aStream) {
  return DoRunStream(u"/threads/" + Id(aThreadId) + u"/runs", StreamedBody(aRequest), aStream);
}

std::unique_ptr<TozkOpenAIClass_Run>
TozkHTTP_API_OpenAI::CreateThreadAndRunStream(TozkOpenAIClass_Request_ThreadAndRun& aRequest,
                                              TozkOpenAIRunStream& aStream) {
  return DoRunStream(u"/threads/runs", StreamedBody(aRequest), aStream);
}

std::unique_ptr<TozkOpenAIClass_Run> TozkHTTP_API_OpenAI::SubmitToolOutputsToRunStream(
    const std::u16string& aThreadId, const std::u16string& aRunId,
    TozkOpenAIClass_Request_SubmitToolOutputs& aOutputs, TozkOpenAIRunStream& aStream) {
  return DoRunStream(u"/threads/" + Id(aThreadId) + u"/runs/" + Id(aRunId) +
                         u"/submit_tool_outputs",
                     StreamedBody(aOutputs), aStream);
}

std::unique_ptr<TozkOpenAIClass_Run>
TozkHTTP_API_OpenAI::DoRunStream(const std::u16string& aPath, const std::u16string& aBody,
                                 TozkOpenAIRunStream& aStream) {
  SyncLogOptions();
  TStringList lHeaders;
  AddAuthenticationHeaders(lHeaders);
  lHeaders.Add(u"OpenAI-Beta: assistants=v2");
  lHeaders.Add(u"Content-Type: application/json");
  const std::u16string lURL = RequestURL(aPath, false);
  // The client's bounds, as for every other stream: the stream's deadline and idle limit come
  // from HttpOptions, MaxResponseSize bounds the text taken.
  ApplyHttpOptions();
  aStream.Begin();
  aStream.SetMaxSize(MaxResponseSize());
  auto lOnEvent = [&](const TozkSSEEvent& aEvent) {
    return aStream.Take(aEvent.Event, aEvent.Data);
  };
  const TozkHTTPOpenAIRetry_Options& lRetry = OpenAIOptions().RetryOptions();
  bool lRead = false;
  for (int lRetries = 0;; ++lRetries) {
    try {
      lRead = PostEvents(lURL, aBody, &lHeaders, lOnEvent);
      break;
    } catch (const EIdHTTPProtocolException& e) {
      // An error status comes before any event: a repetition repeats nothing the callbacks saw.
      if (!lRetry.Enabled() || lRetries >= lRetry.Retries()) throw;
      if (lRetry.Policy() == rpBackoff) {
        const std::u16string lShould = HeaderLineValue(LastResponseHeaders(), u"x-should-retry");
        const bool lRetryable = SameText(lShould, u"true")    ? true
                                : SameText(lShould, u"false") ? false
                                                              : RetryableStatus(e.ErrorCode());
        if (!lRetryable) throw;
        DoRetryWait(BackoffDelay(lRetries, &LastResponseHeaders()));
      } else if (e.ErrorCode() == 429) {
        DoRetryWait(lRetry.Wait());
      }
    } catch (const EIdRequestAborted&) {
      throw;
    } catch (const EIdException& e) {
      // A stream that ends (or falls silent) after the run's last event lacks only "done": the
      // run's status says the rest. Any other cut keeps what arrived in aStream.
      const bool lCut =
          dynamic_cast<const EIdSSEError*>(&e) || dynamic_cast<const EIdReadTimeout*>(&e);
      if (!lCut || !aStream.EndAfterRun()) throw;
      lRead = true;
      break;
    }
  }
  // With OnHTTPAPIException set the failure went there and PostEvents gave false; a stream
  // that lacked only "done" is whole all the same.
  if (!lRead && aStream.EndAfterRun()) lRead = true;
  if (aStream.End() == oreError)
    throw EozkOpenAIRunStreamError(aStream.ErrorCode(), aStream.ErrorMessage());
  // A failure that OnHTTPAPIException took gives an empty run, never the partial one (which
  // stays in aStream); so does a stream that ended without any run event.
  if (!lRead || !aStream.Run()) return std::make_unique<TozkOpenAIClass_Run>();
  return aStream.TakeRun();
}
