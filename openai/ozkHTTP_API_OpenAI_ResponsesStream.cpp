// The reading of a streamed response: typed events to the callbacks, the response assembled
// from them.
#include "openai/ozkHTTP_API_OpenAI_ResponsesStream.h"

#include "base/ozkFormat.h"
#include "base/ozkText.h"
#include "http/ozkHTTP_API.h"
#include "openai/ozkHTTP_API_OpenAI_ResponsesItems.h"

namespace {

using TEvent = TozkOpenAIClass_ResponseStreamEvent;

// The children of the snapshot are copies made from the JSON the event was read from (not from
// AsString, which writes decoded text as stored), so that the event reaches the callbacks whole.
template <class T> std::unique_ptr<T> Copy(T& aObject) {
  return std::make_unique<T>(aObject.GetJSON()->Text());
}
std::unique_ptr<TozkOpenAIClass_ResponseItem> CopyItem(TozkOpenAIClass_ResponseItem& aItem) {
  return TozkOpenAIClass_ResponseItem::CreateFromText(aItem.GetJSON()->Text());
}
std::unique_ptr<TozkOpenAIClass_ResponseContent> CopyPart(TozkOpenAIClass_ResponseContent& aPart) {
  return TozkOpenAIClass_ResponseContent::CreateFromText(aPart.GetJSON()->Text());
}

// The element at aIndex; none when the array has no such element (a server that skips an
// "added" event, a stream resumed without its start): the event is then not assembled.
template <class T> T* At(std::vector<std::unique_ptr<T>>& aArray, int32_t aIndex) {
  // The sign check comes before the cast to size_t, so -1 cannot wrap into a huge index; any index
  // at or past the end also gives none.
  if (aIndex < 0 || static_cast<size_t>(aIndex) >= aArray.size()) return nullptr;
  return aArray[static_cast<size_t>(aIndex)].get();
}

// The part at aIndex when it is of the type aType.
TozkOpenAIClass_ResponseContent* PartOf(TozkOpenAIArray_ResponseContent& aParts, int32_t aIndex,
                                        std::u16string_view aType) {
  TozkOpenAIClass_ResponseContent* lPart = At(aParts, aIndex);
  // A part of another type at that index (a refusal where output text was expected) counts as
  // absent, so a delta never lands in a part of the wrong kind.
  return lPart && lPart->_Type() == aType ? lPart : nullptr;
}

// A member of an item that has no class of its own, set in its JSON.
void SetRawText(TozkOpenAIClass_ResponseItem& aItem, std::u16string_view aName,
                const std::u16string& aText) {
  // Escaped with JSONEscape and marked quoted so that it is written as a JSON string; the next MCP
  // delta reads it back through ReadString.
  aItem.GetJSON()->AddPair(aName, JSONEscape(aText))->SetQuoted(true);
}

// Appends to, or replaces, a text.
std::u16string Grown(const std::u16string& aOld, const TEvent& aEvent, bool aDelta,
                     const std::u16string& aWhole) {
  // Example: old "Hel" and a delta event carrying "lo" give "Hello"; a done event takes aWhole as
  // it stands instead of what the deltas built.
  return aDelta ? aOld + aEvent.Delta() : aWhole;
}

} // namespace

void TozkOpenAIResponseStream::Begin(int32_t aSkipThrough) {
  FEnd = osePending;
  // Cleared so that a resumed request does not report the previous attempt's error.
  FErrorCode.clear();
  FErrorMessage.clear();
  // FSize, FEventCount, the last sequence number and FResponse are kept, so the size bound and the
  // resumption point carry across requests.
  FSkipThrough = aSkipThrough;
}

bool TozkOpenAIResponseStream::Take(const std::u16string& aData, const std::u16string& aEventName) {
  // Once ended, every later event is dropped and still reports true, so a reading loop keeps
  // stopping.
  if (Over()) return true;
  // Counted in UTF-16 bytes before the event is parsed, so an event past the bound is never built;
  // 1000 characters add 2000 bytes.
  FSize += static_cast<int64_t>(aData.size() * sizeof(char16_t));
  if (FMaxSize > 0 && FSize > FMaxSize)
    throw EIdResponseTooLarge(Format(u"The streamed response grew past %d bytes.", FMaxSize));
  TEvent lEvent(aData);
  // The JSON "type" wins; the stream's event name fills in only when the JSON has none.
  const std::u16string& lType = lEvent._Type().empty() ? aEventName : lEvent._Type();
  TozkOpenAIResponseEventKind lKind = OpenAIResponseEventKind(lType);
  // With FSkipThrough at -1 (the default), no event counts as seen.
  bool lSeen = FSkipThrough >= 0 && lEvent.SequenceNumber() <= FSkipThrough;
  // A seen event with a response to continue is skipped without being counted or assembled;
  // returning false leaves the stream pending even when that event is a final one.
  if (lSeen && FResponse) return false;
  ++FEventCount;
  // Set for replayed events too, so a later resumption starts after the last event taken.
  FLastSequenceNumber = lEvent.SequenceNumber();
  // Assembled before the callbacks run, so Response() read inside a callback already includes this
  // event.
  Assemble(lEvent);
  // A replayed event skips the callbacks and therefore cannot stop the stream.
  if (!lSeen && Deliver(lEvent) == orsaStop) {
    // A stop wins over the event's own kind: a "response.completed" whose callback returns
    // orsaStop ends as oseStopped.
    Finish(oseStopped, u"", u"");
    return true;
  }
  switch (lKind) {
  case orekCompleted:
  case orekIncomplete:
    // The stream is over either way; the response assembled so far stays.
    if (!lEvent.Response()) {
      Finish(oseError, u"", u"The final event carries no response.");
      return true;
    }
    Finish(lKind == orekCompleted ? oseCompleted : oseIncomplete, u"", u"");
    return true;
  case orekFailed: {
    const TozkOpenAIClass_Last_Error* lError =
        lEvent.Response() ? lEvent.Response()->Error() : nullptr;
    // A failed response without an error object still ends as oseFailed, with an empty code and
    // message.
    Finish(oseFailed, lError ? lError->Code() : u"", lError ? lError->_Message() : u"");
    return true;
  }
  case orekError:
    Finish(oseError, lEvent.Code(), lEvent._Message());
    return true;
  default:
    // Any other kind leaves the stream pending.
    return false;
  }
}

TozkOpenAIResponseStreamAction TozkOpenAIResponseStream::Deliver(TEvent& aEvent) {
  // OnEvent runs first and, by returning orsaStop, keeps the delta callback from seeing the same
  // event.
  if (OnEvent && OnEvent(aEvent) == orsaStop) return orsaStop;
  const TozkOpenAIResponseDeltaHandler* lHandler = nullptr;
  switch (aEvent.Kind()) {
  case orekOutputTextDelta:
    lHandler = &OnTextDelta;
    break;
  case orekRefusalDelta:
    lHandler = &OnRefusalDelta;
    break;
  case orekFunctionCallArgumentsDelta:
    lHandler = &OnFunctionCallArgumentsDelta;
    break;
  case orekReasoningSummaryTextDelta:
    lHandler = &OnReasoningSummaryDelta;
    break;
  default:
    return orsaContinue;
  }
  // An unset handler or an empty delta calls nothing and lets the stream continue.
  if (!*lHandler || aEvent.Delta().empty()) return orsaContinue;
  return (*lHandler)(aEvent.Delta(), aEvent);
}

void TozkOpenAIResponseStream::Finish(TozkOpenAIResponseStreamEnd aEnd, const std::u16string& aCode,
                                      const std::u16string& aMessage) {
  FEnd = aEnd;
  FErrorCode = aCode;
  FErrorMessage = aMessage;
}

void TozkOpenAIResponseStream::Assemble(TEvent& aEvent) {
  const TozkOpenAIResponseEventKind lKind = aEvent.Kind();
  switch (lKind) {
  case orekCreated:
  case orekQueued:
  case orekInProgress:
  case orekCompleted:
  case orekFailed:
  case orekIncomplete:
    // Each lifecycle event replaces the whole response with a copy of its own, dropping what the
    // deltas built; one without a response leaves it unchanged.
    if (aEvent.Response()) FResponse = Copy(*aEvent.Response());
    return;
  default:
    break;
  }
  // Before the first lifecycle event (a stream resumed into a fresh object) there is nothing to
  // build on; the events still reach the callbacks.
  if (!FResponse) return;
  TozkOpenAIArray_ResponseItems& lOutput = FResponse->Output();

  switch (lKind) {
  case orekOutputItemAdded:
    // Appended whatever its OutputIndex, so the array matches the server's indexes only while
    // "added" events arrive in order.
    if (aEvent.Item()) lOutput.push_back(CopyItem(*aEvent.Item()));
    return;
  case orekOutputItemDone:
    // Only an existing slot is replaced; a done item for an index never added is dropped.
    if (At(lOutput, aEvent.OutputIndex()) && aEvent.Item())
      lOutput[static_cast<size_t>(aEvent.OutputIndex())] = CopyItem(*aEvent.Item());
    return;
  // Nothing of the response's output changes with these.
  case orekUnknown:
  case orekError:
  case orekImageGenerationCallPartialImage:
  case orekMcpListToolsInProgress:
  case orekMcpListToolsCompleted:
  case orekMcpListToolsFailed:
    return;
  default:
    // Every kind declared from orekAudioDelta on is left out of assembly, which depends on the
    // order of the enumeration.
    if (lKind >= orekAudioDelta) return;
  }

  // Every remaining kind needs an existing output item at the event's index.
  TozkOpenAIClass_ResponseItem* lItem = At(lOutput, aEvent.OutputIndex());
  if (!lItem) return;
  auto* lMessage = dynamic_cast<TozkOpenAIClass_ResponseItem_Message*>(lItem);
  // Both are null for items of other classes; each case below checks the one it needs.
  auto* lReasoning = dynamic_cast<TozkOpenAIClass_ResponseItem_Reasoning*>(lItem);
  TozkOpenAIClass_ResponseContent* lPart = aEvent.Part();
  TozkOpenAIClass_ResponseContent* lText = nullptr;

  switch (lKind) {
  case orekContentPartAdded:
  case orekContentPartDone: {
    if (!lPart) return;
    // reasoning_text parts go into a reasoning item's content, every other part type into a
    // message's content; any other pairing is dropped.
    bool lReasoningText = lPart->_Type() == u"reasoning_text";
    TozkOpenAIArray_ResponseContent* lParts = nullptr;
    if (lMessage && !lReasoningText) lParts = &lMessage->Content();
    if (lReasoning && lReasoningText) lParts = &lReasoning->Content();
    if (!lParts) return;
    // Added parts append, as added items do; done parts replace an existing slot only.
    if (lKind == orekContentPartAdded)
      lParts->push_back(CopyPart(*lPart));
    else if (At(*lParts, aEvent.ContentIndex()))
      (*lParts)[static_cast<size_t>(aEvent.ContentIndex())] = CopyPart(*lPart);
    return;
  }
  case orekOutputTextDelta:
  case orekOutputTextDone:
    if (lMessage && (lText = PartOf(lMessage->Content(), aEvent.ContentIndex(), u"output_text")))
      lText->SetText(Grown(lText->Text(), aEvent, lKind == orekOutputTextDelta, aEvent.Text()));
    return;
  case orekOutputTextAnnotationAdded:
    if (lMessage && aEvent.Annotation() &&
        (lText = PartOf(lMessage->Content(), aEvent.ContentIndex(), u"output_text"))) {
      TozkOpenAIArray_ResponseAnnotations& lNotes = lText->Annotations();
      int32_t lIndex = aEvent.AnnotationIndex();
      // One past the end appends; an index further out would leave holes, and an index from
      // the wire must not size an array.
      if (lIndex < 0 || static_cast<size_t>(lIndex) > lNotes.size()) return;
      // Example: with 2 annotations, index 2 adds a slot, index 1 replaces the second, and index 3
      // is dropped.
      if (static_cast<size_t>(lIndex) == lNotes.size()) lNotes.emplace_back();
      lNotes[static_cast<size_t>(lIndex)] = TozkOpenAIClass_ResponseAnnotation::CreateFromText(
          aEvent.Annotation()->GetJSON()->Text());
    }
    return;
  case orekRefusalDelta:
  case orekRefusalDone:
    if (lMessage && (lText = PartOf(lMessage->Content(), aEvent.ContentIndex(), u"refusal")))
      lText->SetText(Grown(lText->Text(), aEvent, lKind == orekRefusalDelta, aEvent.Refusal()));
    return;
  case orekFunctionCallArgumentsDelta:
  case orekFunctionCallArgumentsDone:
    // The arguments belong to the call item itself, so no content index is used.
    if (auto* lCall = dynamic_cast<TozkOpenAIClass_ResponseItem_FunctionCall*>(lItem))
      lCall->SetArguments(Grown(lCall->Arguments(), aEvent, lKind == orekFunctionCallArgumentsDelta,
                                aEvent.Arguments()));
    return;
  case orekReasoningTextDelta:
  case orekReasoningTextDone:
    if (lReasoning &&
        (lText = PartOf(lReasoning->Content(), aEvent.ContentIndex(), u"reasoning_text")))
      lText->SetText(Grown(lText->Text(), aEvent, lKind == orekReasoningTextDelta, aEvent.Text()));
    return;
  case orekReasoningSummaryPartAdded:
    // Summary parts append in arrival order; the event's SummaryIndex is not consulted here.
    if (lReasoning && lPart) lReasoning->Summary().push_back(CopyPart(*lPart));
    return;
  case orekReasoningSummaryPartDone:
    if (lReasoning && lPart && At(lReasoning->Summary(), aEvent.SummaryIndex()))
      lReasoning->Summary()[static_cast<size_t>(aEvent.SummaryIndex())] = CopyPart(*lPart);
    return;
  case orekReasoningSummaryTextDelta:
  case orekReasoningSummaryTextDone:
    // The summary part at SummaryIndex takes the text with no check of its type.
    if (lReasoning && (lText = At(lReasoning->Summary(), aEvent.SummaryIndex())))
      lText->SetText(
          Grown(lText->Text(), aEvent, lKind == orekReasoningSummaryTextDelta, aEvent.Text()));
    return;
  case orekCodeInterpreterCallCodeDelta:
  case orekCodeInterpreterCallCodeDone:
    if (auto* lCall = dynamic_cast<TozkOpenAIClass_ResponseItem_CodeInterpreterCall*>(lItem))
      lCall->SetCode(
          Grown(lCall->Code(), aEvent, lKind == orekCodeInterpreterCallCodeDelta, aEvent.Code()));
    return;
  case orekCustomToolCallInputDelta:
  case orekCustomToolCallInputDone:
    if (auto* lCall = dynamic_cast<TozkOpenAIClass_ResponseItem_CustomToolCall*>(lItem))
      lCall->SetInput(
          Grown(lCall->Input(), aEvent, lKind == orekCustomToolCallInputDelta, aEvent.Input()));
    return;
  case orekMcpCallArgumentsDelta:
  case orekMcpCallArgumentsDone:
    // Told apart by its type string rather than a cast, since the item has no class of its own.
    if (lItem->_Type() == u"mcp_call")
      SetRawText(*lItem, u"arguments",
                 Grown(lItem->ReadString(u"arguments"), aEvent, lKind == orekMcpCallArgumentsDelta,
                       aEvent.Arguments()));
    return;
  default:
    break;
  }
  // The progress events of built-in tool calls: the status their name ends with.
  struct TStatus {
    TozkOpenAIResponseEventKind Kind;
    std::u16string_view ItemType;
    std::u16string_view Status;
  };
  // Each entry pairs a kind with the item type it applies to; an event whose output item is of
  // another type changes nothing.
  static constexpr TStatus kStatuses[] = {
      {orekFileSearchCallInProgress, u"file_search_call", u"in_progress"},
      {orekFileSearchCallSearching, u"file_search_call", u"searching"},
      {orekFileSearchCallCompleted, u"file_search_call", u"completed"},
      {orekWebSearchCallInProgress, u"web_search_call", u"in_progress"},
      {orekWebSearchCallSearching, u"web_search_call", u"searching"},
      {orekWebSearchCallCompleted, u"web_search_call", u"completed"},
      {orekCodeInterpreterCallInProgress, u"code_interpreter_call", u"in_progress"},
      {orekCodeInterpreterCallInterpreting, u"code_interpreter_call", u"interpreting"},
      {orekCodeInterpreterCallCompleted, u"code_interpreter_call", u"completed"},
      {orekImageGenerationCallInProgress, u"image_generation_call", u"in_progress"},
      {orekImageGenerationCallGenerating, u"image_generation_call", u"generating"},
      {orekImageGenerationCallCompleted, u"image_generation_call", u"completed"},
      {orekMcpCallInProgress, u"mcp_call", u"in_progress"},
      {orekMcpCallCompleted, u"mcp_call", u"completed"},
      {orekMcpCallFailed, u"mcp_call", u"failed"},
  };
  // A linear scan; the matching entry's status overwrites the item's.
  for (const TStatus& lStatus : kStatuses)
    if (lStatus.Kind == lKind && lItem->_Type() == lStatus.ItemType)
      lItem->SetStatus(std::u16string(lStatus.Status));
}
