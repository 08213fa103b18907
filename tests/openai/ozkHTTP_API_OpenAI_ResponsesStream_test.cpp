// Typed stream events against scripted loopback servers: every event type reaches the callback
// with its kind and members and builds the response as the official SDKs do; each way a stream
// can end (completed, incomplete, failed, error, cut, stopped by a callback); a background
// stream resumed by id after the last event seen.
#include "openai/ozkHTTP_API_OpenAI_ResponsesStream.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "base/ozkText.h"
#include "openai/ozkHTTP_API_OpenAI_Client.h"
#include "openai/ozkHTTP_API_OpenAI_ResponsesItems.h"
#include "openai/ozkOpenAITestServer.h"

using ozktest::TCannedResponse;
using ozktest::TOpenAIRecordingServer;
using ozktest::TRecordedRequest;

namespace {

// Writes events with rising sequence numbers.
struct TScript {
  int Next = 0;
  std::string Text;
  // aMembers: the event's members after "type" and "sequence_number", without braces.
  TScript& Add(const std::string& aType, const std::string& aMembers = "") {
    // Example: with Next at 0, Add("x", "\"a\":1") appends "event: x\ndata:
    // {\"type\":\"x\",\"sequence_number\":0,\"a\":1}\n\n". aMembers is pasted in as it is, so it
    // must already be valid JSON members.
    Text += "event: " + aType + "\ndata: {\"type\":\"" + aType +
            "\",\"sequence_number\":" + std::to_string(Next++) +
            (aMembers.empty() ? "" : "," + aMembers) + "}\n\n";
    // Returning *this lets calls chain, as in lOpening().Add(...).Text in the endings test.
    return *this;
  }
};

// Builds the members that place an event on an item. The item_id "it_N" matches the id given in
// output_item.added, so events line up with their item. Example: At(2, 0) gives
// "\"item_id\":\"it_2\",\"output_index\":2,\"content_index\":0". A negative aContent leaves
// content_index out.
std::string At(int aOutput, int aContent = -1) {
  return "\"item_id\":\"it_" + std::to_string(aOutput) +
         "\",\"output_index\":" + std::to_string(aOutput) +
         (aContent < 0 ? "" : ",\"content_index\":" + std::to_string(aContent));
}

// In-progress snapshot with an empty output. The created, queued and in_progress events carry it,
// and later events add the items.
const std::string kCreated = R"("response":{"id":"resp_1","object":"response",)"
                             R"("status":"in_progress","output":[]})";
// Completed snapshot with one message whose text is "Hello". The endings test checks that
// OutputText starts with "Hello" after a completed stream.
const std::string kFinal =
    R"("response":{"id":"resp_1","object":"response","status":)"
    R"("completed","output":[{"type":"message","role":"assistant",)"
    R"("content":[{"type":"output_text","text":"Hello","annotations":[]}]}]})";

// Every event type that does not end a stream, in an order a server would send them, over nine
// output items of different kinds. Ends without a final event.
std::string EveryOpenEvent() {
  TScript s;
  // Three opening events carry the same snapshot, numbered 0, 1 and 2.
  s.Add("response.created", kCreated).Add("response.queued", kCreated);
  s.Add("response.in_progress", kCreated);
  // 0: reasoning with a summary and reasoning text.
  s.Add("response.output_item.added", R"("output_index":0,"item":{"type":"reasoning",)"
                                      R"("id":"it_0","summary":[]})");
  s.Add("response.reasoning_summary_part.added",
        At(0) + R"(,"summary_index":0,"part":{"type":"summary_text","text":""})");
  // The summary arrives in two pieces, "Thin" and "king.". The test joins them with "|" to check
  // that each piece reaches OnReasoningSummaryDelta separately.
  s.Add("response.reasoning_summary_text.delta", At(0) + R"(,"summary_index":0,"delta":"Thin")");
  s.Add("response.reasoning_summary_text.delta", At(0) + R"(,"summary_index":0,"delta":"king.")");
  s.Add("response.reasoning_summary_text.done", At(0) + R"(,"summary_index":0,"text":"Thinking.")");
  s.Add("response.reasoning_summary_part.done",
        At(0) + R"(,"summary_index":0,"part":{"type":"summary_text","text":"Thinking."})");
  s.Add("response.content_part.added", At(0, 0) + R"(,"part":{"type":"reasoning_text","text":""})");
  s.Add("response.reasoning_text.delta", At(0, 0) + R"(,"delta":"Step")");
  // The done text "Steps" differs from the only delta "Step". The test expects the content to read
  // "Steps", so the done value replaces what the deltas built.
  s.Add("response.reasoning_text.done", At(0, 0) + R"(,"text":"Steps")");
  // 1: a function call whose arguments come in pieces.
  s.Add("response.output_item.added",
        R"("output_index":1,"item":{"type":"function_call","id":"it_1","call_id":"call_1",)"
        R"("name":"get_weather","arguments":""})");
  // The arguments are split in the middle of the JSON, so only the joined pieces form the full
  // object {"city":"Paris"}.
  s.Add("response.function_call_arguments.delta", At(1) + R"(,"delta":"{\"city\":")");
  s.Add("response.function_call_arguments.delta", At(1) + R"(,"delta":"\"Paris\"}")");
  s.Add("response.function_call_arguments.done",
        At(1) + R"(,"name":"get_weather","arguments":"{\"city\":\"Paris\"}")");
  // 2: a message with text, an annotation and a refusal.
  s.Add("response.output_item.added", R"("output_index":2,"item":{"type":"message","id":"it_2",)"
                                      R"("role":"assistant","content":[]})");
  s.Add("response.content_part.added",
        At(2, 0) + R"(,"part":{"type":"output_text","text":"","annotations":[]})");
  s.Add("response.output_text.delta", At(2, 0) + R"(,"delta":"Hel","logprobs":[])");
  // The escaped quotes check JSON unescaping: the callback receives lo "x" with plain quotes.
  s.Add("response.output_text.delta", At(2, 0) + R"(,"delta":"lo \"x\"","logprobs":[])");
  s.Add("response.output_text.annotation.added",
        At(2, 0) + R"(,"annotation_index":0,"annotation":{"type":"url_citation",)"
                   R"("url":"https://example.invalid","title":"E","start_index":0,"end_index":3})");
  s.Add("response.output_text.done", At(2, 0) + R"(,"text":"Hello \"x\"","logprobs":[])");
  s.Add("response.content_part.done",
        At(2, 0) + R"(,"part":{"type":"output_text","text":"Hello \"x\"","annotations":[]})");
  // A second content part at content_index 1. Its delta is "No" but its done value is "No.". The
  // test expects the refusal callback to see "No|" and the built part to read "No.".
  s.Add("response.content_part.added", At(2, 1) + R"(,"part":{"type":"refusal","refusal":""})");
  s.Add("response.refusal.delta", At(2, 1) + R"(,"delta":"No")");
  s.Add("response.refusal.done", At(2, 1) + R"(,"refusal":"No.")");
  // 3 to 8: built-in tools and their progress.
  s.Add("response.output_item.added",
        R"("output_index":3,"item":{"type":"code_interpreter_call","id":"it_3","code":""})");
  s.Add("response.code_interpreter_call.in_progress", At(3));
  s.Add("response.code_interpreter_call_code.delta", At(3) + R"(,"delta":"print(")");
  // The J delimiter is needed because the content contains print(1)" and its )" sequence would end
  // a plain raw string early.
  s.Add("response.code_interpreter_call_code.done", At(3) + R"J(,"code":"print(1)")J");
  s.Add("response.code_interpreter_call.interpreting", At(3));
  // This completed event is what sets item 3's status to "completed", which the test checks.
  s.Add("response.code_interpreter_call.completed", At(3));
  s.Add("response.output_item.added",
        R"("output_index":4,"item":{"type":"web_search_call","id":"it_4","status":"x"})");
  s.Add("response.web_search_call.in_progress", At(4));
  s.Add("response.web_search_call.searching", At(4));
  s.Add("response.web_search_call.completed", At(4));
  s.Add("response.output_item.added",
        R"("output_index":5,"item":{"type":"file_search_call","id":"it_5","status":"x"})");
  s.Add("response.file_search_call.in_progress", At(5));
  s.Add("response.file_search_call.searching", At(5));
  s.Add("response.file_search_call.completed", At(5));
  s.Add("response.output_item.added", R"("output_index":6,"item":{"type":"custom_tool_call",)"
                                      R"("id":"it_6","call_id":"c6","name":"sql","input":""})");
  s.Add("response.custom_tool_call_input.delta", At(6) + R"(,"delta":"SELECT")");
  s.Add("response.custom_tool_call_input.done", At(6) + R"(,"input":"SELECT 1")");
  s.Add("response.output_item.added", R"("output_index":7,"item":{"type":"mcp_call",)"
                                      R"("id":"it_7","name":"search","arguments":""})");
  s.Add("response.mcp_call.in_progress", At(7));
  s.Add("response.mcp_call_arguments.delta", At(7) + R"(,"delta":"{\"q\":")");
  s.Add("response.mcp_call_arguments.done", At(7) + R"(,"arguments":"{\"q\":1}")");
  // Failed, then completed. The test expects item 7 to end as "completed", so the later status
  // event is the one that holds.
  s.Add("response.mcp_call.failed", At(7));
  s.Add("response.mcp_call.completed", At(7));
  s.Add("response.mcp_list_tools.in_progress", At(7));
  s.Add("response.mcp_list_tools.failed", At(7));
  s.Add("response.mcp_list_tools.completed", At(7));
  s.Add("response.output_item.added", R"("output_index":8,"item":{"type":)"
                                      R"("image_generation_call","id":"it_8","status":"x"})");
  s.Add("response.image_generation_call.in_progress", At(8));
  s.Add("response.image_generation_call.generating", At(8));
  // The test reads partial_image_index 2 back through PartialImageIndex().
  s.Add("response.image_generation_call.partial_image",
        At(8) + R"(,"partial_image_index":2,"partial_image_b64":"AAAA")");
  s.Add("response.image_generation_call.completed", At(8));
  // Sent after items 6 to 8 but naming index 5. The test expects the item at 5 to carry these
  // queries, so the whole item is replaced in place.
  s.Add("response.output_item.done", R"("output_index":5,"item":{"type":"file_search_call",)"
                                     R"("id":"it_5","status":"completed","queries":["q"]})");
  // The audio events carry no item_id or output_index. They reach the callback but touch no output
  // item.
  s.Add("response.audio.delta", R"("delta":"UklG")");
  s.Add("response.audio.done", R"("response_id":"resp_1")");
  s.Add("response.audio.transcript.delta", R"("delta":"Hi")");
  s.Add("response.audio.transcript.done", R"("response_id":"resp_1")");
  // The shell events name output_index 9, past the nine items 0 to 8. The test still expects nine
  // outputs, so these events add no item.
  s.Add("response.shell_call_command.added",
        R"("output_index":9,"command_index":0,"command":"ls")");
  s.Add("response.shell_call_command.delta", R"("output_index":9,"command_index":0,"delta":" -l")");
  s.Add("response.shell_call_command.done",
        R"("output_index":9,"command_index":0,"command":"ls -l")");
  // Here the delta is a JSON object rather than a string. The test expects Delta() to return its
  // JSON text.
  s.Add("response.shell_call_output_content.delta",
        At(9) + R"(,"command_index":0,"delta":{"stdout":"a"})");
  s.Add("response.shell_call_output_content.done", At(9) + R"(,"command_index":0,"output":[])");
  // A type this client does not know.
  s.Add("response.future_thing", R"("output_index":0,"hint":"new")");
  // No completed, failed, incomplete or error event follows, so the stream ends without its final
  // event.
  return s.Text;
}

// Wraps a script as an event-stream reply for the loopback server.
TCannedResponse Events(const std::string& aBody) {
  TCannedResponse r;
  r.ContentType = "text/event-stream";
  r.Body = aBody;
  return r;
}

// Points the client at the loopback server's origin. The read timeout bounds the wait so a stalled
// test fails instead of hanging.
void Configure(TozkHTTP_API_OpenAI& aClient, const TOpenAIRecordingServer& aServer) {
  aClient.OpenAIOptions().SetApiKey(u"sk-test");
  aClient.OpenAIOptions().SetBaseURL(aServer.Origin());
  aClient.OpenAIOptions().HttpOptions().SetReadTimeout(5000);
}

// Minimal request. Its serialized form, {"model":"m","input":"Weather?"}, appears in the resume
// test's expected bodies.
std::unique_ptr<TozkOpenAIClass_Request_Response> Question() {
  auto lRequest = std::make_unique<TozkOpenAIClass_Request_Response>();
  lRequest->SetModel(u"m");
  lRequest->SetInputText(u"Weather?");
  return lRequest;
}

// Returns null both when the index is out of range and when the item is of another type, so one
// ASSERT_NE covers both cases.
template <class T> T* OutputAs(TozkOpenAIClass_Response& aResponse, size_t aIndex) {
  return aIndex < aResponse.Output().size() ? dynamic_cast<T*>(aResponse.Output()[aIndex].get())
                                            : nullptr;
}

} // namespace

TEST(ResponsesTypedStream, EveryEventReachesTheCallbackTypedAndBuildsTheResponse) {
  // Every request gets the same script.
  TOpenAIRecordingServer lServer(
      [](const TRecordedRequest&, int) { return Events(EveryOpenEvent()); });
  TozkHTTP_API_OpenAI lClient;
  Configure(lClient, lServer);
  TozkOpenAIResponseStream lStream;
  std::set<TozkOpenAIResponseEventKind> lKinds;
  std::vector<int32_t> lSequence;
  std::u16string lText, lRefusal, lArguments, lSummary, lShellDelta, lUnknownType;
  // Stays -1 if the partial image event never arrives.
  int32_t lPartialImage = -1;
  lStream.OnEvent = [&](TozkOpenAIClass_ResponseStreamEvent& e) {
    lKinds.insert(e.Kind());
    lSequence.push_back(e.SequenceNumber());
    // Round-trips each kind to its type name. The unknown kind maps to an empty name, while
    // _Type() still holds the raw string.
    EXPECT_EQ(OpenAIResponseEventType(e.Kind()), e.Kind() == orekUnknown ? u"" : e._Type());
    if (e.Kind() == orekShellCallOutputContentDelta) lShellDelta = e.Delta();
    if (e.Kind() == orekImageGenerationCallPartialImage) lPartialImage = e.PartialImageIndex();
    // Keeps the raw type and the event's JSON text so the test can check both.
    if (e.Kind() == orekUnknown) lUnknownType = e._Type() + u" " + e.GetJSON()->Text();
    if (e.Kind() == orekOutputItemAdded) {
      EXPECT_NE(e.Item(), nullptr);
    }
    return orsaContinue;
  };
  // Returns a delta callback bound by reference to aTo. The "|" after each piece keeps piece
  // boundaries visible, e.g. "Hel|lo \"x\"|".
  auto lAppend = [](std::u16string& aTo) {
    return [&aTo](const std::u16string& aDelta, const TozkOpenAIClass_ResponseStreamEvent&) {
      aTo += aDelta + u"|";
      return orsaContinue;
    };
  };
  lStream.OnTextDelta = lAppend(lText);
  lStream.OnRefusalDelta = lAppend(lRefusal);
  lStream.OnFunctionCallArgumentsDelta = lAppend(lArguments);
  lStream.OnReasoningSummaryDelta = lAppend(lSummary);
  auto lRequest = Question();
  // The script has no final event, so the call throws EIdSSEError instead of returning a response.
  EXPECT_THROW(lClient.StreamResponse(*lRequest, lStream), EIdSSEError);

  // Every kind but the four that end a stream came, in order, and the unknown one too.
  std::set<TozkOpenAIResponseEventKind> lExpected;
  // Assumes the kinds form one continuous range from orekUnknown to
  // orekShellCallOutputContentDone. A kind declared outside that range would not be expected here.
  for (int k = orekUnknown; k <= orekShellCallOutputContentDone; ++k)
    lExpected.insert(static_cast<TozkOpenAIResponseEventKind>(k));
  for (auto k : {orekCompleted, orekFailed, orekIncomplete, orekError}) lExpected.erase(k);
  EXPECT_EQ(lKinds, lExpected);
  // Each event keeps the number TScript gave it, from 0 upward with none skipped.
  for (size_t i = 0; i < lSequence.size(); ++i) EXPECT_EQ(lSequence[i], static_cast<int32_t>(i));
  EXPECT_EQ(lStream.LastSequenceNumber(), static_cast<int32_t>(lSequence.size()) - 1);
  // Still pending because no final event arrived before the body ended.
  EXPECT_EQ(lStream.End(), osePending);
  EXPECT_EQ(lText, u"Hel|lo \"x\"|");
  EXPECT_EQ(lRefusal, u"No|");
  EXPECT_EQ(lArguments, u"{\"city\":|\"Paris\"}|");
  EXPECT_EQ(lSummary, u"Thin|king.|");
  EXPECT_EQ(lShellDelta, uR"({"stdout":"a"})");
  EXPECT_EQ(lPartialImage, 2);
  // 22 is the length of "response.future_thing" (21 characters) plus the space.
  EXPECT_EQ(lUnknownType.substr(0, 22), u"response.future_thing ");
  EXPECT_NE(lUnknownType.find(u"\"hint\":\"new\""), std::u16string::npos);

  // The response as far as the events built it.
  TozkOpenAIClass_Response* r = lStream.Response();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Id(), u"resp_1");
  // Nine items from output_item.added at indexes 0 to 8.
  ASSERT_EQ(r->Output().size(), 9u);
  auto* lReasoning = OutputAs<TozkOpenAIClass_ResponseItem_Reasoning>(*r, 0);
  ASSERT_NE(lReasoning, nullptr);
  EXPECT_EQ(lReasoning->SummaryText(), u"Thinking.");
  ASSERT_EQ(lReasoning->Content().size(), 1u);
  EXPECT_EQ(lReasoning->Content()[0]->Text(), u"Steps");
  auto* lCall = OutputAs<TozkOpenAIClass_ResponseItem_FunctionCall>(*r, 1);
  ASSERT_NE(lCall, nullptr);
  EXPECT_EQ(lCall->Arguments(), u"{\"city\":\"Paris\"}");
  auto* lMessage = OutputAs<TozkOpenAIClass_ResponseItem_Message>(*r, 2);
  ASSERT_NE(lMessage, nullptr);
  ASSERT_EQ(lMessage->Content().size(), 2u);
  EXPECT_EQ(lMessage->Content()[0]->Text(), u"Hello \"x\"");
  EXPECT_EQ(lMessage->Content()[1]->Text(), u"No.");
  // OutputText gathers output_text parts only, so the refusal "No." is left out.
  EXPECT_EQ(r->OutputText(), u"Hello \"x\"");
  auto* lCode = OutputAs<TozkOpenAIClass_ResponseItem_CodeInterpreterCall>(*r, 3);
  ASSERT_NE(lCode, nullptr);
  EXPECT_EQ(lCode->Code(), u"print(1)");
  EXPECT_EQ(lCode->Status(), u"completed");
  // For web search (4) and image generation (8), the completed progress event sets the status.
  for (size_t i : {4u, 8u}) EXPECT_EQ(r->Output()[i]->Status(), u"completed");
  auto* lSearch = OutputAs<TozkOpenAIClass_ResponseItem_FileSearchCall>(*r, 5);
  ASSERT_NE(lSearch, nullptr);
  EXPECT_EQ(lSearch->Queries()->Text(), u"q\r\n"); // replaced by output_item.done
  EXPECT_EQ(OutputAs<TozkOpenAIClass_ResponseItem_CustomToolCall>(*r, 6)->Input(), u"SELECT 1");
  EXPECT_EQ(r->Output()[7]->Status(), u"completed");
  // The MCP call keeps its arguments from the arguments.done event, read through the generic
  // ReadString.
  EXPECT_EQ(r->Output()[7]->ReadString(u"arguments"), u"{\"q\":1}");
}

// Each way a stream ends. Failures raise with the service's words; a stop by the callback
// returns what came, at once and without an exception; every ending leaves the response that
// the events built in the stream object.
TEST(ResponsesTypedStream, EachEndingIsReportedAndKeepsWhatCame) {
  // Each call returns a fresh script of five events, numbered 0 to 4, whose two deltas spell
  // "Hello". An ending added after it gets number 5.
  auto lOpening = [] {
    TScript s;
    s.Add("response.created", kCreated);
    s.Add("response.output_item.added", R"("output_index":0,"item":{"type":"message",)"
                                        R"("id":"it_0","role":"assistant","content":[]})");
    s.Add("response.content_part.added",
          At(0, 0) + R"(,"part":{"type":"output_text","text":"","annotations":[]})");
    s.Add("response.output_text.delta", At(0, 0) + R"(,"delta":"Hel")");
    s.Add("response.output_text.delta", At(0, 0) + R"(,"delta":"lo")");
    return s;
  };
  struct TCase {
    const char* Name;
    std::string Ending;
    TozkOpenAIResponseStreamEnd End;
    std::string Error;     // part of the error raised, empty: none
    std::u16string Status; // of the response returned or kept
  };
  const TCase kCases[] = {
      {"completed", lOpening().Add("response.completed", kFinal).Text, oseCompleted, "",
       u"completed"},
      {"incomplete",
       lOpening()
           .Add("response.incomplete",
                R"("response":{"id":"resp_1","status":"incomplete","incomplete_details":)"
                R"({"reason":"max_output_tokens"},"output":[{"type":"message","content":[)"
                R"({"type":"output_text","text":"Hello"}]}]})")
           .Text,
       oseIncomplete, "", u"incomplete"},
      {"failed",
       lOpening()
           .Add("response.failed", R"("response":{"id":"resp_1","status":"failed","error":)"
                                   R"({"code":"server_error","message":"Boom"}})")
           .Text,
       oseFailed, "The response failed: Boom (server_error)", u"failed"},
      {"error event",
       lOpening().Add("error", R"("code":"rate_limit","message":"Slow","param":null)").Text,
       oseError, "The response failed: Slow (rate_limit)", u"in_progress"},
      {"cut", lOpening().Text + "event: response.completed\ndata: {\"ty", osePending,
       "The event stream ended before its final event.", u"in_progress"},
      {"stopped at the second delta", lOpening().Add("response.completed", kFinal).Text, oseStopped,
       "", u"in_progress"},
      // A stream that grows without end is refused past the client's body bound.
      {"past the size bound",
       lOpening()
           .Add("response.output_text.delta",
                At(0, 0) + R"(,"delta":")" + std::string(2500, 'x') + "\"")
           .Text,
       osePending, "The streamed response grew past 4000 bytes.", u"in_progress"},
  };
  // Each case gets its own server, client and stream, so no state carries between cases.
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    TOpenAIRecordingServer lServer([&](const TRecordedRequest&, int) { return Events(c.Ending); });
    TozkHTTP_API_OpenAI lClient;
    Configure(lClient, lServer);
    // This bound is the 4000 bytes named in the size case's expected message. The other cases must
    // fit within it.
    lClient.OpenAIOptions().HttpOptions().SetMaxResponseSize(4000);
    TozkOpenAIResponseStream lStream;
    std::u16string lText;
    int lAfterStop = 0;
    // Only in the stopped case, and only once the text reaches "Hello" at the second delta, does
    // the callback ask to stop. The completed event that follows must then not be read.
    lStream.OnTextDelta = [&](const std::u16string& aDelta, const auto&) {
      lText += aDelta;
      return c.End == oseStopped && lText == u"Hello" ? orsaStop : orsaContinue;
    };
    // Counts OnEvent calls made after the text reached "Hello" in the stopped case. The count is
    // expected to stay 0.
    lStream.OnEvent = [&](TozkOpenAIClass_ResponseStreamEvent&) {
      if (lText == u"Hello" && c.End == oseStopped) ++lAfterStop;
      return orsaContinue;
    };
    auto lRequest = Question();
    std::unique_ptr<TozkOpenAIClass_Response> lResponse;
    std::string lError;
    try {
      lResponse = lClient.StreamResponse(*lRequest, lStream);
    } catch (const Exception& e) {
      lError = e.what();
    }
    // Every case delivers both deltas. In the size case the oversized third delta never reaches
    // the text callback, so the text stays "Hello".
    EXPECT_EQ(lText, u"Hello");
    EXPECT_EQ(lStream.End(), c.End);
    if (c.Error.empty()) {
      EXPECT_EQ(lError, "");
      ASSERT_NE(lResponse, nullptr);
      // In the stopped case the returned response is the one built so far, still in_progress.
      EXPECT_EQ(lResponse->Status(), c.Status);
      // Only the first five characters are compared, since each ending supplies its own output
      // text.
      EXPECT_EQ(lResponse->OutputText().substr(0, 5), u"Hello");
    } else {
      EXPECT_NE(lError.find(c.Error), std::string::npos) << lError;
      // Even when an exception is raised, the stream keeps the response its events built.
      ASSERT_NE(lStream.Response(), nullptr);
      EXPECT_EQ(lStream.Response()->Status(), c.Status);
    }
    // A stop ends the reading at once: no event after it reaches the callbacks.
    EXPECT_EQ(lAfterStop, 0);
  }
}

// A background response whose stream was cut is read again by id after the last event seen:
// the server is asked with starting_after, the events it repeats are not taken twice, and the
// response comes out whole. A fresh stream object given the whole replay builds the response
// from the start but hands on only the events after the one named.
TEST(ResponsesTypedStream, ResumedStreamContinuesAfterTheLastEventSeen) {
  TScript s;
  s.Add("response.created", kCreated);
  s.Add("response.output_item.added", R"("output_index":0,"item":{"type":"message",)"
                                      R"("id":"it_0","role":"assistant","content":[]})");
  s.Add("response.content_part.added",
        At(0, 0) + R"(,"part":{"type":"output_text","text":"","annotations":[]})");
  s.Add("response.output_text.delta", At(0, 0) + R"(,"delta":"Hel")");
  // The cut body ends after event 3, the "Hel" delta.
  std::string lCut = s.Text;
  s.Add("response.output_text.delta", At(0, 0) + R"(,"delta":"lo")");
  s.Add("response.completed", kFinal);
  // The whole body repeats events 0 to 3 and adds 4 ("lo") and 5 (completed).
  std::string lWhole = s.Text;
  TOpenAIRecordingServer lServer([&](const TRecordedRequest& aRequest, int) {
    // The first request is cut after the first delta; a resumption gets the whole replay, as a
    // server that ignores starting_after would send it.
    return Events(aRequest.Method == "POST" ? lCut : lWhole);
  });
  TozkHTTP_API_OpenAI lClient;
  Configure(lClient, lServer);
  TozkOpenAIResponseStream lStream;
  std::u16string lText;
  lStream.OnTextDelta = [&](const std::u16string& aDelta, const auto&) {
    lText += aDelta + u"|";
    return orsaContinue;
  };
  auto lRequest = Question();
  lRequest->SetBackground(true);
  EXPECT_THROW(lClient.StreamResponse(*lRequest, lStream), EIdSSEError);
  // Event 3 was the last delivered before the body ended.
  EXPECT_EQ(lStream.LastSequenceNumber(), 3);
  EXPECT_EQ(lStream.Response()->OutputText(), u"Hel");

  // The same stream object continues. The repeated events 0 to 3 are dropped, so only "lo" reaches
  // the text callback.
  auto lResponse = lClient.ResumeResponseStream(u"resp_1", lStream.LastSequenceNumber(), lStream);
  // "Hel" came from the first read and "lo" from the resumption, with no piece taken twice.
  EXPECT_EQ(lText, u"Hel|lo|");
  EXPECT_EQ(lResponse->OutputText(), u"Hello");
  ASSERT_EQ(lServer.Count(), 2);
  const TRecordedRequest lResume = lServer.Request(1);
  EXPECT_EQ(lResume.Method, "GET");
  EXPECT_EQ(lResume.Target, "/v1/responses/resp_1?stream=true&starting_after=3");
  EXPECT_EQ(lResume.Header("Accept"), "text/event-stream");
  EXPECT_EQ(lResume.Body, "");
  // The client adds "stream":true to the body it sends.
  EXPECT_EQ(lServer.Request(0).Body,
            R"({"model":"m","input":"Weather?","background":true,"stream":true})");
  // The caller's request is left as it was set.
  EXPECT_EQ(lRequest->AsString(), uR"({"model":"m","input":"Weather?","background":true})");

  // A stream with no earlier events. It must still rebuild the response from the replay.
  TozkOpenAIResponseStream lFresh;
  std::u16string lFreshText;
  lFresh.OnTextDelta = [&](const std::u16string& aDelta, const auto&) {
    lFreshText += aDelta;
    return orsaContinue;
  };
  lFresh.OnEvent = [&](TozkOpenAIClass_ResponseStreamEvent& e) {
    // Only events 4 and 5 should reach the callback, since the resumption names 3.
    EXPECT_GT(e.SequenceNumber(), 3);
    return orsaContinue;
  };
  auto lReplayed = lClient.ResumeResponseStream(u"resp_1", 3, lFresh);
  EXPECT_EQ(lFreshText, u"lo");
  // The full text shows that events 0 to 3 were applied to the response even though they were not
  // handed on.
  EXPECT_EQ(lReplayed->OutputText(), u"Hello");
}
