// Streamed runs against scripted loopback servers: every event kind reaches the callbacks typed
// and builds the run, its steps and its messages; the same events split at every byte give the
// same result; each way a stream ends (done, a settled run without done, requires_action, a
// failed run, an error event, a cut, silence, a cancel, a stop by a callback, the size bound);
// and the three methods on the wire for both providers, their bodies valid against the request
// schemas.
#include "openai/ozkHTTP_API_OpenAI_RunStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/ozkText.h"
#include "openai/ozkHTTP_API_OpenAI_Client.h"
#include "openai/ozkOpenAITestServer.h"
#include "openai/ozkOpenAIWireSetup.h"
#include "ozkHTTP_API_OpenAI_SchemaCheck.h"
#include "support/ozkTestLoopback.h"

using ozktest::TCannedResponse;
using ozktest::TOpenAIRecordingServer;
using ozktest::TProviderSetup;
using ozktest::TRecordedRequest;

namespace {

// Builds server-sent-events text. Each Add appends an "event:" line, a "data:" line and the blank
// line that closes the event, then returns itself so calls chain. For example, Add("done",
// "[DONE]") appends "event: done\ndata: [DONE]\n\n".
struct TScript {
  std::string Text;
  TScript& Add(const std::string& aEvent, const std::string& aData) {
    Text += "event: " + aEvent + "\ndata: " + aData + "\n\n";
    return *this;
  }
};

// Builds a run object whose ids are fixed at run_1, thread_1 and asst_1. aMore is spliced in raw
// before the closing brace, so it must start with a comma, as kRequiredAction and the last_error
// strings do. RunJSON("queued") ends with "status":"queued"}.
std::string RunJSON(const std::string& aStatus, const std::string& aMore = "") {
  return R"({"id":"run_1","object":"thread.run","thread_id":"thread_1","assistant_id":"asst_1",)"
         R"("status":")" +
         aStatus + "\"" + aMore + "}";
}

// A suffix for RunJSON that asks for one function call, call_1. Its arguments are a JSON string
// escaped inside JSON, which the first test reads back unescaped as {"city":"Paris"}.
const std::string kRequiredAction =
    R"(,"required_action":{"type":"submit_tool_outputs","submit_tool_outputs":{"tool_calls":[)"
    R"({"id":"call_1","type":"function","function":{"name":"get_weather",)"
    R"("arguments":"{\"city\":\"Paris\"}"}}]}})";

// A tool_calls step of run_1 with an empty call list. Steps are matched by id, so step_1 sent
// twice stays one step while step_2 to step_4 each add one.
std::string Step(const std::string& aId, const std::string& aStatus) {
  return R"({"id":")" + aId +
         R"(","object":"thread.run.step","run_id":"run_1","type":)"
         R"("tool_calls","status":")" +
         aStatus + R"(","step_details":{"type":"tool_calls","tool_calls":[]}})";
}

// aContent is a raw JSON array spliced in as it stands; it defaults to no parts.
std::string Message(const std::string& aId, const std::string& aStatus,
                    const std::string& aContent = "[]") {
  return R"({"id":")" + aId + R"(","object":"thread.message","role":"assistant","status":")" +
         aStatus + R"(","content":)" + aContent + "}";
}

// A message delta for message aId; aContent is the raw array of parts it carries.
std::string Delta(const std::string& aId, const std::string& aContent) {
  return R"({"id":")" + aId + R"(","object":"thread.message.delta","delta":{"content":)" +
         aContent + "}}";
}

// A text part at position aIndex. aValue goes in unescaped, so callers pass text that is already
// escaped, like the \" in EveryEvent. aMore lands inside the "text" object after "value", which is
// where annotations go.
std::string Text(int aIndex, const std::string& aValue, const std::string& aMore = "") {
  return R"({"index":)" + std::to_string(aIndex) + R"(,"type":"text","text":{"value":")" + aValue +
         "\"" + aMore + "}}";
}

// A delta of step_1 whose tool_calls array is spliced in raw.
std::string StepDelta(const std::string& aToolCalls) {
  return R"({"id":"step_1","object":"thread.run.step.delta","delta":{"step_details":)"
         R"({"type":"tool_calls","tool_calls":)" +
         aToolCalls + "}}}";
}

// Every event kind but "error", in an order a server could send them, ending with "done".
std::string EveryEvent() {
  // The order matters for the expectations below: a step and a message are sent first in progress
  // and later in their final form, and the run endings come in the order OnRunStatus must report
  // them.
  TScript s;
  s.Add("thread.created", R"({"id":"thread_1","object":"thread","created_at":1})");
  s.Add("thread.run.created", RunJSON("queued")).Add("thread.run.queued", RunJSON("queued"));
  s.Add("thread.run.in_progress", RunJSON("in_progress"));
  s.Add("thread.run.step.created", Step("step_1", "in_progress"));
  s.Add("thread.run.step.in_progress", Step("step_1", "in_progress"));
  // The first call's arguments are only a fragment, {"city":, as a partial delta carries them; its
  // output is null, so it is reported as empty.
  s.Add("thread.run.step.delta",
        StepDelta(R"([{"index":0,"id":"call_1","type":"function","function":{"name":)"
                  R"("get_weather","arguments":"{\"city\":","output":null}}])"));
  // The code_interpreter call carries three outputs, logs, image and one of type "x". The test
  // expects the last one as "+none", so an output of a type not handled comes through as null.
  s.Add("thread.run.step.delta",
        StepDelta(R"([{"index":1,"id":"call_2","type":"code_interpreter","code_interpreter":)"
                  R"J({"input":"print(1)","outputs":[{"index":0,"type":"logs","logs":"1"},)J"
                  R"({"index":1,"type":"image","image":{"file_id":"file_img"}},{"type":"x"}]}},)"
                  R"({"index":2,"id":"call_3","type":"file_search","file_search":{"k":[]}}])"));
  s.Add("thread.run.requires_action", RunJSON("requires_action", kRequiredAction));
  s.Add("thread.run.step.completed", Step("step_1", "completed"));
  // Steps step_2 to step_4 appear only in their final events, so each is added; with step_1 that
  // makes four.
  s.Add("thread.run.step.failed", Step("step_2", "failed"));
  s.Add("thread.run.step.cancelled", Step("step_3", "cancelled"));
  s.Add("thread.run.step.expired", Step("step_4", "expired"));
  s.Add("thread.message.created", Message("msg_1", "in_progress"));
  s.Add("thread.message.in_progress", Message("msg_1", "in_progress"));
  s.Add("thread.message.delta", Delta("msg_1", "[" + Text(0, "Hel") + "]"));
  s.Add("thread.message.delta",
        Delta("msg_1", "[" +
                           Text(0, R"(lo \"x\" 【0:0†source】)",
                                R"(,"annotations":[{"index":0,"type":"file_citation","text":)"
                                R"("【0:0†source】","start_index":9,"end_index":21,)"
                                R"("file_citation":{"file_id":"file_1","quote":"q"}}])") +
                           R"(,{"index":1,"type":"image_file","image_file":{"file_id":)"
                           R"("file_img","detail":"low"}}])"));
  // A part far past the end must not size the message's parts.
  s.Add("thread.message.delta", Delta("msg_1", "[" + Text(0, "!") + "," + Text(500, "lost") + "]"));
  // A delta for a message that was never created: its text still reaches OnTextDelta as "orphan",
  // but no message is made for it.
  s.Add("thread.message.delta", Delta("msg_unannounced", "[" + Text(0, "orphan") + "]"));
  s.Add("thread.message.created", Message("msg_2", "in_progress"));
  // msg_2 is first built from the delta "partial"; the incomplete event that follows replaces it,
  // so its text becomes "final".
  s.Add("thread.message.delta", Delta("msg_2", "[" + Text(0, "partial") + "]"));
  s.Add("thread.message.incomplete",
        Message("msg_2", "incomplete", R"([{"type":"text","text":{"value":"final"}}])"));
  // msg_3 arrives only in its completed form and is added as a new message.
  s.Add("thread.message.completed",
        Message("msg_3", "completed", R"([{"type":"text","text":{"value":"whole"}}])"));
  s.Add("thread.run.cancelling", RunJSON("cancelling"))
      .Add("thread.run.cancelled", RunJSON("cancelled"));
  s.Add("thread.run.expired", RunJSON("expired"))
      .Add("thread.run.incomplete", RunJSON("incomplete"));
  // Every run ending is sent once, so OnRunStatus must list each one. completed comes last, so it
  // is the run that CreateRunStream returns.
  s.Add("thread.run.failed", RunJSON("failed", R"(,"last_error":{"code":"x","message":"y"})"));
  s.Add("thread.run.completed", RunJSON("completed"));
  // An event name the client does not know; it must reach OnEvent as oarkUnknown, keeping its name
  // and raw data.
  s.Add("thread.future", R"({"hint":"new"})");
  return s.Add("done", "[DONE]").Text;
}

// Wraps an event script as a response with the event-stream content type; the other fields keep
// the defaults of TCannedResponse.
TCannedResponse Events(const std::string& aBody) {
  TCannedResponse r;
  r.ContentType = "text/event-stream";
  r.Body = aBody;
  return r;
}

// Aims the client at the loopback origin. By default it configures the OpenAI provider; the wire
// tests pass each provider.
void Point(TozkHTTP_API_OpenAI& aClient, const std::u16string& aOrigin,
           const TProviderSetup& aSetup = {"OpenAI", oapvOpenAI, u""}) {
  ozktest::ConfigureForServer(aClient, aSetup, aOrigin);
}

// A minimal run request that names only the assistant. Callers write *RunRequest() inside the
// call, and the temporary lives until the end of that full expression.
std::unique_ptr<TozkOpenAIClass_Request_Run> RunRequest() {
  auto r = std::make_unique<TozkOpenAIClass_Request_Run>();
  r->SetAssistantId(u"asst_1");
  return r;
}

// Returns null when aIndex is past the parts or the part there is not text, so tests can ASSERT_NE
// instead of reading out of range.
const TozkOpenAIClass_MessageContent_Text* TextPart(const TozkOpenAIClass_Message& aMessage,
                                                    size_t aIndex = 0) {
  return aIndex < aMessage.Content().size()
             ? dynamic_cast<const TozkOpenAIClass_MessageContent_Text*>(
                   aMessage.Content()[aIndex].get())
             : nullptr;
}

std::u16string TextOf(const TozkOpenAIClass_Message* aMessage) {
  const auto* lPart = aMessage ? TextPart(*aMessage) : nullptr;
  return lPart ? lPart->Value() : u"<none>";
}

// What a stream assembled, in one line, for comparing two readings of the same events.
std::u16string Digest(const TozkOpenAIRunStream& aStream) {
  // The format is the event count, the run status ("-" when there is no run) and the step count,
  // then "id=text" for each message in order.
  std::u16string d = IntToStr(aStream.EventCount()) + u" " +
                     (aStream.Run() ? aStream.Run()->Status() : u"-") + u" " +
                     IntToStr(static_cast<int>(aStream.Steps().size()));
  for (const auto& m : aStream.Messages()) d += u" " + m->Id() + u"=" + TextOf(m.get());
  return d;
}

} // namespace

TEST(RunStream, EveryEventReachesTheCallbacksTypedAndBuildsTheRun) {
  TOpenAIRecordingServer lServer([](const TRecordedRequest&, int) { return Events(EveryEvent()); });
  TozkHTTP_API_OpenAI lClient;
  Point(lClient, lServer.Origin());
  TozkOpenAIRunStream lStream;
  std::vector<TozkOpenAIRunEventKind> lKinds;
  std::u16string lText, lStatuses, lUnknown, lToolCalls, lImageFile;
  std::unique_ptr<TozkOpenAIClass_RunRequiredAction> lAction;
  lStream.OnEvent = [&](TozkOpenAIClass_RunStreamEvent& e) {
    lKinds.push_back(e.Kind());
    // An unknown kind keeps the raw event name. Every known kind must map back to the same name
    // through OpenAIRunEventName.
    if (e.Kind() == oarkUnknown) {
      lUnknown = e.Event() + u" " + e.GetJSON()->Text();
    } else {
      EXPECT_EQ(OpenAIRunEventName(e.Kind()), e.Event());
    }
    // The required action is built from the event's run inside the callback, while the event still
    // holds that run.
    if (e.Kind() == oarkRunRequiresAction)
      lAction = TozkOpenAIClass_RunRequiredAction::Of(*e.Run());
    // Each tool call is flattened to id:type:name plus arguments, input and file search, then ":"
    // and the output, then one "+type" per output. Fields a call lacks come out empty.
    if (e.StepDelta()) {
      for (const auto& c : e.StepDelta()->ToolCalls()) {
        lToolCalls += c->Id() + u":" + c->_Type() + u":" + c->_Name() + c->Arguments() +
                      c->Input() + c->FileSearch() + u":" + c->Output();
        for (const auto& o : c->Outputs()) lToolCalls += o ? u"+" + o->_Type() : u"+none";
        lToolCalls += u"|";
      }
    }
    // Only the image part of a message delta has a file id; text parts add nothing, so the result
    // is just "file_img".
    if (e.MessageDelta())
      for (const auto& c : e.MessageDelta()->Content()) lImageFile += c->FileId();
    return oraContinue;
  };
  // Every text fragment reaches this callback, including "lost" from the part at index 500 and
  // "orphan" from the unannounced message, even though neither ends up stored in a message.
  lStream.OnTextDelta = [&](const std::u16string& aDelta, const TozkOpenAIClass_RunStreamEvent&) {
    lText += aDelta + u"|";
    return oraContinue;
  };
  lStream.OnRunStatus = [&](const TozkOpenAIClass_Run& aRun) {
    lStatuses += aRun.Status() + u" ";
    return oraContinue;
  };
  // CreateRunStream returns the last run the stream settled on.
  auto lRun = lClient.CreateRunStream(u"thread_1", *RunRequest(), lStream);

  // Sort and unique leave each kind seen once. Their number is compared with the numeric value of
  // oarkDone, so this check depends on how the kinds are ordered in their enumeration.
  std::vector<TozkOpenAIRunEventKind> lSeen(lKinds);
  std::sort(lSeen.begin(), lSeen.end());
  lSeen.erase(std::unique(lSeen.begin(), lSeen.end()), lSeen.end());
  ASSERT_EQ(lSeen.size(), static_cast<size_t>(oarkDone)); // every kind but the error
  EXPECT_EQ(std::count(lSeen.begin(), lSeen.end(), oarkError), 0);
  EXPECT_EQ(lKinds.back(), oarkDone);
  EXPECT_EQ(lUnknown, uR"(thread.future {"hint":"new"})");
  EXPECT_EQ(lText, u"Hel|lo \"x\" 【0:0†source】|!|lost|orphan|partial|");
  // queued appears once, although both thread.run.created and thread.run.queued carry that status.
  EXPECT_EQ(lStatuses,
            u"queued in_progress requires_action cancelling cancelled expired incomplete failed "
            u"completed ");
  EXPECT_EQ(lToolCalls, uR"(call_1:function:get_weather{"city"::|)"
                        uR"J(call_2:code_interpreter:print(1):+logs+image+none|)J"
                        uR"(call_3:file_search:{"k":[]}:|)");
  EXPECT_EQ(lImageFile, u"file_img");
  ASSERT_NE(lAction, nullptr);
  ASSERT_EQ(lAction->ToolCalls().size(), 1u);
  EXPECT_EQ(lAction->ToolCalls()[0]->Id(), u"call_1");
  EXPECT_EQ(lAction->ToolCalls()[0]->_Name(), u"get_weather");
  EXPECT_EQ(lAction->ToolCalls()[0]->Arguments(), uR"({"city":"Paris"})");

  EXPECT_EQ(lStream.End(), oreDone);
  EXPECT_EQ(lRun->Status(), u"completed");
  ASSERT_NE(lStream.Thread(), nullptr);
  EXPECT_EQ(lStream.Thread()->Id(), u"thread_1");
  ASSERT_EQ(lStream.Steps().size(), 4u);
  EXPECT_EQ(lStream.Steps()[0]->Status(), u"completed"); // replaced by its later snapshot
  // The message the deltas built: text joined, the annotation in its place, the image part.
  ASSERT_EQ(lStream.Messages().size(), 3u);
  // msg_1 was built from three deltas: "Hel", then the quoted text with its annotation and an
  // image part at index 1, then "!" together with a part at index 500.
  const TozkOpenAIClass_Message& lFirst = *lStream.Messages()[0];
  // Two parts: the text at 0 and the image at 1. The part at 500 did not grow the list to 501.
  ASSERT_EQ(lFirst.Content().size(), 2u);
  const auto* lPart = TextPart(lFirst);
  ASSERT_NE(lPart, nullptr);
  EXPECT_EQ(lPart->Value(), u"Hello \"x\" 【0:0†source】!");
  // ContentText holds the escaped form of the text, so it matches the part's value once it is
  // unescaped.
  EXPECT_EQ(JSONUnescape(lFirst.ContentText()), lPart->Value());
  ASSERT_EQ(lPart->Annotations().size(), 1u);
  auto* lCite =
      dynamic_cast<TozkOpenAIClass_Annotation_FileCitation*>(lPart->Annotations()[0].get());
  ASSERT_NE(lCite, nullptr);
  EXPECT_EQ(lCite->FileId(), u"file_1");
  EXPECT_EQ(lCite->Text(), u"【0:0†source】");
  // The annotation's indices are kept as the server sent them, 9 to 21.
  EXPECT_EQ(lCite->EndIndex(), 21);
  auto* lImage = dynamic_cast<TozkOpenAIClass_MessageContent_ImageFile*>(lFirst.Content()[1].get());
  ASSERT_NE(lImage, nullptr);
  EXPECT_EQ(lImage->FileId(), u"file_img");
  // The final forms replace what came before; an unannounced final message is added.
  EXPECT_EQ(lStream.Messages()[1]->Status(), u"incomplete");
  EXPECT_EQ(TextOf(lStream.Messages()[1].get()), u"final");
  EXPECT_EQ(TextOf(lStream.Messages()[2].get()), u"whole");
  // The orphan delta created no message, so the stream holds only msg_1, msg_2 and msg_3.
  EXPECT_EQ(lStream.FindMessage(u"msg_unannounced"), nullptr);
}

// Events are fed to Take directly, with no server. OnEvent takes the run out of every event, yet
// OnRunStatus must still see each status.
TEST(RunStream, RunStatusIsReportedWhenTheEventsRunIsTaken) {
  TozkOpenAIRunStream lStream;
  std::u16string lStatuses;
  lStream.OnEvent = [](TozkOpenAIClass_RunStreamEvent& e) {
    // TakeRun moves the run out of the event, so the event holds no run after this callback.
    e.TakeRun();
    return oraContinue;
  };
  lStream.OnRunStatus = [&](const TozkOpenAIClass_Run& aRun) {
    lStatuses += aRun.Status() + u" ";
    return oraContinue;
  };
  for (const char* lStatus : {"queued", "in_progress", "completed"})
    lStream.Take(u"thread.run." + UTF8ToUTF16(lStatus), UTF8ToUTF16(RunJSON(lStatus)));
  // Broke when the callback looked for the event's run instead of the event's kind.
  EXPECT_EQ(lStatuses, u"queued in_progress completed ");
}

// The same events handed to the reader in two pieces split at every byte, and one byte at a
// time, assemble the same run, steps and messages as the whole stream.
TEST(RunStream, EventsSplitAnywhereAssembleTheSame) {
  // The stream's bytes are fed to TozkSSEReader directly, the way the client would, so every split
  // point can be tried without a network.
  const std::string lBytes = EveryEvent();
  // Bytes before aSplit are fed in pieces of at most aPiece that never cross aSplit; the rest go
  // in pieces of aPiece. lRead(k, size) makes two feeds, [0,k) and [k,end); lRead(0, 1) feeds one
  // byte at a time; lRead(size, size) feeds the whole stream at once.
  auto lRead = [&](size_t aSplit, size_t aPiece) {
    auto lStream = std::make_unique<TozkOpenAIRunStream>();
    TozkSSEReader lReader(
        [&](const TozkSSEEvent& aEvent) { return lStream->Take(aEvent.Event, aEvent.Data); });
    for (size_t i = 0; i < lBytes.size();) {
      const size_t n = i < aSplit ? std::min(aPiece, aSplit - i) : aPiece;
      // The last piece is clipped to the bytes that remain. i may then step past the end, which
      // ends the loop.
      lReader.Feed(lBytes.data() + i, std::min(n, lBytes.size() - i));
      i += n;
    }
    return lStream;
  };
  const auto lWhole = lRead(lBytes.size(), lBytes.size());
  ASSERT_EQ(lWhole->End(), oreDone);
  const std::u16string lExpected = Digest(*lWhole);
  EXPECT_EQ(Digest(*lRead(0, 1)), lExpected);
  // Each of the roughly thousands of split points is tried, but only the first one that differs is
  // reported.
  for (size_t k = 1; k < lBytes.size(); ++k) {
    const auto lSplit = lRead(k, lBytes.size());
    if (Digest(*lSplit) != lExpected || lSplit->End() != oreDone) {
      ADD_FAILURE() << "split at " << k << ": " << UTF16ToUTF8(Digest(*lSplit));
      break;
    }
  }
}

// Each way a stream ends. The run comes back for every ending of the run itself, a failed one
// included; an error event and a cut raise; a stop returns at once without an exception; every
// ending leaves what arrived in the stream object.
TEST(RunStream, EachEndingIsReportedAndKeepsWhatCame) {
  // Every case starts with the same events, so "Hello" is already in msg_1 before the case's own
  // ending arrives.
  auto lOpening = [] {
    TScript s;
    s.Add("thread.run.created", RunJSON("queued"))
        .Add("thread.run.in_progress", RunJSON("in_progress"));
    s.Add("thread.message.created", Message("msg_1", "in_progress"));
    s.Add("thread.message.delta", Delta("msg_1", "[" + Text(0, "Hel") + "]"));
    s.Add("thread.message.delta", Delta("msg_1", "[" + Text(0, "lo") + "]"));
    return s;
  };
  struct TCase {
    const char* Name;
    std::string Body;
    TozkOpenAIRunStreamEnd End;
    std::string Error;     // part of the error raised; empty: none
    std::u16string Status; // of the run returned, or kept when it raised
  };
  // The cut case breaks off inside a data line with no blank line after it. The stopped case sends
  // a full stream, but OnTextDelta stops it at "Hello". The size case adds 2500 bytes of text,
  // which passes the 4000-byte bound set below.
  const TCase kCases[] = {
      {"done",
       lOpening().Add("thread.run.completed", RunJSON("completed")).Add("done", "[DONE]").Text,
       oreDone, "", u"completed"},
      {"settled without done", lOpening().Add("thread.run.completed", RunJSON("completed")).Text,
       oreDone, "", u"completed"},
      {"requires action without done",
       lOpening()
           .Add("thread.run.requires_action", RunJSON("requires_action", kRequiredAction))
           .Text,
       oreDone, "", u"requires_action"},
      {"failed run",
       lOpening()
           .Add("thread.run.failed",
                RunJSON("failed", R"(,"last_error":{"code":"server_error","message":"Boom"})"))
           .Add("done", "[DONE]")
           .Text,
       oreDone, "", u"failed"},
      {"error event", lOpening().Add("error", R"({"code":"rate_limit","message":"Slow"})").Text,
       oreError, "The run's stream reported an error: Slow (rate_limit)", u"in_progress"},
      {"cut", lOpening().Text + "event: thread.run.completed\ndata: {\"id", orePending,
       "The event stream ended before its final event.", u"in_progress"},
      {"stopped at the second delta",
       lOpening().Add("thread.run.completed", RunJSON("completed")).Add("done", "[DONE]").Text,
       oreStopped, "", u"in_progress"},
      {"past the size bound",
       lOpening()
           .Add("thread.message.delta", Delta("msg_1", "[" + Text(0, std::string(2500, 'x')) + "]"))
           .Text,
       orePending, "The streamed run grew past 4000 bytes.", u"in_progress"},
  };
  // Each case gets a fresh server, client and stream, so no state carries over from one case to
  // the next.
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    TOpenAIRecordingServer lServer([&](const TRecordedRequest&, int) { return Events(c.Body); });
    TozkHTTP_API_OpenAI lClient;
    Point(lClient, lServer.Origin());
    // 4000 matches the bound named in the size case's expected error.
    lClient.OpenAIOptions().HttpOptions().SetMaxResponseSize(4000);
    TozkOpenAIRunStream lStream;
    std::u16string lText;
    // Counts OnEvent calls after the stop in the stopped case. It must stay 0, so no event may be
    // dispatched once the stop is returned.
    int lAfterStop = 0;
    lStream.OnTextDelta = [&](const std::u16string& aDelta, const auto&) {
      lText += aDelta;
      return c.End == oreStopped && lText == u"Hello" ? oraStop : oraContinue;
    };
    lStream.OnEvent = [&](TozkOpenAIClass_RunStreamEvent&) {
      if (c.End == oreStopped && lText == u"Hello") ++lAfterStop;
      return oraContinue;
    };
    std::unique_ptr<TozkOpenAIClass_Run> lRun;
    std::string lError;
    // Errors are caught as Exception and matched by substring, because their full text may carry
    // more than the expected part.
    try {
      lRun = lClient.CreateRunStream(u"thread_1", *RunRequest(), lStream);
    } catch (const Exception& e) {
      lError = e.what();
    }
    EXPECT_EQ(lText, u"Hello");
    EXPECT_EQ(lStream.End(), c.End);
    ASSERT_EQ(lStream.Messages().size(), 1u);
    EXPECT_EQ(TextOf(lStream.Messages()[0].get()), u"Hello");
    // Without an error, the returned run must carry the case's status. With one, only the run kept
    // in the stream can be checked, and it still holds the last status before the ending.
    if (c.Error.empty()) {
      EXPECT_EQ(lError, "");
      ASSERT_NE(lRun, nullptr);
      EXPECT_EQ(lRun->Status(), c.Status);
    } else {
      EXPECT_NE(lError.find(c.Error), std::string::npos) << lError;
      ASSERT_NE(lStream.Run(), nullptr);
      EXPECT_EQ(lStream.Run()->Status(), c.Status);
    }
    EXPECT_EQ(lAfterStop, 0);
  }
}

// A server that sends some events and falls silent: before the run settled that is a break
// that keeps what came; after it, only "done" is missing and the run comes back; a Cancel from a
// callback stays a cancel, and the stream's deadline ends it even while reads wait without
// limit.
TEST(RunStream, SilenceAndCancel) {
  struct TCase {
    const char* Name;
    std::string Events;
    bool Cancel;
    int RequestTimeout; // the stream's deadline; 0: none
    const char* Outcome;
  };
  // Three events with no run created event. The one delta gives msg_1 the text "Hal", which every
  // case must keep.
  const std::string lDelta =
      TScript()
          .Add("thread.run.in_progress", RunJSON("in_progress"))
          .Add("thread.message.created", Message("msg_1", "in_progress"))
          .Add("thread.message.delta", Delta("msg_1", "[" + Text(0, "Hal") + "]"))
          .Text;
  const TCase kCases[] = {
      {"silent before the run settled", lDelta, false, 0, "timeout"},
      {"silent after the run settled",
       lDelta + TScript().Add("thread.run.completed", RunJSON("completed")).Text, false, 0,
       "completed"},
      {"cancel from a callback", lDelta, true, 0, "cancelled"},
      {"past the stream's deadline", lDelta, false, 300, "deadline"},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    char lSize[16];
    // The chunk-size line of chunked encoding, in hex: 300 bytes give "12c\r\n". One chunk holds
    // every event and no closing zero-size chunk follows, so the body never ends and the client
    // waits while the server stalls.
    std::snprintf(lSize, sizeof lSize, "%zx\r\n", c.Events.size());
    ozktest::TTestScriptedServer lServer(ozktest::TTestScriptedServer::SendAndStall(
        "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nTransfer-Encoding: chunked\r\n\r\n" +
            std::string(lSize) + c.Events + "\r\n",
        5000));
    TozkHTTP_API_OpenAI lClient;
    Point(lClient, u"http://127.0.0.1:" + IntToStr(lServer.Port()));
    // With a deadline, the read timeout is 0, so reads wait without a limit and only the deadline
    // can end the wait. Otherwise the read timeout of 300 turns silence into EIdReadTimeout.
    lClient.OpenAIOptions().HttpOptions().SetReadTimeout(c.RequestTimeout > 0 ? 0 : 300);
    lClient.OpenAIOptions().HttpOptions().SetRequestTimeout(c.RequestTimeout);
    TozkOpenAIRunStream lStream;
    lStream.OnTextDelta = [&](const std::u16string&, const auto&) {
      // Cancel is called from inside a callback, during the read; the outcome must be
      // EIdRequestCancelled, not a timeout.
      if (c.Cancel) lClient.Cancel();
      return oraContinue;
    };
    std::string lOutcome;
    try {
      // A returned run gives its status, so "completed" means the stream ended on silence after
      // the run had settled.
      lOutcome =
          UTF16ToUTF8(lClient.CreateRunStream(u"thread_1", *RunRequest(), lStream)->Status());
    } catch (const EIdReadTimeout&) {
      lOutcome = "timeout";
    } catch (const EIdRequestCancelled&) {
      lOutcome = "cancelled";
    } catch (const EIdRequestDeadline&) {
      lOutcome = "deadline";
    }
    EXPECT_EQ(lOutcome, c.Outcome);
    ASSERT_EQ(lStream.Messages().size(), 1u);
    EXPECT_EQ(TextOf(lStream.Messages()[0].get()), u"Hal");
  }
}

// --- On the wire ---------------------------------------------------------------------------------

namespace {

// A function-local static, so the schema file is read once and shared by every parameter of the
// wire test. The path is OZK_OPENAI_TEST_DIR joined to the file name.
const ozktest::TSchemaChecker& RunSchemas() {
  static const ozktest::TSchemaChecker lChecker(OZK_OPENAI_TEST_DIR
                                                "/assistants_request_schemas.json");
  return lChecker;
}

// The smallest stream that settles the run as completed and ends with done.
const std::string kShortStream = TScript()
                                     .Add("thread.run.created", RunJSON("queued"))
                                     .Add("thread.run.completed", RunJSON("completed"))
                                     .Add("done", "[DONE]")
                                     .Text;

} // namespace

class RunStreamWire : public ::testing::TestWithParam<TProviderSetup> {};

// The three methods: their paths, the run headers, "stream" on in the body while the request
// keeps its own setting, and bodies the request schemas accept (free text escaped, a tool
// output that is itself JSON sent as a string).
TEST_P(RunStreamWire, EachMethodSendsAValidStreamedRequest) {
  // Without the schema file every Check would only report "no schema", so the test stops here
  // instead.
  ASSERT_TRUE(RunSchemas().Loaded());
  TOpenAIRecordingServer lServer([](const TRecordedRequest&, int) { return Events(kShortStream); });
  TozkHTTP_API_OpenAI lClient;
  Point(lClient, lServer.Origin(), GetParam());

  auto lRun = RunRequest();
  lRun->SetModel(u"gpt-4o");
  // The instructions are set already escaped, as are the message text below. The schema check
  // parses the sent body, so that body must be valid JSON.
  lRun->SetInstructions(EscapeJSONString(u"{Be} \"brief\""));
  lRun->Tools().push_back(std::make_unique<TozkOpenAIClass_Assistant_Tool_CodeInterpreter>());
  auto lFunction = std::make_unique<TozkOpenAIClass_Assistant_Tool_Function>();
  lFunction->Set_Name(u"get_weather");
  lFunction->SetParameters(uR"({"type":"object","properties":{}})");
  lRun->Tools().push_back(std::move(lFunction));
  auto lExtra = std::make_unique<TozkOpenAIClass_Additional_Messages>();
  lExtra->SetRole(u"user");
  lExtra->SetContentText(u"Hi");
  lRun->AdditionalMessages().push_back(std::move(lExtra));
  TozkOpenAIClass_Request_ThreadAndRun lThreadAndRun;
  lThreadAndRun.SetAssistantId(u"asst_1");
  lThreadAndRun.SetTemperature(0.5);
  auto lMessage = std::make_unique<TozkOpenAIClass_Message>();
  lMessage->SetRole(u"user");
  lMessage->SetContentText(EscapeJSONString(u"What is \"x\"?"));
  lThreadAndRun.Thread()->Messages().push_back(std::move(lMessage));
  lThreadAndRun.ToolResources()->FileSearch()->VectorStoreIds()->Add(u"vs_1");
  TozkOpenAIClass_Request_SubmitToolOutputs lOutputs;
  // An output that is itself JSON is passed as plain text; the expected body below shows it sent
  // as an escaped string. The second output checks that a newline and quotes are escaped.
  lOutputs.Add(u"call_1", uR"({"temp":22})");
  lOutputs.Add(u"call_2", u"line 1\nline \"2\"");

  struct TCall {
    std::string Path;
    std::u16string Schema;
    std::function<std::unique_ptr<TozkOpenAIClass_Run>(TozkOpenAIRunStream&)> Call;
    std::function<std::u16string()> Kept; // the request's text afterwards
  };
  const TCall kCalls[] = {
      {"/threads/thread_1/runs", u"CreateRunRequest",
       [&](TozkOpenAIRunStream& s) { return lClient.CreateRunStream(u"thread_1", *lRun, s); },
       [&] { return lRun->AsString(); }},
      {"/threads/runs", u"CreateThreadAndRunRequest",
       [&](TozkOpenAIRunStream& s) { return lClient.CreateThreadAndRunStream(lThreadAndRun, s); },
       [&] { return lThreadAndRun.AsString(); }},
      {"/threads/thread_1/runs/run_1/submit_tool_outputs", u"SubmitToolOutputsRunRequest",
       [&](TozkOpenAIRunStream& s) {
         return lClient.SubmitToolOutputsToRunStream(u"thread_1", u"run_1", lOutputs, s);
       },
       [&] { return lOutputs.AsString(); }},
  };
  const bool lAzure = GetParam().Provider == oapvAzure;
  for (size_t i = 0; i < std::size(kCalls); ++i) {
    const TCall& c = kCalls[i];
    SCOPED_TRACE(c.Path);
    TozkOpenAIRunStream lStream;
    EXPECT_EQ(c.Call(lStream)->Status(), u"completed");
    // The server counts one request per call, so request i is the one this call just made.
    ASSERT_EQ(lServer.Count(), static_cast<int>(i + 1));
    const TRecordedRequest r = lServer.Request(static_cast<int>(i));
    EXPECT_EQ(r.Method, "POST");
    const std::string lPath = (lAzure ? "/openai/deployments/dep-1" : "/v1") + c.Path;
    // For Azure, the character after the path must be "?". For OpenAI, substr returns the whole
    // shorter target, so the target must be exactly the path with no query.
    EXPECT_EQ(r.Target.substr(0, lPath.size() + 1), lPath + (lAzure ? "?" : ""));
    EXPECT_EQ(r.Target.find("api-version=") != std::string::npos, lAzure);
    EXPECT_EQ(r.Header("OpenAI-Beta"), "assistants=v2");
    EXPECT_EQ(r.Header("Accept"), "text/event-stream");
    EXPECT_EQ(r.Header("Content-Type"), "application/json");
    // The key header differs by provider: api-key with the bare key for Azure, Authorization with
    // Bearer for OpenAI.
    EXPECT_EQ(r.Header(lAzure ? "api-key" : "Authorization"),
              lAzure ? "sk-test" : "Bearer sk-test");
    EXPECT_NE(r.Body.find("\"stream\":true"), std::string::npos) << r.Body;
    EXPECT_EQ(RunSchemas().Check(UTF8ToUTF16(r.Body), c.Schema), "") << r.Body;
    // The request object still says "stream":false after the call: the client turns streaming on
    // only in the body it sends.
    EXPECT_NE(c.Kept().find(u"\"stream\":false"), std::u16string::npos);
  }
  // Request 2 is the submit call. Its body is compared exactly, including "stream" added as the
  // last member.
  const std::string lSubmitted = lServer.Request(2).Body;
  EXPECT_EQ(lSubmitted, R"({"tool_outputs":[{"tool_call_id":"call_1","output":"{\"temp\":22}"},)"
                        R"({"tool_call_id":"call_2","output":"line 1\nline \"2\""}],)"
                        R"("stream":true})");
}

// Each parameter's Name becomes the test name suffix, OpenAI or Azure.
INSTANTIATE_TEST_SUITE_P(Providers, RunStreamWire,
                         ::testing::Values(TProviderSetup{"OpenAI", oapvOpenAI, u""},
                                           TProviderSetup{"Azure", oapvAzure, u""}),
                         [](const auto& aInfo) { return std::string(aInfo.param.Name); });

// An error status comes before any event: it is repeated by the retry rules, and the events of
// the repetition are read once.
TEST(RunStreamWire, AnErrorStatusIsRetriedBeforeAnyEvent) {
  // The first request (index 0) gets 503 with an error body; every later request gets the short
  // stream.
  TOpenAIRecordingServer lServer([](const TRecordedRequest&, int aIndex) {
    if (aIndex > 0) return Events(kShortStream);
    TCannedResponse r;
    r.Status = 503;
    r.Reason = "Service Unavailable";
    r.Body = R"({"error":{"message":"busy"}})";
    return r;
  });
  TozkHTTP_API_OpenAI lClient;
  Point(lClient, lServer.Origin());
  // The backoff policy makes the 503 retryable, and a small initial backoff keeps the retry quick.
  lClient.OpenAIOptions().RetryOptions().UseBackoffPolicy();
  lClient.OpenAIOptions().RetryOptions().SetBackoffInitial(1);
  TozkOpenAIRunStream lStream;
  int lCreated = 0;
  lStream.OnEvent = [&](TozkOpenAIClass_RunStreamEvent& e) {
    lCreated += e.Kind() == oarkRunCreated;
    return oraContinue;
  };
  // Two requests reach the server, yet thread.run.created is counted once, because the failed
  // attempt sent no events.
  EXPECT_EQ(lClient.CreateRunStream(u"thread_1", *RunRequest(), lStream)->Status(), u"completed");
  EXPECT_EQ(lServer.Count(), 2);
  EXPECT_EQ(lCreated, 1);
}
