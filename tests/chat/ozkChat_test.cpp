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
#include "support/ozkTestHTTPWire.h"
#include "support/ozkTestLoopback.h"
#include "support/ozkTestService.h"
#include "support/ozkTestTLS.h"

namespace {

using ozktest::CountOf;

// Holds the result of one in-process run: the exit status (-1 until RunChat returns) and
// everything written to standard output and standard error.
struct TResult {
  int Status = -1;
  std::string Out;
  std::string Err;
};

// Runs RunChat on aArgs with aInput as standard input; aKey is the key the environment would
// supply, and nullptr stands for none, as the "no API key" case below shows.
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

// Restarting the search one character after each hit counts overlapping matches: "aa" occurs twice
// in "aaa".
size_t Occurrences(const std::string& aText, const std::string& aPart) {
  size_t lCount = 0;
  for (size_t i = aText.find(aPart); i != std::string::npos; i = aText.find(aPart, i + 1)) ++lCount;
  return lCount;
}

// Counts newline characters, so a single line ending in "\n" gives 1, and text without a final
// newline counts one less.
size_t Lines(const std::string& aText) {
  return static_cast<size_t>(std::count(aText.begin(), aText.end(), '\n'));
}

// The values --api accepts, in the order the service tests run them; "chat" selects Chat
// Completions.
const char* const cAPIs[] = {"assistants", "responses", "chat"};

} // namespace

TEST(ozkChatArguments, OptionsDefaultsAndUsageErrors) {
  // With no --api-key and no environment key, ApiKey stays empty; parsing does not reject this,
  // while a run does (the "no API key" case below).
  TozkChatOptions lDefaults = ParseChatArguments({"Solve", "2x = 4"}, nullptr);
  EXPECT_EQ(lDefaults.API, oaapiResponses);
  EXPECT_EQ(lDefaults.Model, u"gpt-4o-mini");
  EXPECT_EQ(lDefaults.VectorStore, u"ozkVectorStore");
  EXPECT_TRUE(lDefaults.ApiKey.empty());
  EXPECT_TRUE(lDefaults.BaseURL.empty());
  EXPECT_EQ(lDefaults.TimeoutSeconds, 600);
  EXPECT_EQ(lDefaults.Retries, 2);
  // The message words are kept as separate elements, in order.
  EXPECT_EQ(lDefaults.Message, (std::vector<std::u16string>{u"Solve", u"2x = 4"}));

  // Covers both the "--option value" and the "--option=value" forms, a repeated --file that
  // collects both files, and "--", after which the rest is message even when it looks like an
  // option.
  TozkChatOptions lAll = ParseChatArguments({"--base-url",
                                             "http://127.0.0.1:1/v1",
                                             "--api-key=sk-1",
                                             "--api",
                                             "chat",
                                             "--model",
                                             "m",
                                             "--instructions",
                                             "Be brief.",
                                             "--file",
                                             "a.txt",
                                             "--file=b.txt",
                                             "--vector-store",
                                             "vs",
                                             "--ca-file",
                                             "ca.pem",
                                             "--timeout",
                                             "30",
                                             "--retries=0",
                                             "--verbose",
                                             "--",
                                             "--not-an-option"},
                                            "sk-env");
  EXPECT_EQ(lAll.BaseURL, u"http://127.0.0.1:1/v1");
  EXPECT_EQ(lAll.ApiKey, u"sk-1"); // the option wins over the environment
  EXPECT_EQ(lAll.API, oaapiChatCompletions);
  EXPECT_EQ(lAll.Model, u"m");
  EXPECT_EQ(lAll.Instructions, u"Be brief.");
  EXPECT_EQ(lAll.Files, (std::vector<std::u16string>{u"a.txt", u"b.txt"}));
  EXPECT_EQ(lAll.VectorStore, u"vs");
  EXPECT_EQ(lAll.CAFile, u"ca.pem");
  EXPECT_EQ(lAll.TimeoutSeconds, 30);
  EXPECT_EQ(lAll.Retries, 0);
  EXPECT_TRUE(lAll.Verbose);
  EXPECT_EQ(lAll.Message, std::vector<std::u16string>{u"--not-an-option"});
  // Without --api-key the environment's key is used.
  EXPECT_EQ(ParseChatArguments({}, "sk-env").ApiKey, u"sk-env");

  // Each row must end with status 2, nothing on standard output and one line on standard error
  // that starts with "ozk-chat: " and the text; the text is a prefix, so the message may go on
  // past it.
  const struct {
    std::vector<std::string> Args;
    const char* Key;
    std::string Error;
  } lUsage[] = {
      {{"--api", "completions"}, "k", "--api must be assistants, responses or chat"},
      {{"--model"}, "k", "--model needs a value"},
      {{"--frobnicate", "5"}, "k", "unknown option --frobnicate"},
      {{"--timeout", "0"}, "k", "--timeout must be a whole number of seconds from 1 to 2000000"},
      {{"--timeout", "1.5"}, "k", "--timeout must be a whole number of seconds"},
      {{"--timeout=2000001"}, "k", "--timeout must be a whole number of seconds"},
      {{"--timeout=99999999999999"}, "k", "--timeout must be a whole number of seconds"},
      {{"--timeout"}, "k", "--timeout needs a value"},
      {{"--retries", "-1"}, "k", "--retries must be a whole number from 0 to 100, not \"-1\""},
      {{"--retries=101"}, "k", "--retries must be a whole number from 0 to 100"},
      {{"--retries="}, "k", "--retries must be a whole number from 0 to 100, not \"\""},
      {{"--help=yes"}, "k", "--help takes no value"},
      {{"hello"}, nullptr, "no API key"},
  };
  for (const auto& c : lUsage) {
    const TResult lResult = Chat(c.Args, "", c.Key);
    EXPECT_EQ(lResult.Status, 2) << c.Error;
    // rfind with start 0 can only match at position 0, so this is a starts-with test.
    EXPECT_EQ(lResult.Err.rfind("ozk-chat: " + c.Error, 0), 0u) << lResult.Err;
    EXPECT_EQ(Lines(lResult.Err), 1u) << lResult.Err;
    EXPECT_TRUE(lResult.Out.empty());
  }
  // --help needs no key, exits with 0 and writes the usage to standard output only.
  const TResult lHelp = Chat({"--help"}, "", nullptr);
  EXPECT_EQ(lHelp.Status, 0);
  EXPECT_TRUE(Has(lHelp.Out, "Usage: ozk-chat [options] [MESSAGE...]"));
  EXPECT_TRUE(Has(lHelp.Out, "--timeout SECONDS")) << lHelp.Out;
  EXPECT_TRUE(Has(lHelp.Out, "--retries N")) << lHelp.Out;
  EXPECT_TRUE(lHelp.Err.empty());
}

// A connection refused ends with status 1 and one line: the road's message, which names the
// address (after the retries, which a refused connection gets too).
TEST(ozkChatService, ARefusedConnectionIsOneLineAndStatusOne) {
  // Connecting to this port is refused, so every API fails before any request is sent.
  ozktest::TTestRefusedPort lPort;
  const std::string lAddress = "127.0.0.1:" + std::to_string(lPort.Port());
  for (const char* lAPI : cAPIs) {
    SCOPED_TRACE(lAPI);
    const TResult lResult = Chat({"--base-url", "http://" + lAddress, "--api", lAPI, "Hello"});
    EXPECT_EQ(lResult.Status, 1);
    // The whole of standard error is fixed: the "ozk-chat: " prefix, the socket message and the
    // address, on one line.
    EXPECT_EQ(lResult.Err,
              "ozk-chat: Socket Error # 10061 Connection refused. Nothing answers at " + lAddress +
                  ": no server accepts connections there.\n");
    EXPECT_EQ(Lines(lResult.Err), 1u) << lResult.Err;
    EXPECT_TRUE(lResult.Out.empty()) << lResult.Out;
  }
}

// Retrying was off: one 500 of an overloaded server ended the conversation.
TEST(ozkChatService, ServerErrorsAreRetriedOnOneKeptConnection) {
  using ozkhttptest::Response;
  // Response builds the raw text of one HTTP response; the server plays the list in order, so with
  // the default of 2 retries the third request gets the answer.
  const std::string lError =
      Response("500 Internal Server Error", {"Content-Type: application/json"}, R"({"error":{}})");
  // ozk-chat streams chat completions: the answer is one chunk and the end of the stream.
  const std::string lAnswer =
      Response("200 OK", {"Content-Type: text/event-stream"},
               "data: "
               R"({"id":"chatcmpl-1","object":"chat.completion.chunk","created":1,"model":"m",)"
               R"("choices":[{"index":0,"delta":{"role":"assistant","content":"Retried."},)"
               R"("finish_reason":"stop"}]})"
               "\n\ndata: [DONE]\n\n");
  ozktest::TTestScriptedServer lServer(ozkhttptest::Serve({lError, lError, lAnswer}));
  const std::string lBase = "http://127.0.0.1:" + std::to_string(lServer.Port());
  const TResult lResult = Chat({"--base-url", lBase, "--api", "chat", "Hello"});
  // Two 500s followed by the answer still end with status 0 and nothing on standard error.
  EXPECT_EQ(lResult.Status, 0) << lResult.Err;
  EXPECT_EQ(lResult.Out, "Retried.\n");
  EXPECT_TRUE(lResult.Err.empty()) << lResult.Err;
  ASSERT_TRUE(lServer.WaitForFinished(1));
  EXPECT_EQ(lServer.AcceptedCount(), 1); // the three requests on one kept connection
  // All three requests appear in what the single connection received.
  EXPECT_EQ(Occurrences(lServer.Received(0), "POST /v1/chat/completions "), 3u);

  // With --retries 1 the second 500 is the answer.
  ozktest::TTestScriptedServer lTwice(ozkhttptest::Serve({lError, lError, lAnswer}));
  // One retry allows two requests, both answered with 500, so the answer is never sent.
  const TResult lGaveUp = Chat({"--base-url", "http://127.0.0.1:" + std::to_string(lTwice.Port()),
                                "--api", "chat", "--retries", "1", "Hello"});
  EXPECT_EQ(lGaveUp.Status, 1);
  // The message quotes the server's status line.
  EXPECT_TRUE(Has(lGaveUp.Err, "answered: HTTP/1.1 500 Internal Server Error")) << lGaveUp.Err;
  EXPECT_EQ(Lines(lGaveUp.Err), 1u) << lGaveUp.Err;
}

// The window and ozk-chat set no deadline: a server that never answered held them for ever.
TEST(ozkChatService, AServerThatNeverAnswersEndsAtTheTimeout) {
  // The peer reads the whole request head, up to the blank line, and then sends nothing.
  ozktest::TTestScriptedServer lServer([](ozktest::TTestPeerConnection& c) {
    c.ReadUntil("\r\n\r\n");
    c.Stall(30000); // the server's stop ends it
  });
  const std::string lBase = "http://127.0.0.1:" + std::to_string(lServer.Port());
  // "--timeout 1" becomes the deadline of 1000 ms named in the message below.
  const TResult lResult = Chat({"--base-url", lBase, "--api", "chat", "--timeout", "1", "Hello"});
  EXPECT_EQ(lResult.Status, 1);
  // The message names the base URL and the deadline, and no answer text is printed.
  EXPECT_EQ(lResult.Err,
            "ozk-chat: The request to the server at " + lBase +
                " ended: The request did not finish within its deadline of 1000 ms.\n");
  EXPECT_TRUE(lResult.Out.empty()) << lResult.Out;
  EXPECT_EQ(lServer.AcceptedCount(), 1); // a deadline is not retried
}

TEST(ozkChatService, TheEquationAndDecodedTextOnEveryAPI) {
  // One bundled service serves all three APIs in the loop.
  ozktest::TTestService lService;
  for (const char* lAPI : cAPIs) {
    SCOPED_TRACE(lAPI);
    // The official SDKs' form of the base URL, ending in "/v1", names the same server.
    const std::string lBase =
        std::string(lAPI) == "chat" ? lService.BaseURL() + "/v1" : lService.BaseURL();
    // 2x + 3 = 11 gives 2x = 8, so the service's solution is x = 4.
    const TResult lSolved =
        Chat({"--base-url", lBase, "--api", lAPI, "Solve", "2x", "+", "3", "=", "11."});
    EXPECT_EQ(lSolved.Status, 0) << lSolved.Err;
    EXPECT_TRUE(lSolved.Err.empty()) << lSolved.Err;
    EXPECT_TRUE(Has(lSolved.Out, "\nSolution: x = 4\n")) << lSolved.Out;
    // No literal backslash-n: the newlines escaped in the JSON reply are printed as real line
    // breaks.
    EXPECT_FALSE(Has(lSolved.Out, "\\n")) << lSolved.Out;

    // The echo quotes the question: quotes and non-ASCII letters arrive as typed, not escaped.
    const TResult lEcho =
        Chat({"--base-url", lBase, "--api", lAPI, "Caf\u00e9 \u201cnoir\u201d, \"please\"\ttoo"});
    EXPECT_EQ(lEcho.Status, 0) << lEcho.Err;
    // Curly quotes, straight quotes, the tab and é all come back as typed, inside the echo's own
    // quotes.
    EXPECT_TRUE(Has(lEcho.Out, "received your message: \"Caf\u00e9 \u201cnoir\u201d, "
                               "\"please\"\ttoo\"\n"))
        << lEcho.Out;
    // Not a single backslash appears, so nothing was left escaped.
    EXPECT_FALSE(Has(lEcho.Out, "\\")) << lEcho.Out;
  }
}

TEST(ozkChatService, StandardInputIsOneConversation) {
  ozktest::TTestService lService;
  ozktest::TServiceControl lControl(lService);
  for (const char* lAPI : cAPIs) {
    SCOPED_TRACE(lAPI);
    // Clearing the log first makes the count below cover only this API's run.
    lControl.ClearRequests();
    // "\r\n" ends the first line just as "\n" does, and the empty and blank-only lines are
    // skipped: two messages, two answers.
    const TResult lResult = Chat({"--base-url", lService.BaseURL(), "--api", lAPI},
                                 "What is 3x + 11 = 14?\r\n\n   \nAnd 2y = 10?\n");
    EXPECT_EQ(lResult.Status, 0) << lResult.Err;
    // 3x + 11 = 14 gives x = 1 and 2y = 10 gives y = 5, and the answers must come in that order.
    const size_t lFirst = lResult.Out.find("Solution: x = 1\n");
    const size_t lSecond = lResult.Out.find("Solution: y = 5\n");
    ASSERT_NE(lFirst, std::string::npos) << lResult.Out;
    ASSERT_NE(lSecond, std::string::npos) << lResult.Out;
    EXPECT_LT(lFirst, lSecond);
    // One thread for both messages: one thread or conversation made (none for chat), and the
    // second chat request carries the first turn.
    const std::u16string lLog = lControl.Requests();
    const std::string lName = lAPI;
    // The request that starts a conversation for each API: a thread, a conversation, or for chat
    // each completion request itself.
    const std::u16string lMade = lName == "assistants"  ? u"/v1/threads"
                                 : lName == "responses" ? u"/v1/conversations"
                                                        : u"/v1/chat/completions";
    // Chat keeps no conversation on the server, so each message is its own POST and the count is
    // 2; the other two APIs make one thread or conversation for both messages.
    EXPECT_EQ(CountOf(lLog, u"\"method\":\"POST\",\"path\":\"" + lMade + u"\""),
              lName == "chat" ? 2u : 1u)
        << UTF16ToUTF8(lLog);
  }
}

TEST(ozkChatService, FileSearchNumbersTheCitationAndNamesTheFile) {
  ozktest::TTestService lService;
  ozktest::TTestTempDir lDir;
  // WriteFile returns the path of the written file, which is then passed to --file.
  const std::u16string lManual =
      lDir.WriteFile("manual.txt", "The support desk is open from nine to five on weekdays.\n"
                                   "Parking is behind the building.\n");
  // Only these two APIs have vector stores and file search.
  for (const char* lAPI : {"assistants", "responses"}) {
    SCOPED_TRACE(lAPI);
    const TResult lResult =
        Chat({"--base-url", lService.BaseURL(), "--api", lAPI, "--file", UTF16ToUTF8(lManual),
              "--vector-store", std::string("desk-") + lAPI, "When is the support desk open?"});
    EXPECT_EQ(lResult.Status, 0) << lResult.Err;
    // The quoted text is followed by the marker [1] and a footnote line that names the file by its
    // base name, not its full path.
    EXPECT_TRUE(Has(lResult.Out, "open from nine to five on weekdays.\" [1]\n[1] manual.txt\n"))
        << lResult.Out;
    EXPECT_FALSE(Has(lResult.Out, "\u3010")) << lResult.Out; // no raw marker
  }
  // Chat Completions has no vector stores: said before anything is uploaded.
  const TResult lChat = Chat(
      {"--base-url", lService.BaseURL(), "--api", "chat", "--file", UTF16ToUTF8(lManual), "When?"});
  // Status 1, not 2: the refusal comes when the upload is attempted, and the message carries the
  // method's name.
  EXPECT_EQ(lChat.Status, 1);
  EXPECT_EQ(lChat.Err, "ozk-chat: UploadVectorStoreFile: Chat Completions has no vector stores "
                       "and no file search\n");
  // A file that cannot be read is named, and nothing is sent.
  const TResult lMissing =
      Chat({"--base-url", lService.BaseURL(), "--file", lDir.Path() + "/missing.txt", "When?"});
  // The file is named in quotes with status 1, before any request.
  EXPECT_EQ(lMissing.Status, 1);
  EXPECT_EQ(lMissing.Err, "ozk-chat: cannot read the file \"" + lDir.Path() + "/missing.txt\"\n");
}

// --image and --json-schema against the bundled service, which names what came with a message
// and answers structured output with a document built from the schema.
TEST(ozkChatService, ImagesAndStructuredOutput) {
  ozktest::TTestService lService;
  ozktest::TTestTempDir lDir;
  // The length 16 keeps the bytes after the embedded NULs, which a constructor from a bare char
  // pointer would cut off; these bytes pass the image check that notes.txt fails below.
  const std::string lImage = UTF16ToUTF8(
      lDir.WriteFile("photo.png", std::string("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR", 16)));
  // The schema requires a string "city" and an integer "population" and allows nothing else.
  const std::string lSchema = UTF16ToUTF8(lDir.WriteFile(
      "city.json",
      "{\"type\": \"object\",\n \"properties\": {\"city\": {\"type\": \"string\"},\n"
      "  \"population\": {\"type\": \"integer\"}},\n"
      " \"required\": [\"city\", \"population\"], \"additionalProperties\": false}\n"));
  for (const char* lAPI : {"responses", "chat"}) {
    SCOPED_TRACE(lAPI);
    const std::vector<std::string> lBase = {"--base-url", lService.BaseURL(), "--api", lAPI};
    // Puts the base URL and --api options ahead of each call's own arguments.
    auto lWith = [&lBase](std::vector<std::string> aMore) {
      aMore.insert(aMore.begin(), lBase.begin(), lBase.end());
      return aMore;
    };
    const TResult lOne = Chat(lWith({"--image", lImage, "What is in this picture?"}));
    EXPECT_EQ(lOne.Status, 0) << lOne.Err;
    // The service's reply counts the images that came with the message.
    EXPECT_TRUE(Has(lOne.Out, "Received 1 image.\n")) << lOne.Out;
    // From the standard input the images go with the first message only.
    const TResult lLines =
        Chat(lWith({"--image", lImage, "--image", lImage}), "What is this?\nAnd 2y = 10?\n");
    EXPECT_EQ(lLines.Status, 0) << lLines.Err;
    // The two images are counted once, with the first of the two messages read from standard
    // input, and that reply comes before the answer about y.
    EXPECT_EQ(Occurrences(lLines.Out, "Received 2 images."), 1u) << lLines.Out;
    EXPECT_LT(lLines.Out.find("Received 2 images."), lLines.Out.find("y = 5")) << lLines.Out;

    // The answer is a single-line JSON document built from the schema.
    const TResult lJSON = Chat(lWith({"--json-schema", lSchema, "How many live in Oslo, 700000?"}));
    EXPECT_EQ(lJSON.Status, 0) << lJSON.Err;
    EXPECT_EQ(Lines(lJSON.Out), 1u) << lJSON.Out;
    TozkJSON lDoc;
    // Parsed back, "city" must be a string and "population" a number, as the schema demands.
    lDoc.Read(UTF8ToUTF16(lJSON.Out));
    TozkObjectJSON* lCity = lDoc.GetNode(u"city");
    TozkObjectJSON* lPopulation = lDoc.GetNode(u"population");
    ASSERT_TRUE(lCity && lPopulation) << lJSON.Out;
    EXPECT_EQ(lCity->JSONType(), ozkJSONString) << lJSON.Out;
    EXPECT_EQ(lPopulation->JSONType(), ozkJSONNumber) << lJSON.Out;
  }
  // A schema file that cannot be read, is not JSON or has no end is a usage error naming it.
  const std::string lBroken = UTF16ToUTF8(lDir.WriteFile("broken.json", "{\"type\": \"object\",}"));
  const std::string lMissing = lDir.Path() + "/missing.json";
  // Invalid JSON (a trailing comma), a missing file and a file with no end each give status 2 and
  // one line naming the file in quotes.
  for (const std::string& lFile : {lBroken, lMissing, std::string("/dev/zero")}) {
    const TResult lBad = Chat({"--base-url", lService.BaseURL(), "--json-schema", lFile, "Hi"});
    EXPECT_EQ(lBad.Status, 2);
    EXPECT_TRUE(Has(lBad.Err, "\"" + lFile + "\"")) << lBad.Err;
    EXPECT_EQ(Lines(lBad.Err), 1u) << lBad.Err;
  }
  // An image that cannot be read is named, and nothing is sent.
  const TResult lNoImage =
      Chat({"--base-url", lService.BaseURL(), "--image", lDir.Path() + "/none.png", "Look"});
  // An image that cannot be read is an error of the run, with status 1, not a usage error.
  EXPECT_EQ(lNoImage.Status, 1);
  EXPECT_EQ(lNoImage.Err, "ozk-chat: cannot read the image \"" + lDir.Path() + "/none.png\"\n");
  const std::string lText = UTF16ToUTF8(lDir.WriteFile("notes.txt", "notes\n"));
  const TResult lNotImage = Chat({"--base-url", lService.BaseURL(), "--image", lText, "Look"});
  EXPECT_EQ(lNotImage.Status, 1);
  // A readable file that is none of the four image types is refused with its name.
  EXPECT_EQ(lNotImage.Err, "ozk-chat: \"" + lText + "\" is not a PNG, JPEG, GIF or WebP image\n");
}

// The program itself: arguments, standard input, output, status, and --verbose.
TEST(ozkChatProgram, RunsAsAProgramWithStatusAndStreams) {
  ozktest::TTestService lService;
  ozktest::TTestTempDir lDir;
  lDir.WriteFile("in.txt", "Solve 4z = 6\n");
  const std::string lOut = lDir.Path() + "/out.txt";
  const std::string lErr = lDir.Path() + "/err.txt";
  // Runs the real program through the shell: the key comes from OPENAI_API_KEY, standard input
  // from in.txt, and both output streams go to files that '>' empties on each run; a run ended by
  // a signal gives -1.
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
  // 4z = 6 gives z = 6/4, printed reduced as 3/2, and standard error must stay empty.
  EXPECT_EQ(lRun("--base-url " + lService.BaseURL() + " --api responses"), 0);
  EXPECT_TRUE(Has(lRead(lOut), "Solution: z = 3/2\n")) << lRead(lOut);
  EXPECT_EQ(lRead(lErr), "");
  // --verbose reports progress on standard error, in lines beginning "ozk-chat: run ".
  EXPECT_EQ(lRun("--base-url " + lService.BaseURL() + " --api assistants --verbose"), 0);
  EXPECT_TRUE(Has(lRead(lErr), "ozk-chat: run ")) << lRead(lErr);
  // A usage error from the program adds "(see --help)" after the message.
  EXPECT_EQ(lRun("--bogus"), 2);
  EXPECT_EQ(lRead(lErr), "ozk-chat: unknown option --bogus (see --help)\n");
}
