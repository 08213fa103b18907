// A function tool call through the Responses API: the model is offered get_weather, a function
// of this program; the tool loop runs it for each call and sends its output back until the
// model answers in text. Then the same question with structured output: the answer is a JSON
// document valid for a schema.
//
//   OPENAI_API_KEY=sk-... ozk-example-tool-call [--base-url URL] [QUESTION]
#include <cstdio>
#include <exception>

#include "openai/ozkHTTP_API_OpenAI_Responses.h"
#include "openai/ozkHTTP_API_OpenAI_ResponsesToolLoop.h"
#include "ozkExampleClient.h"

namespace {

// The JSON schema of get_weather's arguments, and of the structured answer.
const std::u16string cForecastSchema =
    uR"({"type":"object","properties":{"city":{"type":"string"},"days":{"type":"integer"}},)"
    uR"("required":["city","days"],"additionalProperties":false})";

// This program's function: a forecast from its arguments (JSON text, as the model wrote them).
std::u16string GetWeather(const std::u16string& aArguments) {
  std::printf("[get_weather called with %s]\n", UTF16ToUTF8(aArguments).c_str());
  return u"Sunny, 18 C";
}

} // namespace

int main(int argc, char* argv[]) {
  try {
    const TozkExampleArguments lArguments = ParseExampleArguments(argc, argv);
    TozkHTTP_API_OpenAI lClient;
    ConfigureExampleClient(lClient, lArguments);
    std::u16string lQuestion = u"What is the weather in Paris for 2 days?";
    if (!lArguments.Rest.empty()) lQuestion = UTF8ToUTF16(lArguments.Rest[0]);

    TozkOpenAIResponseToolLoop lLoop(lClient);
    lLoop.AddFunction(u"get_weather", u"Weather forecast for a city.", cForecastSchema, GetWeather);
    TozkOpenAIClass_Request_Response lRequest;
    lRequest.SetModel(u"gpt-4o-mini");
    lRequest.SetInputText(EscapeJSONString(lQuestion));
    const auto lAnswer = lLoop.Run(lRequest);
    std::printf("%s\n[%d requests]\n", UTF16ToUTF8(lAnswer->OutputText()).c_str(), lLoop.Rounds());

    TozkOpenAIClass_Request_Response lStructured;
    lStructured.SetModel(u"gpt-4o-mini");
    lStructured.SetInputText(EscapeJSONString(lQuestion));
    lStructured.TextFormat()->Set_Type(u"json_schema");
    lStructured.TextFormat()->Set_Name(u"forecast");
    lStructured.TextFormat()->SetSchema(cForecastSchema);
    lStructured.TextFormat()->SetStrict(true);
    std::printf("%s\n", UTF16ToUTF8(lClient.CreateResponse(lStructured)->OutputText()).c_str());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ozk-example-tool-call: %s\n", e.what());
    return 1;
  }
}
