// OpenAI object model, runs family: what a streamed run and its tool loop need beside the run
// objects. The tool calls that a run in "requires_action" waits for, read from the run's own
// document (its RequiredAction text has the escapes inside decoded, so the arguments of a call
// would not parse back); the submission of several tool outputs at once, which the service
// requires for a run with parallel calls; and the body that creates a thread and runs it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "openai/ozkHTTP_API_OpenAI_Responses.h"
#include "openai/ozkHTTP_API_OpenAI_Runs.h"

// One call of "required_action.submit_tool_outputs.tool_calls". Read only; text decoded.
class TozkOpenAIClass_RunToolCall : public TozkOpenAIClass_Responses {
 public:
  TozkOpenAIClass_RunToolCall() = default;
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_RunToolCall, TozkOpenAIClass_Responses)

  // The id to answer with the output.
  const std::u16string& Id() const { return FId; }
  const std::u16string& _Type() const { return F_Type; }
  // The function's name and its arguments (JSON text), from "function".
  const std::u16string& _Name() const { return F_Name; }
  const std::u16string& Arguments() const { return FArguments; }

 protected:
  void DoReadJSON() override;

 private:
  std::u16string FId;
  std::u16string F_Type;
  std::u16string F_Name;
  std::u16string FArguments;
};

using TozkOpenAIArray_RunToolCalls = std::vector<std::unique_ptr<TozkOpenAIClass_RunToolCall>>;

// The "required_action" of a run. Read only.
class TozkOpenAIClass_RunRequiredAction : public TozkOpenAIClass_Responses {
 public:
  TozkOpenAIClass_RunRequiredAction() = default;
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_RunRequiredAction, TozkOpenAIClass_Responses)

  // The action of aRun, read from the run's document; none when the run requires nothing
  // (the member absent, null, or not an object).
  static std::unique_ptr<TozkOpenAIClass_RunRequiredAction> Of(TozkOpenAIClass_Run& aRun);

  // "submit_tool_outputs"
  const std::u16string& _Type() const { return F_Type; }
  // The calls to answer, all in one submission.
  const TozkOpenAIArray_RunToolCalls& ToolCalls() const { return FToolCalls; }

 protected:
  void DoReadJSON() override;

 private:
  std::u16string F_Type;
  TozkOpenAIArray_RunToolCalls FToolCalls;
};

// The outputs of a run's tool calls, submitted together. It reads nothing. Writes "tool_outputs"
// (an array, one object per output: "tool_call_id", then "output" as a JSON string) and then
// "stream", always. Unlike the one-output request of the runs family, the texts are kept
// decoded and escaped when written, so an output that is itself JSON goes out as a string.
class TozkOpenAIClass_Request_SubmitToolOutputs : public TozkOpenAIClass {
 public:
  struct TOutput {
    std::u16string ToolCallId;
    std::u16string Output;
  };

  TozkOpenAIClass_Request_SubmitToolOutputs() = default;
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_Request_SubmitToolOutputs, TozkOpenAIClass)

  void Add(std::u16string aToolCallId, std::u16string aOutput) {
    FOutputs.push_back({std::move(aToolCallId), std::move(aOutput)});
  }
  std::vector<TOutput>& Outputs() { return FOutputs; }
  const std::vector<TOutput>& Outputs() const { return FOutputs; }
  bool Stream() const { return FStream; }
  void SetStream(bool aValue) { FStream = aValue; }

 protected:
  void DoWriteJSON() override;

 private:
  std::vector<TOutput> FOutputs;
  bool FStream = false;
};

// The body of "create thread and run": the run's members as the run request writes them (those
// it publishes here), then "thread" (the thread request's AsString) when set, then
// "tool_resources" when set (the thread's resources, each part as its AsString), then "stream",
// always, as the run request writes it. It reads nothing.
class TozkOpenAIClass_Request_ThreadAndRun : public TozkOpenAIClass_Run_Base {
 public:
  TozkOpenAIClass_Request_ThreadAndRun() = default;
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_Request_ThreadAndRun, TozkOpenAIClass_Run_Base)

  using TozkOpenAIClass_Run_Base::AssistantId;
  using TozkOpenAIClass_Run_Base::Instructions;
  using TozkOpenAIClass_Run_Base::MaxCompletionTokens;
  using TozkOpenAIClass_Run_Base::MaxPromptTokens;
  using TozkOpenAIClass_Run_Base::MetaData;
  using TozkOpenAIClass_Run_Base::Model;
  using TozkOpenAIClass_Run_Base::ResponseFormat;
  using TozkOpenAIClass_Run_Base::SetAssistantId;
  using TozkOpenAIClass_Run_Base::SetInstructions;
  using TozkOpenAIClass_Run_Base::SetMaxCompletionTokens;
  using TozkOpenAIClass_Run_Base::SetMaxPromptTokens;
  using TozkOpenAIClass_Run_Base::SetModel;
  using TozkOpenAIClass_Run_Base::SetResponseFormat;
  using TozkOpenAIClass_Run_Base::SetTemperature;
  using TozkOpenAIClass_Run_Base::SetToolChoice;
  using TozkOpenAIClass_Run_Base::SetTools;
  using TozkOpenAIClass_Run_Base::SetTopP;
  using TozkOpenAIClass_Run_Base::Temperature;
  using TozkOpenAIClass_Run_Base::ToolChoice;
  using TozkOpenAIClass_Run_Base::Tools;
  using TozkOpenAIClass_Run_Base::TopP;
  using TozkOpenAIClass_Run_Base::TruncationStrategy;

  // Created on first read.
  TozkOpenAIClass_Request_Thread* Thread() { return Lazy(FThread); }
  TozkOpenAIClass_Assistant_Resources* ToolResources() { return Lazy(FToolResources); }
  bool Stream() const { return FStream; }
  void SetStream(bool aValue) { FStream = aValue; }

 protected:
  void DoWriteJSON() override;

 private:
  std::unique_ptr<TozkOpenAIClass_Request_Thread> FThread;
  std::unique_ptr<TozkOpenAIClass_Assistant_Resources> FToolResources;
  bool FStream = false;
};
