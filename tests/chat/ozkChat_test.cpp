// ozk-chat: the command line, and conversations end to end against the bundled service on the
// three APIs (the equation, decoded quotes and non-ASCII text, file search with its footnote,
// standard input as one conversation, a refused connection), in process and as a program.
#include "chat/ozkChat.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

#include "ai/ozkAITestService.h"
#include "support/ozkTestLoopback.h"
#include "support/ozkTestService.h"
#include "support/ozkTestTLS.h"

namespace {

using ozktest::CountOf;

struct TResult {
  int Status = -1;
  std::string Out;
  std::string Err;
};

TResult Chat(const std::vector<std::string>& aArgs, const std::string& aInput = "",
             const char* aKey = "sk-env") {
  std::istringstream lIn(aInput);
  std::ostringstream lOut;
  std::ostringstream lErr;
  TResult lResult;
  lResult.Status = RunChat(aArgs, lIn, lOut, lErr, aKey);
  lResult.Out = lOut.str();
  lResult.Err = lErr.str();
  return lResult;
}

bool Has(const std::string& aText, const std::string& aPart) {
  return aText.find(aPart) != std::string::npos;
}

size_t Lines(const std::string& aText) {
  return static_cast<size_t>(std::count(aText.begin(), aText.end(), '\n'));
}

const char* const cAPIs[] = {"assistants", "responses", "chat"};

} // namespace

TEST(ozkChatArguments, OptionsDefaultsAndUsageErrors) {
  TozkChatOptions lDefaults = ParseChatArguments({"Solve", "2x = 4"}, nullptr);
  EXPECT_EQ(lDefaults.API, oaapiResponses);
  EXPECT_EQ(lDefaults.Model, u"gpt-4o-mini");
  EXPECT_EQ(lDefaults.VectorStore, u"ozkVectorStore");
  EXPECT_TRUE(lDefaults.ApiKey.empty());
  EXPECT_TRUE(lDefaults.BaseURL.empty());
  EXPECT_EQ(lDefaults.Message, (std::vector<std::u16string>{u"Solve", u"2x = 4"}));

  TozkChatOptions lAll = ParseChatArguments(
      {"--base-url", "http://127.0.0.1:1/v1", "--api-key=sk-1", "--api", "chat", "--model", "m",
       "--instructions", "Be brief.", "--file", "a.txt", "--file=b.txt", "--vector-store", "vs",
       "--ca-file", "ca.pem", "--verbose", "--", "--not-an-option"},
      "sk-env");
  EXPECT_EQ(lAll.BaseURL, u"http://127.0.0.1:1/v1");
  EXPECT_EQ(lAll.ApiKey, u"sk-1"); // the option wins over the environment
  EXPECT_EQ(lAll.API, oaapiChatCompletions);
  EXPECT_EQ(lAll.Model, u"m");
  EXPECT_EQ(lAll.Instructions, u"Be brief.");
  EXPECT_EQ(lAll.Files, (std::vector<std::u16string>{u"a.txt", u"b.txt"}));
  EXPECT_EQ(lAll.VectorStore, u"vs");
  EXPECT_EQ(lAll.CAFile, u"ca.pem");
  EXPECT_TRUE(lAll.Verbose);
  EXPECT_EQ(lAll.Message, std::vector<std::u16string>{u"--not-an-option"});
  EXPECT_EQ(ParseChatArguments({}, "sk-env").ApiKey, u"sk-env");

  const struct {
    std::vector<std::string> Args;
    const char* Key;
    std::string Error;
  } lUsage[] = {
      {{"--api", "completions"}, "k", "--api must be assistants, responses or chat"},
      {{"--model"}, "k", "--model needs a value"},
      {{"--timeout", "5"}, "k", "unknown option --timeout"},
      {{"--help=yes"}, "k", "--help takes no value"},
      {{"hello"}, nullptr, "no API key"},
  };
  for (const auto& c : lUsage) {
    const TResult lResult = Chat(c.Args, "", c.Key);
    EXPECT_EQ(lResult.Status, 2) << c.Error;
    EXPECT_EQ(lResult.Err.rfind("ozk-chat: " + c.Error, 0), 0u) << lResult.Err;
    EXPECT_EQ(Lines(lResult.Err), 1u) << lResult.Err;
    EXPECT_TRUE(lResult.Out.empty());
  }
  const TResult lHelp = Chat({"--help"}, "", nullptr);
  EXPECT_EQ(lHelp.Status, 0);
  EXPECT_TRUE(Has(lHelp.Out, "Usage: ozk-chat [options] [MESSAGE...]"));
  EXPECT_TRUE(lHelp.Err.empty());
}

// A connection refused ends with status 1 and one line that names the server.
TEST(ozkChatService, ARefusedConnectionIsOneLineAndStatusOne) {
  ozktest::TTestRefusedPort lPort;
  const std::string lServer = "http://127.0.0.1:" + std::to_string(lPort.Port());
  for (const char* lAPI : cAPIs) {
    SCOPED_TRACE(lAPI);
    const TResult lResult = Chat({"--base-url", lServer, "--api", lAPI, "Hello"});
    EXPECT_EQ(lResult.Status, 1);
    EXPECT_EQ(lResult.Err.rfind("ozk-chat: No connection to the server at " + lServer + ": ", 0),
              0u)
        << lResult.Err;
    EXPECT_EQ(Lines(lResult.Err), 1u) << lResult.Err;
    EXPECT_TRUE(lResult.Out.empty()) << lResult.Out;
  }
}

TEST(ozkChatService, TheEquationAndDecodedTextOnEveryAPI) {
  ozktest::TTestService lService;
  for (const char* lAPI : cAPIs) {
    SCOPED_TRACE(lAPI);
    // The official SDKs' form of the base URL, ending in "/v1", names the same server.
    const std::string lBase =
        std::string(lAPI) == "chat" ? lService.BaseURL() + "/v1" : lService.BaseURL();
    const TResult lSolved =
        Chat({"--base-url", lBase, "--api", lAPI, "Solve", "2x", "+", "3", "=", "11."});
    EXPECT_EQ(lSolved.Status, 0) << lSolved.Err;
    EXPECT_TRUE(lSolved.Err.empty()) << lSolved.Err;
    EXPECT_TRUE(Has(lSolved.Out, "\nSolution: x = 4\n")) << lSolved.Out;
    EXPECT_FALSE(Has(lSolved.Out, "\\n")) << lSolved.Out;

    // The echo quotes the question: quotes and non-ASCII letters arrive as typed, not escaped.
    const TResult lEcho =
        Chat({"--base-url", lBase, "--api", lAPI, "Caf\u00e9 \u201cnoir\u201d, \"please\"\ttoo"});
    EXPECT_EQ(lEcho.Status, 0) << lEcho.Err;
    EXPECT_TRUE(Has(lEcho.Out, "received your message: \"Caf\u00e9 \u201cnoir\u201d, "
                               "\"please\"\ttoo\"\n"))
        << lEcho.Out;
    EXPECT_FALSE(Has(lEcho.Out, "\\")) << lEcho.Out;
  }
}

TEST(ozkChatService, StandardInputIsOneConversation) {
  ozktest::TTestService lService;
  ozktest::TServiceControl lControl(lService);
  for (const char* lAPI : cAPIs) {
    SCOPED_TRACE(lAPI);
    lControl.ClearRequests();
    const TResult lResult = Chat({"--base-url", lService.BaseURL(), "--api", lAPI},
                                 "What is 3x + 11 = 14?\r\n\n   \nAnd 2y = 10?\n");
    EXPECT_EQ(lResult.Status, 0) << lResult.Err;
    const size_t lFirst = lResult.Out.find("Solution: x = 1\n");
    const size_t lSecond = lResult.Out.find("Solution: y = 5\n");
    ASSERT_NE(lFirst, std::string::npos) << lResult.Out;
    ASSERT_NE(lSecond, std::string::npos) << lResult.Out;
    EXPECT_LT(lFirst, lSecond);
    // One thread for both messages: one thread or conversation made (none for chat), and the
    // second chat request carries the first turn.
    const std::u16string lLog = lControl.Requests();
    const std::string lName = lAPI;
    const std::u16string lMade = lName == "assistants"  ? u"/v1/threads"
                                 : lName == "responses" ? u"/v1/conversations"
                                                        : u"/v1/chat/completions";
    EXPECT_EQ(CountOf(lLog, u"\"method\":\"POST\",\"path\":\"" + lMade + u"\""),
              lName == "chat" ? 2u : 1u)
        << UTF16ToUTF8(lLog);
  }
}

TEST(ozkChatService, FileSearchNumbersTheCitationAndNamesTheFile) {
  ozktest::TTestService lService;
  ozktest::TTestTempDir lDir;
  const std::u16string lManual =
      lDir.WriteFile("manual.txt", "The support desk is open from nine to five on weekdays.\n"
                                   "Parking is behind the building.\n");
  for (const char* lAPI : {"assistants", "responses"}) {
    SCOPED_TRACE(lAPI);
    const TResult lResult =
        Chat({"--base-url", lService.BaseURL(), "--api", lAPI, "--file", UTF16ToUTF8(lManual),
              "--vector-store", std::string("desk-") + lAPI, "When is the support desk open?"});
    EXPECT_EQ(lResult.Status, 0) << lResult.Err;
    EXPECT_TRUE(Has(lResult.Out, "open from nine to five on weekdays.\" [1]\n[1] manual.txt\n"))
        << lResult.Out;
    EXPECT_FALSE(Has(lResult.Out, "\u3010")) << lResult.Out; // no raw marker
  }
  // Chat Completions has no vector stores: said before anything is uploaded.
  const TResult lChat = Chat(
      {"--base-url", lService.BaseURL(), "--api", "chat", "--file", UTF16ToUTF8(lManual), "When?"});
  EXPECT_EQ(lChat.Status, 1);
  EXPECT_EQ(lChat.Err, "ozk-chat: UploadVectorStoreFile: Chat Completions has no vector stores "
                       "and no file search\n");
  // A file that cannot be read is named, and nothing is sent.
  const TResult lMissing =
      Chat({"--base-url", lService.BaseURL(), "--file", lDir.Path() + "/missing.txt", "When?"});
  EXPECT_EQ(lMissing.Status, 1);
  EXPECT_EQ(lMissing.Err, "ozk-chat: cannot read the file \"" + lDir.Path() + "/missing.txt\"\n");
}

// The program itself: arguments, standard input, output, status, and --verbose.
TEST(ozkChatProgram, RunsAsAProgramWithStatusAndStreams) {
  ozktest::TTestService lService;
  ozktest::TTestTempDir lDir;
  lDir.WriteFile("in.txt", "Solve 4z = 6\n");
  const std::string lOut = lDir.Path() + "/out.txt";
  const std::string lErr = lDir.Path() + "/err.txt";
  auto lRun = [&](const std::string& aArgs) {
    const std::string lCommand = "OPENAI_API_KEY=sk-x '" + std::string(OZK_CHAT_EXE) + "' " +
                                 aArgs + " < '" + lDir.Path() + "/in.txt' > '" + lOut + "' 2> '" +
                                 lErr + "'";
    const int lStatus = std::system(lCommand.c_str());
    return WIFEXITED(lStatus) ? WEXITSTATUS(lStatus) : -1;
  };
  auto lRead = [](const std::string& aPath) {
    std::ifstream lFile(aPath, std::ios::binary);
    std::stringstream lText;
    lText << lFile.rdbuf();
    return lText.str();
  };
  EXPECT_EQ(lRun("--base-url " + lService.BaseURL() + " --api responses"), 0);
  EXPECT_TRUE(Has(lRead(lOut), "Solution: z = 3/2\n")) << lRead(lOut);
  EXPECT_EQ(lRead(lErr), "");
  EXPECT_EQ(lRun("--base-url " + lService.BaseURL() + " --api assistants --verbose"), 0);
  EXPECT_TRUE(Has(lRead(lErr), "ozk-chat: run ")) << lRead(lErr);
  EXPECT_EQ(lRun("--bogus"), 2);
  EXPECT_EQ(lRead(lErr), "ozk-chat: unknown option --bogus (see --help)\n");
}
