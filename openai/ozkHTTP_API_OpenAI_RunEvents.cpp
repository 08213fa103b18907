// OpenAI object model, runs family: the kinds of the stream events of a run and the reading of
// one event and of the deltas it may carry.
#include "openai/ozkHTTP_API_OpenAI_RunEvents.h"

#include "openai/ozkHTTP_API_OpenAI_EventNames.h"

namespace {

// In the order of the kinds, so that a kind is also its index.
constexpr TozkOpenAIEventName<TozkOpenAIRunEventKind> kEvents[] = {
    {oarkUnknown, u""},
    {oarkThreadCreated, u"thread.created"},
    {oarkRunCreated, u"thread.run.created"},
    {oarkRunQueued, u"thread.run.queued"},
    {oarkRunInProgress, u"thread.run.in_progress"},
    {oarkRunRequiresAction, u"thread.run.requires_action"},
    {oarkRunCompleted, u"thread.run.completed"},
    {oarkRunIncomplete, u"thread.run.incomplete"},
    {oarkRunFailed, u"thread.run.failed"},
    {oarkRunCancelling, u"thread.run.cancelling"},
    {oarkRunCancelled, u"thread.run.cancelled"},
    {oarkRunExpired, u"thread.run.expired"},
    {oarkStepCreated, u"thread.run.step.created"},
    {oarkStepInProgress, u"thread.run.step.in_progress"},
    {oarkStepDelta, u"thread.run.step.delta"},
    {oarkStepCompleted, u"thread.run.step.completed"},
    {oarkStepFailed, u"thread.run.step.failed"},
    {oarkStepCancelled, u"thread.run.step.cancelled"},
    {oarkStepExpired, u"thread.run.step.expired"},
    {oarkMessageCreated, u"thread.message.created"},
    {oarkMessageInProgress, u"thread.message.in_progress"},
    {oarkMessageDelta, u"thread.message.delta"},
    {oarkMessageCompleted, u"thread.message.completed"},
    {oarkMessageIncomplete, u"thread.message.incomplete"},
    {oarkError, u"error"},
    {oarkDone, u"done"},
};

// Checked at compile time, so a kind added without its entry in the same place stops the build
// instead of giving wrong names.
static_assert(OpenAIEventNamesInKindOrder(kEvents), "kEvents must list the kinds in their order");

// Null-safe: an absent member and a member of another JSON type both count as no object.
bool IsObject(const TozkObjectJSON* aMember) {
  return aMember && aMember->JSONType() == ozkJSONObject;
}

} // namespace

// Any name not in the table, the empty one included, gives oarkUnknown.
TozkOpenAIRunEventKind OpenAIRunEventKind(std::u16string_view aEvent) {
  return OpenAIEventKindNamed(kEvents, aEvent, oarkUnknown);
}

std::u16string_view OpenAIRunEventName(TozkOpenAIRunEventKind aKind) {
  return OpenAIEventNameOf(kEvents, aKind);
}

// Only the run's own end states count; queued, in-progress and cancelling runs, step events and
// message events do not. requires_action counts because the run then waits for tool outputs, which
// SubmitToolOutputsToRunStream sends on a new stream.
bool OpenAIRunEventEndsRun(TozkOpenAIRunEventKind aKind) {
  switch (aKind) {
  case oarkRunRequiresAction:
  case oarkRunCompleted:
  case oarkRunIncomplete:
  case oarkRunFailed:
  case oarkRunCancelled:
  case oarkRunExpired:
    return true;
  default:
    return false;
  }
}

// --- Message deltas ------------------------------------------------------------------------------

void TozkOpenAIClass_MessageDeltaAnnotation::DoReadJSON() {
  F_Index = ReadInteger(u"index");
  F_Type = ReadType();
  FText = ReadText(u"text");
  FStartIndex = ReadInteger(u"start_index");
  FEndIndex = ReadInteger(u"end_index");
  // Cleared because the source members below are read only when present, so a re-read keeps
  // nothing from the previous annotation.
  FFileId.clear();
  FQuote.clear();
  // Only the type "file_path" looks in "file_path"; every other type looks in "file_citation".
  TozkObjectJSON* lSource = FindMember(F_Type == u"file_path" ? u"file_path" : u"file_citation");
  if (IsObject(lSource)) {
    FFileId = ReadText(u"file_id", lSource);
    FQuote = ReadText(u"quote", lSource);
  }
}

void TozkOpenAIClass_MessageDeltaContent::DoReadJSON() {
  F_Index = ReadInteger(u"index");
  F_Type = ReadType();
  // Every field read conditionally is cleared first; refusal and the type are read directly.
  FValue.clear();
  FAnnotations.clear();
  FFileId.clear();
  FUrl.clear();
  FDetail.clear();
  FRefusal = ReadText(u"refusal");
  // Value and annotations sit inside the "text" object; content without one leaves both empty.
  if (TozkObjectJSON* lText = FindMember(u"text"); IsObject(lText)) {
    FValue = ReadText(u"value", lText);
    ReadObjectArray(u"annotations", FAnnotations, lText);
  }
  // The type "image_url" reads "image_url" and any other type reads "image_file". All three fields
  // come from whichever object is found, so a member it lacks stays empty.
  TozkObjectJSON* lImage = FindMember(F_Type == u"image_url" ? u"image_url" : u"image_file");
  if (IsObject(lImage)) {
    FFileId = ReadText(u"file_id", lImage);
    FUrl = ReadText(u"url", lImage);
    FDetail = ReadText(u"detail", lImage);
  }
}

void TozkOpenAIClass_MessageDelta::DoReadJSON() {
  FId = ReadText(u"id");
  F_Object = ReadText(u"object");
  FRole.clear();
  FContent.clear();
  TozkObjectJSON* lDelta = FindMember(u"delta");
  // Without a "delta" object the id and object are kept, but role and content stay empty.
  if (!IsObject(lDelta)) return;
  FRole = ReadText(u"role", lDelta);
  ReadObjectArray(u"content", FContent, lDelta);
}

// --- Run-step deltas -----------------------------------------------------------------------------

void TozkOpenAIClass_RunStepDeltaToolCall::DoReadJSON() {
  F_Index = ReadInteger(u"index");
  FId = ReadText(u"id");
  F_Type = ReadType();
  F_Name.clear();
  FArguments.clear();
  FOutput.clear();
  FInput.clear();
  FOutputs.clear();
  if (TozkObjectJSON* lFunction = FindMember(u"function"); IsObject(lFunction)) {
    F_Name = ReadText(u"name", lFunction);
    FArguments = ReadText(u"arguments", lFunction);
    FOutput = ReadText(u"output", lFunction);
  }
  if (TozkObjectJSON* lCode = FindMember(u"code_interpreter"); IsObject(lCode)) {
    FInput = ReadText(u"input", lCode);
    // Each output item is built through CreateFromItem rather than as one fixed class.
    ReadObjectArray(
        u"outputs", FOutputs,
        TozkOpenAIClass_RunStepDetail_Details_ToolCalls_CodeInterpreter_Outputs::CreateFromItem,
        lCode);
  }
  TozkObjectJSON* lSearch = FindMember(u"file_search");
  // The file search part is kept as its whole JSON text, not split into fields.
  FFileSearch = IsObject(lSearch) ? ValueText(*lSearch) : std::u16string();
}

void TozkOpenAIClass_RunStepDelta::DoReadJSON() {
  FId = ReadText(u"id");
  F_Object = ReadText(u"object");
  FDetailsType.clear();
  FMessageId.clear();
  FToolCalls.clear();
  TozkObjectJSON* lDelta = FindMember(u"delta");
  // step_details lies inside delta. A missing delta, or a non-object at either level, leaves the
  // cleared fields empty.
  TozkObjectJSON* lDetails = IsObject(lDelta) ? lDelta->GetNode(u"step_details") : nullptr;
  if (!IsObject(lDetails)) return;
  FDetailsType = ReadText(u"type", lDetails);
  if (TozkObjectJSON* lCreation = lDetails->GetNode(u"message_creation"); IsObject(lCreation))
    FMessageId = ReadText(u"message_id", lCreation);
  ReadObjectArray(u"tool_calls", FToolCalls, lDetails);
}

void TozkOpenAIClass_RunStreamError::DoReadJSON() {
  TozkObjectJSON* lError = FindMember(u"error");
  // The four fields come from the "error" object when there is one; otherwise each ReadText gets a
  // null holder.
  TozkObjectJSON* lHolder = IsObject(lError) ? lError : nullptr;
  FCode = ReadText(u"code", lHolder);
  F_Message = ReadText(u"message", lHolder);
  FParam = ReadText(u"param", lHolder);
  F_Type = ReadText(u"type", lHolder);
}

// --- The event -----------------------------------------------------------------------------------

TozkOpenAIClass_RunStreamEvent::TozkOpenAIClass_RunStreamEvent(const std::u16string& aEvent,
                                                               const std::u16string& aData)
    : FEvent(aEvent), FKind(OpenAIRunEventKind(aEvent)), FData(aData) {
  // A bare "[DONE]" sent with no event name or as "message" counts as the end. Event "" with data
  // "[DONE]" gives oarkDone and goes to ReadData, which builds no child for it.
  if (FKind == oarkUnknown && aData == u"[DONE]" && (aEvent.empty() || aEvent == u"message"))
    FKind = oarkDone;
  // The object of a known kind holds the data's document; the event's own holds it only for an
  // unknown kind, so that each event is parsed once.
  if (FKind == oarkUnknown)
    Read(aData);
  else
    ReadData();
}

void TozkOpenAIClass_RunStreamEvent::ReadData() {
  // The data is the object itself; data that is not an object (a list, a number, text that is
  // not JSON) leaves every child none.
  const std::u16string_view lData = FData;
  const size_t lStart = lData.find_first_not_of(u" \t\r\n");
  // Example: the data "  [1]" or "[DONE]" stops here, as does empty or all-blank data, since its
  // first non-blank character is not '{'.
  if (lStart == std::u16string_view::npos || lData[lStart] != u'{') return;
  // Kinds with a class of their own are taken first. The switch must come before the ranges below,
  // because those ranges also cover oarkStepDelta and oarkMessageDelta.
  switch (FKind) {
  case oarkThreadCreated:
    FThread = std::make_unique<TozkOpenAIClass_Thread>(FData);
    return;
  case oarkStepDelta:
    FStepDelta = std::make_unique<TozkOpenAIClass_RunStepDelta>(FData);
    return;
  case oarkMessageDelta:
    FMessageDelta = std::make_unique<TozkOpenAIClass_MessageDelta>(FData);
    return;
  case oarkError:
    FError = std::make_unique<TozkOpenAIClass_RunStreamError>(FData);
    return;
  default:
    break;
  }
  // The ranges rely on the kinds following the table's order, which the static_assert keeps.
  // oarkDone falls in no range and builds no child.
  if (FKind >= oarkRunCreated && FKind <= oarkRunExpired)
    FRun = std::make_unique<TozkOpenAIClass_Run>(FData);
  else if (FKind >= oarkStepCreated && FKind <= oarkStepExpired)
    FStep = std::make_unique<TozkOpenAIClass_RunSteps>(FData);
  else if (FKind >= oarkMessageCreated && FKind <= oarkMessageIncomplete)
    FMessage = std::make_unique<TozkOpenAIClass_Message>(FData);
}
