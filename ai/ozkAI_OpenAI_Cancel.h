// Stopping the assistant component's work from another thread: the cancel flag of an action and
// the REST client that honours it at the start of every request.
//
// A window runs an action (set-up, a message and its answer, an upload) on a worker thread and
// stops it from its own thread. The request road's Cancel ends the request in flight at once, but
// a cancel that comes between two requests is forgotten when the next one is armed; the flag
// keeps it, and the client below looks at it once the next request is armed, so a cancel at any
// moment ends the action at its current or its next request.
//
// Threads: every member of the flag may be called from any thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "openai/ozkHTTP_API_OpenAI.h"

class TozkAI_OpenAI_CancelFlag {
 public:
  // Asks the action in progress to stop. The flag stays set until Reset, so every later step
  // of the same action stops too.
  void Cancel();
  // Cancel, and stop the requests that ask the service to stop a cancelled run as well (the
  // program is closing and cannot wait for them).
  void Abandon();
  // Clears the flag for the next action.
  void Reset();

  bool Cancelled() const { return FCancelled.load(); }
  bool Abandoned() const { return FAbandoned.load(); }
  // The requests that stop a cancelled run on the service go through while this is set (and
  // the action has not been abandoned).
  void SetStoppingOnService(bool aValue);
  bool StoppingOnService() const { return FStoppingOnService.load(); }
  // Whether no request may start now: after a cancel, except while stopping on the service.
  bool StopsRequests() const;

  // Waits aMilliseconds, or less when StopsRequests() becomes true; false then.
  bool Wait(uint32_t aMilliseconds) const;

 private:
  void Changed();

  mutable std::mutex FLock;
  mutable std::condition_variable FChanged;
  std::atomic<bool> FCancelled{false};
  std::atomic<bool> FAbandoned{false};
  std::atomic<bool> FStoppingOnService{false};
};

// The component's REST client: every request first joins (or opens) the executor's request
// scope, so that the road's cancel is armed, and then fails with EIdRequestCancelled when the
// flag stops requests. A Cancel that sets the flag before it calls the road's Cancel therefore
// ends the request whichever of the two the request sees first.
class TozkAI_OpenAI_CancellableClient : public TozkHTTP_API_OpenAI {
 public:
  // aFlag must outlive the client.
  explicit TozkAI_OpenAI_CancellableClient(const TozkAI_OpenAI_CancelFlag& aFlag);

 protected:
  std::u16string ExecuteGet(const std::u16string& aURL, const TStringList* aHeaders) override;
  std::u16string ExecutePost(const std::u16string& aURL, const std::u16string& aBody,
                             const TStringList* aHeaders,
                             TIdMultiPartFormDataStream* aMultipartFormData,
                             bool aForceHTTP1) override;
  std::u16string ExecuteDelete(const std::u16string& aURL, const TStringList* aHeader,
                               const std::u16string& aBody) override;
  std::u16string ExecutePatch(const std::u16string& aURL, const std::u16string& aBody,
                              const TStringList* aHeaders) override;
  std::u16string ExecutePut(const std::u16string& aURL, const std::u16string& aBody,
                            const TStringList* aHeaders) override;
  bool ExecutePostEvents(const std::u16string& aURL, const std::u16string& aBody,
                         const TStringList* aHeaders, const TozkSSEEventHandler& aOnEvent) override;
  bool ExecuteGetEvents(const std::u16string& aURL, const TStringList* aHeaders,
                        const TozkSSEEventHandler& aOnEvent) override;

 private:
  // Raises EIdRequestCancelled when the flag stops requests; call it inside a request scope.
  void CheckCancelled() const;

  const TozkAI_OpenAI_CancelFlag& FFlag;
};
