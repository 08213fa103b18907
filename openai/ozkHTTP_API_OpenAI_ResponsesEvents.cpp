// OpenAI object model, responses family: the kinds of the stream events and the reading of one
// event.
#include "openai/ozkHTTP_API_OpenAI_ResponsesEvents.h"

#include "openai/ozkHTTP_API_OpenAI_EventNames.h"

namespace {

// In the order of the kinds, so that a kind is also its index.
constexpr TozkOpenAIEventName<TozkOpenAIResponseEventKind> kEvents[] = {
    {orekUnknown, u""},
    {orekCreated, u"response.created"},
    {orekQueued, u"response.queued"},
    {orekInProgress, u"response.in_progress"},
    {orekCompleted, u"response.completed"},
    {orekFailed, u"response.failed"},
    {orekIncomplete, u"response.incomplete"},
    {orekError, u"error"},
    {orekOutputItemAdded, u"response.output_item.added"},
    {orekOutputItemDone, u"response.output_item.done"},
    {orekContentPartAdded, u"response.content_part.added"},
    {orekContentPartDone, u"response.content_part.done"},
    {orekOutputTextDelta, u"response.output_text.delta"},
    {orekOutputTextDone, u"response.output_text.done"},
    {orekOutputTextAnnotationAdded, u"response.output_text.annotation.added"},
    {orekRefusalDelta, u"response.refusal.delta"},
    {orekRefusalDone, u"response.refusal.done"},
    {orekFunctionCallArgumentsDelta, u"response.function_call_arguments.delta"},
    {orekFunctionCallArgumentsDone, u"response.function_call_arguments.done"},
    {orekReasoningSummaryPartAdded, u"response.reasoning_summary_part.added"},
    {orekReasoningSummaryPartDone, u"response.reasoning_summary_part.done"},
    {orekReasoningSummaryTextDelta, u"response.reasoning_summary_text.delta"},
    {orekReasoningSummaryTextDone, u"response.reasoning_summary_text.done"},
    {orekReasoningTextDelta, u"response.reasoning_text.delta"},
    {orekReasoningTextDone, u"response.reasoning_text.done"},
    {orekFileSearchCallInProgress, u"response.file_search_call.in_progress"},
    {orekFileSearchCallSearching, u"response.file_search_call.searching"},
    {orekFileSearchCallCompleted, u"response.file_search_call.completed"},
    {orekWebSearchCallInProgress, u"response.web_search_call.in_progress"},
    {orekWebSearchCallSearching, u"response.web_search_call.searching"},
    {orekWebSearchCallCompleted, u"response.web_search_call.completed"},
    {orekCodeInterpreterCallInProgress, u"response.code_interpreter_call.in_progress"},
    {orekCodeInterpreterCallInterpreting, u"response.code_interpreter_call.interpreting"},
    {orekCodeInterpreterCallCompleted, u"response.code_interpreter_call.completed"},
    {orekCodeInterpreterCallCodeDelta, u"response.code_interpreter_call_code.delta"},
    {orekCodeInterpreterCallCodeDone, u"response.code_interpreter_call_code.done"},
    {orekImageGenerationCallInProgress, u"response.image_generation_call.in_progress"},
    {orekImageGenerationCallGenerating, u"response.image_generation_call.generating"},
    {orekImageGenerationCallPartialImage, u"response.image_generation_call.partial_image"},
    {orekImageGenerationCallCompleted, u"response.image_generation_call.completed"},
    {orekMcpCallArgumentsDelta, u"response.mcp_call_arguments.delta"},
    {orekMcpCallArgumentsDone, u"response.mcp_call_arguments.done"},
    {orekMcpCallInProgress, u"response.mcp_call.in_progress"},
    {orekMcpCallCompleted, u"response.mcp_call.completed"},
    {orekMcpCallFailed, u"response.mcp_call.failed"},
    {orekMcpListToolsInProgress, u"response.mcp_list_tools.in_progress"},
    {orekMcpListToolsCompleted, u"response.mcp_list_tools.completed"},
    {orekMcpListToolsFailed, u"response.mcp_list_tools.failed"},
    {orekCustomToolCallInputDelta, u"response.custom_tool_call_input.delta"},
    {orekCustomToolCallInputDone, u"response.custom_tool_call_input.done"},
    {orekAudioDelta, u"response.audio.delta"},
    {orekAudioDone, u"response.audio.done"},
    {orekAudioTranscriptDelta, u"response.audio.transcript.delta"},
    {orekAudioTranscriptDone, u"response.audio.transcript.done"},
    {orekShellCallCommandAdded, u"response.shell_call_command.added"},
    {orekShellCallCommandDelta, u"response.shell_call_command.delta"},
    {orekShellCallCommandDone, u"response.shell_call_command.done"},
    {orekShellCallOutputContentDelta, u"response.shell_call_output_content.delta"},
    {orekShellCallOutputContentDone, u"response.shell_call_output_content.done"},
};

// Lookup by kind uses the kind as an index into kEvents, so a new kind needs its row at the same
// position as in the enum, or this check fails at compile time.
static_assert(OpenAIEventNamesInKindOrder(kEvents), "kEvents must list the kinds in their order");

// A member that is absent, or present but not an object (a string or a list), counts as false
// here. Such a member then gives no child and no nested error holder.
bool IsObject(const TozkObjectJSON* aMember) {
  return aMember && aMember->JSONType() == ozkJSONObject;
}

} // namespace

// The type is matched against the table's names. For example, "response.output_text.delta" gives
// orekOutputTextDelta, and a type the table lacks gives orekUnknown.
TozkOpenAIResponseEventKind OpenAIResponseEventKind(std::u16string_view aType) {
  return OpenAIEventKindNamed(kEvents, aType, orekUnknown);
}

// The kind indexes its own row, which the static_assert above guarantees.
std::u16string_view OpenAIResponseEventType(TozkOpenAIResponseEventKind aKind) {
  return OpenAIEventNameOf(kEvents, aKind);
}

// Every member is read for every event, whatever its kind, so supporting a member of a new event
// type needs only one more read here, with no branch by kind.
void TozkOpenAIClass_ResponseStreamEvent::DoReadJSON() {
  F_Type = ReadType();
  // The kind is derived from the type just read. An unknown type keeps its text in F_Type.
  FKind = OpenAIResponseEventKind(F_Type);
  FSequenceNumber = ReadInteger(u"sequence_number");
  FItemId = ReadText(u"item_id");
  FOutputIndex = ReadInteger(u"output_index");
  FContentIndex = ReadInteger(u"content_index");
  FSummaryIndex = ReadInteger(u"summary_index");
  FAnnotationIndex = ReadInteger(u"annotation_index");
  FCommandIndex = ReadInteger(u"command_index");
  FPartialImageIndex = ReadInteger(u"partial_image_index");
  // "delta" is read as text or JSON because some deltas, such as a shell call's output content,
  // are objects rather than strings.
  FDelta = ReadTextOrJSON(u"delta");
  FText = ReadText(u"text");
  FRefusal = ReadText(u"refusal");
  FArguments = ReadText(u"arguments");
  FInput = ReadText(u"input");
  FCommand = ReadText(u"command");
  F_Name = ReadText(u"name");
  // The error's members stand beside "type"; some servers nest them in "error".
  TozkObjectJSON* lError = FindMember(u"error");
  // A null holder reads from the event itself. So {"type":"error","code":"c"} takes "c" from the
  // top level, while an object "error" member supplies all three fields. In that case a top-level
  // "code" is not read.
  TozkObjectJSON* lHolder = IsObject(lError) ? lError : nullptr;
  FCode = ReadText(u"code", lHolder);
  F_Message = ReadText(u"message", lHolder);
  FParam = ReadText(u"param", lHolder);

  // Each child is assigned on every read, set to nullptr when the member is missing or not an
  // object, so reading again drops an earlier child.
  TozkObjectJSON* lMember = FindMember(u"response");
  FResponse =
      IsObject(lMember) ? CreateFromMember<TozkOpenAIClass_Response>(*this, *lMember) : nullptr;
  lMember = FindMember(u"item");
  // Items, parts and annotations are built through their class factories. The response is built
  // with CreateFromMember instead.
  FItem =
      IsObject(lMember) ? TozkOpenAIClass_ResponseItem::CreateFromItem(*this, *lMember) : nullptr;
  lMember = FindMember(u"part");
  FPart = IsObject(lMember) ? TozkOpenAIClass_ResponseContent::CreateFromItem(*this, *lMember)
                            : nullptr;
  lMember = FindMember(u"annotation");
  FAnnotation = IsObject(lMember)
                    ? TozkOpenAIClass_ResponseAnnotation::CreateFromItem(*this, *lMember)
                    : nullptr;
}
