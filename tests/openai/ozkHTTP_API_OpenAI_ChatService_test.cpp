// Chat completions of today against the bundled service: a function tool round trip plain and
// streamed (with the usage chunk), structured output with a schema, attachments as content
// parts, and the tool loop over two functions.
#include "openai/ozkHTTP_API_OpenAI_ChatToolLoop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ozkText.h"
#include "openai/ozkHTTP_API_OpenAI_Errors.h"
#include "support/ozkTestService.h"

namespace {

// Points the client at the bundled service with a test key and a long read limit.
void Configure(TozkHTTP_API_OpenAI& aClient, const ozktest::TTestService& aService) {
  aClient.OpenAIOptions().SetApiKey(u"sk-test");
  aClient.OpenAIOptions().SetBaseURL(UTF8ToUTF16(aService.BaseURL()));
  aClient.OpenAIOptions().HttpOptions().SetReadTimeout(10000);
}

// The text is JSON-escaped first because message content goes into the body as given, as the exact
// bodies of the object-model tests show.
std::unique_ptr<TozkOpenAIClass_Request_ChatCompletion> Ask(const std::u16string& aText) {
  auto r = std::make_unique<TozkOpenAIClass_Request_ChatCompletion>();
  r->SetModel(u"gpt-4o-mini");
  r->Messages().push_back(std::make_unique<TozkOpenAIClass_Request_ChatCompletion_Message>(
      u"user", EscapeJSONString(aText)));
  return r;
}

// Parameters requiring a city; shared by the weather tool and both loop functions.
const std::u16string kCity = uR"({"type":"object","properties":{"city":{"type":"string"}},)"
                             uR"("required":["city"]})";

std::unique_ptr<TozkOpenAIClass_ChatCompletion_Tool> WeatherTool() {
  auto lTool = std::make_unique<TozkOpenAIClass_ChatCompletion_Tool>();
  lTool->SetName(u"get_weather");
  lTool->SetDescription(u"Weather of a city");
  lTool->SetParameters(kCity);
  return lTool;
}

} // namespace

TEST(ChatService, ToolRoundTripPlainAndStreamed) {
  ozktest::TTestService lService;
  TozkHTTP_API_OpenAI lClient;
  Configure(lClient, lService);
  // A fresh request per pass, so the turns appended for the second request do not carry over.
  for (bool lStream : {false, true}) {
    SCOPED_TRACE(lStream ? "streamed" : "plain");
    auto r = Ask(u"Get weather in Paris");
    r->Tools().push_back(WeatherTool());
    r->SetStream(lStream);
    // Set on both passes; on the plain pass it is left out of the body, as an exact body in the
    // object-model tests shows.
    r->SetStreamIncludeUsage(true);
    int lCallPieces = 0;
    // On the streamed pass the chunk callback adds up the tool-call deltas it sees. The plain pass
    // never calls it, so the count stays 0.
    auto lCalled = lStream ? lClient.CreateChatCompletionStream(
                                 *r,
                                 [&](const TozkOpenAIClass_ChatCompletion_Chunk& c) {
                                   for (const auto& lChoice : c.Choices())
                                     if (lChoice->Delta())
                                       lCallPieces +=
                                           static_cast<int>(lChoice->Delta()->ToolCalls().size());
                                   return ocsaContinue;
                                 })
                           : lClient.CreateChatCompletion(*r);
    // A streamed call must arrive in more than one piece.
    EXPECT_EQ(lCallPieces > 1, lStream);
    // Reads the headers of the last response to check that the service sent a request id.
    EXPECT_FALSE(HeaderLineValue(lClient.LastResponseHeaders(), u"x-request-id").empty());
    ASSERT_NE(lCalled->FirstMessage(), nullptr);
    ASSERT_EQ(lCalled->FirstMessage()->ToolCalls().size(), 1u);
    const auto& lCall = *lCalled->FirstMessage()->ToolCalls()[0];
    EXPECT_EQ(lCall.Name(), u"get_weather");
    EXPECT_EQ(lCall.Arguments(), uR"({"city":"Paris"})");
    EXPECT_EQ(lCalled->Choices()[0]->FinishReason(), u"tool_calls");
    EXPECT_GT(lCalled->Usage()->TotalTokens(), 0);

    // Echoes the call as an assistant turn with empty content. Arguments() gives unescaped text
    // while SetArguments takes JSON string content, so the text is escaped again.
    auto lTurn =
        std::make_unique<TozkOpenAIClass_Request_ChatCompletion_Message>(u"assistant", u"");
    auto lBack = std::make_unique<TozkOpenAIClass_ChatCompletion_ToolCall>();
    lBack->SetId(lCall.Id());
    lBack->SetName(lCall.Name());
    lBack->SetArguments(EscapeJSONString(lCall.Arguments()));
    lTurn->ToolCalls().push_back(std::move(lBack));
    r->Messages().push_back(std::move(lTurn));
    // The tool's output is escaped for the same reason and tied to the call by SetToolCallId.
    auto lOutput = std::make_unique<TozkOpenAIClass_Request_ChatCompletion_Message>(
        u"tool", EscapeJSONString(u"Sunny, \"18\" \u00b0C"));
    lOutput->SetToolCallId(lCall.Id());
    r->Messages().push_back(std::move(lOutput));
    // On the streamed pass r still asks for a stream, so CreateChatCompletion must read an event
    // stream here as well.
    auto lAnswer = lClient.CreateChatCompletion(*r);
    // The service answers by repeating the tool's output.
    EXPECT_EQ(lAnswer->FirstMessage()->Content(),
              u"The tool get_weather returned: Sunny, \"18\" \u00b0C");
    EXPECT_EQ(lAnswer->Choices()[0]->FinishReason(), u"stop");
  }
}

TEST(ChatService, StructuredOutputAndAttachments) {
  ozktest::TTestService lService;
  TozkHTTP_API_OpenAI lClient;
  Configure(lClient, lService);

  auto r = Ask(u"Weather in Paris for 3 days");
  r->SetResponseFormatJSONSchema(u"forecast",
                                 uR"({"type":"object","properties":{"city":{"type":"string"},)"
                                 uR"("days":{"type":"integer"}},"required":["city","days"],)"
                                 uR"("additionalProperties":false})");
  // The content must itself be JSON that matches the schema, so it is parsed and checked member by
  // member.
  const std::u16string lJSON = lClient.CreateChatCompletion(*r)->FirstMessage()->Content();
  TozkJSON lDoc;
  lDoc.Read(lJSON);
  ASSERT_NE(lDoc.GetNode(u"city"), nullptr) << UTF16ToUTF8(lJSON);
  EXPECT_EQ(lDoc.GetNode(u"city")->Value().AsString(), u"Paris");
  ASSERT_NE(lDoc.GetNode(u"days"), nullptr) << UTF16ToUTF8(lJSON);
  // The number is compared through its string value, "3".
  EXPECT_EQ(lDoc.GetNode(u"days")->Value().AsString(), u"3");

  // An empty text; the parts added below make up the message's content.
  auto lLook = Ask(u"");
  // Messages() holds the base type, so a cast is needed to reach ContentParts.
  auto& lMessage =
      static_cast<TozkOpenAIClass_Request_ChatCompletion_Message&>(*lLook->Messages()[0]);
  lMessage.ContentParts().push_back(TozkOpenAIClass_ChatCompletion_ContentPart::MakeText(u"Look"));
  lMessage.ContentParts().push_back(TozkOpenAIClass_ChatCompletion_ContentPart::MakeImageURL(
      u"data:image/png;base64,iVBORw0KGgo=", u"low"));
  lMessage.ContentParts().push_back(TozkOpenAIClass_ChatCompletion_ContentPart::MakeFileData(
      u"a.txt", u"data:text/plain;base64,SGk="));
  // The service reports how many image and file parts it received.
  EXPECT_NE(lClient.CreateChatCompletion(*lLook)->FirstMessage()->Content().find(
                u"Received 1 image, 1 file."),
            std::u16string::npos);
}

TEST(ChatService, ToolLoopCallsTwoFunctionsAndAnswersWithBothOutputs) {
  ozktest::TTestService lService;
  TozkHTTP_API_OpenAI lClient;
  Configure(lClient, lService);
  TozkOpenAIChatToolLoop lLoop;
  std::vector<std::u16string> lCalls;
  // Each function logs its name and the unescaped arguments it got, so the order and content of
  // the calls can be checked.
  lLoop.AddFunction(u"get_weather", u"Weather of a city", kCity, [&](const std::u16string& a) {
    lCalls.push_back(u"get_weather " + a);
    return std::u16string(u"Sunny, \"18\" \u00b0C");
  });
  lLoop.AddFunction(u"get_time", u"Time in a city", kCity, [&](const std::u16string& a) {
    lCalls.push_back(u"get_time " + a);
    return std::u16string(u"10:00");
  });
  for (bool lStream : {false, true}) {
    SCOPED_TRACE(lStream ? "streamed" : "plain");
    // Cleared per pass so each pass is checked on its own calls.
    lCalls.clear();
    auto r = Ask(u"Weather and time in Paris?");
    r->SetStream(lStream);
    auto lAnswer = lLoop.Run(lClient, *r);
    // Two requests: one in which the model calls both functions, and one that answers.
    EXPECT_EQ(lLoop.Rounds(), 2);
    EXPECT_EQ(lCalls, (std::vector<std::u16string>{uR"(get_weather {"city":"Paris"})",
                                                   uR"(get_time {"city":"Paris"})"}));
    // The answer holds both outputs, one line per call, in the order of the calls.
    EXPECT_EQ(
        lAnswer->FirstMessage()->Content(),
        u"The tool get_weather returned: Sunny, \"18\" \u00b0C\nThe tool get_time returned: 10:00");
  }
}
