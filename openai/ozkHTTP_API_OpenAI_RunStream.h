// The reading of a streamed run: each event goes to the caller's callbacks as a typed object,
// and what the run makes is assembled from the events as they come: the thread (when the
// stream creates one), the run as its last event left it, the run steps, and the messages
// created during the run, each with its text built from the deltas (the pieces of text joined,
// the annotations put in their places). A message's "completed" or "incomplete" event replaces
// it with the service's final form. So a stream that ends early still leaves everything as far
// as it came, and a caller need not list the thread's messages after a streamed run.
//
// A delta for a message the stream has not announced (a server that skips "created"), or for a
// content part past the end of the message's parts, reaches the callbacks but changes nothing.
//
// A callback's result can end the stream: oraStop stops reading at once, cleanly (End() is then
// oreStopped, and the client method returns the run as it stood). Exceptions are for failures
// only.
//
// Ownership: the stream object is the caller's; it owns what it assembles until the caller
// takes it. One object may serve a run and the requests that continue it (tool outputs
// submitted with a stream): the run is replaced by the new events, the messages and steps of
// each request are added to those already there.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "openai/ozkHTTP_API_OpenAI_RunEvents.h"

// What a callback wants next: the following events, or the end of the stream.
enum TozkOpenAIRunStreamAction : uint8_t { oraContinue, oraStop };

// How a stream ended, as far as its events tell.
enum TozkOpenAIRunStreamEnd : uint8_t {
  orePending, // no final event yet (reading, or the stream was cut)
  oreDone,    // "done", or the end of the stream after a run event that ends the run
  oreError,   // an "error" event
  oreStopped  // a callback said oraStop
};

// Every event, typed. The callback may take the event's object (the stream has assembled what
// it needs from the event before); OnTextDelta then gets none of that event's pieces.
using TozkOpenAIRunEventHandler =
    std::function<TozkOpenAIRunStreamAction(TozkOpenAIClass_RunStreamEvent& aEvent)>;
// One piece of a message's text (decoded) and the event that brought it (its MessageDelta names
// the message, which FindMessage gives as assembled with the piece).
using TozkOpenAIRunTextDeltaHandler = std::function<TozkOpenAIRunStreamAction(
    const std::u16string& aDelta, const TozkOpenAIClass_RunStreamEvent& aEvent)>;
// The run, each time its status changes (the first run event included).
using TozkOpenAIRunStatusHandler =
    std::function<TozkOpenAIRunStreamAction(const TozkOpenAIClass_Run& aRun)>;

class TozkOpenAIRunStream {
 public:
  TozkOpenAIRunStream() = default;
  TozkOpenAIRunStream(const TozkOpenAIRunStream&) = delete;
  TozkOpenAIRunStream& operator=(const TozkOpenAIRunStream&) = delete;

  // Every event, before the convenience callbacks below.
  TozkOpenAIRunEventHandler OnEvent;
  // The text pieces of "thread.message.delta".
  TozkOpenAIRunTextDeltaHandler OnTextDelta;
  // The run events whose status differs from the run's before.
  TozkOpenAIRunStatusHandler OnRunStatus;

  // Takes one event: aEvent is the stream's event field, aData its data. True once the stream
  // is over (done, an error event or a stop); events after that are ignored.
  bool Take(const std::u16string& aEvent, const std::u16string& aData);
  // Readies the object for another request: the end is pending again; what was assembled
  // stays.
  void Begin();
  // The end of the stream came without "done" after a run event that ends the run (the run's
  // status says the rest): the stream counts as done. False (nothing changes) otherwise.
  bool EndAfterRun();

  // Bytes of event text (UTF-16) that the object takes at most over all its requests; past it
  // Take raises EIdResponseTooLarge, so that a server that never ends a stream cannot take all
  // memory. 0 or less: no bound. The client methods set the executor's MaxResponseSize.
  int64_t MaxSize() const { return FMaxSize; }
  void SetMaxSize(int64_t aValue) { FMaxSize = aValue; }

  TozkOpenAIRunStreamEnd End() const { return FEnd; }
  bool Over() const { return FEnd != orePending; }
  // Whether the last run event of the current request ends the run (completed, incomplete,
  // failed, cancelled, expired, or requires_action).
  bool RunEnded() const { return FRunEnded; }

  // The thread of "thread.created"; none when the stream created none.
  TozkOpenAIClass_Thread* Thread() const { return FThread.get(); }
  std::unique_ptr<TozkOpenAIClass_Thread> TakeThread() { return std::move(FThread); }
  // The run as its last event left it; none before the first run event.
  TozkOpenAIClass_Run* Run() const { return FRun.get(); }
  std::unique_ptr<TozkOpenAIClass_Run> TakeRun() { return std::move(FRun); }
  // The messages in the order the stream created them.
  const TozkOpenAIArray_Messages& Messages() const { return FMessages; }
  TozkOpenAIArray_Messages TakeMessages() { return std::move(FMessages); }
  // The run steps as their last event left them, in the order they were created.
  const TozkOpenAIArray_RunSteps& Steps() const { return FSteps; }
  // The message with the id aId; none when the stream made none.
  TozkOpenAIClass_Message* FindMessage(const std::u16string& aId) const;

  // The error of an "error" event (decoded).
  const std::u16string& ErrorCode() const { return FErrorCode; }
  const std::u16string& ErrorMessage() const { return FErrorMessage; }
  int32_t EventCount() const { return FEventCount; }

 private:
  void Assemble(TozkOpenAIClass_RunStreamEvent& aEvent);
  void AssembleDelta(const TozkOpenAIClass_MessageDelta& aDelta);
  TozkOpenAIRunStreamAction Deliver(TozkOpenAIClass_RunStreamEvent& aEvent,
                                    const std::u16string& aPreviousStatus);

  std::unique_ptr<TozkOpenAIClass_Thread> FThread;
  std::unique_ptr<TozkOpenAIClass_Run> FRun;
  TozkOpenAIArray_Messages FMessages;
  TozkOpenAIArray_RunSteps FSteps;
  TozkOpenAIRunStreamEnd FEnd = orePending;
  bool FRunEnded = false;
  std::u16string FErrorCode;
  std::u16string FErrorMessage;
  int32_t FEventCount = 0;
  int64_t FSize = 0;
  int64_t FMaxSize = 0;
};
