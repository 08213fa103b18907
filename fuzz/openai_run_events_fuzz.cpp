// Fuzz target: the stream events of runs read from arbitrary data. Byte 0 picks the event name
// (every kind, one no kind knows, and the nameless event); the rest is the event's data. Reading
// either succeeds or raises an error of the system; reading nested members in place gives the
// same event as reading them through their text; and the event, taken by a stream that holds a
// run, a step and a message with parts of every kind, changes them the same way on both routes,
// without crashing on any index or shape, and leaves each message's ContentText the escaped
// value of its last text part.
#include <string>

#include "base/ozkText.h"
#include "fuzz/ozkFuzzCheck.h"
#include "openai/ozkHTTP_API_OpenAI_RunStream.h"

namespace {

// The events that give the stream something to build on: a run, a step, and a message whose
// text part has an annotation, followed by an image part.
const char16_t kRun[] = uR"({"id":"run_1","object":"thread.run","status":"in_progress"})";
const char16_t kStep[] =
    uR"({"id":"step_1","object":"thread.run.step","status":"in_progress","type":"tool_calls"})";
const char16_t kMessage[] =
    uR"({"id":"msg_1","object":"thread.message","status":"in_progress","content":[)"
    uR"({"type":"text","text":{"value":"a\"b","annotations":[{"type":"file_citation",)"
    uR"("text":"x","file_citation":{"file_id":"f"}}]}},{"type":"image_file",)"
    uR"("image_file":{"file_id":"i"}}]})";

struct TRead {
  bool Failed = false;
  std::u16string Fields;
  std::u16string Assembled;
};

std::u16string Describe(TozkOpenAIClass_RunStreamEvent& aEvent) {
  std::u16string lText = aEvent.Event() + u"|" + IntToStr(aEvent.Kind());
  if (aEvent.Kind() == oarkUnknown) lText += u"|U" + aEvent.GetJSON()->Text();
  if (aEvent.Thread()) lText += u"|T" + aEvent.Thread()->AsString();
  if (aEvent.Run()) lText += u"|R" + aEvent.Run()->AsString();
  if (aEvent.Step()) lText += u"|S" + aEvent.Step()->Id() + aEvent.Step()->Status();
  if (aEvent.Message()) lText += u"|M" + aEvent.Message()->AsString();
  if (const auto* lDelta = aEvent.MessageDelta()) {
    lText += u"|D" + lDelta->Id() + lDelta->Role();
    for (const auto& c : lDelta->Content()) {
      if (!c) continue;
      lText += u"|" + IntToStr(c->_Index()) + c->_Type() + c->Value() + c->Refusal() + c->FileId() +
               c->Url() + c->Detail();
      for (const auto& a : c->Annotations())
        if (a)
          lText += u"|a" + IntToStr(a->_Index()) + a->_Type() + a->Text() + a->FileId() +
                   a->Quote() + IntToStr(a->StartIndex()) + u"-" + IntToStr(a->EndIndex());
    }
  }
  if (const auto* lDelta = aEvent.StepDelta()) {
    lText += u"|E" + lDelta->Id() + lDelta->DetailsType() + lDelta->MessageId();
    for (const auto& c : lDelta->ToolCalls()) {
      if (!c) continue;
      lText += u"|" + IntToStr(c->_Index()) + c->Id() + c->_Type() + c->_Name() + c->Arguments() +
               c->Output() + c->Input() + c->FileSearch();
      for (const auto& o : c->Outputs()) lText += o ? u"+" + o->_Type() : u"+-";
    }
  }
  if (const auto* lError = aEvent.Error())
    lText += u"|X" + lError->Code() + lError->_Message() + lError->Param() + lError->_Type();
  return lText;
}

std::u16string Assembled(TozkOpenAIRunStream& aStream) {
  std::u16string lText = IntToStr(aStream.End()) + u"|" + aStream.ErrorMessage() + u"|";
  if (aStream.Run()) lText += aStream.Run()->Status();
  for (const auto& s : aStream.Steps()) lText += u"|S" + s->Id() + s->Status();
  for (const auto& m : aStream.Messages()) {
    lText += u"|M" + m->Id() + m->Status() + m->ContentText();
    std::u16string lLast;
    bool lHasText = false;
    for (const auto& p : m->Content()) {
      lText += u"|" + (p ? p->AsString() : u"-");
      if (auto* lPart = dynamic_cast<TozkOpenAIClass_MessageContent_Text*>(p.get())) {
        lLast = lPart->Value();
        lHasText = true;
      }
    }
    if (lHasText && JSONUnescape(m->ContentText()) != lLast)
      ozkfuzz::Fail("ContentText is not the last text part",
                    UTF16ToUTF8(m->ContentText()) + " / " + UTF16ToUTF8(lLast));
  }
  return lText;
}

TRead ReadAs(const std::u16string& aEvent, const std::u16string& aData, bool aThroughText) {
  TozkOpenAIClass::SetNestedReadThroughText(aThroughText);
  TRead lRead;
  try {
    TozkOpenAIClass_RunStreamEvent lEvent(aEvent, aData);
    lRead.Fields = Describe(lEvent);
  } catch (const Exception&) {
    lRead.Failed = true;
  }
  try {
    TozkOpenAIRunStream lStream;
    lStream.Take(u"thread.run.in_progress", kRun);
    lStream.Take(u"thread.run.step.created", kStep);
    lStream.Take(u"thread.message.created", kMessage);
    lStream.Take(aEvent, aData);
    lRead.Assembled = Assembled(lStream);
  } catch (const Exception&) {
    lRead.Assembled = u"failed";
  }
  return lRead;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  if (aSize < 1) return 0;
  constexpr int kNames = oarkDone + 3;
  const int lPick = aData[0] % kNames;
  std::u16string lEvent;
  if (lPick <= oarkDone)
    lEvent = std::u16string(OpenAIRunEventName(static_cast<TozkOpenAIRunEventKind>(lPick)));
  else if (lPick == oarkDone + 1)
    lEvent = u"thread.unknown_kind";
  else
    lEvent = u"message";
  const std::u16string lData = UTF8ToUTF16(aData + 1, aSize - 1);

  const TRead lInPlace = ReadAs(lEvent, lData, false);
  const TRead lThroughText = ReadAs(lEvent, lData, true);
  if (lInPlace.Failed != lThroughText.Failed || lInPlace.Fields != lThroughText.Fields)
    ozkfuzz::Fail("the event read in place and through text differs",
                  "\n  in place:     " + UTF16ToUTF8(lInPlace.Fields) +
                      "\n  through text: " + UTF16ToUTF8(lThroughText.Fields));
  if (lInPlace.Assembled != lThroughText.Assembled)
    ozkfuzz::Fail("the run assembled in place and through text differs",
                  "\n  in place:     " + UTF16ToUTF8(lInPlace.Assembled) +
                      "\n  through text: " + UTF16ToUTF8(lThroughText.Assembled));
  return 0;
}
