// Files attached to a message and structured output, on the wire of each API: the component
// against the recording loopback server, request bodies checked against the request schemas of
// the API description and for the members that carry the files and the format; and the files
// and schemas refused before anything is sent.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "ai/ozkAI.h"
#include "base/ozkText.h"
#include "openai/ozkHTTP_API_OpenAI_SchemaCheck.h"
#include "openai/ozkOpenAITestServer.h"

namespace {

namespace fs = std::filesystem;
using ozktest::TCannedResponse;
using ozktest::TOpenAIRecordingServer;
using ozktest::TRecordedRequest;

// A PNG's signature and the start of its header chunk, and a text file; their base64 forms
// were worked out apart from the code under test.
const std::string cPNG("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR", 16);
// The expected encoded forms, compared verbatim inside the request bodies.
const std::string cPNGBase64 = "iVBORw0KGgoAAAANSUhEUg==";
const std::string cNotes = "meeting notes\n";
const std::string cNotesBase64 = "bWVldGluZyBub3Rlcwo=";
// The schema given to the component; cSchemaText below is the same text in UTF-8, which the format
// members must carry unchanged.
const char16_t cSchema[] = u"{\"type\":\"object\",\"properties\":{\"city\":{\"type\":\"string\"}},"
                           u"\"required\":[\"city\"],\"additionalProperties\":false}";

// Files in a directory of their own, removed with the object.
struct TFiles {
  // The process id in the name keeps test processes running side by side from sharing a directory.
  fs::path Dir = fs::temp_directory_path() / ("ozk_attach_" + std::to_string(::getpid()));
  TFiles() { fs::create_directories(Dir); }
  ~TFiles() { fs::remove_all(Dir); }
  std::u16string Write(const std::string& aName, const std::string& aBytes) const {
    // Binary mode writes the bytes unchanged; the temporary stream is closed at the end of the
    // statement, so the file is complete before its path is returned.
    std::ofstream(Dir / aName, std::ios::binary) << aBytes;
    return UTF8ToUTF16((Dir / aName).string());
  }
};

TCannedResponse Json(std::string aBody) {
  TCannedResponse lResponse;
  lResponse.Body = std::move(aBody);
  return lResponse;
}

// What each API's requests are answered with, by path.
TCannedResponse Answer(const TRecordedRequest& aRequest, int) {
  // Answers by exact path only; the request index is ignored and any unlisted path gets "{}".
  const std::string& lPath = aRequest.Target;
  if (lPath == "/v1/files")
    return Json(R"({"id":"file-9","object":"file","bytes":14,"created_at":1,)"
                R"("filename":"notes.txt","purpose":"user_data"})");
  // A 404, as from a server without conversations; the Responses run is still expected to
  // complete.
  if (lPath == "/v1/conversations") {
    TCannedResponse l404 =
        Json(R"({"error":{"message":"Not found","type":"invalid_request_error"}})");
    l404.Status = 404;
    l404.Reason = "Not Found";
    return l404;
  }
  // The answer text is an object the schema accepts, so structured output has a valid reply.
  if (lPath == "/v1/responses")
    return Json(R"({"id":"resp_1","object":"response","created_at":1,"status":"completed",)"
                R"("model":"m","output":[{"type":"message","id":"msg_2","role":"assistant",)"
                R"("content":[{"type":"output_text","text":"{\"city\":\"Oslo\"}",)"
                R"("annotations":[]}]}]})");
  if (lPath == "/v1/chat/completions")
    return Json(R"({"id":"chatcmpl-1","object":"chat.completion","created":1,"model":"m",)"
                R"("choices":[{"index":0,"message":{"role":"assistant",)"
                R"("content":"{\"city\":\"Oslo\"}"},"finish_reason":"stop"}]})");
  if (lPath == "/v1/assistants")
    return Json(R"({"id":"asst_1","object":"assistant","created_at":1,"model":"m"})");
  if (lPath == "/v1/threads") return Json(R"({"id":"thread_1","object":"thread","created_at":1})");
  if (lPath == "/v1/threads/thread_1/messages")
    return Json(R"({"id":"msg_1","object":"thread.message","created_at":1,"role":"user"})");
  // The run is already completed when created.
  if (lPath == "/v1/threads/thread_1/runs")
    return Json(R"({"id":"run_1","object":"thread.run","created_at":1,"status":"completed"})");
  return Json("{}");
}

std::string SchemaFile(const char* aName) {
  // Schema files are looked up in the directory named by OZK_AI_SCHEMA_DIR.
  return std::string(OZK_AI_SCHEMA_DIR) + "/" + aName;
}

struct TWireCase {
  const char* Name;
  TozkAI_OpenAI_API API;
  // The request that carries the message, the schema file and schema it must satisfy, and the
  // members it must hold.
  const char* MessagePath;
  const char* SchemaFile;
  const char16_t* Schema;
  // Each entry is searched for verbatim in the body, so member order and the lack of spaces both
  // matter.
  std::vector<std::string> MessageHolds;
  // The request that carries the format (the run's, for Assistants) and what it must hold.
  const char* FormatPath;
  std::vector<std::string> FormatHolds;
  // The purposes of the uploads, in order.
  std::vector<std::string> Purposes;
};

class AttachmentsOnTheWire : public testing::TestWithParam<TWireCase> {};

const std::string cSchemaText =
    R"({"type":"object","properties":{"city":{"type":"string"}},"required":["city"],)"
    R"("additionalProperties":false})";

// The name generator gives each instance its case's Name, such as Responses.
INSTANTIATE_TEST_SUITE_P(
    ThreeAPIs, AttachmentsOnTheWire,
    testing::Values(
        TWireCase{"Responses",
                  oaapiResponses,
                  "/v1/responses",
                  "responses_request_schemas.json",
                  u"CreateResponse",
                  {R"("content":[{"type":"input_text","text":"Where was this?"},)"
                   R"({"type":"input_image","image_url":"data:image/png;base64,)" +
                   cPNGBase64 +
                   R"(","detail":"auto"},)"
                   R"({"type":"input_file","file_id":"file-9"}])"},
                  "/v1/responses",
                  {R"("text":{"format":{"type":"json_schema","name":"answer","schema":)" +
                   cSchemaText + R"(,"strict":true}})"},
                  {"user_data"}},
        TWireCase{"Chat",
                  oaapiChatCompletions,
                  "/v1/chat/completions",
                  "chat_request_schemas.json",
                  u"CreateChatCompletionRequest",
                  {R"("content":[{"type":"text","text":"Where was this?"},)"
                   R"({"type":"image_url","image_url":{"url":"data:image/png;base64,)" +
                   cPNGBase64 +
                   R"("}},)"
                   R"({"type":"file","file":{"filename":"notes.txt",)"
                   R"("file_data":"data:text/plain;base64,)" +
                   cNotesBase64 + R"("}}])"},
                  "/v1/chat/completions",
                  {R"("response_format":{"type":"json_schema","json_schema":{"name":"answer",)"
                   R"("schema":)" +
                   cSchemaText + R"(,"strict":true}})"},
                  {}},
        TWireCase{"Assistants",
                  oaapiAssistants,
                  "/v1/threads/thread_1/messages",
                  "assistants_request_schemas.json",
                  u"CreateMessageRequest",
                  {R"("content":[{"type":"text","text":"Where was this?"},)"
                   R"({"type":"image_file","image_file":{"file_id":"file-9"}}])",
                   R"("attachments":[{"file_id":"file-9","tools":[{"type":"file_search"}]}])"},
                  "/v1/threads/thread_1/runs",
                  {R"("response_format":{"type":"json_schema","json_schema":{"name":"answer",)"
                   R"("schema":)" +
                   cSchemaText + R"(,"strict":true}})"},
                  {"vision", "assistants"}}),
    [](const testing::TestParamInfo<TWireCase>& aInfo) { return std::string(aInfo.param.Name); });

TEST_P(AttachmentsOnTheWire, ImagesFilesAndTheFormatAsTheAPIDescribesThem) {
  const TWireCase& lCase = GetParam();
  TFiles lFiles;
  TOpenAIRecordingServer lServer(Answer);
  TozkAIOpenAIAssistant lAssistant;
  lAssistant.OpenAIOptions().SetApiKey(u"sk-test");
  lAssistant.OpenAIOptions().SetBaseURL(lServer.Origin());
  // No retries, so a failed request shows at once instead of being repeated.
  lAssistant.OpenAIOptions().RetryOptions().SetRetries(0);
  lAssistant.SetAPI(lCase.API);
  lAssistant.AssistantOptions().SetModel(u"m");
  // With no name given the schema is named "answer", as FormatHolds expects.
  lAssistant.AssistantOptions().SetAnswerSchema(cSchema);
  lAssistant.CreateAssistant();
  lAssistant.CreateThread();
  const std::u16string lThreadId = lAssistant.Thread()->Id();

  lAssistant.SetNextMessageAttachments(
      {lFiles.Write("photo.png", cPNG), lFiles.Write("notes.txt", cNotes)});
  lAssistant.CreateMessageText(lThreadId, u"Where was this?", u"user");
  // The attachments apply to one message only and are cleared once it is sent.
  EXPECT_TRUE(lAssistant.NextMessageAttachments().empty());
  std::unique_ptr<TozkOpenAIClass_Run> lRun = lAssistant.CreateRunAndWait(lThreadId, 5000);
  ASSERT_TRUE(lRun);
  EXPECT_EQ(lRun->Status(), u"completed");

  ozktest::TSchemaChecker lChecker(SchemaFile(lCase.SchemaFile));
  ASSERT_TRUE(lChecker.Loaded());
  std::vector<std::string> lPurposes;
  bool lSawMessage = false;
  bool lSawFormat = false;
  for (int i = 0; i < lServer.Count(); ++i) {
    const TRecordedRequest lRequest = lServer.Request(i);
    if (lRequest.Target == "/v1/files") {
      // In the multipart upload the purpose value stands alone between its part's blank line and
      // the next CR LF.
      for (const char* lPurpose : {"user_data", "vision", "assistants"})
        if (lRequest.Body.find(std::string("\r\n\r\n") + lPurpose + "\r\n") != std::string::npos)
          lPurposes.push_back(lPurpose);
      continue;
    }
    // Only the first request to the message path is checked; for Responses the same request is
    // also checked for the format below.
    if (lRequest.Target == lCase.MessagePath && !lSawMessage) {
      lSawMessage = true;
      EXPECT_EQ(lChecker.Check(UTF8ToUTF16(lRequest.Body), lCase.Schema), "") << lRequest.Body;
      for (const std::string& lPart : lCase.MessageHolds)
        EXPECT_NE(lRequest.Body.find(lPart), std::string::npos)
            << "missing " << lPart << "\nin " << lRequest.Body;
    }
    if (lRequest.Target == lCase.FormatPath) {
      lSawFormat = true;
      for (const std::string& lPart : lCase.FormatHolds)
        EXPECT_NE(lRequest.Body.find(lPart), std::string::npos)
            << "missing " << lPart << "\nin " << lRequest.Body;
    }
  }
  EXPECT_TRUE(lSawMessage);
  EXPECT_TRUE(lSawFormat);
  // The order counts: the image is uploaded before the text file.
  EXPECT_EQ(lPurposes, lCase.Purposes);
}

// Every refusal happens before a request, names what is wrong, and leaves no attachment behind.
TEST(AttachmentsRefused, BeforeAnythingIsSentNamingTheFile) {
  TFiles lFiles;
  // A .png name with text content: the check goes by the bytes, not the extension.
  const std::u16string lPicture = lFiles.Write("picture.png", "plain text, not a picture");
  const std::u16string lHuge = lFiles.Write("huge.png", cPNG);
  // 20 MiB plus one byte (20971521), with a valid PNG start, so only the size is wrong.
  fs::resize_file(lFiles.Dir / "huge.png", uintmax_t{20} * 1024 * 1024 + 1);
  const std::u16string lMissing = UTF8ToUTF16((lFiles.Dir / "missing.jpg").string());
  const std::u16string lGood = lFiles.Write("good.png", cPNG);
  struct TCase {
    std::u16string Path;
    std::u16string Says;
  } const cCases[] = {
      {lMissing, u"cannot be read"},
      {lPicture, u"is not a PNG, JPEG, GIF or WebP image"},
      {lHuge, u"larger than 20 MiB"},
  };
  // Each of the three refusals under each API: nine runs, each with a fresh server and component.
  for (TozkAI_OpenAI_API lAPI : {oaapiResponses, oaapiChatCompletions, oaapiAssistants}) {
    for (const TCase& lCase : cCases) {
      TOpenAIRecordingServer lServer(Answer);
      TozkAIOpenAIAssistant lAssistant;
      lAssistant.OpenAIOptions().SetApiKey(u"sk-test");
      lAssistant.OpenAIOptions().SetBaseURL(lServer.Origin());
      lAssistant.SetAPI(lAPI);
      lAssistant.AssistantOptions().SetModel(u"m");
      lAssistant.CreateAssistant();
      lAssistant.CreateThread();
      // Setup requests are cleared so the count below holds only those the message caused.
      lServer.Clear();
      // A good file before the bad one: nothing of it is uploaded either.
      lAssistant.SetNextMessageAttachments({lGood, lCase.Path});
      try {
        lAssistant.CreateMessageText(lAssistant.Thread()->Id(), u"Look", u"user");
        ADD_FAILURE() << "accepted " << UTF16ToUTF8(lCase.Path);
      } catch (const Exception& e) {
        EXPECT_NE(e.Message().find(lCase.Path), std::u16string::npos) << UTF16ToUTF8(e.Message());
        EXPECT_NE(e.Message().find(lCase.Says), std::u16string::npos) << UTF16ToUTF8(e.Message());
      }
      // Not even the good file was uploaded: all files are checked before any upload.
      EXPECT_EQ(lServer.Count(), 0) << UTF16ToUTF8(lCase.Path);
      // A refused message still clears the pending attachments.
      EXPECT_TRUE(lAssistant.NextMessageAttachments().empty());
    }
  }
}

TEST(AnswerSchema, InvalidSchemasAreRefusedWithWhereTheyGoWrong) {
  struct TCase {
    const char16_t* Schema;
    const char16_t* Name;
    const char16_t* Says;
  } const cCases[] = {
      {u"{\"type\":\"object\",}", u"answer",
       u"unexpected '}' where a member name belongs at character 18"},
      {u"{\"type\":\"object\"", u"answer", u"unexpected end of the text"},
      {u"[1, 2]", u"answer", u"must be a JSON object"},
      {u"{\"a\":tru}", u"answer", u"at character 6"},
      {u"{} {}", u"answer", u"after the JSON value at character 4"},
      {u"{}", u"no spaces", u"must be 1 to 64 letters"},
  };
  for (const TCase& lCase : cCases) {
    TozkAI_OpenAI_Assistant_Options lOptions;
    try {
      lOptions.SetAnswerSchema(lCase.Schema, lCase.Name);
      ADD_FAILURE() << "accepted " << UTF16ToUTF8(lCase.Schema);
    } catch (const EozkAI_OpenAI_Assistant& e) {
      EXPECT_NE(e.Message().find(lCase.Says), std::u16string::npos) << UTF16ToUTF8(e.Message());
    }
    // A refused schema leaves the answer format at plain text.
    EXPECT_EQ(lOptions.AnswerFormat(), oaafText);
  }
  // Valid JSON of every kind inside the object passes; the options copy it.
  TozkAI_OpenAI_Assistant_Options lOptions;
  // Surrounding spaces, nested arrays, exponents, literals and escapes all pass; the name may hold
  // an underscore and a digit.
  lOptions.SetAnswerSchema(u" {\"a\":[1,-2.5e3,true,false,null,\"\\u00e9\\n\"],\"b\":{}} ", u"x_1");
  TozkAI_OpenAI_Assistant_Options lCopy;
  // Assign carries over the answer format and the schema's name.
  lCopy.Assign(lOptions);
  EXPECT_EQ(lCopy.AnswerFormat(), oaafJSONSchema);
  EXPECT_EQ(lCopy.AnswerSchemaName(), u"x_1");
}

} // namespace
