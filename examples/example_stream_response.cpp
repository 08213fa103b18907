// Asks one question through the Responses API and writes the answer as it streams in.
//
//   OPENAI_API_KEY=sk-... ozk-example-stream-response [--base-url URL] [QUESTION]
#include <cstdio>
#include <exception>
#include <memory>

#include "openai/ozkHTTP_API_OpenAI_Responses.h"
#include "ozkExampleClient.h"

int main(int argc, char* argv[]) {
  try {
    const TozkExampleArguments lArguments = ParseExampleArguments(argc, argv);
    TozkHTTP_API_OpenAI lClient;
    ConfigureExampleClient(lClient, lArguments);

    std::u16string lQuestion = u"Solve 2x + 3 = 11";
    if (!lArguments.Rest.empty()) lQuestion = UTF8ToUTF16(lArguments.Rest[0]);

    TozkOpenAIClass_Request_Response lRequest;
    lRequest.SetModel(u"gpt-4o-mini");
    // The input is JSON text: a plain question is escaped into a JSON string.
    lRequest.SetInputText(EscapeJSONString(lQuestion));
    // Streamed: the answer comes as server-sent events, and the callback gets each piece of
    // text as it arrives.
    lRequest.SetStream(true);
    const auto lResponse = lClient.CreateResponse(lRequest, [](const std::u16string& aDelta) {
      std::fputs(UTF16ToUTF8(aDelta).c_str(), stdout);
      std::fflush(stdout);
    });
    std::printf("\n[response %s, status %s]\n", UTF16ToUTF8(lResponse->Id()).c_str(),
                UTF16ToUTF8(lResponse->Status()).c_str());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ozk-example-stream-response: %s\n", e.what());
    return 1;
  }
}
