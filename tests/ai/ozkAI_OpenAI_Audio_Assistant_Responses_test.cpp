// The Responses workflow against a recording fake client: the local assistant, conversations and
// the previous-response chain where there are none, the bodies of a Send, answers with their
// file citations, the file-search store, streamed answers and streams cut off.
#include "ai/ozkAI_OpenAI_Audio_Assistant.h"

#include <gtest/gtest.h>

#include "ozkAITestFakeClient.h"
#include "support/ozkTestUtil.h"

using ozktest::TFakeAssistant;

namespace {

// Substring check used to test bodies, URLs and headers without matching them whole.
bool Contains(const std::u16string& aText, const std::u16string& aPart) {
  return aText.find(aPart) != std::u16string::npos;
}

// A finished response with one answer message; aContent is the JSON of its content parts.
std::u16string ResponseJSON(const std::u16string& aId, const std::u16string& aContent,
                            const std::u16string& aStatus = u"completed") {
  // The output message's id is "msg_" followed by the response id. aStatus sets the response's
  // status, and aContent is inserted as raw JSON.
  return u"{\"id\":\"" + aId +
         u"\",\"object\":\"response\",\"created_at\":1700000000,"
         u"\"status\":\"" +
         aStatus +
         u"\",\"model\":\"gpt-4o\",\"output\":[{\"type\":\"message\","
         u"\"id\":\"msg_" +
         aId +
         u"\",\"status\":\"completed\",\"role\":\"assistant\","
         u"\"content\":" +
         aContent + u"}]}";
}

// One output_text part with no annotations. The text must already be JSON-escaped.
std::u16string TextPart(const std::u16string& aJSONText) {
  return u"[{\"type\":\"output_text\",\"text\":\"" + aJSONText + u"\",\"annotations\":[]}]";
}

// An SSE event with the given type and data and an empty third field.
TozkSSEEvent Event(const std::u16string& aType, const std::u16string& aData) {
  return TozkSSEEvent{aType, aData, u""};
}

// aText lands inside a JSON string, so Delta(u"3\\n") reaches the handler as "3" followed by a
// real newline.
TozkSSEEvent Delta(const std::u16string& aText) {
  return Event(u"response.output_text.delta",
               u"{\"type\":\"response.output_text.delta\",\"delta\":\"" + aText + u"\"}");
}

// The final stream event, wrapping a whole response object.
TozkSSEEvent Completed(const std::u16string& aResponse) {
  return Event(u"response.completed",
               u"{\"type\":\"response.completed\",\"response\":" + aResponse + u"}");
}

// A component on the Responses API with the math tutor's options, its local assistant and the
// conversation "conv_1"; the fake has recorded nothing yet.
void SetUpConversation(TFakeAssistant& aAssistant) {
  aAssistant.SetAPI(oaapiResponses);
  aAssistant.AssistantOptions().SetName(u"Math Tutor");
  aAssistant.AssistantOptions().SetModel(u"gpt-4o");
  aAssistant.AssistantOptions().Instructions().SetText(u"Solve equations.");
  aAssistant.CreateAssistant();
  // This reply answers the conversation request sent by CreateThread, giving the thread id
  // "conv_1".
  aAssistant.Fake.Reply(u"{\"id\":\"conv_1\",\"object\":\"conversation\",\"created_at\":1}");
  aAssistant.CreateThread();
  // Clearing the record means each test counts only its own requests. CreateAssistant sends none,
  // as the first test shows.
  aAssistant.Fake.Requests.clear();
}

// The same over a service without conversations: the thread is a chain of responses.
void SetUpChain(TFakeAssistant& aAssistant) {
  aAssistant.SetAPI(oaapiResponses);
  aAssistant.AssistantOptions().SetModel(u"gpt-4o");
  aAssistant.CreateAssistant();
  // A 404 for the conversation request makes CreateThread fall back to a local chain thread
  // instead of raising. The CreateThreadRaises test shows that a 401 raises.
  aAssistant.Fake.ReplyStatus(404, u"{\"error\":{\"message\":\"Not found\"}}");
  aAssistant.CreateThread();
  aAssistant.Fake.Requests.clear();
}

// CreateMessageText, CreateRunAndWait and GetMessages as the window's Send calls them.
std::unique_ptr<TozkOpenAIClass_Response_List_Messages> Send(TFakeAssistant& aAssistant,
                                                             const std::u16string& aText) {
  // On a conversation thread this takes two queued replies (the items post, then the response). On
  // a chain thread it takes one.
  const std::u16string lThreadId = aAssistant.Thread()->Id();
  aAssistant.CreateMessageText(lThreadId, aText, u"user");
  std::unique_ptr<TozkOpenAIClass_Run> lRun = aAssistant.CreateRunAndWait(lThreadId, 10000);
  return aAssistant.GetMessages(lThreadId, lRun->Id(), 20, u"desc", u"", u"");
}

} // namespace

TEST(TozkAI_OpenAI_Assistant_Responses, TheAssistantIsTheLocalConfigurationAndNeedsNoRequest) {
  TFakeAssistant lAssistant;
  lAssistant.SetAPI(oaapiResponses);
  lAssistant.AssistantOptions().SetName(u"Help \"Desk\"");
  lAssistant.AssistantOptions().SetModel(u"gpt-4o");
  lAssistant.AssistantOptions().SetTemperature(0.5);
  lAssistant.AssistantOptions().Tools().FileSearch().SetEnabled(true);
  // CreateAssistant returns the component's own assistant, the same pointer Assistant() gives
  // afterwards, filled from the options.
  TozkOpenAIClass_Assistant* lCreated = lAssistant.CreateAssistant();
  ASSERT_NE(lCreated, nullptr);
  EXPECT_EQ(lCreated, lAssistant.Assistant());
  EXPECT_EQ(lCreated->Id(), u"asst_local");
  // The name comes back unescaped, as it was set.
  EXPECT_EQ(lCreated->Name(), u"Help \"Desk\"");
  EXPECT_EQ(lCreated->Model(), u"gpt-4o");
  EXPECT_DOUBLE_EQ(lCreated->Temperature(), 0.5);
  // The one ticked tool, file search, is carried on the local assistant.
  ASSERT_EQ(lCreated->Tools().size(), 1u);
  // An id stored by an earlier session gives the same local assistant.
  EXPECT_EQ(lAssistant.GetAssistant(u"asst_from_before")->Id(), u"asst_local");
  EXPECT_TRUE(lAssistant.Fake.Requests.empty());
}

TEST(TozkAI_OpenAI_Assistant_Responses, ASendAddsTheTextToTheConversationAndCreatesOneResponse) {
  TFakeAssistant lAssistant;
  SetUpConversation(lAssistant);
  // Code interpreter is ticked so that the response body shows how a tool is written.
  lAssistant.AssistantOptions().Tools().CodeInterpreter().SetEnabled(true);
  EXPECT_EQ(lAssistant.Thread()->Id(), u"conv_1");

  // The first reply answers the items post, and only its being a list matters. The second reply is
  // the response itself.
  lAssistant.Fake.Reply(
      u"{\"object\":\"list\",\"data\":[{\"type\":\"message\",\"id\":\"msg_u1\","
      u"\"role\":\"user\",\"content\":[{\"type\":\"input_text\",\"text\":\"x\"}]}]}");
  lAssistant.Fake.Reply(ResponseJSON(u"resp_1", TextPart(u"x = 3\\nDone")));
  std::unique_ptr<TozkOpenAIClass_Response_List_Messages> lList =
      Send(lAssistant, u"Solve \"3x = 9\"");

  ASSERT_EQ(lAssistant.Fake.Requests.size(), 2u);
  const ozktest::TFakeExchange& lItems = lAssistant.Fake.Requests[0];
  EXPECT_EQ(lItems.URL, u"http://fake.invalid/v1/conversations/conv_1/items");
  // The user's text is JSON-escaped inside the item.
  EXPECT_EQ(lItems.Body, u"{\"items\":[{\"type\":\"message\",\"role\":\"user\","
                         u"\"content\":\"Solve \\\"3x = 9\\\"\"}]}");
  const ozktest::TFakeExchange& lCreate = lAssistant.Fake.Requests[1];
  EXPECT_EQ(lCreate.Method, u"POST");
  EXPECT_EQ(lCreate.URL, u"http://fake.invalid/v1/responses");
  // The response names the conversation instead of carrying input. Instructions come from the
  // options, and the code interpreter gets an automatic container.
  EXPECT_EQ(lCreate.Body, u"{\"model\":\"gpt-4o\",\"instructions\":\"Solve equations.\","
                          u"\"conversation\":\"conv_1\",\"tools\":[{\"type\":\"code_interpreter\","
                          u"\"container\":{\"type\":\"auto\"}}],\"temperature\":1,\"top_p\":1}");
  // These calls are not of the assistants API.
  for (const ozktest::TFakeExchange& lSent : lAssistant.Fake.Requests)
    EXPECT_FALSE(Contains(lSent.Headers, u"OpenAI-Beta")) << UTF16ToUTF8(lSent.URL);

  ASSERT_TRUE(lList);
  ASSERT_EQ(lList->Messages().size(), 1u);
  const TozkOpenAIClass_Message& lAnswer = *lList->Messages()[0];
  EXPECT_EQ(lAnswer.Role(), u"assistant");
  // The answer's run id is the response id, and its thread id is the conversation.
  EXPECT_EQ(lAnswer.RunId(), u"resp_1");
  EXPECT_EQ(lAnswer.ThreadId(), u"conv_1");
  // Read the way an assistants message is: escapes kept, as the window unescapes them.
  EXPECT_EQ(lAnswer.ContentText(), u"x = 3\\nDone");
}

TEST(TozkAI_OpenAI_Assistant_Responses, AnswersKeepTheirFileCitationsAndNonASCIIText) {
  TFakeAssistant lAssistant;
  SetUpConversation(lAssistant);
  // This empty list answers the items post.
  lAssistant.Fake.Reply(u"{\"object\":\"list\",\"data\":[]}");
  // Two text parts, the second carrying a file citation whose index 5 counts from the start of its
  // own part.
  lAssistant.Fake.Reply(ResponseJSON(
      u"resp_1",
      u"[{\"type\":\"output_text\",\"text\":\"Caf\u00e9 hours: 9-5\",\"annotations\":[]},"
      u"{\"type\":\"output_text\",\"text\":\" (see)\",\"annotations\":[{\"type\":\"file_citation\","
      u"\"file_id\":\"file-7\",\"filename\":\"hours.txt\",\"index\":5}]}]"));
  std::unique_ptr<TozkOpenAIClass_Response_List_Messages> lList = Send(lAssistant, u"Hours?");
  ASSERT_EQ(lList->Messages().size(), 1u);
  TozkOpenAIClass_Message& lAnswer = *lList->Messages()[0];
  // The parts' texts are joined into one text.
  EXPECT_EQ(lAnswer.ContentText(), u"Caf\u00e9 hours: 9-5 (see)");
  // The joined text is one content object, holding the annotations of both parts.
  ASSERT_EQ(lAnswer.Content().size(), 1u);
  auto* lText = dynamic_cast<TozkOpenAIClass_MessageContent_Text*>(lAnswer.Content()[0].get());
  ASSERT_NE(lText, nullptr);
  ASSERT_EQ(lText->Annotations().size(), 1u);
  auto* lCitation =
      dynamic_cast<TozkOpenAIClass_Annotation_FileCitation*>(lText->Annotations()[0].get());
  ASSERT_NE(lCitation, nullptr);
  EXPECT_EQ(lCitation->FileId(), u"file-7");
  // The citation's text is the file name.
  EXPECT_EQ(lCitation->Text(), u"hours.txt");
  // The index of the second part, moved past the 15 units of the first.
  EXPECT_EQ(lCitation->StartIndex(), 20);
}

TEST(TozkAI_OpenAI_Assistant_Responses, FileSearchPointsAtTheNamedStoreOnlyWhenItExists) {
  TFakeAssistant lAssistant;
  SetUpConversation(lAssistant);
  lAssistant.AssistantOptions().Tools().FileSearch().SetEnabled(true);

  // No store of that name: the tool is left out, and the lookup is not repeated.
  lAssistant.Fake.Reply(u"{\"object\":\"list\",\"data\":[]}");
  // With no store of that name, the lookup returns null but keeps the name for later sends.
  EXPECT_EQ(lAssistant.GetVectorStoreFiles(u"help-desk"), nullptr);
  EXPECT_EQ(lAssistant.VectorStoreName(), u"help-desk");
  // Each pass queues the items reply and the response, and no store lookup reply.
  for (int i = 0; i < 2; ++i) {
    lAssistant.Fake.Reply(u"{\"object\":\"list\",\"data\":[]}");
    lAssistant.Fake.Reply(ResponseJSON(u"resp_" + IntToStr(i), TextPart(u"echo")));
    Send(lAssistant, u"Where?");
  }
  // One lookup plus two requests per send makes five, so neither send looked the store up again.
  ASSERT_EQ(lAssistant.Fake.Requests.size(), 5u);
  // Requests[2] and [4] are the two response creations, with no tools field at all.
  EXPECT_FALSE(Contains(lAssistant.Fake.Requests[2].Body, u"tools"));
  EXPECT_FALSE(Contains(lAssistant.Fake.Requests[4].Body, u"tools"));

  // Another name that exists: one lookup, then the store's id.
  lAssistant.Fake.Requests.clear();
  // A new name makes the component look its store up again.
  lAssistant.SetVectorStoreName(u"manuals");
  lAssistant.Fake.Reply(u"{\"object\":\"list\",\"data\":[]}");
  // The first reply answers the items post. The second is the store list, where two stores share
  // the name and the first listed, vs_new, is the one used.
  lAssistant.Fake.Reply(u"{\"object\":\"list\",\"data\":[{\"id\":\"vs_new\",\"name\":\"manuals\"},"
                        u"{\"id\":\"vs_old\",\"name\":\"manuals\"}]}");
  lAssistant.Fake.Reply(ResponseJSON(u"resp_9", TextPart(u"found")));
  Send(lAssistant, u"Where?");
  // Items post, the GET of the store list, then the response: the single lookup.
  ASSERT_EQ(lAssistant.Fake.Requests.size(), 3u);
  EXPECT_EQ(lAssistant.Fake.Requests[1].Method, u"GET");
  EXPECT_TRUE(Contains(lAssistant.Fake.Requests[1].URL, u"/v1/vector_stores"));
  EXPECT_TRUE(
      Contains(lAssistant.Fake.Requests[2].Body,
               u"\"tools\":[{\"type\":\"file_search\",\"vector_store_ids\":[\"vs_new\"]}]"));
}

TEST(TozkAI_OpenAI_Assistant_Responses, AnUploadPointsFileSearchAtTheStoreWithoutAnAssistantCall) {
  TFakeAssistant lAssistant;
  SetUpConversation(lAssistant);
  lAssistant.AssistantOptions().Tools().FileSearch().SetEnabled(true);
  ozktest::TTempFile lFile("Opening hours are 9 to 5.\n");
  // The five replies are used in the upload's order: an empty store list so a store is made, the
  // new store vs_1, another empty list, the uploaded file file-1, and its attachment to the store.
  lAssistant.Fake.Reply(u"{\"object\":\"list\",\"data\":[]}");
  lAssistant.Fake.Reply(u"{\"id\":\"vs_1\",\"name\":\"help-desk\"}");
  lAssistant.Fake.Reply(u"{\"object\":\"list\",\"data\":[]}");
  lAssistant.Fake.Reply(u"{\"id\":\"file-1\",\"object\":\"file\"}");
  lAssistant.Fake.Reply(u"{\"id\":\"file-1\",\"object\":\"vector_store.file\"}");
  // True reports that the upload finished.
  EXPECT_TRUE(lAssistant.UploadVectorStoreFile(u"help-desk", lFile.Name()));
  ASSERT_EQ(lAssistant.Fake.Requests.size(), 5u);
  // None of the five requests goes to an assistants endpoint.
  for (const ozktest::TFakeExchange& lSent : lAssistant.Fake.Requests)
    EXPECT_FALSE(Contains(lSent.URL, u"/assistants")) << UTF16ToUTF8(lSent.URL);

  // Only two replies are queued, so the send reuses the store id vs_1 from the upload without
  // another lookup.
  lAssistant.Fake.Reply(u"{\"object\":\"list\",\"data\":[]}");
  lAssistant.Fake.Reply(ResponseJSON(u"resp_1", TextPart(u"9 to 5")));
  Send(lAssistant, u"Hours?");
  EXPECT_TRUE(Contains(lAssistant.Fake.Requests.back().Body,
                       u"{\"type\":\"file_search\",\"vector_store_ids\":[\"vs_1\"]}"));
}

TEST(TozkAI_OpenAI_Assistant_Responses, WithoutConversationsTheThreadIsAChainOfResponses) {
  TFakeAssistant lAssistant;
  SetUpChain(lAssistant);
  const std::u16string lThreadId = lAssistant.Thread()->Id();
  // The local chain thread still has an id, which the thread operations require.
  EXPECT_FALSE(lThreadId.empty());

  lAssistant.Fake.Reply(ResponseJSON(u"resp_1", TextPart(u"one")));
  Send(lAssistant, u"first");
  lAssistant.Fake.Reply(ResponseJSON(u"resp_2", TextPart(u"two")));
  std::unique_ptr<TozkOpenAIClass_Response_List_Messages> lList = Send(lAssistant, u"second");

  // A message costs no request: each Send is the one response.
  ASSERT_EQ(lAssistant.Fake.Requests.size(), 2u);
  // The first response of a chain carries its input and no previous_response_id.
  EXPECT_EQ(lAssistant.Fake.Requests[0].Body,
            u"{\"model\":\"gpt-4o\",\"input\":[{\"type\":\"message\",\"role\":\"user\","
            u"\"content\":\"first\"}],\"temperature\":1,\"top_p\":1}");
  // The second links to resp_1, so the service holds the earlier turns.
  EXPECT_EQ(lAssistant.Fake.Requests[1].Body,
            u"{\"model\":\"gpt-4o\",\"input\":[{\"type\":\"message\",\"role\":\"user\","
            u"\"content\":\"second\"}],\"previous_response_id\":\"resp_1\",\"temperature\":1,"
            u"\"top_p\":1}");
  ASSERT_EQ(lList->Messages().size(), 1u);
  EXPECT_EQ(lList->Messages()[0]->ContentText(), u"two");
  // The whole transcript, newest first.
  std::unique_ptr<TozkOpenAIClass_Response_List_Messages> lAll =
      lAssistant.GetMessages(lThreadId, u"", 20, u"desc", u"", u"");
  ASSERT_EQ(lAll->Messages().size(), 4u);
  EXPECT_EQ(lAll->Messages()[0]->ContentText(), u"two");
  EXPECT_EQ(lAll->Messages()[3]->ContentText(), u"first");
}

TEST(TozkAI_OpenAI_Assistant_Responses, AFailedResponseKeepsNothingAndTheChainResendsTheText) {
  TFakeAssistant lAssistant;
  SetUpChain(lAssistant);
  const std::u16string lThreadId = lAssistant.Thread()->Id();
  lAssistant.Fake.Reply(ResponseJSON(u"resp_1", TextPart(u"one")));
  Send(lAssistant, u"first");

  // A failed response with an error message and no output.
  lAssistant.Fake.Reply(u"{\"id\":\"resp_2\",\"object\":\"response\",\"status\":\"failed\","
                        u"\"error\":{\"code\":\"server_error\",\"message\":\"The model broke\"},"
                        u"\"output\":[]}");
  lAssistant.CreateMessageText(lThreadId, u"second", u"user");
  std::unique_ptr<TozkOpenAIClass_Run> lRun = lAssistant.CreateRunAndWait(lThreadId, 10000);
  // The run's problem is its status and the error's message.
  EXPECT_EQ(TozkAI_OpenAI_Assistant::RunProblem(*lRun), u"failed: The model broke");
  // The failed response leaves no answer in the thread.
  EXPECT_TRUE(
      lAssistant.GetMessages(lThreadId, lRun->Id(), 20, u"desc", u"", u"")->Messages().empty());
  // GetRun gives the same run again without a request.
  const size_t lSentSoFar = lAssistant.Fake.Requests.size();
  EXPECT_EQ(lAssistant.GetRun(lThreadId, lRun->Id())->Status(), u"failed");
  EXPECT_EQ(lAssistant.Fake.Requests.size(), lSentSoFar);

  lAssistant.Fake.Reply(ResponseJSON(u"resp_3", TextPart(u"three")));
  lAssistant.CreateMessageText(lThreadId, u"third", u"user");
  lAssistant.CreateRunAndWait(lThreadId, 10000);
  // The chain still points at resp_1, and the unanswered "second" goes again ahead of "third".
  EXPECT_EQ(lAssistant.Fake.Requests.back().Body,
            u"{\"model\":\"gpt-4o\",\"input\":[{\"type\":\"message\",\"role\":\"user\","
            u"\"content\":\"second\"},{\"type\":\"message\",\"role\":\"user\",\"content\":"
            u"\"third\"}],\"previous_response_id\":\"resp_1\",\"temperature\":1,\"top_p\":1}");
}

TEST(TozkAI_OpenAI_Assistant_Responses, AnIncompleteAnswerIsShownWithItsReason) {
  TFakeAssistant lAssistant;
  SetUpChain(lAssistant);
  std::u16string lResponse = ResponseJSON(u"resp_1", TextPart(u"x = "), u"incomplete");
  // The reason is inserted just before the response object's closing brace.
  lResponse.insert(lResponse.size() - 1,
                   u",\"incomplete_details\":{\"reason\":\"max_output_tokens\"}");
  lAssistant.Fake.Reply(lResponse);
  const std::u16string lThreadId = lAssistant.Thread()->Id();
  lAssistant.CreateMessageText(lThreadId, u"2x = 6", u"user");
  std::unique_ptr<TozkOpenAIClass_Run> lRun = lAssistant.CreateRunAndWait(lThreadId, 10000);
  EXPECT_EQ(TozkAI_OpenAI_Assistant::RunProblem(*lRun),
            u"incomplete: the answer stopped early (max_output_tokens)");
  // Unlike a failed response, an incomplete one keeps its partial text as the answer.
  EXPECT_EQ(lAssistant.GetMessages(lThreadId, lRun->Id(), 20, u"desc", u"", u"")
                ->Messages()
                .at(0)
                ->ContentText(),
            u"x = ");
}

TEST(TozkAI_OpenAI_Assistant_Responses, GetThreadFetchesAConversationAndCarriesItOn) {
  TFakeAssistant lAssistant;
  SetUpConversation(lAssistant);
  lAssistant.Fake.Reply(u"{\"id\":\"conv_9\",\"object\":\"conversation\",\"created_at\":5}");
  // GetThread fetches the conversation with a GET and makes it the current thread.
  EXPECT_EQ(lAssistant.GetThread(u"conv_9")->Id(), u"conv_9");
  EXPECT_EQ(lAssistant.Fake.Requests.at(0).Method, u"GET");
  EXPECT_EQ(lAssistant.Fake.Requests.at(0).URL, u"http://fake.invalid/v1/conversations/conv_9");
  lAssistant.Fake.Reply(u"{\"object\":\"list\",\"data\":[]}");
  lAssistant.Fake.Reply(ResponseJSON(u"resp_1", TextPart(u"again")));
  EXPECT_EQ(Send(lAssistant, u"more")->Messages().at(0)->ContentText(), u"again");
  // The next response names the fetched conversation.
  EXPECT_TRUE(Contains(lAssistant.Fake.Requests.back().Body, u"\"conversation\":\"conv_9\""));
}

TEST(TozkAI_OpenAI_Assistant_Responses, CreateThreadRaisesOtherErrorsAndKeepsTheThread) {
  TFakeAssistant lAssistant;
  SetUpConversation(lAssistant);
  TozkOpenAIClass_Thread* lOld = lAssistant.Thread();
  // A 401 for the conversation request is not the 404 fallback.
  lAssistant.Fake.ReplyStatus(401, u"{\"error\":{\"message\":\"Incorrect API key\"}}");
  EXPECT_THROW(lAssistant.CreateThread(), EIdHTTPProtocolException);
  // The old thread object stays current after the failure.
  EXPECT_EQ(lAssistant.Thread(), lOld);
  EXPECT_EQ(lAssistant.Thread()->Id(), u"conv_1");
}

TEST(TozkAI_OpenAI_Assistant_Responses, OperationsOnAThreadThatIsNotCurrentRaiseAndSendNothing) {
  TFakeAssistant lAssistant;
  SetUpChain(lAssistant);
  const std::u16string lOther = u"chain_local_99";
  // The message names the method and the id it refused.
  EXPECT_EQ(MessageOf<EozkAI_OpenAI_Assistant>(
                [&] { lAssistant.CreateMessageText(lOther, u"hi", u"user"); }),
            u"CreateMessageText needs the current thread: chain_local_99 is not it; create or "
            u"fetch a thread first");
  // CreateRun, GetMessages and GetThread refuse a thread that is not current in the same way.
  EXPECT_THROW(lAssistant.CreateRun(lOther), EozkAI_OpenAI_Assistant);
  EXPECT_THROW(lAssistant.GetMessages(lOther, u"", 20, u"desc", u"", u""), EozkAI_OpenAI_Assistant);
  EXPECT_THROW(lAssistant.GetThread(lOther), EozkAI_OpenAI_Assistant);
  // None of the refused calls reached the fake.
  EXPECT_TRUE(lAssistant.Fake.Requests.empty());
}

TEST(TozkAI_OpenAI_Assistant_Responses, AStreamedAnswerArrivesPieceByPiece) {
  TFakeAssistant lAssistant;
  SetUpChain(lAssistant);
  std::vector<std::u16string> lPieces;
  // The handler collects each text delta as it arrives.
  lAssistant.OnTextDelta = [&](const std::u16string& aDelta) { lPieces.push_back(aDelta); };
  // A queued stream answers the response request, beginning with response.created, then three
  // deltas, then the completed response.
  lAssistant.Fake.Streams.push_back(
      {Event(u"response.created", u"{\"type\":\"response.created\",\"response\":{\"id\":"
                                  u"\"resp_1\",\"status\":\"in_progress\"}}"),
       Delta(u"x = "), Delta(u"3\\n"), Delta(u"Caf\u00e9"),
       Completed(ResponseJSON(u"resp_1", TextPart(u"x = 3\\nCaf\u00e9")))});
  std::unique_ptr<TozkOpenAIClass_Response_List_Messages> lList = Send(lAssistant, u"3x = 9");

  // The deltas arrive with their escapes decoded, while the stored answer taken from the completed
  // event keeps "\\n" as text.
  EXPECT_EQ(lPieces, (std::vector<std::u16string>{u"x = ", u"3\n", u"Caf\u00e9"}));
  ASSERT_EQ(lAssistant.Fake.Requests.size(), 1u);
  // The request body ends with stream set to true.
  EXPECT_TRUE(Contains(lAssistant.Fake.Requests[0].Body, u",\"stream\":true}"));
  ASSERT_EQ(lList->Messages().size(), 1u);
  // The answer is built from the completed event's response.
  EXPECT_EQ(lList->Messages()[0]->ContentText(), u"x = 3\\nCaf\u00e9");
}

TEST(TozkAI_OpenAI_Assistant_Responses, AStreamCutOffRaisesAfterItsPiecesAndKeepsNoAnswer) {
  TFakeAssistant lAssistant;
  SetUpChain(lAssistant);
  const std::u16string lThreadId = lAssistant.Thread()->Id();
  std::u16string lShown;
  lAssistant.OnTextDelta = [&](const std::u16string& aDelta) { lShown += aDelta; };
  // Two deltas and no final event.
  lAssistant.Fake.Streams.push_back({Delta(u"Par"), Delta(u"tial")});
  lAssistant.CreateMessageText(lThreadId, u"long question", u"user");
  // The deltas reach the handler before the error is raised.
  EXPECT_EQ(MessageOf<EIdSSEError>([&] { lAssistant.CreateRunAndWait(lThreadId, 10000); }),
            u"The event stream ended before its final event.");
  EXPECT_EQ(lShown, u"Partial");
  // Only the question is in the thread; no partial answer.
  std::unique_ptr<TozkOpenAIClass_Response_List_Messages> lAll =
      lAssistant.GetMessages(lThreadId, u"", 20, u"desc", u"", u"");
  ASSERT_EQ(lAll->Messages().size(), 1u);
  EXPECT_EQ(lAll->Messages()[0]->Role(), u"user");

  // A failure event raises too, and the question goes again with the next response.
  lAssistant.Fake.Streams.push_back(
      {Delta(u"x"),
       Event(u"response.failed", u"{\"type\":\"response.failed\",\"response\":{"
                                 u"\"id\":\"resp_2\",\"status\":\"failed\",\"error\":"
                                 u"{\"code\":\"server_error\",\"message\":\"Boom\"}}}")});
  // The message joins the error's text and its code.
  EXPECT_EQ(
      MessageOf<EozkOpenAIResponseError>([&] { lAssistant.CreateRunAndWait(lThreadId, 10000); }),
      u"The response failed: Boom (server_error)");
  // A failure that the client's error event took gives an empty response: no success either.
  lAssistant.Fake.Streams.push_back({});
  // An empty stream gives a run with no status, which still counts as a problem.
  EXPECT_EQ(TozkAI_OpenAI_Assistant::RunProblem(*lAssistant.CreateRunAndWait(lThreadId, 10000)),
            u"(no status)");
  // Still only the question is in the thread.
  EXPECT_EQ(lAssistant.GetMessages(lThreadId, u"", 20, u"desc", u"", u"")->Messages().size(), 1u);
  lAssistant.Fake.Streams.push_back({Completed(ResponseJSON(u"resp_3", TextPart(u"whole")))});
  lAssistant.CreateRunAndWait(lThreadId, 10000);
  // The input holds only the first question, with no previous_response_id after it, because no
  // earlier response in this chain succeeded.
  EXPECT_TRUE(Contains(lAssistant.Fake.Requests.back().Body,
                       u"\"input\":[{\"type\":\"message\",\"role\":\"user\",\"content\":"
                       u"\"long question\"}],\"temperature\""));
}

TEST(TozkAI_OpenAI_Assistant_Responses, ChoosingAnotherAPIDropsTheAssistantAndThread) {
  TFakeAssistant lAssistant;
  SetUpConversation(lAssistant);
  ASSERT_NE(lAssistant.Thread(), nullptr);
  lAssistant.SetAPI(oaapiResponses);
  // Setting the API already in use keeps the thread.
  EXPECT_NE(lAssistant.Thread(), nullptr);
  lAssistant.SetAPI(oaapiAssistants);
  // Moving to another API drops both the assistant and the thread.
  EXPECT_EQ(lAssistant.Assistant(), nullptr);
  EXPECT_EQ(lAssistant.Thread(), nullptr);
}

TEST(TozkAI_OpenAI_Assistant_Responses, UnavailableToolsNameWhatTheAPILeavesOut) {
  // One case: the API, which tools are ticked, and the names expected back, in the order file
  // search, code interpreter, functions.
  struct TCase {
    TozkAI_OpenAI_API API;
    bool FileSearch, CodeInterpreter, Functions;
    std::vector<std::u16string> Expected;
  };
  // Assistants serves all three tools, Responses all but functions, and Chat Completions none.
  // With nothing ticked, nothing is listed.
  const TCase lCases[] = {
      {oaapiAssistants, true, true, true, {}},
      {oaapiResponses, true, true, false, {}},
      {oaapiResponses, false, false, true, {u"Functions"}},
      {oaapiChatCompletions, true, false, false, {u"File search"}},
      {oaapiChatCompletions, true, true, true, {u"File search", u"Code interpreter", u"Functions"}},
      {oaapiChatCompletions, false, false, false, {}},
  };
  for (const TCase& lCase : lCases) {
    // A plain component with no fake, since UnavailableTools needs no request.
    TozkAIOpenAIAssistant lAssistant;
    lAssistant.SetAPI(lCase.API);
    lAssistant.AssistantOptions().Tools().FileSearch().SetEnabled(lCase.FileSearch);
    lAssistant.AssistantOptions().Tools().CodeInterpreter().SetEnabled(lCase.CodeInterpreter);
    lAssistant.AssistantOptions().Tools().Functions().SetEnabled(lCase.Functions);
    // The API is printed as a number so a failing case can be told apart.
    EXPECT_EQ(lAssistant.UnavailableTools(), lCase.Expected) << int(lCase.API);
  }
}
