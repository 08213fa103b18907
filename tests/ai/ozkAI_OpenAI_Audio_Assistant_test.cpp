// The assistant workflow against a recording fake client: the requests each operation sends,
// the run wait's polling rules, ownership of the current assistant and thread, vector stores.
#include "ai/ozkAI_OpenAI_Audio_Assistant.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "ozkAITestFakeClient.h"
#include "support/ozkTestUtil.h"

using ozktest::TFakeAssistant;
using ozktest::TTempFile;

namespace {

// Builds a run answer whose id is always "run_1" and whose thread is always "thread_1", so every
// poll URL checked below is .../threads/thread_1/runs/run_1. Only the status varies, and it is
// spliced in unescaped, so callers pass plain status words.
std::u16string RunJSON(const std::u16string& aStatus) {
  return u"{\"id\":\"run_1\",\"object\":\"thread.run\",\"thread_id\":\"thread_1\",\"status\":\"" +
         aStatus + u"\"}";
}

// Substring test for headers and bodies that hold more than the part under check, so the checks do
// not depend on the other fields or their order.
bool Contains(const std::u16string& aText, const std::u16string& aPart) {
  return aText.find(aPart) != std::u16string::npos;
}

// A component that already holds the assistant "asst_1".
void GiveAssistant(TFakeAssistant& aAssistant) {
  // The reply is queued before the call because the fake answers requests in the order its replies
  // were queued, one reply per request.
  aAssistant.Fake.Reply(u"{\"id\":\"asst_1\",\"object\":\"assistant\",\"temperature\":1}");
  aAssistant.GetAssistant(u"asst_1");
  // Clearing the record lets each test index from the operation under test, so Requests[0] is that
  // operation's first request rather than this fetch.
  aAssistant.Fake.Requests.clear();
}

} // namespace

// HasOpenAI is false before any operation, and the OnCreateOpenAI hook counts how many times the
// client is made.
TEST(TozkAI_OpenAI_Assistant, ClientIsMadeOnFirstUseAndTakesOptionChangesAtTheNextOperation) {
  TFakeAssistant lAssistant;
  EXPECT_FALSE(lAssistant.HasOpenAI());
  int lCreated = 0;
  lAssistant.OnCreateOpenAI = [&](TozkHTTP_API_OpenAI&) { ++lCreated; };
  lAssistant.Fake.Reply(u"{\"id\":\"thread_1\"}");
  lAssistant.Fake.Reply(u"{\"id\":\"thread_2\"}");
  lAssistant.CreateThread();
  // Both options change between the two calls. The checks below show that the second request
  // carries the new key and base URL while the hook ran only once.
  lAssistant.OpenAIOptions().SetApiKey(u"sk-second");
  lAssistant.OpenAIOptions().SetBaseURL(u"http://other.invalid/");
  lAssistant.CreateThread();
  EXPECT_EQ(lCreated, 1);
  ASSERT_EQ(lAssistant.Fake.Requests.size(), 2u);
  // "sk-test" is the key the fake starts with. Matching the trailing CR LF means a longer key that
  // merely begins with it would fail.
  EXPECT_TRUE(Contains(lAssistant.Fake.Requests[0].Headers, u"Authorization: Bearer sk-test\r\n"));
  EXPECT_EQ(lAssistant.Fake.Requests[0].URL, u"http://fake.invalid/v1/threads");
  EXPECT_TRUE(
      Contains(lAssistant.Fake.Requests[1].Headers, u"Authorization: Bearer sk-second\r\n"));
  EXPECT_EQ(lAssistant.Fake.Requests[1].URL, u"http://other.invalid/v1/threads");
  // A fresh, empty thread request.
  EXPECT_EQ(lAssistant.Fake.Requests[1].Body, u"{}");
  // The second CreateThread replaces the current thread with the one it created.
  EXPECT_EQ(lAssistant.Thread()->Id(), u"thread_2");
}

TEST(TozkAI_OpenAI_Assistant, CreateAssistantSendsTheOptionsEscapedWithTheEnabledTools) {
  TFakeAssistant lAssistant;
  TozkAI_OpenAI_Assistant_Options& lOptions = lAssistant.AssistantOptions();
  lOptions.SetName(u"Math \"Tutor\"");
  lOptions.SetModel(u"gpt\\4");
  lOptions.Instructions().SetText(u"Be brief.\r\nUse code.");
  // Temperature 2 and top_p 0 are still written out: a zero top_p is sent, not dropped.
  lOptions.SetTemperature(2);
  lOptions.SetTopP(0);
  // File search is enabled before the code interpreter, yet the body lists code_interpreter first,
  // so the tool order comes from the writer, not from the order of the calls.
  lOptions.Tools().FileSearch().SetEnabled(true);
  lOptions.Tools().CodeInterpreter().SetEnabled(true);
  lAssistant.Fake.Reply(u"{\"id\":\"asst_9\",\"object\":\"assistant\"}");
  // The returned pointer is the same object that Assistant() reports afterwards.
  TozkOpenAIClass_Assistant* lResult = lAssistant.CreateAssistant();
  ASSERT_NE(lResult, nullptr);
  EXPECT_EQ(lResult, lAssistant.Assistant());
  EXPECT_EQ(lResult->Id(), u"asst_9");

  ASSERT_EQ(lAssistant.Fake.Requests.size(), 1u);
  const ozktest::TFakeExchange& lSent = lAssistant.Fake.Requests[0];
  EXPECT_EQ(lSent.Method, u"POST");
  EXPECT_EQ(lSent.URL, u"http://fake.invalid/v1/assistants");
  // No tool_resources appear because no vector store name was set.
  EXPECT_EQ(lSent.Body, u"{\"name\":\"Math \\\"Tutor\\\"\",\"model\":\"gpt\\\\4\","
                        u"\"instructions\":\"Be brief.\\r\\nUse code.\","
                        u"\"tools\":[{\"type\":\"code_interpreter\"},{\"type\":\"file_search\"}],"
                        u"\"temperature\":2,\"top_p\":0}");
}

// A leading bracket would make the writer embed the name as JSON: the body must stay valid.
TEST(TozkAI_OpenAI_Assistant, NamesBeginningWithABracketStayStrings) {
  TFakeAssistant lAssistant;
  lAssistant.AssistantOptions().SetName(u"[draft] Tutor");
  lAssistant.AssistantOptions().SetModel(u"{m}");
  lAssistant.Fake.Reply(u"{\"id\":\"asst_1\"}");
  lAssistant.CreateAssistant();
  // Temperature 1 and top_p 1 are sent although neither was set; they are the options' starting
  // values.
  EXPECT_EQ(lAssistant.Fake.Requests.at(0).Body,
            u"{\"name\":\"\\u005B"
            u"draft] Tutor\",\"model\":\"\\u007Bm}\",\"temperature\":1,"
            u"\"top_p\":1}");
}

TEST(TozkAI_OpenAI_Assistant, CreateAssistantWithoutToolsSendsNoToolList) {
  TFakeAssistant lAssistant;
  lAssistant.AssistantOptions().SetModel(u"m");
  lAssistant.Fake.Reply(u"{\"id\":\"asst_1\"}");
  lAssistant.CreateAssistant();
  // With no tool enabled the "tools" key is left out altogether, not sent as an empty list.
  EXPECT_FALSE(Contains(lAssistant.Fake.Requests.at(0).Body, u"tools"));
}

TEST(TozkAI_OpenAI_Assistant, AFailedCallKeepsTheCurrentAssistantAndThread) {
  TFakeAssistant lAssistant;
  lAssistant.Fake.Reply(u"{\"id\":\"asst_1\"}");
  lAssistant.Fake.Reply(u"{\"id\":\"thread_1\"}");
  TozkOpenAIClass_Assistant* lOldAssistant = lAssistant.CreateAssistant();
  TozkOpenAIClass_Thread* lOldThread = lAssistant.CreateThread();

  const std::u16string lError = u"{\"error\":{\"message\":\"No assistant found\"}}";
  // The four failures (404, 500, 404, 404) answer the four calls below in order. Both status codes
  // surface as EIdHTTPProtocolException.
  lAssistant.Fake.ReplyStatus(404, lError);
  lAssistant.Fake.ReplyStatus(500, lError);
  lAssistant.Fake.ReplyStatus(404, lError);
  lAssistant.Fake.ReplyStatus(404, lError);
  EXPECT_THROW(lAssistant.GetAssistant(u"asst_gone"), EIdHTTPProtocolException);
  EXPECT_THROW(lAssistant.CreateAssistant(), EIdHTTPProtocolException);
  EXPECT_THROW(lAssistant.GetThread(u"thread_gone"), EIdHTTPProtocolException);
  EXPECT_THROW(lAssistant.CreateThread(), EIdHTTPProtocolException);

  // After every failure the pointers from before are still current, so a failed fetch or create
  // never replaces the held assistant or thread.
  EXPECT_EQ(lAssistant.Assistant(), lOldAssistant);
  EXPECT_EQ(lAssistant.Assistant()->Id(), u"asst_1");
  EXPECT_EQ(lAssistant.Thread(), lOldThread);
  EXPECT_EQ(lAssistant.Thread()->Id(), u"thread_1");
}

TEST(TozkAI_OpenAI_Assistant, OperationsThatNeedAnAssistantRaiseAndSendNothingWithoutOne) {
  TFakeAssistant lAssistant;
  // The file does not exist. The expected message shows that the assistant check comes before any
  // read of the file.
  const std::u16string lFile = u"/nonexistent/never-read.txt";
  EXPECT_THROW(lAssistant.CreateRun(u"thread_1"), EozkAI_OpenAI_Assistant);
  EXPECT_THROW(lAssistant.CreateRunAndWait(u"thread_1", 10000), EozkAI_OpenAI_Assistant);
  EXPECT_EQ(MessageOf<EozkAI_OpenAI_Assistant>(
                [&] { lAssistant.UploadVectorStoreFile(u"store", lFile); }),
            u"UploadVectorStoreFile needs a current assistant: create or fetch an assistant "
            u"first");
  // No reply was queued and nothing was recorded, so each check raised before a request was built.
  EXPECT_TRUE(lAssistant.Fake.Requests.empty());
}

TEST(TozkAI_OpenAI_Assistant, CreateMessageTextEscapesTheTextAndCreateRunNamesTheAssistant) {
  TFakeAssistant lAssistant;
  GiveAssistant(lAssistant);
  lAssistant.Fake.Reply(u"{\"id\":\"msg_1\"}");
  lAssistant.Fake.Reply(RunJSON(u"queued"));
  // The text begins with a brace, yet the expected content keeps it literal: message text gets
  // only the usual quote and control-character escaping.
  auto lMessage = lAssistant.CreateMessageText(u"thread_1", u"{x} \"y\"\r\n", u"user");
  auto lRun = lAssistant.CreateRun(u"thread_1");
  ASSERT_EQ(lAssistant.Fake.Requests.size(), 2u);
  EXPECT_EQ(lAssistant.Fake.Requests[0].URL, u"http://fake.invalid/v1/threads/thread_1/messages");
  EXPECT_EQ(lAssistant.Fake.Requests[0].Body,
            u"{\"role\":\"user\",\"content\":\"{x} \\\"y\\\"\\r\\n\"}");
  EXPECT_EQ(lAssistant.Fake.Requests[1].URL, u"http://fake.invalid/v1/threads/thread_1/runs");
  // The run names the assistant that GiveAssistant made current.
  EXPECT_TRUE(Contains(lAssistant.Fake.Requests[1].Body, u"\"assistant_id\":\"asst_1\""));
  EXPECT_EQ(lMessage->Id(), u"msg_1");
  EXPECT_EQ(lRun->Status(), u"queued");
}

// The wait polls while the run is queued or in progress; every other status, an empty one
// included, ends it. The time-out is tested only after a poll.
TEST(TozkAI_OpenAI_Assistant, CreateRunAndWaitPollsByTheRules) {
  // Each case gives the run creation's answer, the poll answers in order, the time-out, and the
  // status the returned run must have.
  struct Case {
    const char* Name;
    std::u16string Created; // the body of the run creation's answer
    std::vector<std::u16string> Polls;
    int32_t Timeout;
    std::u16string Final;
  };
  // With time-out 0, a queued run still gets one poll, because the time-out is tested only after a
  // poll. A run already completed at creation is never polled. Status matching is case-sensitive.
  const std::vector<Case> lCases = {
      {"time-out 0, queued: exactly one poll",
       RunJSON(u"queued"),
       {RunJSON(u"queued")},
       0,
       u"queued"},
      {"time-out 0, already done: no poll", RunJSON(u"completed"), {}, 0, u"completed"},
      {"negative time-out waits for the change",
       RunJSON(u"in_progress"),
       {RunJSON(u"queued"), RunJSON(u"in_progress"), RunJSON(u"in_progress"),
        RunJSON(u"completed")},
       -1,
       u"completed"},
      {"empty status at creation ends the wait", u"{}", {}, -1, u""},
      {"empty status from a poll ends the wait", RunJSON(u"queued"), {u"{}"}, -1, u""},
      {"requires_action ends the wait",
       RunJSON(u"queued"),
       {RunJSON(u"requires_action")},
       -1,
       u"requires_action"},
      {"case matters: Queued is not queued", RunJSON(u"Queued"), {}, -1, u"Queued"},
  };
  for (const Case& c : lCases) {
    SCOPED_TRACE(c.Name);
    // A fresh component per case keeps replies and requests from leaking between cases.
    TFakeAssistant lAssistant;
    GiveAssistant(lAssistant);
    lAssistant.Fake.Reply(c.Created);
    for (const std::u16string& lPoll : c.Polls) lAssistant.Fake.Reply(lPoll);
    std::unique_ptr<TozkOpenAIClass_Run> lRun = lAssistant.CreateRunAndWait(u"thread_1", c.Timeout);
    ASSERT_NE(lRun, nullptr);
    EXPECT_EQ(lRun->Status(), c.Final);
    // One creation request plus one GET per queued poll. An extra poll would find no reply, and a
    // missing poll would leave one unused (checked below).
    ASSERT_EQ(lAssistant.Fake.Requests.size(), 1 + c.Polls.size());
    for (size_t i = 1; i < lAssistant.Fake.Requests.size(); ++i) {
      EXPECT_EQ(lAssistant.Fake.Requests[i].Method, u"GET");
      EXPECT_EQ(lAssistant.Fake.Requests[i].URL,
                u"http://fake.invalid/v1/threads/thread_1/runs/run_1");
    }
    // All queued replies used up shows the wait did not stop early.
    EXPECT_TRUE(lAssistant.Fake.Replies.empty());
  }
}

TEST(TozkAI_OpenAI_Assistant, CreateRunAndWaitPausesBetweenPollsGrowingToASecond) {
  TFakeAssistant lAssistant;
  GiveAssistant(lAssistant);
  lAssistant.Fake.Reply(RunJSON(u"queued"));
  // Creation answers "queued", then nine polls follow: eight "in_progress" and one "completed".
  for (int i = 0; i < 8; ++i) lAssistant.Fake.Reply(RunJSON(u"in_progress"));
  lAssistant.Fake.Reply(RunJSON(u"completed"));
  auto lRun = lAssistant.CreateRunAndWait(u"thread_1", -1);
  EXPECT_EQ(lRun->Status(), u"completed");
  // One pause comes before each of the nine polls. The pause starts at 50 and doubles (50, 100,
  // 200, 400, 800), and the next step, 1600, is capped at 1000 from then on.
  EXPECT_EQ(lAssistant.Pauses,
            (std::vector<uint32_t>{50, 100, 200, 400, 800, 1000, 1000, 1000, 1000}));
}

TEST(TozkAI_OpenAI_Assistant, CreateRunAndWaitWithTimeoutZeroDoesNotPause) {
  TFakeAssistant lAssistant;
  GiveAssistant(lAssistant);
  lAssistant.Fake.Reply(RunJSON(u"queued"));
  lAssistant.Fake.Reply(RunJSON(u"queued"));
  // The single poll allowed by time-out 0 runs with no pause, whereas a negative time-out pauses
  // 50 before its first poll.
  lAssistant.CreateRunAndWait(u"thread_1", 0);
  EXPECT_TRUE(lAssistant.Pauses.empty());
}

TEST(TozkAI_OpenAI_Assistant, RunProblemTellsWhyNoAnswerCame) {
  struct Case {
    std::u16string Body;
    std::u16string Problem;
  };
  // Only "completed" gives an empty problem. "failed" adds last_error.message after ": ", a null
  // last_error leaves only the status, "in_progress" also counts as a problem, and a missing
  // status reads "(no status)".
  const std::vector<Case> lCases = {
      {RunJSON(u"completed"), u""},
      {u"{\"status\":\"failed\",\"last_error\":{\"code\":\"rate_limit_exceeded\","
       u"\"message\":\"Rate limit reached\"}}",
       u"failed: Rate limit reached"},
      {u"{\"status\":\"expired\",\"last_error\":null}", u"expired"},
      {RunJSON(u"in_progress"), u"in_progress"},
      {RunJSON(u"cancelled"), u"cancelled"},
      {u"{}", u"(no status)"},
  };
  for (const Case& c : lCases) {
    // The run is built straight from the JSON body, and RunProblem is static, so no client or fake
    // is involved.
    TozkOpenAIClass_Run lRun(c.Body);
    EXPECT_EQ(TozkAI_OpenAI_Assistant::RunProblem(lRun), c.Problem) << UTF16ToUTF8(c.Body);
  }
}

TEST(TozkAI_OpenAI_Assistant, GetMessagesHandsTheRunIdToTheClientLast) {
  TFakeAssistant lAssistant;
  lAssistant.Fake.Reply(u"{\"data\":[{\"id\":\"msg_2\"},{\"id\":\"msg_1\"}]}");
  // The expected URL carries only run_id: the limit of 20 and the "desc" order do not appear in
  // it, and the empty cursor arguments add nothing.
  auto lList = lAssistant.GetMessages(u"thread_1", u"run_1", 20, u"desc", u"", u"");
  ASSERT_EQ(lList->Messages().size(), 2u);
  // The messages keep the order of the answer's data array.
  EXPECT_EQ(lList->Messages()[0]->Id(), u"msg_2");
  EXPECT_EQ(lAssistant.Fake.Requests.at(0).URL,
            u"http://fake.invalid/v1/threads/thread_1/messages?run_id=run_1");
}

namespace {

// Two stores share the name "docs". The tests expect vs_new, the first match in list order, and
// "docs2" must not match by prefix.
const std::u16string cTwoStoresOfOneName =
    u"{\"object\":\"list\",\"data\":[{\"id\":\"vs_other\",\"name\":\"docs2\"},"
    u"{\"id\":\"vs_new\",\"name\":\"docs\"},{\"id\":\"vs_old\",\"name\":\"docs\"}]}";

} // namespace

TEST(TozkAI_OpenAI_Assistant, UploadAttachesTheFileAndSendsOnlyTheToolResources) {
  TTempFile lFile;
  TFakeAssistant lAssistant;
  GiveAssistant(lAssistant);
  // The five replies answer, in order: the store list, the store's file list, the file upload, the
  // attach to the store, and the assistant update.
  lAssistant.Fake.Reply(cTwoStoresOfOneName);
  lAssistant.Fake.Reply(u"{\"object\":\"list\",\"data\":[]}"); // the store holds no file yet
  lAssistant.Fake.Reply(u"{\"id\":\"file_1\",\"object\":\"file\"}");
  lAssistant.Fake.Reply(u"{\"id\":\"file_1\",\"object\":\"vector_store.file\"}");
  lAssistant.Fake.Reply(u"{\"id\":\"asst_1\",\"temperature\":1,\"top_p\":1}");
  TozkOpenAIClass_Assistant* lBefore = lAssistant.Assistant();
  // Requests 0 and 1 are the two list calls. The empty file list lets the upload go ahead.
  EXPECT_TRUE(lAssistant.UploadVectorStoreFile(u"docs", lFile.Name()));

  const auto& lSent = lAssistant.Fake.Requests;
  ASSERT_EQ(lSent.size(), 5u);
  EXPECT_EQ(lSent[2].URL, u"http://fake.invalid/v1/files");
  EXPECT_TRUE(lSent[2].Multipart);
  EXPECT_EQ(lSent[3].URL, u"http://fake.invalid/v1/vector_stores/vs_new/files");
  EXPECT_TRUE(Contains(lSent[3].Body, u"\"file_id\":\"file_1\""));
  EXPECT_EQ(lSent[4].URL, u"http://fake.invalid/v1/assistants/asst_1");
  // The update body holds only tool_resources, naming the store chosen by the name lookup.
  EXPECT_EQ(lSent[4].Body,
            u"{\"tool_resources\":{\"file_search\":{\"vector_store_ids\":[\"vs_new\"]}}}");
  // The modified assistant that came back is not kept.
  EXPECT_EQ(lAssistant.Assistant(), lBefore);
}

// A base URL ending in "/v1" (as the official SDKs' examples write it) gave "/v1/v1/...".
TEST(TozkAI_OpenAI_Assistant, ABaseURLEndingInV1NamesTheSameServer) {
  // Each spelling, with or without a trailing slash or "/v1", must produce exactly one "/v1"
  // prefix.
  for (const char16_t* lBase : {u"http://fake.invalid", u"http://fake.invalid/",
                                u"http://fake.invalid/v1", u"http://fake.invalid/v1/"}) {
    TFakeAssistant lAssistant;
    lAssistant.OpenAIOptions().SetBaseURL(lBase);
    lAssistant.Fake.Reply(u"{\"id\":\"thread_1\"}");
    lAssistant.CreateThread();
    EXPECT_EQ(lAssistant.Fake.Requests.at(0).URL, u"http://fake.invalid/v1/threads")
        << UTF16ToUTF8(lBase);
    // The options keep what the user gave.
    EXPECT_EQ(lAssistant.OpenAIOptions().BaseURL(), lBase);
  }
}

TEST(TozkAI_OpenAI_Assistant, CancelRunEndsTheWaitAndStopsTheRunOnTheService) {
  struct TCancelling : TFakeAssistant {
    // The cancel runs from the pause hook, so it happens inside the wait before the first poll.
    void DoPollPause(uint32_t) override { CancelRun(); }
  } lAssistant;
  EXPECT_TRUE(lAssistant.Capabilities().ServiceCancel);
  GiveAssistant(lAssistant);
  // "queued" answers the creation, "cancelling" answers the cancel POST, and "cancelled" answers
  // the following poll.
  lAssistant.Fake.Reply(RunJSON(u"queued"));
  lAssistant.Fake.Reply(RunJSON(u"cancelling"));
  // Read until it has stopped: the thread takes no new run while one is cancelling.
  lAssistant.Fake.Reply(RunJSON(u"cancelled"));
  std::unique_ptr<TozkOpenAIClass_Run> lRun = lAssistant.CreateRunAndWait(u"thread_1", -1);
  EXPECT_EQ(lRun->Status(), u"cancelled");
  // Exactly three requests, so the cancel POST was sent once and the wait then polled only until
  // "cancelled".
  ASSERT_EQ(lAssistant.Fake.Requests.size(), 3u);
  EXPECT_EQ(lAssistant.Fake.Requests[1].Method, u"POST");
  EXPECT_EQ(lAssistant.Fake.Requests[1].URL,
            u"http://fake.invalid/v1/threads/thread_1/runs/run_1/cancel");
  EXPECT_EQ(lAssistant.Fake.Requests[2].Method, u"GET");
  EXPECT_EQ(lAssistant.Fake.Requests[2].URL, u"http://fake.invalid/v1/threads/thread_1/runs/run_1");
  // The cancel holds for the rest of the caller's action until the caller resets it.
  EXPECT_TRUE(lAssistant.Cancelled());
  // Without this reset the cancel flag stays set. After it, a new wait ends at creation on
  // "completed".
  lAssistant.ResetCancel();
  lAssistant.Fake.Reply(RunJSON(u"completed"));
  EXPECT_EQ(lAssistant.CreateRunAndWait(u"thread_1", -1)->Status(), u"completed");
}

// An upload made before Create Assistant attached the store to the old assistant only: the new
// assistant was created with empty tool resources and never found the file.
TEST(TozkAI_OpenAI_Assistant, ANewAssistantWithFileSearchReadsTheNamedStore) {
  TFakeAssistant lAssistant;
  lAssistant.AssistantOptions().SetModel(u"m");
  lAssistant.AssistantOptions().Tools().FileSearch().SetEnabled(true);
  // The store name is set before any assistant exists, so CreateAssistant must look the store up
  // itself.
  lAssistant.SetVectorStoreName(u"docs");
  lAssistant.Fake.Reply(cTwoStoresOfOneName);
  lAssistant.Fake.Reply(u"{\"id\":\"asst_2\"}");
  lAssistant.CreateAssistant();
  // Requests[0] is the store list and Requests[1] is the assistant POST, which carries the store
  // id found by that lookup.
  ASSERT_EQ(lAssistant.Fake.Requests.size(), 2u);
  EXPECT_TRUE(Contains(lAssistant.Fake.Requests[1].Body,
                       u"\"tool_resources\":{\"file_search\":{\"vector_store_ids\":[\"vs_new\"]}}"))
      << UTF16ToUTF8(lAssistant.Fake.Requests[1].Body);
}

// Uploading the same file again listed it twice.
TEST(TozkAI_OpenAI_Assistant, TheSameFileUploadedAgainStaysOneFileOfTheStore) {
  // The contents are 12 bytes. The file lookup's reply below carries this file's name and
  // "bytes":12, matching the file already listed in the store.
  TTempFile lFile("manual text\n");
  const std::u16string lName = UTF8ToUTF16(lFile.Path.filename().string());
  TFakeAssistant lAssistant;
  GiveAssistant(lAssistant);
  lAssistant.Fake.Reply(cTwoStoresOfOneName);
  lAssistant.Fake.Reply(u"{\"object\":\"list\",\"data\":[{\"id\":\"file_1\"}]}");
  lAssistant.Fake.Reply(u"{\"id\":\"file_1\",\"filename\":\"" + lName + u"\",\"bytes\":12}");
  lAssistant.Fake.Reply(u"{\"id\":\"asst_1\"}");
  EXPECT_TRUE(lAssistant.UploadVectorStoreFile(u"docs", lFile.Name()));
  const auto& lSent = lAssistant.Fake.Requests;
  // Four requests: the store list, the store's file list, the GET of file_1, and the assistant
  // update. There is no second upload and no second attach.
  ASSERT_EQ(lSent.size(), 4u);
  // No exchange is multipart, so the file's contents were not sent again.
  for (const ozktest::TFakeExchange& lExchange : lSent) EXPECT_FALSE(lExchange.Multipart);
  EXPECT_EQ(lSent[2].URL, u"http://fake.invalid/v1/files/file_1");
  EXPECT_EQ(lSent[3].URL, u"http://fake.invalid/v1/assistants/asst_1");
}
