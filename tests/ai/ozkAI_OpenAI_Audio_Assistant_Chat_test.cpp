// The Chat Completions workflow against a recording fake client: the whole history in every
// request after the instructions, answers and their runs, what is not offered there.
#include "ai/ozkAI_OpenAI_Audio_Assistant.h"

#include <gtest/gtest.h>

#include "ozkAITestFakeClient.h"
#include "support/ozkTestUtil.h"

using ozktest::TFakeAssistant;

namespace {

// Builds a Chat Completions reply with one choice. aContent is pasted into the JSON unchanged, so
// callers pass it already escaped, as the second reply in the first test does with \" and \n.
// aFinish fills finish_reason and is "stop" unless a test wants an answer cut short.
std::u16string CompletionJSON(const std::u16string& aId, const std::u16string& aContent,
                              const std::u16string& aFinish = u"stop") {
  return u"{\"id\":\"" + aId +
         u"\",\"object\":\"chat.completion\",\"created\":1700000000,"
         u"\"model\":\"local-model\",\"choices\":[{\"index\":0,\"message\":{\"role\":"
         u"\"assistant\",\"content\":\"" +
         aContent + u"\"},\"finish_reason\":\"" + aFinish + u"\"}]}";
}

// Sets up the component on Chat Completions with a model and system instructions, then makes the
// assistant and the thread. The first test checks that these two calls send nothing, so the fake's
// request record starts empty after this.
void SetUpChat(TFakeAssistant& aAssistant) {
  aAssistant.SetAPI(oaapiChatCompletions);
  aAssistant.AssistantOptions().SetModel(u"local-model");
  aAssistant.AssistantOptions().Instructions().SetText(u"Be brief.");
  aAssistant.CreateAssistant();
  aAssistant.CreateThread();
}

// Runs one user turn on the current thread: add the text, then run and wait with a limit of 10000.
// It returns the run so that tests can read its problem and look up its answer by its id.
std::unique_ptr<TozkOpenAIClass_Run> Turn(TFakeAssistant& aAssistant, const std::u16string& aText) {
  const std::u16string lThreadId = aAssistant.Thread()->Id();
  aAssistant.CreateMessageText(lThreadId, aText, u"user");
  return aAssistant.CreateRunAndWait(lThreadId, 10000);
}

} // namespace

TEST(TozkAI_OpenAI_Assistant_Chat, EveryRequestCarriesTheInstructionsAndTheWholeHistory) {
  TFakeAssistant lAssistant;
  SetUpChat(lAssistant);
  // Assistant and thread are local: nothing was sent.
  EXPECT_TRUE(lAssistant.Fake.Requests.empty());
  EXPECT_EQ(lAssistant.Assistant()->Id(), u"asst_local");

  // Replies are queued before the turns and used in order, one per completion request, so the
  // three turns use all three.
  lAssistant.Fake.Reply(CompletionJSON(u"chatcmpl-1", u"x = 3"));
  lAssistant.Fake.Reply(CompletionJSON(u"chatcmpl-2", u"Say \\\"hi\\\"\\nthen go"));
  lAssistant.Fake.Reply(CompletionJSON(u"chatcmpl-3", u"ok"));
  Turn(lAssistant, u"3x = 9");
  Turn(lAssistant, u"And \"then\"?");
  std::unique_ptr<TozkOpenAIClass_Run> lRun = Turn(lAssistant, u"[done]");

  // Each turn costs exactly one request, however long the history has grown.
  ASSERT_EQ(lAssistant.Fake.Requests.size(), 3u);
  EXPECT_EQ(lAssistant.Fake.Requests[0].URL, u"http://fake.invalid/v1/chat/completions");
  // The first request holds only the system instructions and the first question, followed by n,
  // temperature and top_p at 1.
  EXPECT_EQ(lAssistant.Fake.Requests[0].Body,
            u"{\"model\":\"local-model\",\"messages\":[{\"role\":\"system\",\"content\":"
            u"\"Be brief.\"},{\"role\":\"user\",\"content\":\"3x = 9\"}],\"n\":1,"
            u"\"temperature\":1,\"top_p\":1}");
  // The third turn: everything said so far, the answers decoded and sent again escaped, and a
  // leading bracket kept as text.
  EXPECT_EQ(lAssistant.Fake.Requests[2].Body,
            u"{\"model\":\"local-model\",\"messages\":[{\"role\":\"system\",\"content\":"
            u"\"Be brief.\"},{\"role\":\"user\",\"content\":\"3x = 9\"},{\"role\":"
            u"\"assistant\",\"content\":\"x = 3\"},{\"role\":\"user\",\"content\":\"And "
            u"\\\"then\\\"?\"},{\"role\":\"assistant\",\"content\":\"Say \\\"hi\\\"\\nthen go\"},"
            u"{\"role\":\"user\",\"content\":\"\\u005B"
            u"done]\"}],\"n\":1,\"temperature\":1,\"top_p\":1}");

  // The run is the component's own record, not the completion's id.
  EXPECT_EQ(lRun->Id().rfind(u"run_local_", 0), 0u) << UTF16ToUTF8(lRun->Id());
  // An empty problem string is what a normally finished run gives.
  EXPECT_EQ(TozkAI_OpenAI_Assistant::RunProblem(*lRun), u"");
  const std::u16string lThreadId = lAssistant.Thread()->Id();
  // Filtering by the run's id with limit 20 and "desc" yields just that run's answer, the last
  // reply "ok".
  std::unique_ptr<TozkOpenAIClass_Response_List_Messages> lAnswer =
      lAssistant.GetMessages(lThreadId, lRun->Id(), 20, u"desc", u"", u"");
  ASSERT_EQ(lAnswer->Messages().size(), 1u);
  EXPECT_EQ(lAnswer->Messages()[0]->ContentText(), u"ok");
  // Paging over the six messages, oldest first.
  std::unique_ptr<TozkOpenAIClass_Response_List_Messages> lPage =
      lAssistant.GetMessages(lThreadId, u"", 2, u"asc", u"", u"");
  // With limit 2 ascending, the first page is the first question and its answer, so index 1 is "x
  // = 3".
  ASSERT_EQ(lPage->Messages().size(), 2u);
  EXPECT_EQ(lPage->Messages()[1]->ContentText(), u"x = 3");
  // Giving the last id of the page as the after cursor continues at the third message, the second
  // question. Its text is read back with the backslashes it was stored with.
  std::unique_ptr<TozkOpenAIClass_Response_List_Messages> lNext =
      lAssistant.GetMessages(lThreadId, u"", 2, u"asc", lPage->Messages()[1]->Id(), u"");
  ASSERT_EQ(lNext->Messages().size(), 2u);
  EXPECT_EQ(lNext->Messages()[0]->ContentText(), u"And \\\"then\\\"?");
}

TEST(TozkAI_OpenAI_Assistant_Chat, ANewThreadStartsAnEmptyHistory) {
  TFakeAssistant lAssistant;
  SetUpChat(lAssistant);
  lAssistant.Fake.Reply(CompletionJSON(u"chatcmpl-1", u"one"));
  Turn(lAssistant, u"first");
  const std::u16string lOldThread = lAssistant.Thread()->Id();
  // Calling CreateThread again replaces the current thread with a new local one.
  lAssistant.CreateThread();
  EXPECT_NE(lAssistant.Thread()->Id(), lOldThread);
  lAssistant.Fake.Reply(CompletionJSON(u"chatcmpl-2", u"two"));
  Turn(lAssistant, u"again");
  // Requests[1] is the turn on the new thread: only the instructions and "again", with nothing
  // carried over from "first".
  EXPECT_EQ(lAssistant.Fake.Requests[1].Body,
            u"{\"model\":\"local-model\",\"messages\":[{\"role\":\"system\",\"content\":"
            u"\"Be brief.\"},{\"role\":\"user\",\"content\":\"again\"}],\"n\":1,"
            u"\"temperature\":1,\"top_p\":1}");
  // The old thread is gone with its history.
  EXPECT_THROW(lAssistant.GetThread(lOldThread), EozkAI_OpenAI_Assistant);
}

TEST(TozkAI_OpenAI_Assistant_Chat, AnswersMissingOrCutShortAreNotReportedAsComplete) {
  TFakeAssistant lAssistant;
  SetUpChat(lAssistant);
  // An object without choices (what the client gives when its error event took the failure).
  lAssistant.Fake.Reply(u"{}");
  std::unique_ptr<TozkOpenAIClass_Run> lRun = Turn(lAssistant, u"first");
  // RunProblem gives the run's status, a colon, then the reason.
  EXPECT_EQ(TozkAI_OpenAI_Assistant::RunProblem(*lRun), u"failed: the service gave no answer");
  // A failed run stores no answer message.
  EXPECT_TRUE(lAssistant.GetMessages(lAssistant.Thread()->Id(), lRun->Id(), 20, u"desc", u"", u"")
                  ->Messages()
                  .empty());

  // A finish_reason of "length" makes the run incomplete, and the reason is quoted in parentheses.
  lAssistant.Fake.Reply(CompletionJSON(u"chatcmpl-2", u"x =", u"length"));
  lRun = Turn(lAssistant, u"second");
  EXPECT_EQ(TozkAI_OpenAI_Assistant::RunProblem(*lRun),
            u"incomplete: the answer stopped early (length)");
  // Both questions went: the unanswered one stays in the history.
  EXPECT_NE(lAssistant.Fake.Requests[1].Body.find(u"{\"role\":\"user\",\"content\":\"first\"},"
                                                  u"{\"role\":\"user\",\"content\":\"second\"}"),
            std::u16string::npos);
  // GetRun on the same ids reports the stored status, not a fresh request's.
  EXPECT_EQ(lAssistant.GetRun(lAssistant.Thread()->Id(), lRun->Id())->Status(), u"incomplete");
}

TEST(TozkAI_OpenAI_Assistant_Chat, VectorStoresAreNotOfferedAndCostNoRequest) {
  TFakeAssistant lAssistant;
  SetUpChat(lAssistant);
  // File search is ticked even though this API cannot serve it.
  lAssistant.AssistantOptions().Tools().FileSearch().SetEnabled(true);
  // The file listing quietly returns null, while the upload raises with a message that names the
  // method.
  EXPECT_EQ(lAssistant.GetVectorStoreFiles(u"help-desk"), nullptr);
  EXPECT_EQ(MessageOf<EozkAI_OpenAI_Assistant>(
                [&] { lAssistant.UploadVectorStoreFile(u"help-desk", u"/nonexistent.txt"); }),
            u"UploadVectorStoreFile: Chat Completions has no vector stores and no file search");
  // UnavailableTools lists the display names of ticked tools that the chosen API cannot serve.
  EXPECT_EQ(lAssistant.UnavailableTools(), std::vector<std::u16string>{u"File search"});
  // A ticked tool changes nothing in the request.
  lAssistant.Fake.Reply(CompletionJSON(u"chatcmpl-1", u"one"));
  Turn(lAssistant, u"first");
  // One request for the turn: the vector-store calls above sent nothing.
  ASSERT_EQ(lAssistant.Fake.Requests.size(), 1u);
  // No "tool" substring anywhere, so the body has neither a tools list nor any tool setting.
  EXPECT_EQ(lAssistant.Fake.Requests[0].Body.find(u"tool"), std::u16string::npos);
}

// "content": null was read as the text "null": the refusal was lost and "null" went back to the
// server as the assistant's turn.
TEST(TozkAI_OpenAI_Assistant_Chat, ANullContentShowsTheRefusalAndIsNeverSentBack) {
  TFakeAssistant lAssistant;
  SetUpChat(lAssistant);
  // Three replies in turn: content null with a refusal, content and refusal both null, then a
  // normal answer.
  lAssistant.Fake.Reply(u"{\"id\":\"chatcmpl-1\",\"choices\":[{\"message\":{\"role\":"
                        u"\"assistant\",\"content\":null,\"refusal\":\"I can\u2019t help\"},"
                        u"\"finish_reason\":\"stop\"}]}");
  lAssistant.Fake.Reply(u"{\"id\":\"chatcmpl-2\",\"choices\":[{\"message\":{\"role\":"
                        u"\"assistant\",\"content\":null,\"refusal\":null},"
                        u"\"finish_reason\":\"stop\"}]}");
  lAssistant.Fake.Reply(CompletionJSON(u"chatcmpl-3", u"ok"));
  const std::u16string lThreadId = lAssistant.Thread()->Id();
  std::vector<std::u16string> lShown;
  // Each turn's answer is looked up by its run and passed through Answer, which gives the text the
  // user would see.
  for (const char16_t* lQuestion : {u"first", u"second", u"third"}) {
    std::unique_ptr<TozkOpenAIClass_Run> lRun = Turn(lAssistant, lQuestion);
    auto lList = lAssistant.GetMessages(lThreadId, lRun->Id(), 20, u"desc", u"", u"");
    ASSERT_EQ(lList->Messages().size(), 1u);
    lShown.push_back(lAssistant.Answer(*lList->Messages()[0]).Text);
  }
  // A null content shows the refusal when there is one, and an empty text when there is none.
  EXPECT_EQ(lShown, (std::vector<std::u16string>{u"I can\u2019t help", u"", u"ok"}));
  // Only the user's turns went back: no refusal, no "null".
  const std::u16string& lLast = lAssistant.Fake.Requests.at(2).Body;
  EXPECT_EQ(lLast.find(u"null"), std::u16string::npos) << UTF16ToUTF8(lLast);
  // The absence of "help" shows that the refusal text itself was not sent back.
  EXPECT_EQ(lLast.find(u"help"), std::u16string::npos) << UTF16ToUTF8(lLast);
  // The three user turns sit next to each other, so neither null answer left an assistant entry
  // between them.
  EXPECT_NE(lLast.find(u"{\"role\":\"user\",\"content\":\"first\"},{\"role\":\"user\","
                       u"\"content\":\"second\"},{\"role\":\"user\",\"content\":\"third\"}"),
            std::u16string::npos)
      << UTF16ToUTF8(lLast);
}

// Answers were found by the server's completion id: a server that repeats an id showed the
// earlier answer again.
TEST(TozkAI_OpenAI_Assistant_Chat, ARepeatedCompletionIdStillGivesEachRunItsOwnAnswer) {
  TFakeAssistant lAssistant;
  SetUpChat(lAssistant);
  // Both replies carry the same completion id.
  lAssistant.Fake.Reply(CompletionJSON(u"chatcmpl-same", u"one"));
  lAssistant.Fake.Reply(CompletionJSON(u"chatcmpl-same", u"two"));
  std::unique_ptr<TozkOpenAIClass_Run> lFirst = Turn(lAssistant, u"first");
  std::unique_ptr<TozkOpenAIClass_Run> lSecond = Turn(lAssistant, u"second");
  // Runs get their own local ids, distinct even when the completion ids match.
  EXPECT_NE(lFirst->Id(), lSecond->Id());
  auto lList =
      lAssistant.GetMessages(lAssistant.Thread()->Id(), lSecond->Id(), 20, u"desc", u"", u"");
  ASSERT_EQ(lList->Messages().size(), 1u);
  // The second run's answer is "two", not the first answer stored under the shared id.
  EXPECT_EQ(lList->Messages()[0]->ContentText(), u"two");
}
