/*
 * Checks the Responses and Conversations classes offline, with no server. It reads one full
 * completed response field by field on both reading routes, then failed, empty and error-shaped
 * bodies. It writes requests and compares them to literal JSON in a fixed member order, writes and
 * reads back items, parts and annotations, reads stream events and conversation lists, and
 * validates every written request body against the bundled request schemas. The shared fixtures
 * are the sample response text, a help-desk request builder and one schema checker built once. Any
 * change to member order, defaults or escaping shows up as a string mismatch.
 */
#include "openai/ozkHTTP_API_OpenAI_Responses.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "openai/ozkHTTP_API_OpenAI_ResponsesEvents.h"
#include "openai/ozkHTTP_API_OpenAI_ResponsesItems.h"
#include "openai/ozkHTTP_API_OpenAI_ResponsesTools.h"
#include "ozkHTTP_API_OpenAI_SchemaCheck.h"
#include "ozkHTTP_API_OpenAI_TestUtil.h"

using ozktest::ForBothRoutes;

namespace {

// A completed response of a help-desk question: a file search, then the answer with citations
// of three kinds, a refusal part and an image part; a reasoning item and a web search tool that
// the model does not know; a code interpreter call with two outputs.
const std::u16string kResponse = uR"J({
  "id": "resp_abc123",
  "object": "response",
  "created_at": 1741476542,
  "status": "completed",
  "completed_at": 1741476543,
  "error": null,
  "incomplete_details": null,
  "instructions": "Answer from the manuals.",
  "max_output_tokens": 800,
  "model": "gpt-4o-mini",
  "conversation": {"id": "conv_abc123"},
  "previous_response_id": null,
  "output": [
    {"type": "reasoning", "id": "rs_1", "summary": []},
    {"type": "file_search_call", "id": "fs_1", "status": "completed",
     "queries": ["how to connect", "proxy"],
     "results": [{"file_id": "file-manual", "filename": "manual.txt", "score": 0.9,
                  "text": "Set \"Host\" first.\nThen connect."}, {"file_id": null}]},
    {"type": "code_interpreter_call", "id": "ci_1", "status": "completed",
     "container_id": "cntr_1", "code": "print(6*7)",
     "outputs": [{"type": "logs", "logs": "42\n"}, {"type": "image", "url": "x"}]},
    {"type": "message", "id": "msg_1", "status": "completed", "role": "assistant",
     "content": [
       {"type": "output_text", "text": "Set \"Host\" first \u2014 see the manual.",
        "annotations": [
          {"type": "file_citation", "file_id": "file-manual", "filename": "manual.txt",
           "index": 34},
          {"type": "url_citation", "url": "https://example.invalid/a", "title": "A",
           "start_index": 1, "end_index": 5},
          {"type": "container_file_citation", "container_id": "c", "file_id": "f"},
          {"type": "file_path", "file_id": "file-out", "index": 2}],
        "logprobs": []},
       {"type": "refusal", "refusal": "Not that part."},
       {"type": "input_image", "image_url": "x"},
       {"type": "output_text", "text": " Done.", "annotations": []}]}
  ],
  "parallel_tool_calls": true,
  "temperature": 0.5,
  "tool_choice": "auto",
  "tools": [
    {"type": "file_search", "vector_store_ids": ["vs_1", "vs_2"], "max_num_results": 8},
    {"type": "code_interpreter", "container": {"type": "auto", "file_ids": ["file-a"]}},
    {"type": "code_interpreter", "container": "cntr_fixed"},
    {"type": "web_search"}
  ],
  "top_p": 1.0,
  "usage": {"input_tokens": 36, "input_tokens_details": {"cached_tokens": 4},
            "output_tokens": 87, "output_tokens_details": {"reasoning_tokens": 3},
            "total_tokens": 123},
  "metadata": {"topic": "proxy"}
})J";

// The request a help desk sends: instructions, the user's message as an item, the
// conversation, both tools.
std::unique_ptr<TozkOpenAIClass_Request_Response> HelpDeskRequest() {
  // Each call builds a fresh request, so the fixed-order test and the schema test can each change
  // or serialize their copy independently. A member added here changes both expectations.
  auto lRequest = std::make_unique<TozkOpenAIClass_Request_Response>();
  TozkOpenAIClass_Request_Response& r = *lRequest;
  r.SetModel(u"gpt-4o-mini");
  // The value already holds JSON escapes: the literal's doubled backslashes make backslash-r
  // backslash-n. The fixed-order test expects them written as they stand, so the setter takes text
  // already escaped for JSON and does not escape it again.
  r.SetInstructions(u"Answer from the manuals.\\r\\n");
  auto lMessage = std::make_unique<TozkOpenAIClass_ResponseItem_Message>();
  lMessage->SetRole(u"user");
  // Same rule for content text: the value holds backslash-quote, and it goes out unchanged as
  // \"Host\" inside the JSON string.
  lMessage->SetContentText(u"How do I set \\\"Host\\\"?");
  r.Input().push_back(std::move(lMessage));
  r.SetConversation(u"conv_1");
  auto lSearch = std::make_unique<TozkOpenAIClass_ResponseTool_FileSearch>();
  lSearch->VectorStoreIds()->Add(u"vs_1");
  r.Tools().push_back(std::move(lSearch));
  // A code interpreter with no container id and no files is written as
  // "container":{"type":"auto"}. The checker test shows that a bare code_interpreter tool without
  // a container fails the schema.
  r.Tools().push_back(std::make_unique<TozkOpenAIClass_ResponseTool_CodeInterpreter>());
  // Temperature and top_p are written only once set, so 1 goes out here while a fresh request
  // writes neither.
  r.SetTemperature(1);
  r.SetTopP(1);
  return lRequest;
}

const ozktest::TSchemaChecker& Schemas() {
  // A function-local static, so the schema file is read once on first use and shared by every test
  // in this file. The directory macro joins the file name by string-literal concatenation.
  static const ozktest::TSchemaChecker lChecker(OZK_OPENAI_TEST_DIR
                                                "/responses_request_schemas.json");
  return lChecker;
}

} // namespace

TEST(OpenAIResponses, ResponseIsReadCompletely) {
  // ForBothRoutes runs the lambda once per reading route (the later test collects exactly two
  // results from it), so every assertion below must hold for both readers.
  ForBothRoutes([] {
    TozkOpenAIClass_Response r(kResponse);
    EXPECT_EQ(r.Id(), u"resp_abc123");
    EXPECT_EQ(r._Object(), u"response");
    EXPECT_EQ(r.CreatedAt(), 1741476542);
    EXPECT_EQ(r.CompletedAt(), 1741476543);
    EXPECT_EQ(r.Status(), u"completed");
    EXPECT_EQ(r.Error(), nullptr);
    // A null incomplete_details reads as empty text. In the failed case an object with a reason
    // reads as that reason alone.
    EXPECT_EQ(r.IncompleteDetails(), u"");
    EXPECT_EQ(r.Instructions(), u"Answer from the manuals.");
    EXPECT_EQ(r.MaxOutputTokens(), 800);
    EXPECT_EQ(r.Model(), u"gpt-4o-mini");
    // Conversation is given here as an object {"id": ...} and is read as just its id. The failed
    // case gives it as a plain string, with the same accessor.
    EXPECT_EQ(r.Conversation(), u"conv_abc123");
    // null is no previous response, not the id "null".
    EXPECT_EQ(r.PreviousResponseId(), u"");
    EXPECT_EQ(r.Temperature(), 0.5);
    EXPECT_EQ(r.TopP(), 1.0);
    EXPECT_EQ(r.ToolChoice(), u"auto");
    // The metadata map is read into a string list as name=value lines, each ending in CR LF.
    EXPECT_EQ(r.MetaData()->Text(), u"topic=proxy\r\n");
    EXPECT_EQ(r.Usage()->InputTokens(), 36);
    EXPECT_EQ(r.Usage()->CachedTokens(), 4);
    EXPECT_EQ(r.Usage()->OutputTokens(), 87);
    EXPECT_EQ(r.Usage()->ReasoningTokens(), 3);
    EXPECT_EQ(r.Usage()->TotalTokens(), 123);

    ASSERT_EQ(r.Tools().size(), 4u);
    auto* lSearch = dynamic_cast<TozkOpenAIClass_ResponseTool_FileSearch*>(r.Tools()[0].get());
    ASSERT_NE(lSearch, nullptr);
    // JSON string arrays become the same CR LF line text: ["vs_1","vs_2"] gives
    // "vs_1\r\nvs_2\r\n".
    EXPECT_EQ(lSearch->VectorStoreIds()->Text(), u"vs_1\r\nvs_2\r\n");
    EXPECT_EQ(lSearch->MaxNumResults(), 8);
    auto* lAuto = dynamic_cast<TozkOpenAIClass_ResponseTool_CodeInterpreter*>(r.Tools()[1].get());
    ASSERT_NE(lAuto, nullptr);
    // A container object of type auto gives no container id, only its file_ids. A container given
    // as a string (the next tool) fills ContainerId instead.
    EXPECT_EQ(lAuto->ContainerId(), u"");
    EXPECT_EQ(lAuto->FileIds()->Text(), u"file-a\r\n");
    auto* lFixed = dynamic_cast<TozkOpenAIClass_ResponseTool_CodeInterpreter*>(r.Tools()[2].get());
    ASSERT_NE(lFixed, nullptr);
    EXPECT_EQ(lFixed->ContainerId(), u"cntr_fixed");
    // No tool, item, part or annotation is dropped: each has its class or is kept whole.
    auto* lWeb = dynamic_cast<TozkOpenAIClass_ResponseTool_WebSearch*>(r.Tools()[3].get());
    ASSERT_NE(lWeb, nullptr);
    EXPECT_EQ(lWeb->_Type(), u"web_search");

    // The reasoning item with an empty summary still counts, so all four output items survive and
    // keep their order.
    ASSERT_EQ(r.Output().size(), 4u);
    EXPECT_NE(dynamic_cast<TozkOpenAIClass_ResponseItem_Reasoning*>(r.Output()[0].get()), nullptr);
    auto* lCall = dynamic_cast<TozkOpenAIClass_ResponseItem_FileSearchCall*>(r.Output()[1].get());
    ASSERT_NE(lCall, nullptr);
    EXPECT_EQ(lCall->Id(), u"fs_1");
    EXPECT_EQ(lCall->Status(), u"completed");
    EXPECT_EQ(lCall->Queries()->Text(), u"how to connect\r\nproxy\r\n");
    // Each result becomes a file_id=text line, with the text kept in its escaped JSON form,
    // backslashes included. The second result, with a null file_id and no text, still gives a bare
    // "=" line, so results are not dropped.
    EXPECT_EQ(lCall->Results()->Text(),
              u"file-manual=Set \\\"Host\\\" first.\\nThen connect.\r\n=\r\n");
    auto* lCode =
        dynamic_cast<TozkOpenAIClass_ResponseItem_CodeInterpreterCall*>(r.Output()[2].get());
    ASSERT_NE(lCode, nullptr);
    EXPECT_EQ(lCode->ContainerId(), u"cntr_1");
    EXPECT_EQ(lCode->Code(), u"print(6*7)");
    // Unlike the results above, logs are decoded: the JSON \n becomes a real newline. The image
    // output adds nothing to Logs.
    EXPECT_EQ(lCode->Logs(), u"42\n");

    auto* lMessage = dynamic_cast<TozkOpenAIClass_ResponseItem_Message*>(r.Output()[3].get());
    ASSERT_NE(lMessage, nullptr);
    EXPECT_EQ(lMessage->_Type(), u"message");
    EXPECT_EQ(lMessage->Role(), u"assistant");
    ASSERT_EQ(lMessage->Content().size(), 4u);
    const auto& lText = *lMessage->Content()[0];
    EXPECT_EQ(lText._Type(), u"output_text");
    EXPECT_EQ(lText.Text(), u"Set \"Host\" first \u2014 see the manual.");
    ASSERT_EQ(lText.Annotations().size(), 4u);
    auto* lCite = dynamic_cast<TozkOpenAIClass_ResponseAnnotation_FileCitation*>(
        lText.Annotations()[0].get());
    ASSERT_NE(lCite, nullptr);
    EXPECT_EQ(lCite->FileId(), u"file-manual");
    EXPECT_EQ(lCite->Filename(), u"manual.txt");
    EXPECT_EQ(lCite->_Index(), 34);
    auto* lUrl =
        dynamic_cast<TozkOpenAIClass_ResponseAnnotation_UrlCitation*>(lText.Annotations()[1].get());
    ASSERT_NE(lUrl, nullptr);
    EXPECT_EQ(lUrl->Url(), u"https://example.invalid/a");
    EXPECT_EQ(lUrl->EndIndex(), 5);
    // container_file_citation has no class of its own, yet it stays in the list at its index
    // rather than being skipped.
    ASSERT_NE(lText.Annotations()[2], nullptr);
    EXPECT_EQ(lText.Annotations()[2]->_Type(), u"container_file_citation");
    // The kept annotation writes back its source object compacted: the spaces of the sample are
    // gone, members and order are the same.
    EXPECT_EQ(lText.Annotations()[2]->AsString(),
              uR"({"type":"container_file_citation","container_id":"c","file_id":"f"})");
    auto* lPath =
        dynamic_cast<TozkOpenAIClass_ResponseAnnotation_FilePath*>(lText.Annotations()[3].get());
    ASSERT_NE(lPath, nullptr);
    EXPECT_EQ(lPath->FileId(), u"file-out");
    EXPECT_EQ(lMessage->Content()[1]->_Type(), u"refusal");
    // A refusal part exposes its "refusal" string through Text(), even though the message text
    // below leaves it out.
    EXPECT_EQ(lMessage->Content()[1]->Text(), u"Not that part.");
    auto* lImage =
        dynamic_cast<TozkOpenAIClass_ResponseContent_Image*>(lMessage->Content()[2].get());
    ASSERT_NE(lImage, nullptr);
    EXPECT_EQ(lImage->ImageUrl(), u"x");
    // The message's text leaves the refusal out; the answer takes only output text.
    EXPECT_EQ(lMessage->Text(), u"Set \"Host\" first \u2014 see the manual. Done.");
    // Worked join: "...see the manual." plus " Done." with nothing between. The single message's
    // text is the whole answer, and the image part adds nothing.
    EXPECT_EQ(r.OutputText(), u"Set \"Host\" first \u2014 see the manual. Done.");
  });
}

TEST(OpenAIResponses, FailedIncompleteEmptyAndNullShapes) {
  // One body with an error object, incomplete details, a string conversation and nulls for
  // instructions, output, usage and tools.
  TozkOpenAIClass_Response lFailed(
      uR"({"id":"resp_2","status":"failed","error":{"code":"server_error","message":"Boom \"x\""},)"
      uR"("incomplete_details":{"reason":"max_output_tokens"},"conversation":"conv_9",)"
      uR"("instructions":null,"output":null,"usage":null,"tools":null})");
  ASSERT_NE(lFailed.Error(), nullptr);
  EXPECT_EQ(lFailed.Error()->Code(), u"server_error");
  // The error message is decoded like other text: the escaped quotes come out as plain quotes.
  EXPECT_EQ(lFailed.Error()->_Message(), u"Boom \"x\"");
  EXPECT_EQ(lFailed.IncompleteDetails(), u"max_output_tokens");
  EXPECT_EQ(lFailed.Conversation(), u"conv_9");
  EXPECT_EQ(lFailed.Instructions(), u"");
  EXPECT_TRUE(lFailed.Output().empty());
  EXPECT_TRUE(lFailed.Tools().empty());
  // Usage() is dereferenced after "usage":null, so a response keeps a usage object with zero
  // counters even when the body gives none.
  EXPECT_EQ(lFailed.Usage()->TotalTokens(), 0);
  EXPECT_EQ(lFailed.OutputText(), u"");

  // Empty text builds a response with every field at its default and raises nothing.
  TozkOpenAIClass_Response lEmpty(u"");
  EXPECT_EQ(lEmpty.Id(), u"");
  EXPECT_EQ(lEmpty.Error(), nullptr);
  EXPECT_EQ(lEmpty.CreatedAt(), 0);
  EXPECT_EQ(lEmpty.Temperature(), 0);

  // An error body of the service read as a response: nothing of it becomes a field.
  TozkOpenAIClass_Response lErrorBody(
      uR"({"error":{"message":"No such response","type":"invalid_request_error"}})");
  // Only Id and Status are checked: neither takes a value from the nested error body.
  EXPECT_EQ(lErrorBody.Id(), u"");
  EXPECT_EQ(lErrorBody.Status(), u"");
}

TEST(OpenAIResponses, RequestWritesMembersInFixedOrder) {
  // A fresh request writes nothing, not even temperature or top_p.
  EXPECT_EQ(TozkOpenAIClass_Request_Response().AsString(), u"{}");

  auto lRequest = HelpDeskRequest();
  TozkOpenAIClass_Request_Response& r = *lRequest;
  const std::u16string lExpected =
      uR"({"model":"gpt-4o-mini","instructions":"Answer from the manuals.\r\n",)"
      uR"("input":[{"type":"message","role":"user","content":"How do I set \"Host\"?"}],)"
      uR"("conversation":"conv_1","tools":[{"type":"file_search","vector_store_ids":["vs_1"]},)"
      uR"({"type":"code_interpreter","container":{"type":"auto"}}],"temperature":1,"top_p":1})";
  // Written twice with the same result, so AsString leaves the request unchanged and can be called
  // again before sending.
  EXPECT_EQ(r.AsString(), lExpected);
  EXPECT_EQ(r.AsString(), lExpected);

  TozkOpenAIClass_Request_Response lAll;
  lAll.SetModel(u"m");
  lAll.SetInstructions(u"{not json}");
  lAll.SetInputText(u"[1] first");
  // Members are set in an order different from the written one. The tools are pushed last but
  // written before tool_choice, so the writer's fixed order decides, not the order of calls.
  lAll.SetPreviousResponseId(u"resp_1");
  lAll.SetToolChoice(u"{\"type\":\"file_search\"}");
  // Zero is still written: whether a value was set is tracked apart from its value.
  lAll.SetTemperature(0);
  lAll.SetMaxOutputTokens(64);
  // A name=value line becomes one member of the metadata object: "k=v" gives {"k":"v"}.
  lAll.MetaData()->Add(u"k=v");
  lAll.Include()->Add(u"file_search_call.results");
  lAll.SetStore(false);
  lAll.SetStream(true);
  auto lCode = std::make_unique<TozkOpenAIClass_ResponseTool_CodeInterpreter>();
  lCode->FileIds()->Add(u"file-1");
  lAll.Tools().push_back(std::move(lCode));
  // Free text beginning with a bracket stays a string; the tool choice is embedded JSON.
  EXPECT_EQ(lAll.AsString(),
            uR"({"model":"m","instructions":"{not json}","input":"[1] first",)"
            uR"("previous_response_id":"resp_1","tools":[{"type":"code_interpreter",)"
            uR"("container":{"type":"auto","file_ids":["file-1"]}}],)"
            uR"("tool_choice":{"type":"file_search"},"temperature":0,"max_output_tokens":64,)"
            uR"("metadata":{"k":"v"},"include":["file_search_call.results"],"store":false,)"
            uR"("stream":true})");
}

TEST(OpenAIResponses, ItemsPartsAndAnnotationsWriteWhatTheServiceRequires) {
  TozkOpenAIClass_ResponseItem_Message lMessage;
  lMessage.SetRole(u"assistant");
  lMessage.SetId(u"msg_1");
  lMessage.SetStatus(u"completed");
  auto lPart = std::make_unique<TozkOpenAIClass_ResponseContent>();
  lPart->Set_Type(u"output_text");
  lPart->SetText(u"See it.");
  auto lCite = std::make_unique<TozkOpenAIClass_ResponseAnnotation_FileCitation>();
  lCite->SetFileId(u"file-1");
  lCite->SetFilename(u"a.txt");
  lPart->Annotations().push_back(std::move(lCite));
  lMessage.Content().push_back(std::move(lPart));
  auto lRefusal = std::make_unique<TozkOpenAIClass_ResponseContent>();
  lRefusal->Set_Type(u"refusal");
  lRefusal->SetText(u"No.");
  lMessage.Content().push_back(std::move(lRefusal));
  // Required members appear that were never set: annotations and logprobs on an output_text part,
  // and index 0 on the file citation. A refusal part writes its text under "refusal", not "text".
  EXPECT_EQ(lMessage.AsString(),
            uR"({"type":"message","id":"msg_1","status":"completed","role":"assistant",)"
            uR"("content":[{"type":"output_text","text":"See it.","annotations":[{"type":)"
            uR"("file_citation","file_id":"file-1","filename":"a.txt","index":0}],)"
            uR"("logprobs":[]},{"type":"refusal","refusal":"No."}]})");

  // A message read back from its text gives the same text again.
  TozkOpenAIClass_ResponseItem_Message lAgain(lMessage.AsString());
  // Reading the written text and writing it again must give identical text, so no member is lost
  // or reordered in the round trip.
  EXPECT_EQ(lAgain.AsString(), lMessage.AsString());

  // The short form without "type" is a message; its content may be text.
  auto lShort = TozkOpenAIClass_ResponseItem::CreateFromText(uR"({"role":"user","content":"hi"})");
  ASSERT_NE(lShort, nullptr);
  auto* lShortMessage = dynamic_cast<TozkOpenAIClass_ResponseItem_Message*>(lShort.get());
  ASSERT_NE(lShortMessage, nullptr);
  EXPECT_EQ(lShortMessage->ContentText(), u"hi");
  EXPECT_EQ(lShortMessage->Text(), u"hi");
  EXPECT_NE(dynamic_cast<TozkOpenAIClass_ResponseItem_Reasoning*>(
                TozkOpenAIClass_ResponseItem::CreateFromText(uR"({"type":"reasoning"})").get()),
            nullptr);
  // Text that is not a JSON object gives no item at all (null) rather than an empty one.
  EXPECT_EQ(TozkOpenAIClass_ResponseItem::CreateFromText(u"[1]"), nullptr);
}

TEST(OpenAIResponses, StreamEvents) {
  TozkOpenAIClass_ResponseStreamEvent lDelta(
      uR"({"type":"response.output_text.delta","sequence_number":4,"item_id":"msg_1",)"
      uR"("output_index":1,"content_index":0,"delta":"Hel\"lo\n","logprobs":[]})");
  EXPECT_EQ(lDelta._Type(), u"response.output_text.delta");
  EXPECT_EQ(lDelta.SequenceNumber(), 4);
  EXPECT_EQ(lDelta.ItemId(), u"msg_1");
  EXPECT_EQ(lDelta.OutputIndex(), 1);
  // The delta is decoded: backslash-quote and backslash-n become a quote and a newline.
  EXPECT_EQ(lDelta.Delta(), u"Hel\"lo\n");
  // Only events that carry a "response" member hold one; a text delta does not.
  EXPECT_EQ(lDelta.Response(), nullptr);

  std::unique_ptr<TozkOpenAIClass_Response> lTaken;
  {
    TozkOpenAIClass_ResponseStreamEvent lDone(
        uR"({"type":"response.completed","sequence_number":9,"response":)" + kResponse + u"}");
    ASSERT_NE(lDone.Response(), nullptr);
    EXPECT_EQ(lDone.Response()->Status(), u"completed");
    // TakeResponse moves ownership out, and the event reports no response afterwards.
    lTaken = lDone.TakeResponse();
    EXPECT_EQ(lDone.Response(), nullptr);
  }
  // The response outlives the event it came with.
  EXPECT_EQ(lTaken->OutputText(), u"Set \"Host\" first \u2014 see the manual. Done.");

  for (const std::u16string lError :
       {uR"({"type":"error","code":"rate_limit","message":"Slow down","param":null})",
        uR"({"type":"error","error":{"code":"rate_limit","message":"Slow down"}})"}) {
    TozkOpenAIClass_ResponseStreamEvent e(lError);
    EXPECT_EQ(e._Type(), u"error");
    EXPECT_EQ(e.Code(), u"rate_limit");
    EXPECT_EQ(e._Message(), u"Slow down");
  }
}

TEST(OpenAIConversations, ConversationObjectsRequestsAndItemLists) {
  TozkOpenAIClass_Conversation c(
      uR"({"id":"conv_1","object":"conversation","created_at":1741900000,)"
      uR"("metadata":{"topic":"demo"}})");
  EXPECT_EQ(c.Id(), u"conv_1");
  EXPECT_EQ(c._Object(), u"conversation");
  EXPECT_EQ(c.CreatedAt(), 1741900000);
  EXPECT_EQ(c.MetaData()->Text(), u"topic=demo\r\n");

  // An empty create-conversation request writes only braces, while the update below always writes
  // metadata, even when empty.
  EXPECT_EQ(TozkOpenAIClass_Request_Conversation().AsString(), u"{}");
  TozkOpenAIClass_Request_Conversation lCreate;
  lCreate.MetaData()->Add(u"topic=demo");
  auto lItem = std::make_unique<TozkOpenAIClass_ResponseItem_Message>();
  lItem->SetRole(u"user");
  lItem->SetContentText(u"Hello!");
  lCreate.Items().push_back(std::move(lItem));
  EXPECT_EQ(lCreate.AsString(), uR"({"metadata":{"topic":"demo"},"items":[{"type":"message",)"
                                uR"("role":"user","content":"Hello!"}]})");

  // The update body keeps "metadata" when empty because its schema requires it; the checker test
  // rejects {} for that schema.
  EXPECT_EQ(TozkOpenAIClass_Request_ConversationUpdate().AsString(), uR"({"metadata":{}})");
  TozkOpenAIClass_Request_ConversationUpdate lUpdate;
  lUpdate.MetaData()->Add(u"a=1");
  EXPECT_EQ(lUpdate.AsString(), uR"({"metadata":{"a":"1"}})");
  // The items request always writes its array, even with no items.
  EXPECT_EQ(TozkOpenAIClass_Request_ConversationItems().AsString(), uR"({"items":[]})");

  const std::u16string kItems =
      uR"({"object":"list","data":[)"
      uR"({"type":"message","id":"msg_a","status":"completed","role":"user",)"
      uR"("content":[{"type":"input_text","text":"Hello!"}]},)"
      uR"({"type":"function_call","id":"fc_1"},)"
      uR"({"type":"message","id":"msg_b","status":"completed","role":"assistant",)"
      uR"("content":[{"type":"output_text","text":"Hi.","annotations":[]}]}],)"
      uR"("first_id":"msg_a","last_id":"msg_b","has_more":true})";
  ForBothRoutes([&] {
    TozkOpenAIClass_Response_List_ConversationItems l(kItems);
    ASSERT_EQ(l.Items().size(), 3u);
    auto* a = dynamic_cast<TozkOpenAIClass_ResponseItem_Message*>(l.Items()[0].get());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Id(), u"msg_a");
    EXPECT_EQ(a->Text(), u"Hello!");
    // An item with only a type and an id is still built as a function call, so list positions stay
    // aligned with the data.
    EXPECT_NE(dynamic_cast<TozkOpenAIClass_ResponseItem_FunctionCall*>(l.Items()[1].get()),
              nullptr);
    auto* b = dynamic_cast<TozkOpenAIClass_ResponseItem_Message*>(l.Items()[2].get());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Role(), u"assistant");
    EXPECT_EQ(b->Text(), u"Hi.");
    EXPECT_EQ(l.FirstId(), u"msg_a");
    EXPECT_EQ(l.LastId(), u"msg_b");
    EXPECT_TRUE(l.HasMore());
  });
  TozkOpenAIClass_Response_List_Items lNone(
      uR"({"object":"list","data":[],"first_id":null,"last_id":null,"has_more":false})");
  EXPECT_TRUE(lNone.Items().empty());
  EXPECT_EQ(lNone.LastId(), u"");
  EXPECT_FALSE(lNone.HasMore());
}

// An item whose "type" is not text is of no known kind, whichever route reads it: the copy
// route used to decode the text of an object "type" and raised on an escape inside it. Such an
// item is kept whole, with an empty type (or read as a message, when it has a role).
TEST(OpenAIConversations, ItemWhoseTypeIsNotTextReadsTheSameOnBothRoutes) {
  const std::u16string kItems =
      uR"({"object":"list","data":[{"type":{"a":"\uZZZZ"}},{"type":{"b":1},"role":"user"},)"
      uR"({"type":7},{"type":["message"]},{"type":"message","role":"user","content":"hi"}]})";
  std::vector<std::u16string> lWritten;
  ForBothRoutes([&] {
    TozkOpenAIClass_Response_List_Items l(kItems);
    ASSERT_EQ(l.Items().size(), 5u);
    // Items 0, 2 and 3 have an object, a number and an array as type. Each is kept with an empty
    // type, and item 1 becomes a message only because it has a role.
    for (size_t i : {0u, 2u, 3u}) {
      ASSERT_NE(l.Items()[i], nullptr);
      EXPECT_EQ(l.Items()[i]->_Type(), u"");
    }
    // The unknown item writes back exactly as read, its escape untouched, so no route decodes text
    // inside a non-text type.
    EXPECT_EQ(l.Items()[0]->AsString(), uR"({"type":{"a":"\uZZZZ"}})");
    EXPECT_NE(dynamic_cast<TozkOpenAIClass_ResponseItem_Message*>(l.Items()[1].get()), nullptr);
    auto* lMessage = dynamic_cast<TozkOpenAIClass_ResponseItem_Message*>(l.Items()[4].get());
    ASSERT_NE(lMessage, nullptr);
    EXPECT_EQ(lMessage->Text(), u"hi");
    lWritten.push_back(l.AsString());
  });
  ASSERT_EQ(lWritten.size(), 2u);
  // Both routes must also write the whole list to the same text, not just read the same items.
  EXPECT_EQ(lWritten[0], lWritten[1]);
}

// Every body this unit writes must satisfy the request schema of its endpoint.
TEST(OpenAIResponsesSchema, RequestBodiesValidate) {
  // Check returns empty text for a valid body and a report of faults otherwise, so each case below
  // expects "".
  ASSERT_TRUE(Schemas().Loaded());
  struct TCase {
    const char* Name;
    std::u16string_view Schema;
    std::function<std::u16string()> Body;
  };
  const TCase kCases[] = {
      {"help desk request", u"CreateResponse", [] { return HelpDeskRequest()->AsString(); }},
      {"text input, chained, streamed", u"CreateResponse",
       [] {
         TozkOpenAIClass_Request_Response r;
         r.SetModel(u"gpt-4o");
         r.SetInputText(u"What is 2+2?");
         r.SetPreviousResponseId(u"resp_1");
         r.SetStream(true);
         r.SetStore(true);
         r.Include()->Add(u"file_search_call.results");
         r.MetaData()->Add(u"k=v");
         r.SetMaxOutputTokens(256);
         r.SetToolChoice(u"auto");
         return r.AsString();
       }},
      {"items with content parts and an earlier answer", u"CreateResponse",
       [] {
         TozkOpenAIClass_Request_Response r;
         r.SetModel(u"gpt-4o");
         auto lUser = std::make_unique<TozkOpenAIClass_ResponseItem_Message>();
         lUser->SetRole(u"user");
         auto lPart = std::make_unique<TozkOpenAIClass_ResponseContent>();
         lPart->SetText(u"Hello");
         lUser->Content().push_back(std::move(lPart));
         r.Input().push_back(std::move(lUser));
         auto lAnswer = std::make_unique<TozkOpenAIClass_ResponseItem_Message>();
         lAnswer->SetRole(u"assistant");
         lAnswer->SetContentText(u"Hi.");
         r.Input().push_back(std::move(lAnswer));
         auto lCode = std::make_unique<TozkOpenAIClass_ResponseTool_CodeInterpreter>();
         lCode->FileIds()->Add(u"file-1");
         r.Tools().push_back(std::move(lCode));
         auto lFixed = std::make_unique<TozkOpenAIClass_ResponseTool_CodeInterpreter>();
         lFixed->SetContainerId(u"cntr_1");
         r.Tools().push_back(std::move(lFixed));
         return r.AsString();
       }},
      {"output message given back as input", u"CreateResponse",
       [] {
         // Read text is decoded; this one holds nothing that needs escaping again.
         TozkOpenAIClass_Response lEarlier(
             uR"({"output":[{"type":"message","id":"msg_1","status":"completed",)"
             uR"("role":"assistant","content":[{"type":"output_text","text":"Four.",)"
             uR"("annotations":[{"type":"file_citation","file_id":"f","filename":"a.txt",)"
             uR"("index":5}]}]}]})");
         TozkOpenAIClass_Request_Response r;
         r.SetModel(u"gpt-4o");
         r.Input().push_back(std::make_unique<TozkOpenAIClass_ResponseItem_Message>(
             lEarlier.Output()[0]->AsString()));
         return r.AsString();
       }},
      {"conversation with items", u"CreateConversationBody",
       [] {
         TozkOpenAIClass_Request_Conversation c;
         c.MetaData()->Add(u"topic=demo");
         auto lItem = std::make_unique<TozkOpenAIClass_ResponseItem_Message>();
         lItem->SetRole(u"user");
         lItem->SetContentText(u"Hello!");
         c.Items().push_back(std::move(lItem));
         return c.AsString();
       }},
      {"empty conversation", u"CreateConversationBody",
       [] { return TozkOpenAIClass_Request_Conversation().AsString(); }},
      {"conversation update", u"UpdateConversationBody",
       [] { return TozkOpenAIClass_Request_ConversationUpdate().AsString(); }},
      {"conversation items", u"CreateConversationItemsBody",
       [] {
         TozkOpenAIClass_Request_ConversationItems c;
         auto lItem = std::make_unique<TozkOpenAIClass_ResponseItem_Message>();
         lItem->SetRole(u"user");
         lItem->SetContentText(u"More.");
         c.Items().push_back(std::move(lItem));
         return c.AsString();
       }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    std::u16string lBody = c.Body();
    EXPECT_EQ(Schemas().Check(lBody, c.Schema), "") << UTF16ToUTF8(lBody);
  }
}

// The checker itself: bodies with the faults a writer could make are rejected.
TEST(OpenAIResponsesSchema, CheckerRejectsFaultyBodies) {
  // Each case expects a fragment of the fault report: a JSON path such as $.temperature, or a
  // phrase such as "lacks required". An unknown schema name reports "no schema" instead of
  // passing.
  ASSERT_TRUE(Schemas().Loaded());
  struct TCase {
    std::u16string_view Schema;
    std::u16string Body;
    const char* Fault;
  };
  const TCase kCases[] = {
      {u"CreateResponse", uR"({"model":"m","temprature":1})", "$.temprature: not a member"},
      {u"CreateResponse", uR"({"model":"m","temperature":"1"})", "$.temperature"},
      {u"CreateResponse", uR"({"model":"m","temperature":3})", "above the maximum"},
      {u"CreateResponse", uR"({"model":"m","tools":[{"type":"file_search"}]})",
       "lacks required vector_store_ids"},
      {u"CreateResponse", uR"({"model":"m","tools":[{"type":"code_interpreter"}]})",
       "lacks required container"},
      {u"CreateResponse", uR"({"model":"m","input":[{"role":"robot","content":"x"}]})",
       "not one of the enumerated values"},
      {u"CreateResponse", uR"({"model":"m","max_output_tokens":1.5})", "max_output_tokens"},
      {u"CreateResponse", uR"({"model":"m","metadata":{"k":1}})", "$.metadata"},
      {u"UpdateConversationBody", uR"({})", "lacks required metadata"},
      {u"CreateConversationItemsBody", uR"({"items":{}})", "not of type array"},
      {u"NoSuchSchema", uR"({})", "no schema"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(UTF16ToUTF8(c.Body));
    // Matching by substring lets the report hold more faults than the one each case names.
    std::string lFaults = Schemas().Check(c.Body, c.Schema);
    EXPECT_NE(lFaults.find(c.Fault), std::string::npos) << lFaults;
  }
}
