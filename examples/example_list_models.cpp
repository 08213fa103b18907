// Lists the models the service offers, one "id (owner)" a line.
//
//   OPENAI_API_KEY=sk-... ozk-example-list-models [--base-url URL]
#include <cstdio>
#include <exception>

#include "ozkExampleClient.h"

int main(int argc, char* argv[]) {
  try {
    const TozkExampleArguments lArguments = ParseExampleArguments(argc, argv);
    TozkHTTP_API_OpenAI lClient;
    ConfigureExampleClient(lClient, lArguments);

    const auto lModels = lClient.GetModels();
    for (const auto& lModel : lModels->Data())
      std::printf("%s (%s)\n", UTF16ToUTF8(lModel->Id()).c_str(),
                  UTF16ToUTF8(lModel->OwnedBy()).c_str());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ozk-example-list-models: %s\n", e.what());
    return 1;
  }
}
