// The typed methods of responses and conversations on the REST client: their URLs, headers and
// retries, and the streamed forms of CreateResponse and RetrieveResponse, which read the answer's
// events as they arrive.
#include "openai/ozkHTTP_API_OpenAI_Client.h"

#include "base/ozkText.h"

namespace {

// Every id that a method below places in a URL path passes through PercentEncode here, so all of
// the path building shares one encoding step.
std::u16string Id(const std::u16string& aId) {
  return PercentEncode(aId);
}

} // namespace

// The message puts a fallback in place of an empty message and drops the bracketed code when the
// code is empty. For example, code "server_error" with an empty message gives "The response
// failed: no reason given (server_error)". An empty code with message "m" gives "The response
// failed: m".
EozkOpenAIResponseError::EozkOpenAIResponseError(const std::u16string& aCode,
                                                 const std::u16string& aMessage)
    : Exception(u"The response failed: " + (aMessage.empty() ? u"no reason given" : aMessage) +
                (aCode.empty() ? u"" : u" (" + aCode + u")")),
      FCode(aCode) {}

// Azure requests go under the Azure endpoint with "/openai/v1". Every other provider uses BaseURL
// with one trailing slash removed, then "/v1". For example, BaseURL "host/" and path "/responses"
// give "host/v1/responses".
std::u16string TozkHTTP_API_OpenAI::ResponsesURL(const std::u16string& aPath) {
  const TozkHTTPOpenAI_Options& lOptions = OpenAIOptions();
  if (lOptions.Provider() == oapvAzure)
    return lOptions.AzureOptions().EffectiveEndpoint() + u"/openai/v1" + aPath;
  std::u16string lOrigin = lOptions.BaseURL();
  if (!lOrigin.empty() && lOrigin.back() == u'/') lOrigin.pop_back();
  return lOrigin + u"/v1" + aPath;
}

// This is the shared path for every non-streamed call. It syncs the log options, adds the
// authentication headers and sets Content-Type only when there is a body, so GET, DELETE and
// cancel requests go out without one. It returns the response text, which the callers parse with
// Make.
std::u16string TozkHTTP_API_OpenAI::DoResponsesRequest(const std::u16string& aMethod,
                                                       const std::u16string& aPath,
                                                       const std::u16string& aBody) {
  SyncLogOptions();
  TStringList lHeaders;
  AddAuthenticationHeaders(lHeaders);
  if (!aBody.empty()) lHeaders.Add(u"Content-Type: application/json");
  return DoExecute(aMethod, ResponsesURL(aPath), lHeaders, aBody, nullptr);
}

std::unique_ptr<TozkOpenAIClass_Response>
TozkHTTP_API_OpenAI::CreateResponse(TozkOpenAIClass_Request_Response& aRequest,
                                    const TozkOpenAITextDeltaEvent& aOnDelta) {
  // Without Stream the request is a single POST and the whole answer is parsed at once, so
  // aOnDelta is never called.
  if (!aRequest.Stream())
    return Make<TozkOpenAIClass_Response>(
        DoResponsesRequest(u"POST", u"/responses", aRequest.AsString()));
  // The stream is local, so the caller sees only the final response and the text pieces. Without
  // aOnDelta the events are still read, and only the final response comes back.
  TozkOpenAIResponseStream lStream;
  if (aOnDelta)
    lStream.OnTextDelta = [&](const std::u16string& aDelta, const auto&) {
      aOnDelta(aDelta);
      return orsaContinue;
    };
  return StreamResponse(aRequest, lStream);
}

std::unique_ptr<TozkOpenAIClass_Response>
TozkHTTP_API_OpenAI::StreamResponse(TozkOpenAIClass_Request_Response& aRequest,
                                    TozkOpenAIResponseStream& aStream) {
  // The body is the request's own with "stream" switched on; the request keeps what its caller
  // set, so a later AsString does not carry the member.
  aRequest.AsString();
  // AsString above fills the request's JSON. The "stream" pair is added to the copy in lDoc, not
  // to the request's JSON.
  TozkJSON lDoc;
  lDoc.Assign(*aRequest.GetJSON());
  lDoc.AddPair(u"stream", true);
  const std::u16string lBody = lDoc.Text();
  // Begin runs before any event is read, and FinishResponseStream reads End afterwards.
  // ResumeResponseStream keeps the same order.
  aStream.Begin();
  // The non-null body makes DoResponseEvents POST the request. The bool it returns is handed on to
  // FinishResponseStream as aRead.
  bool lRead = DoResponseEvents(ResponsesURL(u"/responses"), &lBody, aStream);
  return FinishResponseStream(lRead, aStream);
}

std::unique_ptr<TozkOpenAIClass_Response>
TozkHTTP_API_OpenAI::ResumeResponseStream(const std::u16string& aResponseId, int32_t aStartingAfter,
                                          TozkOpenAIResponseStream& aStream) {
  // The id "resp_1" with aStartingAfter 7 gives "/responses/resp_1?stream=true&starting_after=7".
  // A negative aStartingAfter adds no parameter.
  std::u16string lPath = u"/responses/" + Id(aResponseId) + u"?stream=true";
  if (aStartingAfter >= 0) lPath += u"&starting_after=" + IntToStr(aStartingAfter);
  // The stream receives the same aStartingAfter that went into the query.
  aStream.Begin(aStartingAfter);
  // A null body makes DoResponseEvents use GetEvents, with no Content-Type header.
  bool lRead = DoResponseEvents(ResponsesURL(lPath), nullptr, aStream);
  return FinishResponseStream(lRead, aStream);
}

bool TozkHTTP_API_OpenAI::DoResponseEvents(const std::u16string& aURL, const std::u16string* aBody,
                                           TozkOpenAIResponseStream& aStream) {
  SyncLogOptions();
  TStringList lHeaders;
  AddAuthenticationHeaders(lHeaders);
  if (aBody) lHeaders.Add(u"Content-Type: application/json");
  // The retry options are read once and used for every attempt of the loop below.
  const TozkHTTPOpenAIRetry_Options& lRetry = OpenAIOptions().RetryOptions();
  // The client's bounds, as for every other request: RequestTimeout bounds the stream as a
  // whole, MaxResponseSize the text taken.
  ApplyHttpOptions();
  aStream.SetMaxSize(MaxResponseSize());
  // Each server-sent event is handed to the stream as its data and event name. The value Take
  // returns goes back to PostEvents or GetEvents.
  auto lOnEvent = [&](const TozkSSEEvent& aEvent) {
    return aStream.Take(aEvent.Data, aEvent.Event);
  };
  // An error status comes before any event, so repeating the request repeats nothing the
  // caller has seen; the rules are those of every other request.
  for (int lRetries = 0;; ++lRetries) {
    try {
      return aBody ? PostEvents(aURL, *aBody, &lHeaders, lOnEvent)
                   : GetEvents(aURL, &lHeaders, lOnEvent);
    } catch (const EIdHTTPProtocolException& e) {
      // With retries disabled, the first protocol error goes straight to the caller.
      if (!lRetry.Enabled()) throw;
      // Only status 429 waits before the next attempt, and it waits even when the check below then
      // rethrows. Other statuses are retried at once.
      if (e.ErrorCode() == 429) DoRetryWait(lRetry.Wait());
      // lRetries starts at 0, so Retries() = 2 allows three attempts in all: the failures at 0 and
      // 1 repeat, and the failure at 2 rethrows.
      if (lRetries >= lRetry.Retries()) throw;
    }
  }
}

std::unique_ptr<TozkOpenAIClass_Response>
TozkHTTP_API_OpenAI::FinishResponseStream(bool aRead, TozkOpenAIResponseStream& aStream) {
  // Failed and error ends throw, carrying the code and message the stream kept. The three finished
  // ends return the streamed response. Pending falls through to an empty object.
  switch (aStream.End()) {
  case oseFailed:
  case oseError:
    throw EozkOpenAIResponseError(aStream.ErrorCode(), aStream.ErrorMessage());
  case oseCompleted:
  case oseIncomplete:
  case oseStopped:
    // If the read returned false or no response object arrived, the method returns an empty object
    // even after a completed end.
    if (aRead && aStream.Response()) return aStream.TakeResponse();
    break;
  case osePending:
    break;
  }
  // A failure that OnHTTPAPIException took gives an empty object, never the partial answer
  // (which stays in aStream).
  return std::make_unique<TozkOpenAIClass_Response>();
}

std::unique_ptr<TozkOpenAIClass_Response>
TozkHTTP_API_OpenAI::RetrieveResponse(const std::u16string& aResponseId) {
  return Make<TozkOpenAIClass_Response>(
      DoResponsesRequest(u"GET", u"/responses/" + Id(aResponseId)));
}

std::unique_ptr<TozkOpenAIClass_Response_Delete>
TozkHTTP_API_OpenAI::DeleteResponse(const std::u16string& aResponseId) {
  return Make<TozkOpenAIClass_Response_Delete>(
      DoResponsesRequest(u"DELETE", u"/responses/" + Id(aResponseId)));
}

std::unique_ptr<TozkOpenAIClass_Response>
TozkHTTP_API_OpenAI::CancelResponse(const std::u16string& aResponseId) {
  // Cancel is a POST without a body, so it carries no Content-Type header.
  return Make<TozkOpenAIClass_Response>(
      DoResponsesRequest(u"POST", u"/responses/" + Id(aResponseId) + u"/cancel"));
}

std::unique_ptr<TozkOpenAIClass_Response_List_Items>
TozkHTTP_API_OpenAI::ListResponseInputItems(const std::u16string& aResponseId, int aLimit,
                                            const std::u16string& aOrder,
                                            const std::u16string& aAfter) {
  // ListingQuery is appended directly after "/input_items", with an empty fourth argument.
  return Make<TozkOpenAIClass_Response_List_Items>(
      DoResponsesRequest(u"GET", u"/responses/" + Id(aResponseId) + u"/input_items" +
                                     ListingQuery(aLimit, aOrder, aAfter, std::u16string())));
}

std::unique_ptr<TozkOpenAIClass_Conversation>
TozkHTTP_API_OpenAI::CreateConversation(TozkOpenAIClass_Request_Conversation& aRequest) {
  return Make<TozkOpenAIClass_Conversation>(
      DoResponsesRequest(u"POST", u"/conversations", aRequest.AsString()));
}

std::unique_ptr<TozkOpenAIClass_Conversation>
TozkHTTP_API_OpenAI::RetrieveConversation(const std::u16string& aConversationId) {
  return Make<TozkOpenAIClass_Conversation>(
      DoResponsesRequest(u"GET", u"/conversations/" + Id(aConversationId)));
}

std::unique_ptr<TozkOpenAIClass_Conversation>
TozkHTTP_API_OpenAI::UpdateConversation(const std::u16string& aConversationId,
                                        TozkOpenAIClass_Request_ConversationUpdate& aRequest) {
  // The update is sent as a POST with the request's JSON as its body.
  return Make<TozkOpenAIClass_Conversation>(
      DoResponsesRequest(u"POST", u"/conversations/" + Id(aConversationId), aRequest.AsString()));
}

std::unique_ptr<TozkOpenAIClass_Response_Delete>
TozkHTTP_API_OpenAI::DeleteConversation(const std::u16string& aConversationId) {
  return Make<TozkOpenAIClass_Response_Delete>(
      DoResponsesRequest(u"DELETE", u"/conversations/" + Id(aConversationId)));
}

std::unique_ptr<TozkOpenAIClass_Response_List_Items>
TozkHTTP_API_OpenAI::ListConversationItems(const std::u16string& aConversationId, int aLimit,
                                           const std::u16string& aOrder,
                                           const std::u16string& aAfter) {
  return Make<TozkOpenAIClass_Response_List_Items>(
      DoResponsesRequest(u"GET", u"/conversations/" + Id(aConversationId) + u"/items" +
                                     ListingQuery(aLimit, aOrder, aAfter, std::u16string())));
}

std::unique_ptr<TozkOpenAIClass_Response_List_Items>
TozkHTTP_API_OpenAI::CreateConversationItems(const std::u16string& aConversationId,
                                             TozkOpenAIClass_Request_ConversationItems& aRequest) {
  return Make<TozkOpenAIClass_Response_List_Items>(DoResponsesRequest(
      u"POST", u"/conversations/" + Id(aConversationId) + u"/items", aRequest.AsString()));
}

std::unique_ptr<TozkOpenAIClass_ResponseItem>
TozkHTTP_API_OpenAI::RetrieveConversationItem(const std::u16string& aConversationId,
                                              const std::u16string& aItemId) {
  const std::u16string lText = DoResponsesRequest(u"GET", u"/conversations/" + Id(aConversationId) +
                                                              u"/items/" + Id(aItemId));
  // When CreateFromText gives null, the same text is read into the base item class instead, so the
  // caller receives an item object rather than null.
  std::unique_ptr<TozkOpenAIClass_ResponseItem> lItem =
      TozkOpenAIClass_ResponseItem::CreateFromText(lText);
  if (!lItem) lItem = Make<TozkOpenAIClass_ResponseItem>(lText);
  return lItem;
}

std::unique_ptr<TozkOpenAIClass_Conversation>
TozkHTTP_API_OpenAI::DeleteConversationItem(const std::u16string& aConversationId,
                                            const std::u16string& aItemId) {
  // The deletion's answer is parsed as a conversation object, not as a delete result.
  return Make<TozkOpenAIClass_Conversation>(DoResponsesRequest(
      u"DELETE", u"/conversations/" + Id(aConversationId) + u"/items/" + Id(aItemId)));
}
