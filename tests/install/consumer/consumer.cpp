// Uses the installed library as an outside project would: the version header, a header of the
// net layer (which must not be taken for the system's <net/...>), and the REST client, which
// lists the models of the service at --base-url URL.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "base/ozkException.h"
#include "base/ozkText.h"
#include "base/ozkVersion.h"
#include "net/ozkIdGlobal.h"
#include "openai/ozkHTTP_API_OpenAI_Client.h"

int main(int argc, char* argv[]) {
  if (argc != 3 || std::strcmp(argv[1], "--base-url") != 0) {
    std::fprintf(stderr, "usage: ozk-consumer --base-url URL\n");
    return 2;
  }
  try {
    std::printf("ozk %s (%d.%d.%d)\n", OZK_VERSION_STRING, OZK_VERSION_MAJOR, OZK_VERSION_MINOR,
                OZK_VERSION_PATCH);
    uint16_t lCodePage = 0;
    if (!LookupCharset(u"utf-8", lCodePage)) throw Exception(u"utf-8 is not a known charset");
    std::printf("utf-8 code page: %u\n", static_cast<unsigned>(lCodePage));
    TozkHTTP_API_OpenAI lClient;
    const char* lKey = std::getenv("OPENAI_API_KEY");
    lClient.OpenAIOptions().SetApiKey(UTF8ToUTF16(lKey ? lKey : ""));
    lClient.OpenAIOptions().SetBaseURL(UTF8ToUTF16(argv[2]));
    const auto lModels = lClient.GetModels();
    std::printf("models: %zu\n", lModels->Data().size());
    for (const auto& lModel : lModels->Data())
      std::printf("%s\n", UTF16ToUTF8(lModel->Id()).c_str());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ozk-consumer: %s\n", e.what());
    return 1;
  }
}
