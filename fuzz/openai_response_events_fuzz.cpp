// Fuzz target: the stream events of responses read from arbitrary JSON. Byte 0 picks the event
// type (every kind, and one no kind knows); the rest is the event's JSON, into which the type is
// put as its first member. Reading either succeeds or raises an error of the system; reading
// nested members in place gives the same event as reading them through their text; and the
// event, taken by a stream that holds a response with items of every assembled kind, changes
// that response the same way on both routes, without crashing on any index or shape.
#include <string>

#include "base/ozkText.h"
#include "fuzz/ozkFuzzCheck.h"
#include "openai/ozkHTTP_API_OpenAI_ResponsesStream.h"

namespace {

// A response whose output has an item of each kind the events build on, each with a part.
const char16_t kCreated[] =
    uR"({"type":"response.created","sequence_number":0,"response":{"id":"r","output":[)"
    uR"({"type":"message","id":"m","content":[{"type":"output_text","text":"a","annotations":[]},)"
    uR"({"type":"refusal","refusal":"b"}]},{"type":"reasoning","id":"s","summary":[{"type":)"
    uR"("summary_text","text":"c"}],"content":[{"type":"reasoning_text","text":"d"}]},)"
    uR"({"type":"function_call","call_id":"f","name":"n","arguments":"{}"},)"
    uR"({"type":"code_interpreter_call","code":""},{"type":"custom_tool_call","input":""},)"
    uR"({"type":"mcp_call","arguments":""},{"type":"web_search_call"}]}})";

struct TRead {
  bool Failed = false;
  std::u16string Fields;
  std::u16string Assembled;
};

std::u16string Describe(TozkOpenAIClass_ResponseStreamEvent& aEvent) {
  std::u16string lText = aEvent._Type() + u"|" + IntToStr(aEvent.Kind()) + u"|" +
                         IntToStr(aEvent.SequenceNumber()) + u"|" + aEvent.ItemId() + u"|" +
                         IntToStr(aEvent.OutputIndex()) + u"|" + IntToStr(aEvent.ContentIndex()) +
                         u"|" + IntToStr(aEvent.SummaryIndex()) + u"|" +
                         IntToStr(aEvent.AnnotationIndex()) + u"|" + aEvent.Delta() + u"|" +
                         aEvent.Text() + u"|" + aEvent.Refusal() + u"|" + aEvent.Arguments() +
                         u"|" + aEvent.Code() + u"|" + aEvent._Message();
  if (aEvent.Response()) lText += u"|R" + aEvent.Response()->AsString();
  if (aEvent.Item()) lText += u"|I" + aEvent.Item()->AsString();
  if (aEvent.Part()) lText += u"|P" + aEvent.Part()->AsString();
  if (aEvent.Annotation()) lText += u"|A" + aEvent.Annotation()->AsString();
  return lText + u"|W" + aEvent.AsString();
}

TRead ReadAs(const std::u16string& aText, bool aThroughText) {
  TozkOpenAIClass::SetNestedReadThroughText(aThroughText);
  TRead lRead;
  try {
    TozkOpenAIClass_ResponseStreamEvent lEvent(aText);
    lRead.Fields = Describe(lEvent);
  } catch (const Exception&) {
    lRead.Failed = true;
  }
  try {
    TozkOpenAIResponseStream lStream;
    lStream.Take(kCreated);
    lStream.Take(aText);
    lRead.Assembled = lStream.Response() ? lStream.Response()->AsString() : u"none";
    lRead.Assembled += u"|" + IntToStr(lStream.End()) + u"|" + lStream.ErrorMessage();
  } catch (const Exception&) {
    lRead.Assembled = u"failed";
  }
  return lRead;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  if (aSize < 1) return 0;
  constexpr int kKinds = orekShellCallOutputContentDone + 2;
  auto lKind = static_cast<TozkOpenAIResponseEventKind>(aData[0] % kKinds);
  std::u16string lType = lKind <= orekShellCallOutputContentDone
                             ? std::u16string(OpenAIResponseEventType(lKind))
                             : u"response.unknown_kind";
  std::u16string lRest = UTF8ToUTF16(aData + 1, aSize - 1);
  if (!lRest.empty() && lRest.front() == u'{') lRest.erase(0, 1);
  const std::u16string lText =
      u"{\"type\":\"" + lType + u"\"" + (lRest.empty() ? u"}" : u"," + lRest);

  const TRead lInPlace = ReadAs(lText, false);
  const TRead lThroughText = ReadAs(lText, true);
  if (lInPlace.Failed != lThroughText.Failed || lInPlace.Fields != lThroughText.Fields)
    ozkfuzz::Fail("the event read in place and through text differs",
                  "\n  in place:     " + UTF16ToUTF8(lInPlace.Fields) +
                      "\n  through text: " + UTF16ToUTF8(lThroughText.Fields));
  if (lInPlace.Assembled != lThroughText.Assembled)
    ozkfuzz::Fail("the response assembled in place and through text differs",
                  "\n  in place:     " + UTF16ToUTF8(lInPlace.Assembled) +
                      "\n  through text: " + UTF16ToUTF8(lThroughText.Assembled));
  return 0;
}
