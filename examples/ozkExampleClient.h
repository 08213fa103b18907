// What every example shares: its command line ("--base-url URL", and for some one argument
// more), the API key from OPENAI_API_KEY, and a client set up with both.
//
//   OPENAI_API_KEY=sk-... ozk-example-list-models --base-url http://127.0.0.1:8080
//
// Without --base-url the client talks to the public OpenAI service.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "base/ozkException.h"
#include "base/ozkText.h"
#include "openai/ozkHTTP_API_OpenAI_Client.h"

struct TozkExampleArguments {
  std::string BaseURL;
  // The arguments that are not "--base-url URL", in their order.
  std::vector<std::string> Rest;
};

// Reads "--base-url URL" (or "--base-url=URL") and keeps the other arguments; raises Exception
// on a --base-url without its value.
inline TozkExampleArguments ParseExampleArguments(int argc, char* argv[]) {
  TozkExampleArguments lArguments;
  for (int i = 1; i < argc; ++i) {
    const std::string lArg = argv[i];
    if (lArg == "--base-url") {
      if (i + 1 >= argc) throw Exception(u"--base-url needs a value");
      lArguments.BaseURL = argv[++i];
    } else if (lArg.rfind("--base-url=", 0) == 0) {
      lArguments.BaseURL = lArg.substr(11);
    } else {
      lArguments.Rest.push_back(lArg);
    }
  }
  return lArguments;
}

// Sets the client's service origin and its key (OPENAI_API_KEY); raises Exception without a
// key.
inline void ConfigureExampleClient(TozkHTTP_API_OpenAI& aClient,
                                   const TozkExampleArguments& aArguments) {
  const char* lKey = std::getenv("OPENAI_API_KEY");
  if (lKey == nullptr || *lKey == '\0') throw Exception(u"set OPENAI_API_KEY to the API key");
  aClient.OpenAIOptions().SetApiKey(UTF8ToUTF16(lKey));
  if (!aArguments.BaseURL.empty())
    aClient.OpenAIOptions().SetBaseURL(UTF8ToUTF16(aArguments.BaseURL));
}
