// OpenAI object model, runs family: one event of a streamed run, typed. The service names each
// event in the stream's "event" field ("thread.run.created", "thread.message.delta", ...) and
// sends the object it concerns as the data: a thread, a run, a run step, a message, the delta
// of a message or of a run step, an error, or the text "[DONE]". Every event name of the API
// has its kind; an event this unit does not know has the kind oarkUnknown and keeps its data
// whole (Data, and GetJSON when it is JSON), so no event is lost to a caller.
//
// Ownership: the event owns the object its data was read into until a Take... hands it over.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "openai/ozkHTTP_API_OpenAI_Responses.h"
#include "openai/ozkHTTP_API_OpenAI_Runs.h"

enum TozkOpenAIRunEventKind {
  oarkUnknown,
  // Thread.
  oarkThreadCreated,
  // Run: the run as it stands.
  oarkRunCreated,
  oarkRunQueued,
  oarkRunInProgress,
  oarkRunRequiresAction,
  oarkRunCompleted,
  oarkRunIncomplete,
  oarkRunFailed,
  oarkRunCancelling,
  oarkRunCancelled,
  oarkRunExpired,
  // Step: the run step as it stands; StepDelta for oarkStepDelta.
  oarkStepCreated,
  oarkStepInProgress,
  oarkStepDelta,
  oarkStepCompleted,
  oarkStepFailed,
  oarkStepCancelled,
  oarkStepExpired,
  // Message: the message as it stands; MessageDelta for oarkMessageDelta.
  oarkMessageCreated,
  oarkMessageInProgress,
  oarkMessageDelta,
  oarkMessageCompleted,
  oarkMessageIncomplete,
  // Error.
  oarkError,
  // The end of the stream ("data: [DONE]").
  oarkDone,
};

// The kind of an event name ("thread.run.created"); oarkUnknown for others.
TozkOpenAIRunEventKind OpenAIRunEventKind(std::u16string_view aEvent);
// The event name of a kind; empty for oarkUnknown.
std::u16string_view OpenAIRunEventName(TozkOpenAIRunEventKind aKind);
// Whether a run event ends the run's part of a stream: the run is settled, or waits for tool
// outputs (which a new request continues).
bool OpenAIRunEventEndsRun(TozkOpenAIRunEventKind aKind);

// --- Message deltas (read only) ------------------------------------------------------------------

// An annotation added to a text part. FileId is read from "file_citation" or "file_path",
// whichever the type names.
class TozkOpenAIClass_MessageDeltaAnnotation : public TozkOpenAIClass_Responses {
 public:
  TozkOpenAIClass_MessageDeltaAnnotation() = default;
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_MessageDeltaAnnotation, TozkOpenAIClass_Responses)

  int32_t _Index() const { return F_Index; }
  const std::u16string& _Type() const { return F_Type; }
  const std::u16string& Text() const { return FText; }
  int32_t StartIndex() const { return FStartIndex; }
  int32_t EndIndex() const { return FEndIndex; }
  const std::u16string& FileId() const { return FFileId; }
  const std::u16string& Quote() const { return FQuote; }

 protected:
  void DoReadJSON() override;

 private:
  int32_t F_Index = 0;
  std::u16string F_Type;
  std::u16string FText;
  int32_t FStartIndex = 0;
  int32_t FEndIndex = 0;
  std::u16string FFileId;
  std::u16string FQuote;
};

using TozkOpenAIArray_MessageDeltaAnnotations =
    std::vector<std::unique_ptr<TozkOpenAIClass_MessageDeltaAnnotation>>;

// What a delta adds to the content part at _Index: a piece of text ("text": Value, decoded, and
// Annotations), a piece of a refusal, or an image (FileId or Url, and Detail).
class TozkOpenAIClass_MessageDeltaContent : public TozkOpenAIClass_Responses {
 public:
  TozkOpenAIClass_MessageDeltaContent() = default;
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_MessageDeltaContent, TozkOpenAIClass_Responses)

  int32_t _Index() const { return F_Index; }
  const std::u16string& _Type() const { return F_Type; }
  const std::u16string& Value() const { return FValue; }
  const TozkOpenAIArray_MessageDeltaAnnotations& Annotations() const { return FAnnotations; }
  const std::u16string& Refusal() const { return FRefusal; }
  const std::u16string& FileId() const { return FFileId; }
  const std::u16string& Url() const { return FUrl; }
  const std::u16string& Detail() const { return FDetail; }

 protected:
  void DoReadJSON() override;

 private:
  int32_t F_Index = 0;
  std::u16string F_Type;
  std::u16string FValue;
  TozkOpenAIArray_MessageDeltaAnnotations FAnnotations;
  std::u16string FRefusal;
  std::u16string FFileId;
  std::u16string FUrl;
  std::u16string FDetail;
};

using TozkOpenAIArray_MessageDeltaContent =
    std::vector<std::unique_ptr<TozkOpenAIClass_MessageDeltaContent>>;

// "thread.message.delta": the message's Id and the pieces of its content.
class TozkOpenAIClass_MessageDelta : public TozkOpenAIClass_Responses {
 public:
  TozkOpenAIClass_MessageDelta() = default;
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_MessageDelta, TozkOpenAIClass_Responses)

  const std::u16string& Id() const { return FId; }
  const std::u16string& _Object() const { return F_Object; }
  const std::u16string& Role() const { return FRole; }
  const TozkOpenAIArray_MessageDeltaContent& Content() const { return FContent; }

 protected:
  void DoReadJSON() override;

 private:
  std::u16string FId;
  std::u16string F_Object;
  std::u16string FRole;
  TozkOpenAIArray_MessageDeltaContent FContent;
};

// --- Run-step deltas (read only) -----------------------------------------------------------------

// A piece of the tool call at _Index: its Id, type and name come with the first piece, more of
// its arguments or code input with the later ones. The members follow the API's shape: inside
// "function" (_Name, Arguments, Output), inside "code_interpreter" (Input, Outputs), and the
// "file_search" object as its JSON text.
class TozkOpenAIClass_RunStepDeltaToolCall : public TozkOpenAIClass_Responses {
 public:
  TozkOpenAIClass_RunStepDeltaToolCall() = default;
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_RunStepDeltaToolCall, TozkOpenAIClass_Responses)

  int32_t _Index() const { return F_Index; }
  const std::u16string& Id() const { return FId; }
  const std::u16string& _Type() const { return F_Type; }
  const std::u16string& _Name() const { return F_Name; }
  const std::u16string& Arguments() const { return FArguments; }
  const std::u16string& Output() const { return FOutput; }
  const std::u16string& Input() const { return FInput; }
  // "logs" and "image" outputs; none at the index of another type.
  const TozkOpenAIArray_RunStepDetail_Details_ToolCalls_CodeInterpreter_Outputs& Outputs() const {
    return FOutputs;
  }
  const std::u16string& FileSearch() const { return FFileSearch; }

 protected:
  void DoReadJSON() override;

 private:
  int32_t F_Index = 0;
  std::u16string FId;
  std::u16string F_Type;
  std::u16string F_Name;
  std::u16string FArguments;
  std::u16string FOutput;
  std::u16string FInput;
  TozkOpenAIArray_RunStepDetail_Details_ToolCalls_CodeInterpreter_Outputs FOutputs;
  std::u16string FFileSearch;
};

using TozkOpenAIArray_RunStepDeltaToolCalls =
    std::vector<std::unique_ptr<TozkOpenAIClass_RunStepDeltaToolCall>>;

// "thread.run.step.delta": the step's Id and what its details gain: the type of the details
// ("message_creation" with MessageId, or "tool_calls" with ToolCalls).
class TozkOpenAIClass_RunStepDelta : public TozkOpenAIClass_Responses {
 public:
  TozkOpenAIClass_RunStepDelta() = default;
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_RunStepDelta, TozkOpenAIClass_Responses)

  const std::u16string& Id() const { return FId; }
  const std::u16string& _Object() const { return F_Object; }
  const std::u16string& DetailsType() const { return FDetailsType; }
  const std::u16string& MessageId() const { return FMessageId; }
  const TozkOpenAIArray_RunStepDeltaToolCalls& ToolCalls() const { return FToolCalls; }

 protected:
  void DoReadJSON() override;

 private:
  std::u16string FId;
  std::u16string F_Object;
  std::u16string FDetailsType;
  std::u16string FMessageId;
  TozkOpenAIArray_RunStepDeltaToolCalls FToolCalls;
};

// The data of an "error" event. Some servers nest the members in "error"; they are read there
// too.
class TozkOpenAIClass_RunStreamError : public TozkOpenAIClass_Responses {
 public:
  TozkOpenAIClass_RunStreamError() = default;
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_RunStreamError, TozkOpenAIClass_Responses)

  const std::u16string& Code() const { return FCode; }
  const std::u16string& _Message() const { return F_Message; }
  const std::u16string& Param() const { return FParam; }
  const std::u16string& _Type() const { return F_Type; }

 protected:
  void DoReadJSON() override;

 private:
  std::u16string FCode;
  std::u16string F_Message;
  std::u16string FParam;
  std::u16string F_Type;
};

// --- The event -----------------------------------------------------------------------------------

// One event: its name, its kind, and its data read into the object the kind names (only that
// one is set; none when the data is not a JSON object). The event's own document (GetJSON) is
// the data's for an unknown kind; for the others the object holds it.
class TozkOpenAIClass_RunStreamEvent : public TozkOpenAIClass_Responses {
 public:
  TozkOpenAIClass_RunStreamEvent() = default;
  // aEvent is the stream's "event" field and aData the event's data. An event without a name
  // (the stream's default "message") whose data is "[DONE]" is the end all the same.
  TozkOpenAIClass_RunStreamEvent(const std::u16string& aEvent, const std::u16string& aData);

  const std::u16string& Event() const { return FEvent; }
  TozkOpenAIRunEventKind Kind() const { return FKind; }
  // The data as it came.
  const std::u16string& Data() const { return FData; }

  TozkOpenAIClass_Thread* Thread() const { return FThread.get(); }
  TozkOpenAIClass_Run* Run() const { return FRun.get(); }
  TozkOpenAIClass_RunSteps* Step() const { return FStep.get(); }
  TozkOpenAIClass_Message* Message() const { return FMessage.get(); }
  TozkOpenAIClass_MessageDelta* MessageDelta() const { return FMessageDelta.get(); }
  TozkOpenAIClass_RunStepDelta* StepDelta() const { return FStepDelta.get(); }
  TozkOpenAIClass_RunStreamError* Error() const { return FError.get(); }

  std::unique_ptr<TozkOpenAIClass_Thread> TakeThread() { return std::move(FThread); }
  std::unique_ptr<TozkOpenAIClass_Run> TakeRun() { return std::move(FRun); }
  std::unique_ptr<TozkOpenAIClass_RunSteps> TakeStep() { return std::move(FStep); }
  std::unique_ptr<TozkOpenAIClass_Message> TakeMessage() { return std::move(FMessage); }
  std::unique_ptr<TozkOpenAIClass_MessageDelta> TakeMessageDelta() {
    return std::move(FMessageDelta);
  }
  std::unique_ptr<TozkOpenAIClass_RunStepDelta> TakeStepDelta() { return std::move(FStepDelta); }
  std::unique_ptr<TozkOpenAIClass_RunStreamError> TakeError() { return std::move(FError); }

 private:
  void ReadData();

  std::u16string FEvent;
  TozkOpenAIRunEventKind FKind = oarkUnknown;
  std::u16string FData;
  std::unique_ptr<TozkOpenAIClass_Thread> FThread;
  std::unique_ptr<TozkOpenAIClass_Run> FRun;
  std::unique_ptr<TozkOpenAIClass_RunSteps> FStep;
  std::unique_ptr<TozkOpenAIClass_Message> FMessage;
  std::unique_ptr<TozkOpenAIClass_MessageDelta> FMessageDelta;
  std::unique_ptr<TozkOpenAIClass_RunStepDelta> FStepDelta;
  std::unique_ptr<TozkOpenAIClass_RunStreamError> FError;
};
