// Tool use, structured output and background streams of responses end to end against the bundled
// service, whose answers to them are deterministic: a function call answered and its output
// quoted (streamed and not), structured output valid for its schema, reasoning and attachments,
// a background stream cut by the service's fault control and resumed by id, a cancel, and the
// tool loop over a question that calls two functions.
#include "openai/ozkHTTP_API_OpenAI_ResponsesToolLoop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ozkText.h"
#include "openai/ozkHTTP_API_OpenAI_ResponsesItems.h"
#include "support/ozkTestService.h"

namespace {

void Configure(TozkHTTP_API_OpenAI& aClient, const ozktest::TTestService& aService) {
  aClient.OpenAIOptions().SetApiKey(u"sk-test");
  aClient.OpenAIOptions().SetBaseURL(UTF8ToUTF16(aService.BaseURL()));
  aClient.OpenAIOptions().HttpOptions().SetReadTimeout(10000);
}

void Control(const ozktest::TTestService& aService, const std::u16string& aPath,
             const std::u16string& aBody) {
  TozkHTTPAPI_client lPlain;
  lPlain.SetReadTimeout(5000);
  TStringList lHeaders{u"Content-Type: application/json"};
  lPlain.Post(UTF8ToUTF16(aService.BaseURL()) + u"/_control/" + aPath, aBody, &lHeaders);
}

const std::u16string kWeatherSchema =
    uR"({"type":"object","properties":{"city":{"type":"string"},"days":{"type":"integer"}},)"
    uR"("required":["city","days"],"additionalProperties":false})";

std::unique_ptr<TozkOpenAIClass_Request_Response> Ask(const std::u16string& aQuestion) {
  auto lRequest = std::make_unique<TozkOpenAIClass_Request_Response>();
  lRequest->SetModel(u"gpt-4o-mini");
  lRequest->SetInputText(EscapeJSONString(aQuestion));
  return lRequest;
}

void AddWeatherTool(TozkOpenAIClass_Request_Response& aRequest) {
  auto lTool = std::make_unique<TozkOpenAIClass_ResponseTool_Function>();
  lTool->Set_Name(u"get_weather");
  lTool->SetDescription(u"Weather forecast for a city.");
  lTool->SetParameters(kWeatherSchema);
  aRequest.Tools().push_back(std::move(lTool));
}

std::vector<TozkOpenAIClass_ResponseItem_FunctionCall*> CallsOf(TozkOpenAIClass_Response& aResp) {
  std::vector<TozkOpenAIClass_ResponseItem_FunctionCall*> lCalls;
  for (const auto& lItem : aResp.Output())
    if (auto* lCall = dynamic_cast<TozkOpenAIClass_ResponseItem_FunctionCall*>(lItem.get()))
      lCalls.push_back(lCall);
  return lCalls;
}

} // namespace

// A call of get_weather with arguments filled from the question, answered, and the answer
// quoting the output; once plain and once streamed, where the argument deltas join to the
// arguments of the assembled call.
TEST(ResponsesToolsService, FunctionRoundTripPlainAndStreamed) {
  ozktest::TTestService lService;
  TozkHTTP_API_OpenAI lClient;
  Configure(lClient, lService);
  for (bool lStreamed : {false, true}) {
    SCOPED_TRACE(lStreamed ? "streamed" : "plain");
    auto lRequest = Ask(u"Get weather in Paris for 3 days");
    AddWeatherTool(*lRequest);
    TozkOpenAIResponseStream lStream;
    std::u16string lDeltas;
    lStream.OnFunctionCallArgumentsDelta = [&](const std::u16string& aDelta, const auto&) {
      lDeltas += aDelta;
      return orsaContinue;
    };
    auto lResponse =
        lStreamed ? lClient.StreamResponse(*lRequest, lStream) : lClient.CreateResponse(*lRequest);
    auto lCalls = CallsOf(*lResponse);
    ASSERT_EQ(lCalls.size(), 1u);
    EXPECT_EQ(lCalls[0]->_Name(), u"get_weather");
    EXPECT_EQ(lCalls[0]->Arguments(), uR"({"city":"Paris","days":3})");
    EXPECT_FALSE(lCalls[0]->CallId().empty());
    if (lStreamed) {
      EXPECT_EQ(lDeltas, lCalls[0]->Arguments());
    }

    TozkOpenAIClass_Request_Response lAnswer;
    lAnswer.SetModel(u"gpt-4o-mini");
    lAnswer.SetPreviousResponseId(lResponse->Id());
    auto lOutput = std::make_unique<TozkOpenAIClass_ResponseItem_FunctionCallOutput>();
    lOutput->SetCallId(lCalls[0]->CallId());
    lOutput->SetOutput(EscapeJSONString(u"Sunny, \"18 C\""));
    lAnswer.Input().push_back(std::move(lOutput));
    TozkOpenAIResponseStream lSecond;
    auto lFinal =
        lStreamed ? lClient.StreamResponse(lAnswer, lSecond) : lClient.CreateResponse(lAnswer);
    EXPECT_EQ(lFinal->OutputText(), u"The tool get_weather returned: Sunny, \"18 C\"");
  }
}

// Structured output: a JSON schema gives a document built from it, json_object an echo; with
// reasoning asked for, a reasoning item with its summary comes first; an image and a file are
// named in the answer.
TEST(ResponsesToolsService, StructuredOutputReasoningAndAttachments) {
  ozktest::TTestService lService;
  TozkHTTP_API_OpenAI lClient;
  Configure(lClient, lService);

  auto lSchema = Ask(u"Weather in Paris for 3 days");
  lSchema->TextFormat()->Set_Type(u"json_schema");
  lSchema->TextFormat()->Set_Name(u"forecast");
  lSchema->TextFormat()->SetSchema(kWeatherSchema);
  lSchema->TextFormat()->SetStrict(true);
  lSchema->Reasoning()->SetEffort(u"low");
  lSchema->Reasoning()->SetSummary(u"auto");
  auto lStructured = lClient.CreateResponse(*lSchema);
  EXPECT_EQ(lStructured->OutputText(), uR"({"city":"Paris","days":3})");
  EXPECT_EQ(lStructured->TextFormat()->_Name(), u"forecast");
  ASSERT_GE(lStructured->Output().size(), 2u);
  auto* lReasoning =
      dynamic_cast<TozkOpenAIClass_ResponseItem_Reasoning*>(lStructured->Output()[0].get());
  ASSERT_NE(lReasoning, nullptr);
  EXPECT_FALSE(lReasoning->SummaryText().empty());
  EXPECT_GT(lStructured->Usage()->ReasoningTokens(), 0);

  auto lObject = Ask(u"Say hi");
  lObject->TextFormat()->Set_Type(u"json_object");
  EXPECT_EQ(lClient.CreateResponse(*lObject)->OutputText(), uR"({"echo":"Say hi"})");

  auto lAttached = std::make_unique<TozkOpenAIClass_Request_Response>();
  lAttached->SetModel(u"gpt-4o-mini");
  auto lMessage = std::make_unique<TozkOpenAIClass_ResponseItem_Message>();
  lMessage->SetRole(u"user");
  auto lText = std::make_unique<TozkOpenAIClass_ResponseContent>();
  lText->SetText(u"What are these?");
  lMessage->Content().push_back(std::move(lText));
  auto lImage = std::make_unique<TozkOpenAIClass_ResponseContent_Image>();
  lImage->SetImageUrl(u"data:image/png;base64,iVBORw0KGgo=");
  lMessage->Content().push_back(std::move(lImage));
  auto lFile = std::make_unique<TozkOpenAIClass_ResponseContent_File>();
  lFile->SetFileData(u"data:text/plain;base64,aGk=");
  lFile->SetFilename(u"hi.txt");
  lMessage->Content().push_back(std::move(lFile));
  lAttached->Input().push_back(std::move(lMessage));
  std::u16string lAnswer = lClient.CreateResponse(*lAttached)->OutputText();
  EXPECT_NE(lAnswer.find(u"Received 1 image, 1 file."), std::u16string::npos)
      << UTF16ToUTF8(lAnswer);
}

// A background response streamed at creation and cut by the service after a few events is
// resumed by id after the last event that came; the text arrives once, whole. A background
// response that is not streamed is cancelled before it completes.
TEST(ResponsesToolsService, BackgroundStreamResumedAndCancel) {
  ozktest::TTestService lService;
  TozkHTTP_API_OpenAI lClient;
  Configure(lClient, lService);
  const std::u16string kQuestion = u"Tell me a story of many many words about a small grey cat";

  // The whole text, for comparison.
  std::u16string lWhole = lClient.CreateResponse(*Ask(kQuestion))->OutputText();
  ASSERT_FALSE(lWhole.empty());

  Control(lService, u"cut_stream", uR"({"after_events": 6})");
  auto lRequest = Ask(kQuestion);
  lRequest->SetBackground(true);
  TozkOpenAIResponseStream lStream;
  std::u16string lText;
  lStream.OnTextDelta = [&](const std::u16string& aDelta, const auto&) {
    lText += aDelta;
    return orsaContinue;
  };
  EXPECT_THROW(lClient.StreamResponse(*lRequest, lStream), EIdSSEError);
  ASSERT_NE(lStream.Response(), nullptr);
  const std::u16string lId = lStream.Response()->Id();
  EXPECT_EQ(lStream.LastSequenceNumber(), 5);
  auto lResumed = lClient.ResumeResponseStream(lId, lStream.LastSequenceNumber(), lStream);
  EXPECT_EQ(lStream.End(), oseCompleted);
  EXPECT_EQ(lResumed->Status(), u"completed");
  EXPECT_EQ(lResumed->OutputText(), lWhole);
  EXPECT_EQ(lText, lWhole);

  auto lQueued = Ask(kQuestion);
  lQueued->SetBackground(true);
  auto lStarted = lClient.CreateResponse(*lQueued);
  EXPECT_EQ(lStarted->Status(), u"queued");
  EXPECT_EQ(lClient.CancelResponse(lStarted->Id())->Status(), u"cancelled");
  EXPECT_EQ(lClient.RetrieveResponse(lStarted->Id())->Status(), u"cancelled");
}

// The tool loop: a question that names two functions calls both at once; their outputs go back
// with their call ids and the answer quotes both.
TEST(ResponsesToolsService, ToolLoopCallsTwoFunctionsAndQuotesBoth) {
  ozktest::TTestService lService;
  TozkHTTP_API_OpenAI lClient;
  Configure(lClient, lService);
  TozkOpenAIResponseToolLoop lLoop(lClient);
  std::vector<std::u16string> lCalled;
  lLoop.AddFunction(u"get_weather", u"Weather forecast for a city.", kWeatherSchema,
                    [&](const std::u16string& aArgs) {
                      lCalled.push_back(u"weather " + aArgs);
                      return std::u16string(u"Sunny, 18 C");
                    });
  lLoop.AddFunction(u"get_time", u"Time in a city.",
                    uR"({"type":"object","properties":{"city":{"type":"string"}},)"
                    uR"("required":["city"],"additionalProperties":false})",
                    [&](const std::u16string& aArgs) {
                      lCalled.push_back(u"time " + aArgs);
                      return std::u16string(u"10:00");
                    });
  auto lRequest = Ask(u"What are the weather and the time in Paris for 2 days?");
  lRequest->SetParallelToolCalls(true);
  auto lResponse = lLoop.Run(*lRequest);
  EXPECT_EQ(lLoop.Rounds(), 2);
  EXPECT_EQ(lCalled, (std::vector<std::u16string>{u"weather {\"city\":\"Paris\",\"days\":2}",
                                                  u"time {\"city\":\"Paris\"}"}));
  EXPECT_EQ(lResponse->OutputText(),
            u"The tool get_weather returned: Sunny, 18 C\nThe tool get_time returned: 10:00");
}
