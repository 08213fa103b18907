// OpenAI object model, runs family: the tool calls a run waits for, the submission of their
// outputs, and the body that creates a thread and runs it.
#include "openai/ozkHTTP_API_OpenAI_RunRequests.h"

namespace {

bool IsObject(const TozkObjectJSON* aMember) {
  return aMember && aMember->JSONType() == ozkJSONObject;
}

} // namespace

// Clears name and arguments first, so a call without a "function" object reads as empty instead of
// keeping the values of an earlier read.
void TozkOpenAIClass_RunToolCall::DoReadJSON() {
  FId = ReadText(u"id");
  F_Type = ReadType();
  F_Name.clear();
  FArguments.clear();
  if (TozkObjectJSON* lFunction = FindMember(u"function"); IsObject(lFunction)) {
    F_Name = ReadText(u"name", lFunction);
    FArguments = ReadText(u"arguments", lFunction);
  }
}

std::unique_ptr<TozkOpenAIClass_RunRequiredAction>
TozkOpenAIClass_RunRequiredAction::Of(TozkOpenAIClass_Run& aRun) {
  // Reads from the run's own document rather than its decoded RequiredAction text, so the
  // arguments keep their escapes.
  TozkObjectJSON* lMember = aRun.GetJSON()->GetNode(u"required_action");
  if (!IsObject(lMember)) return nullptr;
  return CreateFromMember<TozkOpenAIClass_RunRequiredAction>(aRun, *lMember);
}

void TozkOpenAIClass_RunRequiredAction::DoReadJSON() {
  F_Type = ReadType();
  FToolCalls.clear();
  // When "submit_tool_outputs" is missing or not an object, ToolCalls stays empty after the clear
  // above.
  if (TozkObjectJSON* lSubmit = FindMember(u"submit_tool_outputs"); IsObject(lSubmit))
    ReadObjectArray(u"tool_calls", FToolCalls, lSubmit);
}

void TozkOpenAIClass_Request_SubmitToolOutputs::DoWriteJSON() {
  TozkJSON* lDoc = GetJSON();
  TozkJSON* lOutputs = lDoc->AddArray(u"tool_outputs", u"")->JSONObject();
  // Written over a document that may hold the outputs of an earlier write.
  lOutputs->Clear();
  // Each output becomes one array element, named by IndexName(i); both texts are escaped and
  // quoted, so they are written as JSON strings.
  for (size_t i = 0; i < FOutputs.size(); ++i) {
    TozkJSON* lOutput = lOutputs->AddObject(IndexName(i), u"")->JSONObject();
    lOutput->AddPair(u"tool_call_id", JSONEscape(FOutputs[i].ToolCallId))->SetQuoted(true);
    lOutput->AddPair(u"output", JSONEscape(FOutputs[i].Output))->SetQuoted(true);
  }
  // Written even when false.
  lDoc->AddPair(u"stream", FStream);
}

void TozkOpenAIClass_Request_ThreadAndRun::DoWriteJSON() {
  // The base writes the run's members first, so "thread", "tool_resources" and "stream" follow
  // them.
  TozkOpenAIClass_Run_Base::DoWriteJSON();
  TozkJSON* lDoc = GetJSON();
  if (FThread) lDoc->AddObject(u"thread", FThread->AsString());
  if (FToolResources) {
    TozkJSON* lResources = lDoc->AddObject(u"tool_resources", u"")->JSONObject();
    // Only the parts that are set are added; with neither set, "tool_resources" is written as an
    // empty object.
    if (FToolResources->HasCodeInterpreter())
      lResources->AddObject(u"code_interpreter", FToolResources->CodeInterpreter()->AsString());
    if (FToolResources->HasFileSearch())
      lResources->AddObject(u"file_search", FToolResources->FileSearch()->AsString());
  }
  lDoc->AddPair(u"stream", FStream);
}
