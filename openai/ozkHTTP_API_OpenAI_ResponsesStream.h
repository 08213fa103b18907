// The reading of a streamed response: each event goes to the caller's callbacks as a typed
// object, and the response is assembled from the events as they come, as the official SDKs do:
// the lifecycle events ("response.created", ".in_progress", ".completed", ...) replace it, the
// item, part and delta events build its output in between. So a stream that ends early still
// leaves the response as far as it came. An event that names an output or a part the response
// does not have (a server that skips an "added" event) reaches the callbacks but changes
// nothing; the official SDKs refuse such a stream, this reader keeps it.
//
// A callback's result can end the stream: orsaStop stops reading at once, cleanly (End() is then
// oseStopped, and the client method returns the response as it stood). Exceptions are for
// failures only.
//
// Ownership: the stream object is the caller's; it owns the response it assembles until the
// client method hands it over. One object may serve a stream and its resumption (the resumed
// events continue the same response).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/ozkException.h"
#include "openai/ozkHTTP_API_OpenAI_ResponsesEvents.h"

// What a callback wants next: the following events, or the end of the stream.
enum TozkOpenAIResponseStreamAction : uint8_t { orsaContinue, orsaStop };

// How a stream ended, as far as its events tell.
enum TozkOpenAIResponseStreamEnd {
  osePending,    // no final event yet (reading, or the stream was cut)
  oseCompleted,  // "response.completed"
  oseIncomplete, // "response.incomplete"
  oseFailed,     // "response.failed"
  oseError,      // an "error" event
  oseStopped     // a callback said orsaStop
};

// Every event, typed. The event may be changed or emptied (its children taken) by the callback:
// the response is assembled from it afterwards only as far as it still holds them.
using TozkOpenAIResponseEventHandler =
    std::function<TozkOpenAIResponseStreamAction(TozkOpenAIClass_ResponseStreamEvent& aEvent)>;
// One piece of text (decoded) and the event that brought it.
using TozkOpenAIResponseDeltaHandler = std::function<TozkOpenAIResponseStreamAction(
    const std::u16string& aDelta, const TozkOpenAIClass_ResponseStreamEvent& aEvent)>;

class TozkOpenAIResponseStream {
 public:
  TozkOpenAIResponseStream() = default;
  TozkOpenAIResponseStream(const TozkOpenAIResponseStream&) = delete;
  TozkOpenAIResponseStream& operator=(const TozkOpenAIResponseStream&) = delete;

  // Every event, before the convenience callbacks below.
  TozkOpenAIResponseEventHandler OnEvent;
  // "response.output_text.delta"
  TozkOpenAIResponseDeltaHandler OnTextDelta;
  // "response.refusal.delta"
  TozkOpenAIResponseDeltaHandler OnRefusalDelta;
  // "response.function_call_arguments.delta"; the event's ItemId and OutputIndex name the call.
  TozkOpenAIResponseDeltaHandler OnFunctionCallArgumentsDelta;
  // "response.reasoning_summary_text.delta"
  TozkOpenAIResponseDeltaHandler OnReasoningSummaryDelta;

  // Takes one event: aData is its JSON, aEventName the event field of the stream, taken for the
  // type when the JSON names none. True once the stream is over (a final event, an error or a
  // stop); events after that are ignored.
  bool Take(const std::u16string& aData, const std::u16string& aEventName = std::u16string());

  // Readies the object for another request: the end is pending again; the assembled response
  // stays, so a resumed stream continues it. Events whose sequence number is at most
  // aSkipThrough (-1: none) are ignored then while a response is assembled already (they were
  // seen before), and assembled without going to the callbacks while none is (a replay from
  // the start).
  void Begin(int32_t aSkipThrough = -1);

  // Bytes of event text (UTF-16) that the object takes at most over all its requests; past it
  // Take raises EIdResponseTooLarge, so that a server that never ends a stream cannot take all
  // memory. 0 or less: no bound. The client methods set the executor's MaxResponseSize.
  int64_t MaxSize() const { return FMaxSize; }
  void SetMaxSize(int64_t aValue) { FMaxSize = aValue; }

  TozkOpenAIResponseStreamEnd End() const { return FEnd; }
  bool Over() const { return FEnd != osePending; }
  // The response assembled so far, or the final one; none before the first lifecycle event.
  TozkOpenAIClass_Response* Response() const { return FResponse.get(); }
  std::unique_ptr<TozkOpenAIClass_Response> TakeResponse() { return std::move(FResponse); }
  // The error of a failed response or of an "error" event (decoded).
  const std::u16string& ErrorCode() const { return FErrorCode; }
  const std::u16string& ErrorMessage() const { return FErrorMessage; }
  // The sequence number of the last event taken; -1 before the first. A stream cut off is
  // resumed after it.
  int32_t LastSequenceNumber() const { return FLastSequenceNumber; }
  int32_t EventCount() const { return FEventCount; }

 private:
  TozkOpenAIResponseStreamAction Deliver(TozkOpenAIClass_ResponseStreamEvent& aEvent);
  void Assemble(TozkOpenAIClass_ResponseStreamEvent& aEvent);
  void Finish(TozkOpenAIResponseStreamEnd aEnd, const std::u16string& aCode,
              const std::u16string& aMessage);

  std::unique_ptr<TozkOpenAIClass_Response> FResponse;
  TozkOpenAIResponseStreamEnd FEnd = osePending;
  std::u16string FErrorCode;
  std::u16string FErrorMessage;
  int32_t FLastSequenceNumber = -1;
  int32_t FSkipThrough = -1;
  int32_t FEventCount = 0;
  int64_t FSize = 0;
  int64_t FMaxSize = 0;
};
