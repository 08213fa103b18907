// The reading of a streamed run: typed events to the callbacks, the run, its steps and its
// messages assembled from them.
#include "openai/ozkHTTP_API_OpenAI_RunStream.h"

#include "base/ozkFormat.h"
#include "http/ozkHTTP_API.h"

namespace {

using TEvent = TozkOpenAIClass_RunStreamEvent;

// A content part begun by a delta; none for a type the message model has no class for (the
// index then holds none, as when a listed message has such a part).
std::unique_ptr<TozkOpenAIClass_MessageContent_Base>
NewPart(const TozkOpenAIClass_MessageDeltaContent& aDelta) {
  if (aDelta._Type() == u"text") return std::make_unique<TozkOpenAIClass_MessageContent_Text>();
  if (aDelta._Type() == u"image_file")
    return std::make_unique<TozkOpenAIClass_MessageContent_ImageFile>();
  if (aDelta._Type() == u"image_url")
    return std::make_unique<TozkOpenAIClass_MessageContent_ImageUrl>();
  return nullptr;
}

// The annotation of the message model that a delta's annotation gives, made from its JSON as
// a listed message's is.
std::unique_ptr<TozkOpenaIClass_Annotation>
NewAnnotation(TozkOpenAIClass_MessageDeltaAnnotation& aDelta) {
  const std::u16string lText = aDelta.GetJSON()->Text();
  if (aDelta._Type() == u"file_citation")
    return std::make_unique<TozkOpenAIClass_Annotation_FileCitation>(lText);
  if (aDelta._Type() == u"file_path")
    return std::make_unique<TozkOpenAIClass_Annotation_FilePath>(lText);
  return nullptr;
}

// An index from the wire may name an element or the place after the last one; one further out
// would leave holes, and must not size an array.
template <class T> bool Reaches(const std::vector<T>& aArray, int32_t aIndex) {
  return aIndex >= 0 && static_cast<size_t>(aIndex) <= aArray.size();
}

void Grow(TozkOpenAIClass_MessageContent_Base& aPart,
          const TozkOpenAIClass_MessageDeltaContent& aDelta) {
  if (auto* lText = dynamic_cast<TozkOpenAIClass_MessageContent_Text*>(&aPart)) {
    if (!aDelta.Value().empty()) lText->SetValue(lText->Value() + aDelta.Value());
    TozkOpenaIArray_Annotation& lNotes = lText->Annotations();
    for (const auto& lNote : aDelta.Annotations()) {
      if (!lNote || !Reaches(lNotes, lNote->_Index())) continue;
      const auto lIndex = static_cast<size_t>(lNote->_Index());
      if (lIndex == lNotes.size()) lNotes.emplace_back();
      lNotes[lIndex] = NewAnnotation(*lNote);
    }
  } else if (auto* lFile = dynamic_cast<TozkOpenAIClass_MessageContent_ImageFile*>(&aPart)) {
    if (!aDelta.FileId().empty()) lFile->SetFileId(aDelta.FileId());
    if (!aDelta.Detail().empty()) lFile->SetDetail(aDelta.Detail());
  } else if (auto* lUrl = dynamic_cast<TozkOpenAIClass_MessageContent_ImageUrl*>(&aPart)) {
    if (!aDelta.Url().empty()) lUrl->SetUrl(lUrl->Url() + aDelta.Url());
    if (!aDelta.Detail().empty()) lUrl->SetDetail(aDelta.Detail());
  }
}

// ContentText holds the value of the last text part as a listed message holds it: escaped.
void SetContentText(TozkOpenAIClass_Message& aMessage) {
  for (auto it = aMessage.Content().rbegin(); it != aMessage.Content().rend(); ++it)
    if (auto* lText = dynamic_cast<TozkOpenAIClass_MessageContent_Text*>(it->get())) {
      aMessage.SetContentText(JSONEscape(lText->Value()));
      return;
    }
}

template <class T>
T* FindById(const std::vector<std::unique_ptr<T>>& aArray, const std::u16string& aId) {
  for (const auto& lItem : aArray)
    if (lItem && lItem->Id() == aId) return lItem.get();
  return nullptr;
}

// Puts a snapshot in the place of the element with its id, or after the last.
template <class T> void Replace(std::vector<std::unique_ptr<T>>& aArray, std::unique_ptr<T> aNew) {
  for (auto& lItem : aArray)
    if (lItem && lItem->Id() == aNew->Id()) {
      lItem = std::move(aNew);
      return;
    }
  aArray.push_back(std::move(aNew));
}

} // namespace

void TozkOpenAIRunStream::Begin() {
  FEnd = orePending;
  FRunEnded = false;
  FErrorCode.clear();
  FErrorMessage.clear();
}

bool TozkOpenAIRunStream::EndAfterRun() {
  if (Over() || !FRunEnded) return false;
  FEnd = oreDone;
  return true;
}

TozkOpenAIClass_Message* TozkOpenAIRunStream::FindMessage(const std::u16string& aId) const {
  return FindById(FMessages, aId);
}

bool TozkOpenAIRunStream::Take(const std::u16string& aEvent, const std::u16string& aData) {
  if (Over()) return true;
  FSize += static_cast<int64_t>((aEvent.size() + aData.size()) * sizeof(char16_t));
  if (FMaxSize > 0 && FSize > FMaxSize)
    throw EIdResponseTooLarge(Format(u"The streamed run grew past %d bytes.", FMaxSize));
  TEvent lEvent(aEvent, aData);
  ++FEventCount;
  const std::u16string lStatus = FRun ? FRun->Status() : std::u16string();
  Assemble(lEvent);
  if (Deliver(lEvent, lStatus) == oraStop) {
    FEnd = oreStopped;
    return true;
  }
  switch (lEvent.Kind()) {
  case oarkDone:
    FEnd = oreDone;
    return true;
  case oarkError:
    FEnd = oreError;
    if (const TozkOpenAIClass_RunStreamError* lError = lEvent.Error()) {
      FErrorCode = lError->Code();
      FErrorMessage = lError->_Message();
    }
    return true;
  default:
    return false;
  }
}

TozkOpenAIRunStreamAction TozkOpenAIRunStream::Deliver(TEvent& aEvent,
                                                       const std::u16string& aPreviousStatus) {
  if (OnEvent && OnEvent(aEvent) == oraStop) return oraStop;
  const bool lRunEvent = aEvent.Kind() >= oarkRunCreated && aEvent.Kind() <= oarkRunExpired;
  if (OnRunStatus && lRunEvent && FRun && FRun->Status() != aPreviousStatus &&
      OnRunStatus(*FRun) == oraStop)
    return oraStop;
  if (OnTextDelta && aEvent.MessageDelta())
    for (const auto& lPart : aEvent.MessageDelta()->Content())
      if (lPart && lPart->_Type() == u"text" && !lPart->Value().empty() &&
          OnTextDelta(lPart->Value(), aEvent) == oraStop)
        return oraStop;
  return oraContinue;
}

void TozkOpenAIRunStream::Assemble(TEvent& aEvent) {
  const TozkOpenAIRunEventKind lKind = aEvent.Kind();
  // The snapshots are read again from the event's data, so that the event reaches the
  // callbacks whole.
  if (aEvent.Thread()) {
    FThread = std::make_unique<TozkOpenAIClass_Thread>(aEvent.Data());
  } else if (aEvent.Run()) {
    FRun = std::make_unique<TozkOpenAIClass_Run>(aEvent.Data());
    FRunEnded = OpenAIRunEventEndsRun(lKind);
  } else if (aEvent.Step()) {
    Replace(FSteps, std::make_unique<TozkOpenAIClass_RunSteps>(aEvent.Data()));
  } else if (aEvent.MessageDelta()) {
    AssembleDelta(*aEvent.MessageDelta());
  } else if (TozkOpenAIClass_Message* lMessage = aEvent.Message()) {
    TozkOpenAIClass_Message* lKnown = FindMessage(lMessage->Id());
    // The final form replaces what the deltas built; an announcement after deltas (a repeated
    // "in_progress") changes only the status, so the text built so far stays.
    if (!lKnown || lKind == oarkMessageCompleted || lKind == oarkMessageIncomplete)
      Replace(FMessages, std::make_unique<TozkOpenAIClass_Message>(aEvent.Data()));
    else
      lKnown->SetStatus(lMessage->Status());
  }
}

void TozkOpenAIRunStream::AssembleDelta(const TozkOpenAIClass_MessageDelta& aDelta) {
  TozkOpenAIClass_Message* lMessage = FindMessage(aDelta.Id());
  if (!lMessage) return;
  TozkOpenAIArray_MessageContent& lParts = lMessage->Content();
  for (const auto& lDelta : aDelta.Content()) {
    if (!lDelta || !Reaches(lParts, lDelta->_Index())) continue;
    const auto lIndex = static_cast<size_t>(lDelta->_Index());
    if (lIndex == lParts.size()) lParts.push_back(NewPart(*lDelta));
    if (lParts[lIndex]) Grow(*lParts[lIndex], *lDelta);
  }
  SetContentText(*lMessage);
}
