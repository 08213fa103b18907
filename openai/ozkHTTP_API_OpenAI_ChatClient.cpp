// The streamed form of the chat completions method on the REST client: the request goes out
// with "stream": true and the answer's chunks are read, assembled and handed over as they
// arrive, until "data: [DONE]".
#include "openai/ozkHTTP_API_OpenAI_Client.h"

#include "base/ozkText.h"
#include "openai/ozkHTTP_API_OpenAI_Errors.h"
#include "json/ozkJSON.h"

namespace {

// The statuses that the backoff policy repeats, as for every other request.
bool RetryableStatus(int aCode) {
  return aCode == 408 || aCode == 409 || aCode == 429 || aCode >= 500;
}

} // namespace

std::unique_ptr<TozkOpenAIClass_Response_ChatCompletion>
TozkHTTP_API_OpenAI::CreateChatCompletionStream(TozkOpenAIClass_Request_ChatCompletion& aRequest,
                                                const TozkOpenAIChatChunkEvent& aOnChunk,
                                                const TozkOpenAIChatContentEvent& aOnContent) {
  SyncLogOptions();
  ApplyHttpOptions();
  TStringList lHeaders;
  AddAuthenticationHeaders(lHeaders);
  lHeaders.Add(u"Content-Type: application/json");
  const std::u16string lURL = RequestURL(u"/chat/completions", false);
  // The body is the request's own with "stream" switched on; the request object keeps what
  // its caller set, so a later AsString does not carry the stream members.
  aRequest.AsString();
  TozkJSON lBody;
  lBody.Assign(*aRequest.GetJSON());
  lBody.AddPair(u"stream", true);
  if (aRequest.StreamIncludeUsageSet())
    lBody.AddObject(u"stream_options", u"")
        ->JSONObject()
        ->AddPair(u"include_usage", aRequest.StreamIncludeUsage());
  const std::u16string lText = lBody.Text();

  TozkOpenAIChatStreamReader lReader(aOnChunk, aOnContent, MaxResponseSize());
  const TozkHTTPOpenAIRetry_Options& lRetry = OpenAIOptions().RetryOptions();
  for (int lRetries = 0;; ++lRetries) {
    try {
      // False when the executor's error handler took a failure: the caller has heard of it
      // there, and gets what arrived.
      PostEvents(lURL, lText, &lHeaders,
                 [&](const TozkSSEEvent& aEvent) { return lReader.Take(aEvent); });
      break;
    } catch (const EIdHTTPProtocolException& e) {
      // An error status comes before any chunk: a repetition repeats nothing the callbacks saw.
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
    } catch (const EozkOpenAIChatStreamError&) {
      throw;
    } catch (const EIdRequestCancelled&) {
      throw;
    } catch (const EIdException& e) {
      // A cut, a silent server or the stream's deadline: what arrived stays with the error.
      const bool lCut =
          dynamic_cast<const EIdSSEError*>(&e) || dynamic_cast<const EIdReadTimeout*>(&e);
      if (!lCut && lReader.Assembly().ChunkCount() == 0) throw;
      throw lReader.BrokeOff(e.Message());
    }
  }
  return lReader.Assembly().Completion();
}
