// Dispatch of the REST client: the string functions, URLs, the retry rules, the error event and
// the sound handling of text values, listing values and retried uploads.
#include "openai/ozkHTTP_API_OpenAI_Base.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "base/ozkText.h"
#include "http/ozkIdHTTP.h"
#include "net/ozkIdException.h"
#include "openai/ozkHTTP_API_OpenAI_Client.h"
#include "openai/ozkOpenAITestServer.h"

using ozktest::TCannedResponse;
using ozktest::TOpenAIRecordingServer;
using ozktest::TRecordedRequest;

namespace {

// The client with its protected steps in reach and the retry pauses recorded, not slept.
class TTestClient : public TozkHTTP_API_OpenAI {
 public:
  using TozkHTTP_API_OpenAI::DoPostMultipart;
  using TozkHTTP_API_OpenAI::GetBaseURL;
  // Each pause the client asks for, in milliseconds, is recorded here instead of slept, so a test
  // can check both how many pauses there were and how long each was.
  std::vector<int> Waits;
  // Compared with the server's count, this shows whether an attempt failed before any request
  // reached the server, as with the refused connection, where this is 1 and the server never sees
  // anything.
  int Gets = 0; // attempts that reached the executor

 protected:
  // Because this override does not sleep, a retried test costs no real time; the 429 test expects
  // three entries of 1500 here.
  void DoRetryWait(int aMilliseconds) override { Waits.push_back(aMilliseconds); }
  // Counts the attempt and then hands it to the base executor unchanged, so requests behave as
  // they would without the test subclass.
  std::u16string ExecuteGet(const std::u16string& aURL, const TStringList* aHeaders) override {
    ++Gets;
    return TozkHTTP_API_OpenAI::ExecuteGet(aURL, aHeaders);
  }
};

// Must be called before any request: it sets the key, points the base URL at the recording
// server's origin, and sets a read timeout of 5000 ms. The base URL test shows that "/v1" is
// appended to this origin.
void PointAt(TozkHTTP_API_OpenAI& aClient, const TOpenAIRecordingServer& aServer) {
  aClient.OpenAIOptions().SetApiKey(u"sk-test");
  aClient.OpenAIOptions().SetBaseURL(aServer.Origin());
  aClient.OpenAIOptions().HttpOptions().SetReadTimeout(5000);
}

// Builds a responder that ignores the request and its index, so every attempt gets the same
// status, reason and body with a JSON content type. The strings are moved into the lambda, so the
// responder owns its own copies.
TOpenAIRecordingServer::TResponder Always(int aStatus, std::string aReason, std::string aBody) {
  return [aStatus, aReason = std::move(aReason), aBody = std::move(aBody)](const TRecordedRequest&,
                                                                           int) {
    return TCannedResponse{aStatus, aReason, aBody, "application/json"};
  };
}

// Makes a fresh directory under /tmp with mkdtemp, which fills in the X's of the template in
// place. The destructor removes the whole tree, including any files a test wrote.
struct TTempDir {
  TTempDir() {
    char lTemplate[] = "/tmp/ozk_rest_XXXXXX";
    Path = ::mkdtemp(lTemplate);
  }
  ~TTempDir() { std::filesystem::remove_all(Path); }
  // The file is written in binary mode, so bytes such as \x01 and line ends go out unchanged. The
  // temporary stream is closed at the end of the statement, so the file is complete when its path
  // is returned. A name may include a subdirectory, but that directory must already exist.
  std::string Write(const std::string& aName, const std::string& aData) const {
    std::string lPath = Path + "/" + aName;
    std::ofstream(lPath, std::ios::binary).write(aData.data(), static_cast<long>(aData.size()));
    return lPath;
  }
  std::string Path;
};

} // namespace

TEST(OpenAIStrings, EscapeJSONStringPerUTF16Unit) {
  struct {
    std::u16string In, Out;
  } lCases[] = {
      {u"plain text 123", u"plain text 123"},
      {u"\b\t\n\f\r", u"\\b\\t\\n\\f\\r"},
      {u"\"/\\", u"\\\"\\/\\\\"},
      {std::u16string(u"\x01\x0B\x1F\x7F", 4), u"\\u0001\\u000B\\u001F\\u007F"},
      {u"\u00E9\u20AC", u"\\u00E9\\u20AC"},
      // Outside the basic plane: both halves of the surrogate pair.
      {u"\U0001F600", u"\\uD83D\\uDE00"},
      {u"", u""},
  };
  // Each failure prints the input as UTF-8, so the failing case can be identified.
  for (const auto& c : lCases) EXPECT_EQ(EscapeJSONString(c.In), c.Out) << UTF16ToUTF8(c.In);
}

// Unreserved characters pass through and everything else becomes '%' plus hex. Each UTF-16 unit is
// encoded by its own value, not by its UTF-8 bytes: é (0xE9) gives "%E9", and € (0x20AC) gives the
// four digits "%20AC".
TEST(OpenAIStrings, PercentEncodePerUTF16Unit) {
  EXPECT_EQ(PercentEncode(u"AZaz09-._~"), u"AZaz09-._~");
  EXPECT_EQ(PercentEncode(u" \"&=?/"), u"%20%22%26%3D%3F%2F");
  EXPECT_EQ(PercentEncode(u"\u00E9"), u"%E9");
  EXPECT_EQ(PercentEncode(u"\u20AC"), u"%20AC");
  // The explicit count of 1 is needed here, because a string built from the literal u"\0" would be
  // empty.
  EXPECT_EQ(PercentEncode(std::u16string(1, u'\0')), u"%00");
}

// The default origin gets "/v1" appended, and a trailing slash on a custom origin is dropped
// first. With the Azure provider, the base URL is built from the resource name and the deployment
// id instead.
TEST(OpenAIDispatch, BaseURLs) {
  TTestClient lClient;
  EXPECT_EQ(lClient.GetBaseURL(), u"https://api.openai.com/v1");
  lClient.OpenAIOptions().SetBaseURL(u"http://127.0.0.1:9/");
  EXPECT_EQ(lClient.GetBaseURL(), u"http://127.0.0.1:9/v1");
  lClient.OpenAIOptions().SetProvider(oapvAzure);
  lClient.OpenAIOptions().AzureOptions().SetResourceName(u"contoso");
  lClient.OpenAIOptions().AzureOptions().SetDeploymentId(u"gpt4");
  EXPECT_EQ(lClient.GetBaseURL(), u"https://contoso.openai.azure.com/openai/deployments/gpt4");
}

// With retry enabled and the default count, the server sees four requests and the client never
// pauses, since pauses belong to 429 answers. The exception that escapes carries the status, the
// raw body as ErrorMessage, and a message ending in ". " followed by the body.
TEST(OpenAIDispatch, ServerErrorIsRetriedWithoutPauseAndTheLastFailurePropagates) {
  const std::string lBody = R"({"error":{"message":"boom"}})";
  TOpenAIRecordingServer lServer(Always(500, "Internal Server Error", lBody));
  TTestClient lClient;
  PointAt(lClient, lServer);
  lClient.OpenAIOptions().RetryOptions().SetEnabled(true);
  try {
    lClient._GetModels();
    ADD_FAILURE() << "no exception";
  } catch (const EIdHTTPProtocolException& e) {
    EXPECT_EQ(e.ErrorCode(), 500);
    EXPECT_EQ(UTF16ToUTF8(e.ErrorMessage()), lBody);
    const std::string lMessage = UTF16ToUTF8(e.Message());
    EXPECT_NE(lMessage.find("500"), std::string::npos) << lMessage;
    // The body here is 28 characters, so this takes the last 30 characters of the message and
    // expects ". " followed by the body.
    EXPECT_EQ(lMessage.substr(lMessage.size() - lBody.size() - 2), ". " + lBody);
  }
  EXPECT_EQ(lServer.Count(), 4);
  EXPECT_EQ(lClient.Gets, 4);
  EXPECT_TRUE(lClient.Waits.empty());
}

TEST(OpenAIDispatch, TooManyRequestsPausesForWaitAfterEachFailure) {
  TOpenAIRecordingServer lServer(Always(429, "Too Many Requests", "{}"));
  TTestClient lClient;
  PointAt(lClient, lServer);
  lClient.OpenAIOptions().RetryOptions().SetEnabled(true);
  // Two retries mean three requests in total. Per the wait list below, there is one 1500 ms pause
  // after each of those three answers.
  lClient.OpenAIOptions().RetryOptions().SetRetries(2);
  lClient.OpenAIOptions().RetryOptions().SetWait(1500);
  EXPECT_THROW(lClient._RetrieveRun(u"thread_1", u"run_1"), EIdHTTPProtocolException);
  EXPECT_EQ(lServer.Count(), 3);
  // The pause follows every 429, the last one included, before the retry count is checked.
  EXPECT_EQ(lClient.Waits, (std::vector<int>{1500, 1500, 1500}));
}

TEST(OpenAIDispatch, RetryEndsWithTheFirstSuccess) {
  // Indexes 0 and 1 answer 503 and index 2 answers 200, so the retry loop must stop at the third
  // request and return a parsed run.
  TOpenAIRecordingServer lServer([](const TRecordedRequest&, int aIndex) {
    if (aIndex < 2) return TCannedResponse{503, "Service Unavailable", "{}", "application/json"};
    return TCannedResponse{200, "OK", R"({"id":"run_1","status":"completed"})", "application/json"};
  });
  TTestClient lClient;
  PointAt(lClient, lServer);
  lClient.OpenAIOptions().RetryOptions().SetEnabled(true);
  auto lRun = lClient.RetrieveRun(u"thread_1", u"run_1");
  EXPECT_EQ(lRun->Status(), u"completed");
  EXPECT_EQ(lServer.Count(), 3);
  // A retry repeats the same target, with no change to the path or query.
  EXPECT_EQ(lServer.Request(0).Target, lServer.Request(2).Target);
}

// Retry is off unless enabled, so a 500 is thrown after a single request.
TEST(OpenAIDispatch, RetryOffSendsOnce) {
  TOpenAIRecordingServer lServer(Always(500, "Internal Server Error", "{}"));
  TTestClient lClient;
  PointAt(lClient, lServer);
  EXPECT_THROW(lClient._ListFiles(), EIdHTTPProtocolException);
  EXPECT_EQ(lServer.Count(), 1);
}

TEST(OpenAIDispatch, RefusedConnectionIsNotRetried) {
  // A port that was just free: bound, then closed without listening.
  int lFd = ::socket(AF_INET, SOCK_STREAM, 0);
  // The port is left at zero by value-initialisation, so bind picks a free loopback port and
  // getsockname reads it back. The socket is never listening, so connecting to it is refused, and
  // keeping it open until the end holds the port for the test.
  sockaddr_in lAddress{};
  lAddress.sin_family = AF_INET;
  lAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // getsockname both reads and updates this length, so it must start as the size of the address.
  socklen_t lLength = sizeof lAddress;
  ASSERT_EQ(::bind(lFd, reinterpret_cast<sockaddr*>(&lAddress), lLength), 0);
  ASSERT_EQ(::getsockname(lFd, reinterpret_cast<sockaddr*>(&lAddress), &lLength), 0);
  TTestClient lClient;
  // ntohs converts the port from network byte order before it is written into the URL.
  lClient.OpenAIOptions().SetBaseURL(u"http://127.0.0.1:" + IntToStr(ntohs(lAddress.sin_port)));
  lClient.OpenAIOptions().RetryOptions().SetEnabled(true);
  lClient.OpenAIOptions().RetryOptions().SetWait(1);
  try {
    lClient._GetModels();
    ADD_FAILURE() << "no exception";
  } catch (const EIdHTTPProtocolException&) {
    ADD_FAILURE() << "a refused connection is not an HTTP status";
  } catch (const EIdSocketError& e) {
    EXPECT_EQ(e.LastError(), 10061);
  }
  ::close(lFd);
  // One attempt and no pause show that a socket error ends the call without any retry, even with
  // retry enabled.
  EXPECT_EQ(lClient.Gets, 1);
  EXPECT_TRUE(lClient.Waits.empty());
}

// With a handler set, the failure goes to the handler instead of being thrown, and the typed
// method returns a run parsed from empty text. That is why Id and Status are empty even though the
// body held an id.
TEST(OpenAIDispatch, ErrorEventGivesAnObjectBuiltFromEmptyText) {
  TOpenAIRecordingServer lServer(Always(500, "Internal Server Error", R"({"id":"x"})"));
  TTestClient lClient;
  PointAt(lClient, lServer);
  lClient.OpenAIOptions().RetryOptions().SetEnabled(true);
  std::vector<std::u16string> lSeen;
  // Captures lSeen by reference so each call to the handler can be counted after the request
  // returns.
  lClient.OnHTTPAPIException = [&](TozkHTTPAPI_client*, Exception& e) {
    lSeen.push_back(e.Message());
  };
  std::unique_ptr<TozkOpenAIClass_Run> lRun = lClient.RetrieveRun(u"thread_1", u"run_1");
  ASSERT_TRUE(lRun);
  EXPECT_EQ(lRun->Id(), u"");
  EXPECT_EQ(lRun->Status(), u"");
  // The event swallowed the failure, so nothing was retried.
  EXPECT_EQ(lServer.Count(), 1);
  ASSERT_EQ(lSeen.size(), 1u);
}

// Every request copies the read timeout, log switch, file name, size limit and file count from the
// options into the executor. With logging on, the named file exists after the first request.
TEST(OpenAIDispatch, ExecutorTakesReadTimeoutAndLogSwitch) {
  TOpenAIRecordingServer lServer;
  TTempDir lDir;
  TTestClient lClient;
  PointAt(lClient, lServer);
  lClient.OpenAIOptions().HttpOptions().SetReadTimeout(4321);
  lClient.OpenAIOptions().LogOptions().SetEnabled(true);
  lClient.OpenAIOptions().LogOptions().SetFileName(UTF8ToUTF16(lDir.Path + "/first.txt"));
  lClient._GetModels();
  EXPECT_EQ(lClient.ReadTimeout(), 4321);
  EXPECT_TRUE(lClient.Log());
  EXPECT_EQ(UTF16ToUTF8(lClient.LogFileName()), lDir.Path + "/first.txt");
  EXPECT_TRUE(std::filesystem::exists(lDir.Path + "/first.txt"));
  // The rotation reaches the executor with every request.
  EXPECT_EQ(lClient.LogMaxFileSize(), 0);
  lClient.OpenAIOptions().LogOptions().SetMaxFileSize(4096);
  lClient.OpenAIOptions().LogOptions().SetMaxFiles(2);
  lClient._GetModels();
  EXPECT_EQ(lClient.LogMaxFileSize(), 4096);
  EXPECT_EQ(lClient.LogMaxFiles(), 2);
  // A new name while the switch stays on is taken only when the switch changes.
  lClient.OpenAIOptions().LogOptions().SetFileName(UTF8ToUTF16(lDir.Path + "/second.txt"));
  lClient._GetModels();
  EXPECT_EQ(UTF16ToUTF8(lClient.LogFileName()), lDir.Path + "/first.txt");
  lClient.OpenAIOptions().LogOptions().SetEnabled(false);
  lClient._GetModels();
  EXPECT_FALSE(lClient.Log());
  EXPECT_EQ(UTF16ToUTF8(lClient.LogFileName()), lDir.Path + "/second.txt");
}

// A retried upload must send the whole body again, not the end of the stream.
TEST(OpenAIDispatch, RetriedUploadSendsTheWholeBodyAgain) {
  // Only the first attempt fails, so exactly one retry follows and the second request must carry
  // the whole body again.
  TOpenAIRecordingServer lServer([](const TRecordedRequest&, int aIndex) {
    if (aIndex == 0) return TCannedResponse{500, "Internal Server Error", "{}", "application/json"};
    return TCannedResponse{200, "OK", R"({"id":"file-1"})", "application/json"};
  });
  TTempDir lDir;
  // The file is 70003 bytes and ends in "end". Comparing the two bodies byte for byte and checking
  // the file part against the file on disk would expose a body that was cut short.
  const std::string lFile = lDir.Write("manual.txt", std::string(70000, 'x') + "end");
  TTestClient lClient;
  PointAt(lClient, lServer);
  lClient.OpenAIOptions().RetryOptions().SetEnabled(true);
  // The untyped upload returns the raw response text, compared here as written.
  const std::u16string lAnswer = lClient._UploadFile(UTF8ToUTF16(lFile), u"assistants");
  EXPECT_EQ(lAnswer, u"{\"id\":\"file-1\"}");
  ASSERT_EQ(lServer.Count(), 2);
  const TRecordedRequest lFirst = lServer.Request(0), lSecond = lServer.Request(1);
  EXPECT_EQ(lSecond.Body, lFirst.Body);
  // The parts are split using the boundary taken from the request's Content-Type header.
  const auto lParts = ozktest::ParseMultipart(lSecond.Body, lSecond.Header("Content-Type"));
  ASSERT_EQ(lParts.size(), 2u);
  EXPECT_EQ(lParts[0].Data, ozktest::ReadFileBytes(lFile));
  EXPECT_EQ(lParts[1].Data, "assistants");
}

// A multipart member list: "file" and "image" become file parts, everything else plain fields
// in document order, each value its own text.
TEST(OpenAIDispatch, MultipartFieldsInDocumentOrder) {
  TOpenAIRecordingServer lServer;
  TTempDir lDir;
  const std::string lFile = lDir.Write("a.txt", "abc");
  TTestClient lClient;
  PointAt(lClient, lServer);
  // The "file" member is read as a path: its part carries the base name "a.txt" and the file's
  // bytes. The number 2 goes out as the text "2", in the same position it had in the JSON.
  lClient.DoPostMultipart(u"/files", u"{\"purpose\":\"fine tune\",\"file\":\"" +
                                         UTF8ToUTF16(lFile) + u"\",\"n\":2}");
  const TRecordedRequest lRequest = lServer.Request(0);
  const auto lParts = ozktest::ParseMultipart(lRequest.Body, lRequest.Header("Content-Type"));
  ASSERT_EQ(lParts.size(), 3u);
  EXPECT_EQ(lParts[0].Name, "purpose");
  EXPECT_EQ(lParts[0].Data, "fine tune");
  EXPECT_EQ(lParts[1].Name, "file");
  EXPECT_EQ(lParts[1].FileName, "a.txt");
  EXPECT_EQ(lParts[1].Data, "abc");
  EXPECT_EQ(lParts[2].Name, "n");
  EXPECT_EQ(lParts[2].Data, "2");
  // No beta marker and no JSON content type on an upload.
  EXPECT_EQ(lRequest.Header("OpenAI-Beta"), "");
}

// Plain fields were percent-encoded: a transcription prompt "two words, here" reached the
// server as "two%20words%2C%20here".
TEST(OpenAIDispatch, MultipartTextFieldsGoOutAsTheirUTF8Bytes) {
  // Two requests are sent: a transcription built from a typed request, and a raw JSON member list.
  TOpenAIRecordingServer lServer(Always(200, "OK", R"({"text":"ok"})"));
  TTempDir lDir;
  const std::string lAudio = lDir.Write("speech.wav", "RIFF....WAVE");
  TTestClient lClient;
  PointAt(lClient, lServer);
  TozkOpenAIClass_Request_Transcription lRequest;
  lRequest.SetModel(u"whisper-1");
  lRequest.SetFile(UTF8ToUTF16(lAudio));
  lRequest.SetPrompt(u"two words, here");
  lRequest.SetLanguage(u"fr");
  lClient.CreateTranscriptionFromFile(lRequest);
  // The JSON escapes \" decode to plain quotes, and é is sent as its UTF-8 bytes C3 A9. '%', '+',
  // '=' and '&' must reach the server unchanged.
  lClient.DoPostMultipart(u"/files", u"{\"purpose\":\"caf\u00e9 100% \\\"x\\\" a+b=c&d\"}");
  ASSERT_EQ(lServer.Count(), 2);
  const struct {
    int Request;
    std::string Name, Bytes;
  } lCases[] = {
      {0, "prompt", "two words, here"},
      {0, "language", "fr"},
      {1, "purpose", "caf\xC3\xA9 100% \"x\" a+b=c&d"},
  };
  for (const auto& c : lCases) {
    SCOPED_TRACE(c.Name);
    const std::string lBody = lServer.Request(c.Request).Body;
    // The search finds the part by its Content-Disposition name, and its body starts four bytes
    // after the blank line that ends the part's head.
    const std::string lHead = "Content-Disposition: form-data; name=\"" + c.Name + "\"";
    const size_t lAt = lBody.find(lHead);
    ASSERT_NE(lAt, std::string::npos) << lBody;
    const size_t lStart = lBody.find("\r\n\r\n", lAt);
    ASSERT_NE(lStart, std::string::npos);
    // The part's head has no transfer encoding, and its body is the text's bytes.
    EXPECT_EQ(lBody.substr(lAt, lStart - lAt).find("Transfer-Encoding"), std::string::npos)
        << lBody.substr(lAt, lStart - lAt);
    // The bytes are followed directly by CR LF and the next boundary's dashes. For "fr", this
    // compares the six characters "fr\r\n--".
    EXPECT_EQ(lBody.substr(lStart + 4, c.Bytes.size() + 4), c.Bytes + "\r\n--");
  }
}

// A missing file throws before any connection is made, so the server records nothing.
TEST(OpenAIDispatch, MissingUploadFileFailsBeforeAnythingIsSent) {
  TOpenAIRecordingServer lServer;
  TTestClient lClient;
  PointAt(lClient, lServer);
  EXPECT_THROW(lClient._UploadFile(u"/nonexistent/ozk/file.txt", u"assistants"), Exception);
  EXPECT_EQ(lServer.Count(), 0);
}

// A double quote in a text value used to end the JSON string and let the caller inject members;
// every text value is escaped now.
TEST(OpenAISoundBodies, TextValuesAreEscapedAndNeverEmbedded) {
  TOpenAIRecordingServer lServer;
  TTestClient lClient;
  PointAt(lClient, lServer);
  // The whole text is escaped into the one "model" string, so no "tools" member appears.
  lClient._CreateAssistant(u"gpt\",\"tools\":[{\"type\":\"code_interpreter\"}],\"x\":\"");
  // The C++ literal holds one backslash, which JSON doubles, giving asst_\\1 in the body. Text
  // that looks like an array or an object, as in the next two calls, also stays a string.
  lClient._CreateRun(u"thread_1", u"asst_\\1");
  lClient._CreateCompletion(u"m1", u"[1] hello");
  lClient._CreateEmbeddings(u"m1", u"{\"a\":1}");
  lClient._CreateVectorStoreFile(u"vs_1", u"file\"1");
  EXPECT_EQ(lServer.Request(0).Body,
            R"({"model":"gpt\",\"tools\":[{\"type\":\"code_interpreter\"}],\"x\":\""})");
  EXPECT_EQ(lServer.Request(1).Body, R"({"assistant_id":"asst_\\1"})");
  EXPECT_EQ(lServer.Request(2).Body, R"({"model":"m1","prompt":"[1] hello"})");
  EXPECT_EQ(lServer.Request(3).Body, R"({"model":"m1","input":"{\"a\":1}"})");
  EXPECT_EQ(lServer.Request(4).Body, R"({"file_id":"file\"1"})");
}

// Paths with a quote, a slash, a backslash and non-ASCII letters reach the file system unchanged
// through the basic and the typed uploads.
TEST(OpenAISoundBodies, UploadPathsReachTheFileSystemUnchanged) {
  TOpenAIRecordingServer lServer;
  TTempDir lDir;
  // This subdirectory must exist before Write. The file name adds a quote, a backslash, ü and € in
  // UTF-8.
  std::filesystem::create_directory(lDir.Path + "/[sub]");
  const std::string lFile =
      lDir.Write("[sub]/we \"ird\" back\\slash \xC3\xBC\xE2\x82\xAC.txt", "payload \x01\x02");
  TTestClient lClient;
  PointAt(lClient, lServer);
  lClient._UploadFile(UTF8ToUTF16(lFile), u"assistants");
  TozkOpenAIClass_Request_UploadFile lRequest;
  lRequest.SetFile(UTF8ToUTF16(lFile));
  lRequest.SetPurpose(u"assistants");
  lClient.UploadFile(lRequest);
  // The upload leaves the request's File value as it was.
  EXPECT_EQ(lRequest.File(), UTF8ToUTF16(lFile));
  // A relative path that begins with "[" is a path too, not embedded JSON.
  const std::string lRelative = "[rel].txt";
  const std::string lOld = std::filesystem::current_path();
  // The working directory is switched so the relative name resolves inside the temp dir, and it is
  // set back after the two calls.
  std::filesystem::current_path(lDir.Path);
  lDir.Write(lRelative, "relative");
  lClient._UploadFile(UTF8ToUTF16(lRelative), u"assistants");
  TozkOpenAIClass_Request_Image_Variation lVariation;
  lVariation.SetImage(UTF8ToUTF16(lRelative));
  lClient.CreateImageVariation(lVariation);
  std::filesystem::current_path(lOld);

  // The four requests are two uploads of the absolute path, then an upload and an image variation
  // that both use the relative name. Each carries its file in a part named "file" or "image".
  ASSERT_EQ(lServer.Count(), 4);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const TRecordedRequest lSent = lServer.Request(i);
    const auto lParts = ozktest::ParseMultipart(lSent.Body, lSent.Header("Content-Type"));
    // Takes the first part named "file" or "image", whichever the request used.
    const auto lFilePart = std::find_if(lParts.begin(), lParts.end(), [](const auto& p) {
      return p.Name == "file" || p.Name == "image";
    });
    ASSERT_NE(lFilePart, lParts.end());
    EXPECT_EQ(lFilePart->Data, i < 2 ? std::string("payload \x01\x02") : std::string("relative"));
  }
}

TEST(OpenAITypedMethods, ResponsesBecomeNewObjects) {
  TOpenAIRecordingServer lServer([](const TRecordedRequest& aRequest, int) {
    TCannedResponse lAnswer;
    if (aRequest.Target == "/v1/threads/thread_1/runs/run_1")
      lAnswer.Body = R"({"id":"run_1","object":"thread.run","status":"in_progress"})";
    else if (aRequest.Target.rfind("/v1/threads/thread_1/messages", 0) == 0)
      lAnswer.Body = R"({"object":"list","data":[{"id":"msg_2","role":"assistant"},)"
                     R"({"id":"msg_1","role":"user"}]})";
    else if (aRequest.Target == "/v1/files/file-1/content")
      lAnswer.Body = "raw \"content\"\n";
    // Any other target, such as run_2 below, gets the default canned response.
    return lAnswer;
  });
  TTestClient lClient;
  PointAt(lClient, lServer);
  EXPECT_EQ(lClient.RetrieveRun(u"thread_1", u"run_1")->Status(), u"in_progress");
  // The messages keep the order of the response, so msg_2 comes first.
  auto lMessages = lClient.ListMessages(u"thread_1", 20, u"desc", u"", u"", u"run_1");
  ASSERT_EQ(lMessages->Messages().size(), 2u);
  EXPECT_EQ(lMessages->Messages()[0]->Id(), u"msg_2");
  // File content is returned as the raw text, without being parsed as JSON.
  EXPECT_EQ(lClient.RetrieveFileContent(u"file-1"), u"raw \"content\"\n");
  // An empty object with status 200 gives a run with empty members.
  auto lEmpty = lClient.RetrieveRun(u"thread_1", u"run_2");
  EXPECT_EQ(lEmpty->Id(), u"");
  EXPECT_EQ(lEmpty->Status(), u"");
}

// A line break inside the key used to end the header line, so the rest of the key went out as
// header lines of its own.
TEST(OpenAISoundBodies, LineBreakInsideACredentialIsRefusedBeforeSending) {
  TOpenAIRecordingServer lServer;
  TTestClient lClient;
  PointAt(lClient, lServer);
  // A line break inside the key is refused for both providers, before any connection is made.
  for (auto lProvider : {oapvOpenAI, oapvAzure}) {
    lClient.OpenAIOptions().SetProvider(lProvider);
    lClient.OpenAIOptions().SetApiKey(u"sk-test\r\nX-Injected: yes");
    EXPECT_THROW(lClient._ListFiles(), EArgumentException);
  }
  lClient.OpenAIOptions().SetProvider(oapvOpenAI);
  lClient.OpenAIOptions().SetApiKey(u"sk-test");
  lClient.OpenAIOptions().SetOrganization(u"org-1\nX-Injected: yes");
  // The organization value is checked as well. The server count of zero below shows that none of
  // the three attempts sent anything.
  EXPECT_THROW(lClient._UploadFile(u"/nonexistent", u"assistants"), EArgumentException);
  EXPECT_EQ(lServer.Count(), 0);
  // A key pasted with its line end still works, without the line end.
  lClient.OpenAIOptions().SetOrganization(u"");
  // A trailing CR LF is trimmed instead of refused, so the request goes out with "Bearer sk-test".
  lClient.OpenAIOptions().SetApiKey(u"sk-test\r\n");
  lClient._ListFiles();
  ASSERT_EQ(lServer.Count(), 1);
  EXPECT_EQ(lServer.Request(0).Header("Authorization"), "Bearer sk-test");
  // The recorded Header lookup gives an empty string for an absent header, so this shows that no
  // injected line reached the server.
  EXPECT_EQ(lServer.Request(0).Header("X-Injected"), "");
}
