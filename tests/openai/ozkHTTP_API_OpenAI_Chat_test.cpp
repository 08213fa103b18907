// The object model of today's chat completions: request bodies (exact, and valid against the
// request schema of the API description), completions read with every member, chunks, and the
// assembly of a streamed completion whatever way its pieces are split.
#include "openai/ozkHTTP_API_OpenAI_ChatStream.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/ozkText.h"
#include "openai/ozkHTTP_API_OpenAI_Base.h"
#include "ozkHTTP_API_OpenAI_SchemaCheck.h"
#include "ozkHTTP_API_OpenAI_TestUtil.h"

using ozktest::ForBothRoutes;

namespace {

// Built once on first use and shared by every test here.
const ozktest::TSchemaChecker& ChatSchemas() {
  static const ozktest::TSchemaChecker lChecker(OZK_OPENAI_TEST_DIR "/chat_request_schemas.json");
  return lChecker;
}

using TMessage = TozkOpenAIClass_Request_ChatCompletion_Message;
using TPart = TozkOpenAIClass_ChatCompletion_ContentPart;

// Empty parameters leave the member out: the tool "now" is written with its name only.
std::unique_ptr<TozkOpenAIClass_ChatCompletion_Tool> Function(const std::u16string& aName,
                                                              const std::u16string& aParameters) {
  auto lTool = std::make_unique<TozkOpenAIClass_ChatCompletion_Tool>();
  lTool->SetName(aName);
  lTool->SetParameters(aParameters);
  return lTool;
}

std::unique_ptr<TozkOpenAIClass_Request_ChatCompletion> Minimal() {
  auto r = std::make_unique<TozkOpenAIClass_Request_ChatCompletion>();
  r->SetModel(u"gpt-4o");
  r->Messages().push_back(std::make_unique<TMessage>(u"user", u"Hi"));
  return r;
}

// Minimal's body without its closing brace. n, temperature and top_p are always written, at their
// defaults.
const std::u16string kHead = uR"({"model":"gpt-4o","messages":[{"role":"user","content":"Hi"}],)"
                             uR"("n":1,"temperature":1,"top_p":1)";

TEST(OpenAIChatToday, RequestBodiesAreExactAndValid) {
  // Stops the test if the schema file could not be loaded.
  ASSERT_TRUE(ChatSchemas().Loaded());
  struct TCase {
    const char* Name;
    std::function<std::unique_ptr<TozkOpenAIClass_Request_ChatCompletion>()> Build;
    std::u16string Body;
  };
  // Content strings are given already JSON-escaped and appear as such in the body. An assistant
  // turn with empty content and tool calls writes content null. A message of the older class
  // without a role is written as user and loses its name.
  const TCase kCases[] = {
      {"messages of every role and content parts of every type",
       [] {
         auto r = std::make_unique<TozkOpenAIClass_Request_ChatCompletion>();
         r->SetModel(u"gpt-4o");
         r->Messages().push_back(std::make_unique<TMessage>(u"developer", u"[Be brief.]"));
         auto lUser = std::make_unique<TMessage>(u"user", u"");
         lUser->SetName(u"ann");
         lUser->ContentParts().push_back(TPart::MakeText(u"What is \\\"this\\\"?"));
         lUser->ContentParts().push_back(TPart::MakeImageURL(u"https://x/a.png", u"low"));
         lUser->ContentParts().push_back(TPart::MakeInputAudio(u"UklGRg==", u"wav"));
         lUser->ContentParts().push_back(TPart::MakeFile(u"file-1"));
         lUser->ContentParts().push_back(
             TPart::MakeFileData(u"a.pdf", u"data:application/pdf;base64,JVBE"));
         r->Messages().push_back(std::move(lUser));
         auto lAssistant = std::make_unique<TMessage>(u"assistant", u"");
         auto lCall = std::make_unique<TozkOpenAIClass_ChatCompletion_ToolCall>();
         lCall->SetId(u"call_1");
         lCall->SetName(u"look");
         lCall->SetArguments(u"{\\\"q\\\":1}");
         lAssistant->ToolCalls().push_back(std::move(lCall));
         r->Messages().push_back(std::move(lAssistant));
         auto lTool = std::make_unique<TMessage>(u"tool", u"{\\\"seen\\\":true}");
         lTool->SetToolCallId(u"call_1");
         r->Messages().push_back(std::move(lTool));
         // A plain message of the older model still gives only its role and content.
         auto lOld = std::make_unique<TozkOpenAIClass_Request_Completion_Message>();
         lOld->SetContent(u"Thanks");
         lOld->SetName(u"left out");
         r->Messages().push_back(std::move(lOld));
         return r;
       },
       uR"({"model":"gpt-4o","messages":[{"role":"developer","content":"[Be brief.]"},)"
       uR"({"role":"user","name":"ann","content":[{"type":"text","text":"What is \"this\"?"},)"
       uR"({"type":"image_url","image_url":{"url":"https://x/a.png","detail":"low"}},)"
       uR"({"type":"input_audio","input_audio":{"data":"UklGRg==","format":"wav"}},)"
       uR"({"type":"file","file":{"file_id":"file-1"}},{"type":"file","file":{"filename":)"
       uR"("a.pdf","file_data":"data:application/pdf;base64,JVBE"}}]},{"role":"assistant",)"
       uR"("content":null,"tool_calls":[{"id":"call_1","type":"function","function":{"name":)"
       uR"("look","arguments":"{\"q\":1}"}}]},{"role":"tool","content":"{\"seen\":true}",)"
       uR"("tool_call_id":"call_1"},{"role":"user","content":"Thanks"}],"n":1,"temperature":1,)"
       uR"("top_p":1})"},
      {"every member of today",
       [] {
         // strict:true in response_format comes from SetResponseFormatJSONSchema itself.
         // "topic=demo" becomes the metadata member topic.
         auto r = Minimal();
         r->SetUser(u"u-1");
         r->SetMaxCompletionTokens(300);
         r->SetReasoningEffort(u"low");
         r->SetSeed(0); // a seed of 0 is a seed, written
         r->SetLogprobs(true);
         r->SetTopLogprobs(0);
         r->SetResponseFormatJSONSchema(
             u"answer", uR"({"type":"object","properties":{"a":{"type":"string"}}})");
         r->Tools().push_back(Function(u"get_weather", uR"({"type":"object"})"));
         r->Tools().back()->SetDescription(u"The weather \\\"now\\\"");
         r->Tools().back()->SetStrict(true);
         r->Tools().push_back(Function(u"now", u""));
         r->SetToolChoiceFunction(u"get_weather");
         r->SetParallelToolCalls(false);
         r->SetStreamIncludeUsage(true); // left out: the request is not streamed
         r->MetaData()->Add(u"topic=demo");
         r->SetStore(false);
         r->SetSafetyIdentifier(u"hash-1");
         r->SetPromptCacheKey(u"k");
         r->SetServiceTier(u"flex");
         r->Modalities()->Add(u"text");
         return r;
       },
       kHead + uR"(,"user":"u-1","max_completion_tokens":300,"reasoning_effort":"low",)"
               uR"("seed":0,"logprobs":true,"top_logprobs":0,"response_format":{"type":)"
               uR"("json_schema","json_schema":{"name":"answer","schema":{"type":"object",)"
               uR"("properties":{"a":{"type":"string"}}},"strict":true}},"tools":[{"type":)"
               uR"("function","function":{"name":"get_weather","description":"The weather )"
               uR"(\"now\"","parameters":{"type":"object"},"strict":true}},{"type":"function",)"
               uR"("function":{"name":"now"}}],"tool_choice":{"type":"function","function":)"
               uR"({"name":"get_weather"}},"parallel_tool_calls":false,"metadata":{"topic":)"
               uR"("demo"},"store":false,"safety_identifier":"hash-1","prompt_cache_key":"k",)"
               uR"("service_tier":"flex","modalities":["text"]})"},
      {"streamed with usage, JSON mode, a required tool",
       [] {
         // In this body stop comes before stream, and stream_options comes last.
         auto r = Minimal();
         r->SetStream(true);
         r->SetStreamIncludeUsage(true);
         r->ResponseFormat()->Set_Type(u"json_object");
         r->Tools().push_back(Function(u"f", uR"({"type":"object","properties":{}})"));
         r->SetToolChoice(u"required");
         r->SetStop({u"END"});
         return r;
       },
       uR"({"model":"gpt-4o","messages":[{"role":"user","content":"Hi"}],"n":1,"stop":["END"],)"
       uR"("stream":true,"temperature":1,"top_p":1,"response_format":{"type":"json_object"},)"
       uR"("tools":[{"type":"function","function":{"name":"f","parameters":{"type":"object",)"
       uR"("properties":{}}}}],"tool_choice":"required","stream_options":{"include_usage":true}})"},
      // Regression: the members of an earlier AsString stayed (a plain send after a streamed
      // one still asked for events, a tool choice turned into an object stayed a string).
      {"sent once, changed, sent again",
       [] {
         // AsString runs once in the middle, so the expected body shows that later changes win.
         // Stream and stream_options are gone, and the tool choice has become an object.
         auto r = Minimal();
         r->SetStream(true);
         r->SetStreamIncludeUsage(true);
         r->SetToolChoice(u"auto");
         r->Tools().push_back(Function(u"f", u""));
         r->AsString();
         r->SetStream(false);
         r->SetToolChoiceFunction(u"f");
         return r;
       },
       kHead + uR"(,"tools":[{"type":"function","function":{"name":"f"}}],"tool_choice":)"
               uR"({"type":"function","function":{"name":"f"}}})"},
      {"a tool of another kind goes out as it was given",
       [] {
         auto r = Minimal();
         // A tool built from raw JSON is written back unchanged.
         r->Tools().push_back(std::make_unique<TozkOpenAIClass_ChatCompletion_Tool>(
             uR"({"type":"custom","custom":{"name":"sql"}})"));
         return r;
       },
       kHead + uR"(,"tools":[{"type":"custom","custom":{"name":"sql"}}]})"},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    auto r = c.Build();
    const std::u16string lBody = r->AsString();
    EXPECT_EQ(lBody, c.Body);
    // A second AsString must give the same body.
    EXPECT_EQ(r->AsString(), lBody);
    EXPECT_EQ(ChatSchemas().Check(lBody, u"CreateChatCompletionRequest"), "");
  }
}

// Choice 0 has three calls of different kinds. Choice 1 has logprobs, two annotations, a
// function_call and audio. Usage has every detail member.
const std::u16string kCompletion = uR"J({
  "id": "chatcmpl-1", "object": "chat.completion", "created": 1741570283, "model": "gpt-4o",
  "system_fingerprint": "fp_1", "service_tier": "default",
  "choices": [
    {"index": 0, "finish_reason": "tool_calls", "logprobs": null,
     "message": {"role": "assistant", "content": null, "refusal": null, "annotations": [],
       "tool_calls": [
         {"id": "call_a", "type": "function",
          "function": {"name": "get_weather", "arguments": "{\"city\":\"Oslo\"}"}},
         {"id": "call_b", "type": "custom", "custom": {"name": "sql", "input": "SELECT 1"}},
         {"id": "call_c", "type": "mcp", "server": "s1"}]}},
    {"index": 1, "finish_reason": "stop",
     "logprobs": {"content": [{"token": "Hi", "logprob": -0.25, "bytes": [72, 105],
                               "top_logprobs": [{"token": "Hey", "logprob": -1.5, "bytes": null}]}],
                  "refusal": null},
     "message": {"role": "assistant", "content": "Hi, see [1].", "refusal": "",
       "annotations": [{"type": "url_citation", "url_citation": {"url": "https://a", "title": "A",
                        "start_index": 8, "end_index": 11}}, {"type": "file_ref", "id": 3}],
       "function_call": {"name": "old", "arguments": "{}"},
       "audio": {"id": "au_1", "data": "AAA=", "transcript": "Hi", "expires_at": 1700000000}}}],
  "usage": {"prompt_tokens": 20, "completion_tokens": 10, "total_tokens": 30,
    "prompt_tokens_details": {"cached_tokens": 4, "audio_tokens": 1},
    "completion_tokens_details": {"reasoning_tokens": 5, "audio_tokens": 2,
      "accepted_prediction_tokens": 3, "rejected_prediction_tokens": 6}}})J";

TEST(OpenAIChatToday, CompletionKeepsEveryChoiceCallAndDetail) {
  ForBothRoutes([] {
    TozkOpenAIClass_Response_ChatCompletion c(kCompletion);
    EXPECT_EQ(c.Model(), u"gpt-4o");
    EXPECT_EQ(c.SystemFingerprint(), u"fp_1");
    EXPECT_EQ(c.ServiceTier(), u"default");
    ASSERT_EQ(c.Choices().size(), 2u);
    const auto& lFirst = *c.Choices()[0];
    EXPECT_EQ(lFirst.FinishReason(), u"tool_calls");
    // Logprobs of null read as no object.
    EXPECT_EQ(lFirst.Logprobs(), nullptr);
    // FirstMessage is the message of choice 0.
    ASSERT_EQ(c.FirstMessage(), lFirst._Message());
    // Regression: content null read as the text "null", which a caller showed as the answer.
    EXPECT_EQ(lFirst._Message()->Content(), u"");
    EXPECT_EQ(lFirst._Message()->Refusal(), u"");
    const auto& lCalls = lFirst._Message()->ToolCalls();
    ASSERT_EQ(lCalls.size(), 3u);
    EXPECT_EQ(lCalls[0]->Id(), u"call_a");
    EXPECT_EQ(lCalls[0]->Name(), u"get_weather");
    EXPECT_EQ(lCalls[0]->Arguments(), u"{\"city\":\"Oslo\"}");
    // A call in a non-streamed message has no index and reads as -1.
    EXPECT_EQ(lCalls[0]->_Index(), -1);
    EXPECT_EQ(lCalls[1]->_Type(), u"custom");
    // The input of a custom call is what Arguments returns.
    EXPECT_EQ(lCalls[1]->Arguments(), u"SELECT 1");
    // A call of a kind the model does not know is kept whole.
    EXPECT_EQ(lCalls[2]->_Type(), u"mcp");
    EXPECT_EQ(lCalls[2]->AsString(), uR"({"id":"call_c","type":"mcp","server":"s1"})");

    const auto& lSecond = *c.Choices()[1];
    const auto* lMessage = lSecond._Message();
    EXPECT_EQ(lMessage->Content(), u"Hi, see [1].");
    ASSERT_EQ(lMessage->Annotations().size(), 2u);
    EXPECT_EQ(lMessage->Annotations()[0]->Url(), u"https://a");
    EXPECT_EQ(lMessage->Annotations()[0]->EndIndex(), 11);
    // An annotation of an unknown type is kept whole and written back as read.
    EXPECT_EQ(lMessage->Annotations()[1]->AsString(), uR"({"type":"file_ref","id":3})");
    EXPECT_EQ(lMessage->FunctionCallName(), u"old");
    EXPECT_EQ(lMessage->AudioTranscript(), u"Hi");
    EXPECT_EQ(lMessage->AudioExpiresAt(), 1700000000);
    ASSERT_NE(lSecond.Logprobs(), nullptr);
    ASSERT_EQ(lSecond.Logprobs()->Content().size(), 1u);
    const auto& lToken = *lSecond.Logprobs()->Content()[0];
    EXPECT_EQ(lToken.Token(), u"Hi");
    EXPECT_DOUBLE_EQ(lToken.Logprob(), -0.25);
    // Bytes read as integers; a null list reads as empty.
    EXPECT_EQ(lToken.Bytes(), (std::vector<int32_t>{72, 105}));
    ASSERT_EQ(lToken.TopLogprobs().size(), 1u);
    EXPECT_TRUE(lToken.TopLogprobs()[0]->Bytes().empty());
    EXPECT_TRUE(lSecond.Logprobs()->Refusal().empty());

    auto* u = c.Usage();
    EXPECT_EQ(u->TotalTokens(), 30);
    EXPECT_EQ(u->CachedTokens(), 4);
    EXPECT_EQ(u->PromptAudioTokens(), 1);
    EXPECT_EQ(u->ReasoningTokens(), 5);
    EXPECT_EQ(u->CompletionAudioTokens(), 2);
    EXPECT_EQ(u->AcceptedPredictionTokens(), 3);
    EXPECT_EQ(u->RejectedPredictionTokens(), 6);
  });
}

// --- Streams -------------------------------------------------------------------------------------

std::u16string Chunk(const std::u16string& aChoices, const std::u16string& aUsage = u"null") {
  // One chunk with the given choices; usage is raw JSON and defaults to null.
  return uR"({"id":"chatcmpl-s","object":"chat.completion.chunk","created":7,"model":"m",)"
         uR"("choices":[)" +
         aChoices + uR"(],"usage":)" + aUsage + u"}";
}
// A choice of index 0; aFinish is raw JSON, so a reason needs its quotes.
std::u16string Delta(const std::u16string& aDelta, const std::u16string& aFinish = u"null") {
  return uR"({"index":0,"delta":)" + aDelta + uR"(,"finish_reason":)" + aFinish + u"}";
}
std::u16string ContentDelta(const std::u16string& aText) {
  // The text is escaped, so any split of kContent still forms valid JSON.
  return Delta(uR"({"content":")" + EscapeJSONString(aText) + u"\"}");
}
std::u16string ArgumentsDelta(int aIndex, const std::u16string& aPiece) {
  // An arguments piece for the tool call at aIndex, escaped like content.
  return Delta(uR"({"tool_calls":[{"index":)" + IntToStr(aIndex) +
               uR"(,"function":{"arguments":")" + EscapeJSONString(aPiece) + u"\"}}]})");
}

// Holds quotes, a newline, non-ASCII letters and a character outside the BMP. With G at 0, the
// high surrogate sits at index 12, so a cut of 13 puts the two halves of the pair in different
// chunks.
const std::u16string kContent = u"Gr\u00fc\u00df \"dich\"\n\U0001F600!";
const std::u16string kArguments = u"{\"city\":\"K\u00f8ln\",\"days\":[1,2]}";

// The chunks of one answer: content pieces split at aCut, two tool calls whose arguments are
// split at aCut, and the usage chunk.
std::vector<std::u16string> Chunks(size_t aCut) {
  // Cuts past the end are clamped, which leaves the second piece empty.
  const size_t lText = std::min(aCut, kContent.size());
  const size_t lArgs = std::min(aCut, kArguments.size());
  // The arguments of call 0 are split around the whole arguments of call 1, so assembly must go by
  // index and not by order of arrival. Call 1 is introduced without arguments, and the last chunk
  // carries usage with an empty choices list.
  return {Chunk(Delta(uR"({"role":"assistant","content":""})")),
          Chunk(ContentDelta(kContent.substr(0, lText))),
          Chunk(ContentDelta(kContent.substr(lText))),
          Chunk(Delta(uR"({"tool_calls":[{"index":0,"id":"call_a","type":"function",)"
                      uR"("function":{"name":"get_weather","arguments":""}},{"index":1,)"
                      uR"("id":"call_b","type":"function","function":{"name":"now"}}]})")),
          Chunk(ArgumentsDelta(0, kArguments.substr(0, lArgs))),
          Chunk(ArgumentsDelta(1, u"{}")),
          Chunk(ArgumentsDelta(0, kArguments.substr(lArgs))),
          Chunk(Delta(u"{}", uR"("tool_calls")")),
          Chunk(u"", uR"({"prompt_tokens":3,"completion_tokens":4,"total_tokens":7})")};
}

std::string Events(const std::vector<std::u16string>& aChunks) {
  std::string lText;
  // Every chunk becomes one data event, closed by a blank line.
  for (const auto& lChunk : aChunks) lText += "data: " + UTF16ToUTF8(lChunk) + "\n\n";
  return lText + "data: [DONE]\n\n";
}

void ExpectWhole(TozkOpenAIClass_Response_ChatCompletion& c) {
  EXPECT_EQ(c.Id(), u"chatcmpl-s");
  // The assembly is a chat.completion even though each chunk says chat.completion.chunk; id and
  // created come from the chunks.
  EXPECT_EQ(c._Object(), u"chat.completion");
  EXPECT_EQ(c.Created(), 7);
  ASSERT_EQ(c.Choices().size(), 1u);
  EXPECT_EQ(c.Choices()[0]->FinishReason(), u"tool_calls");
  const auto* m = c.FirstMessage();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Role(), u"assistant");
  EXPECT_EQ(m->Content(), kContent);
  ASSERT_EQ(m->ToolCalls().size(), 2u);
  EXPECT_EQ(m->ToolCalls()[0]->Id(), u"call_a");
  EXPECT_EQ(m->ToolCalls()[0]->Name(), u"get_weather");
  EXPECT_EQ(m->ToolCalls()[0]->Arguments(), kArguments);
  EXPECT_EQ(m->ToolCalls()[1]->Name(), u"now");
  EXPECT_EQ(m->ToolCalls()[1]->Arguments(), u"{}");
  EXPECT_EQ(c.Usage()->TotalTokens(), 7);
}

// Content and arguments split at every character, the event text split at every byte: the same
// completion, and the content callback sees the pieces in order.
TEST(OpenAIChatToday, StreamAssemblesAtEverySplit) {
  // Every cut from 0 to the arguments' length, 28 characters, which also covers every cut of the
  // 15-unit content.
  for (size_t lCut = 0; lCut <= kArguments.size(); ++lCut) {
    const std::string lEvents = Events(Chunks(lCut));
    // For cut 3 the event text is split at every byte. For any other cut the step is the whole
    // length, so only the splits at 0 and at the end are tried.
    for (size_t lByte = 0; lByte <= lEvents.size(); lByte += (lCut == 3 ? 1 : lEvents.size())) {
      SCOPED_TRACE("cut " + std::to_string(lCut) + ", byte " + std::to_string(lByte));
      std::u16string lSeen;
      // No chunk callback; only content pieces are collected.
      TozkOpenAIChatStreamReader lReader(nullptr, [&](const std::u16string& d, int32_t) {
        lSeen += d;
        return ocsaContinue;
      });
      // Each event the SSE reader completes goes to the stream reader, and Take's result is passed
      // back to it.
      TozkSSEReader lSSE([&](const TozkSSEEvent& e) { return lReader.Take(e); });
      // Two feeds split the bytes anywhere, inside a UTF-8 sequence or an event line included.
      lSSE.Feed(lEvents.data(), lByte);
      lSSE.Feed(lEvents.data() + lByte, lEvents.size() - lByte);
      // Finished only after [DONE] has been read.
      ASSERT_TRUE(lReader.Finished());
      EXPECT_EQ(lSeen, kContent);
      ExpectWhole(*lReader.Assembly().Completion());
    }
  }
}

TEST(OpenAIChatToday, AssemblyIsBounded) {
  // The bound is passed to the constructor: the first Add of the chunk stays within it, and the
  // second Add goes past it and throws EIdResponseTooLarge.
  TozkOpenAIChatCompletionAssembly lAssembly(64);
  TozkOpenAIClass_ChatCompletion_Chunk lChunk(Chunk(ContentDelta(std::u16string(20, u'x'))));
  lAssembly.Add(lChunk);
  EXPECT_THROW(lAssembly.Add(lChunk), EIdResponseTooLarge);
}

} // namespace
