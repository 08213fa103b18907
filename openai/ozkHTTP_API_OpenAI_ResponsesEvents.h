// OpenAI object model, responses family: one event of a streamed response (the JSON of a
// "data:" field), typed. Every event type of the API has its kind; an event of a type this unit
// does not know has the kind orekUnknown and keeps its whole JSON all the same (GetJSON), so no
// event is lost to a caller.
#pragma once

#include <string_view>

#include "openai/ozkHTTP_API_OpenAI_Responses.h"

enum TozkOpenAIResponseEventKind {
  orekUnknown,
  // The response as it stands: Response.
  orekCreated,
  orekQueued,
  orekInProgress,
  orekCompleted,
  orekFailed,
  orekIncomplete,
  // Code, _Message and Param.
  orekError,
  // OutputIndex and Item.
  orekOutputItemAdded,
  orekOutputItemDone,
  // ItemId, OutputIndex, ContentIndex and Part.
  orekContentPartAdded,
  orekContentPartDone,
  // ItemId, OutputIndex, ContentIndex and Delta, or the whole Text (Refusal).
  orekOutputTextDelta,
  orekOutputTextDone,
  // ... AnnotationIndex and Annotation.
  orekOutputTextAnnotationAdded,
  orekRefusalDelta,
  orekRefusalDone,
  // ItemId, OutputIndex and Delta, or the whole Arguments (and _Name).
  orekFunctionCallArgumentsDelta,
  orekFunctionCallArgumentsDone,
  // ItemId, OutputIndex, SummaryIndex, and Part, Delta or Text.
  orekReasoningSummaryPartAdded,
  orekReasoningSummaryPartDone,
  orekReasoningSummaryTextDelta,
  orekReasoningSummaryTextDone,
  // ItemId, OutputIndex, ContentIndex, and Delta or Text.
  orekReasoningTextDelta,
  orekReasoningTextDone,
  // The progress of built-in tool calls: ItemId and OutputIndex.
  orekFileSearchCallInProgress,
  orekFileSearchCallSearching,
  orekFileSearchCallCompleted,
  orekWebSearchCallInProgress,
  orekWebSearchCallSearching,
  orekWebSearchCallCompleted,
  orekCodeInterpreterCallInProgress,
  orekCodeInterpreterCallInterpreting,
  orekCodeInterpreterCallCompleted,
  // Delta, or the whole Code.
  orekCodeInterpreterCallCodeDelta,
  orekCodeInterpreterCallCodeDone,
  orekImageGenerationCallInProgress,
  orekImageGenerationCallGenerating,
  // PartialImageIndex; the image stays in the JSON ("partial_image_b64").
  orekImageGenerationCallPartialImage,
  orekImageGenerationCallCompleted,
  // Delta, or the whole Arguments.
  orekMcpCallArgumentsDelta,
  orekMcpCallArgumentsDone,
  orekMcpCallInProgress,
  orekMcpCallCompleted,
  orekMcpCallFailed,
  orekMcpListToolsInProgress,
  orekMcpListToolsCompleted,
  orekMcpListToolsFailed,
  // Delta, or the whole Input.
  orekCustomToolCallInputDelta,
  orekCustomToolCallInputDone,
  // Delta (base64 audio or transcript text).
  orekAudioDelta,
  orekAudioDone,
  orekAudioTranscriptDelta,
  orekAudioTranscriptDone,
  // OutputIndex, CommandIndex, and Delta or Command; the output content's Delta is JSON text.
  orekShellCallCommandAdded,
  orekShellCallCommandDelta,
  orekShellCallCommandDone,
  orekShellCallOutputContentDelta,
  orekShellCallOutputContentDone,
};

// The kind of an event type ("response.output_text.delta"); orekUnknown for others.
TozkOpenAIResponseEventKind OpenAIResponseEventKind(std::u16string_view aType);
// The event type of a kind; empty for orekUnknown.
std::u16string_view OpenAIResponseEventType(TozkOpenAIResponseEventKind aKind);

// One event. Read only. Text members are decoded; a member that the event's type does not carry
// stays empty or 0. The children (Response, Item, Part, Annotation) exist only when the event
// carries them as objects.
class TozkOpenAIClass_ResponseStreamEvent : public TozkOpenAIClass_Responses {
 public:
  TozkOpenAIClass_ResponseStreamEvent() = default;
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_ResponseStreamEvent, TozkOpenAIClass_Responses)

  const std::u16string& _Type() const { return F_Type; }
  TozkOpenAIResponseEventKind Kind() const { return FKind; }
  int32_t SequenceNumber() const { return FSequenceNumber; }
  const std::u16string& ItemId() const { return FItemId; }
  int32_t OutputIndex() const { return FOutputIndex; }
  int32_t ContentIndex() const { return FContentIndex; }
  int32_t SummaryIndex() const { return FSummaryIndex; }
  int32_t AnnotationIndex() const { return FAnnotationIndex; }
  int32_t CommandIndex() const { return FCommandIndex; }
  int32_t PartialImageIndex() const { return FPartialImageIndex; }
  // The piece that a delta event adds (JSON text where the piece is an object).
  const std::u16string& Delta() const { return FDelta; }
  // The whole text of a done event: "text", "refusal", "arguments", "input", "command".
  const std::u16string& Text() const { return FText; }
  const std::u16string& Refusal() const { return FRefusal; }
  const std::u16string& Arguments() const { return FArguments; }
  const std::u16string& Input() const { return FInput; }
  const std::u16string& Command() const { return FCommand; }
  // The function's name in "response.function_call_arguments.done".
  const std::u16string& _Name() const { return F_Name; }
  // "code": the error's code, or the code of "response.code_interpreter_call_code.done".
  const std::u16string& Code() const { return FCode; }
  // The error's message and parameter (also read from an "error" object member).
  const std::u16string& _Message() const { return F_Message; }
  const std::u16string& Param() const { return FParam; }

  TozkOpenAIClass_Response* Response() const { return FResponse.get(); }
  TozkOpenAIClass_ResponseItem* Item() const { return FItem.get(); }
  TozkOpenAIClass_ResponseContent* Part() const { return FPart.get(); }
  TozkOpenAIClass_ResponseAnnotation* Annotation() const { return FAnnotation.get(); }
  // Hand the children over to the caller.
  std::unique_ptr<TozkOpenAIClass_Response> TakeResponse() { return std::move(FResponse); }
  std::unique_ptr<TozkOpenAIClass_ResponseItem> TakeItem() { return std::move(FItem); }
  std::unique_ptr<TozkOpenAIClass_ResponseContent> TakePart() { return std::move(FPart); }
  std::unique_ptr<TozkOpenAIClass_ResponseAnnotation> TakeAnnotation() {
    return std::move(FAnnotation);
  }

 protected:
  void DoReadJSON() override;

 private:
  std::u16string F_Type;
  TozkOpenAIResponseEventKind FKind = orekUnknown;
  int32_t FSequenceNumber = 0;
  std::u16string FItemId;
  int32_t FOutputIndex = 0;
  int32_t FContentIndex = 0;
  int32_t FSummaryIndex = 0;
  int32_t FAnnotationIndex = 0;
  int32_t FCommandIndex = 0;
  int32_t FPartialImageIndex = 0;
  std::u16string FDelta;
  std::u16string FText;
  std::u16string FRefusal;
  std::u16string FArguments;
  std::u16string FInput;
  std::u16string FCommand;
  std::u16string F_Name;
  std::u16string FCode;
  std::u16string F_Message;
  std::u16string FParam;
  std::unique_ptr<TozkOpenAIClass_Response> FResponse;
  std::unique_ptr<TozkOpenAIClass_ResponseItem> FItem;
  std::unique_ptr<TozkOpenAIClass_ResponseContent> FPart;
  std::unique_ptr<TozkOpenAIClass_ResponseAnnotation> FAnnotation;
};
