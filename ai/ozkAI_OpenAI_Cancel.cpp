/*
 * Lets an action on a worker thread be stopped from another thread. A cancel flag holds three
 * atomic states: cancelled, abandoned and stopping-on-service. Each setter stores its state and
 * then calls Changed, which wakes any thread blocked in Wait through the mutex and condition
 * variable. StopsRequests combines the three states. The client overrides every request method of
 * the OpenAI REST client: it opens a request scope, throws EIdRequestCancelled when the flag stops
 * requests, and otherwise passes the call to the base class.
 */
#include "ai/ozkAI_OpenAI_Cancel.h"

#include <chrono>

#include "net/ozkIdAbort.h"

void TozkAI_OpenAI_CancelFlag::Changed() {
  // The lock orders the change before a waiter's test of it: no wake-up is lost.
  { const std::lock_guard<std::mutex> lLock(FLock); }
  FChanged.notify_all();
}

void TozkAI_OpenAI_CancelFlag::Cancel() {
  FCancelled.store(true);
  Changed();
}

void TozkAI_OpenAI_CancelFlag::Abandon() {
  FAbandoned.store(true);
  // FCancelled is set as well, so Cancelled() reports true after an abandon, just as it does after
  // a plain Cancel.
  FCancelled.store(true);
  Changed();
}

// The stopping-on-service state is cleared too, so the next action starts with every request
// allowed. Changed is called even though the reset can only lift a stop.
void TozkAI_OpenAI_CancelFlag::Reset() {
  FCancelled.store(false);
  FAbandoned.store(false);
  FStoppingOnService.store(false);
  Changed();
}

void TozkAI_OpenAI_CancelFlag::SetStoppingOnService(bool aValue) {
  // A change in either direction wakes the waiters. For example, clearing this state while
  // cancelled makes StopsRequests true and ends a pending Wait at once.
  FStoppingOnService.store(aValue);
  Changed();
}

bool TozkAI_OpenAI_CancelFlag::StopsRequests() const {
  // Abandoned stops requests whatever else is set. Cancelled alone stops them unless
  // stopping-on-service is set: cancelled=true with stopping=true gives false, so the stop
  // requests to the service go through.
  return FAbandoned.load() || (FCancelled.load() && !FStoppingOnService.load());
}

bool TozkAI_OpenAI_CancelFlag::Wait(uint32_t aMilliseconds) const {
  std::unique_lock<std::mutex> lLock(FLock);
  // The predicate is tested before any wait, so a flag that already stops requests returns false
  // at once. A value of 0 returns the negation of StopsRequests() immediately.
  return !FChanged.wait_for(lLock, std::chrono::milliseconds(aMilliseconds),
                            [this] { return StopsRequests(); });
}

TozkAI_OpenAI_CancellableClient::TozkAI_OpenAI_CancellableClient(
    const TozkAI_OpenAI_CancelFlag& aFlag)
    : TozkHTTP_API_OpenAI(nullptr), FFlag(aFlag) {}

void TozkAI_OpenAI_CancellableClient::CheckCancelled() const {
  if (FFlag.StopsRequests()) throw EIdRequestCancelled();
}

// Each request opens its scope before it looks at the flag: the scope arms the road's cancel
// (or joins the scope of the retries around it, already armed), and the executor's own scope
// inside joins this one with the same deadline.
std::u16string TozkAI_OpenAI_CancellableClient::ExecuteGet(const std::u16string& aURL,
                                                           const TStringList* aHeaders) {
  TRequestScope lScope(*this);
  CheckCancelled();
  return TozkHTTP_API_OpenAI::ExecuteGet(aURL, aHeaders);
}

std::u16string TozkAI_OpenAI_CancellableClient::ExecutePost(
    const std::u16string& aURL, const std::u16string& aBody, const TStringList* aHeaders,
    TIdMultiPartFormDataStream* aMultipartFormData, bool aForceHTTP1) {
  TRequestScope lScope(*this);
  CheckCancelled();
  return TozkHTTP_API_OpenAI::ExecutePost(aURL, aBody, aHeaders, aMultipartFormData, aForceHTTP1);
}

std::u16string TozkAI_OpenAI_CancellableClient::ExecuteDelete(const std::u16string& aURL,
                                                              const TStringList* aHeader,
                                                              const std::u16string& aBody) {
  TRequestScope lScope(*this);
  CheckCancelled();
  return TozkHTTP_API_OpenAI::ExecuteDelete(aURL, aHeader, aBody);
}

std::u16string TozkAI_OpenAI_CancellableClient::ExecutePatch(const std::u16string& aURL,
                                                             const std::u16string& aBody,
                                                             const TStringList* aHeaders) {
  TRequestScope lScope(*this);
  CheckCancelled();
  return TozkHTTP_API_OpenAI::ExecutePatch(aURL, aBody, aHeaders);
}

std::u16string TozkAI_OpenAI_CancellableClient::ExecutePut(const std::u16string& aURL,
                                                           const std::u16string& aBody,
                                                           const TStringList* aHeaders) {
  TRequestScope lScope(*this);
  CheckCancelled();
  return TozkHTTP_API_OpenAI::ExecutePut(aURL, aBody, aHeaders);
}

// An event stream's deadline is the stream's own (StreamTimeout), as the executor sets it.
bool TozkAI_OpenAI_CancellableClient::ExecutePostEvents(const std::u16string& aURL,
                                                        const std::u16string& aBody,
                                                        const TStringList* aHeaders,
                                                        const TozkSSEEventHandler& aOnEvent) {
  TRequestScope lScope(*this, FStreamTimeout);
  CheckCancelled();
  return TozkHTTP_API_OpenAI::ExecutePostEvents(aURL, aBody, aHeaders, aOnEvent);
}

bool TozkAI_OpenAI_CancellableClient::ExecuteGetEvents(const std::u16string& aURL,
                                                       const TStringList* aHeaders,
                                                       const TozkSSEEventHandler& aOnEvent) {
  TRequestScope lScope(*this, FStreamTimeout);
  CheckCancelled();
  return TozkHTTP_API_OpenAI::ExecuteGetEvents(aURL, aHeaders, aOnEvent);
}
