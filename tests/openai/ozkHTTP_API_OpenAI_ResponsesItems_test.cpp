// The responses members that tool use, structured output, images and files and reasoning need:
// a request with every one of them on the wire of the recording server (body exact and valid
// for the request schema), the same members read back from a response, and the rule that no
// tool, item, part or annotation of an unknown type is dropped.
#include "openai/ozkHTTP_API_OpenAI_ResponsesItems.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "openai/ozkHTTP_API_OpenAI_Client.h"
#include "openai/ozkHTTP_API_OpenAI_ResponsesTools.h"
#include "openai/ozkOpenAITestServer.h"
#include "ozkHTTP_API_OpenAI_SchemaCheck.h"
#include "ozkHTTP_API_OpenAI_TestUtil.h"

using ozktest::ForBothRoutes;

namespace {

// The schema file is loaded once, on the first call, into a function-local static. The path is the
// directory macro joined to the file name by literal concatenation.
const ozktest::TSchemaChecker& Schemas() {
  static const ozktest::TSchemaChecker lChecker(OZK_OPENAI_TEST_DIR
                                                "/responses_request_schemas.json");
  return lChecker;
}

// dynamic_cast yields nullptr when the item is not of class T, so callers assert before use.
template <class T> T* As(const std::unique_ptr<TozkOpenAIClass_ResponseItem>& aItem) {
  return dynamic_cast<T*>(aItem.get());
}

// A request that uses every member of this unit: parts of each kind, a call and its output, a
// reasoning item carried back, four kinds of tools, a structured format and the request's own
// settings.
void FillEverything(TozkOpenAIClass_Request_Response& r) {
  // Filled in an order that differs in places from the wire order of kEverything, which shows the
  // class fixes the order of members.
  r.SetModel(u"gpt-5");
  r.SetInstructions(u"Be brief.");
  auto lMessage = std::make_unique<TozkOpenAIClass_ResponseItem_Message>();
  lMessage->SetRole(u"user");
  auto lText = std::make_unique<TozkOpenAIClass_ResponseContent>();
  lText->SetText(u"What are these?");
  lMessage->Content().push_back(std::move(lText));
  // An empty URL or file id leaves that member out: the first two images are written without
  // file_id and the third without image_url.
  for (auto [lUrl, lFileId, lDetail] :
       {std::tuple{u"https://example.invalid/cat.png", u"", u"low"},
        std::tuple{u"data:image/png;base64,iVBORw0KGgo=", u"", u"auto"},
        std::tuple{u"", u"file-img", u"high"}}) {
    auto lImage = std::make_unique<TozkOpenAIClass_ResponseContent_Image>();
    lImage->SetImageUrl(lUrl);
    lImage->SetFileId(lFileId);
    lImage->SetDetail(lDetail);
    lMessage->Content().push_back(std::move(lImage));
  }
  // One file is given by id; the other inline with its data and a filename.
  auto lFile = std::make_unique<TozkOpenAIClass_ResponseContent_File>();
  lFile->SetFileId(u"file-pdf");
  lMessage->Content().push_back(std::move(lFile));
  auto lInline = std::make_unique<TozkOpenAIClass_ResponseContent_File>();
  lInline->SetFileData(u"data:application/pdf;base64,JVBERi0=");
  lInline->SetFilename(u"a.pdf");
  lMessage->Content().push_back(std::move(lInline));
  r.Input().push_back(std::move(lMessage));

  auto lCall = std::make_unique<TozkOpenAIClass_ResponseItem_FunctionCall>();
  lCall->SetCallId(u"call_1");
  lCall->Set_Name(u"get_weather");
  // Arguments are given already escaped and are written between quotes unchanged.
  lCall->SetArguments(u"{\\\"city\\\":\\\"Paris\\\"}");
  r.Input().push_back(std::move(lCall));
  auto lOutput = std::make_unique<TozkOpenAIClass_ResponseItem_FunctionCallOutput>();
  lOutput->SetCallId(u"call_1");
  lOutput->SetOutput(u"18 \\u00b0C");
  r.Input().push_back(std::move(lOutput));
  auto lReasoning = std::make_unique<TozkOpenAIClass_ResponseItem_Reasoning>();
  lReasoning->SetId(u"rs_1");
  auto lSummary = std::make_unique<TozkOpenAIClass_ResponseContent>();
  // The summary part's type is set to summary_text.
  lSummary->Set_Type(u"summary_text");
  lSummary->SetText(u"Looked it up.");
  lReasoning->Summary().push_back(std::move(lSummary));
  r.Input().push_back(std::move(lReasoning));

  auto lFunction = std::make_unique<TozkOpenAIClass_ResponseTool_Function>();
  lFunction->Set_Name(u"get_weather");
  // Already escaped as well; a later test reads it back decoded.
  lFunction->SetDescription(u"Weather \\\"now\\\"");
  // Parameters are raw JSON object text written unquoted. kEverything shows "strict":true although
  // strict is never set here.
  lFunction->SetParameters(uR"({"type":"object","properties":{"city":{"type":"string"}},)"
                           uR"("required":["city"],"additionalProperties":false})");
  r.Tools().push_back(std::move(lFunction));
  auto lWeb = std::make_unique<TozkOpenAIClass_ResponseTool_WebSearch>();
  // Allowed domains are written under "filters". City and country go under user_location with
  // "type":"approximate", and country comes before city there.
  lWeb->AllowedDomains()->Add(u"example.invalid");
  lWeb->SetCity(u"Paris");
  lWeb->SetCountry(u"FR");
  lWeb->SetSearchContextSize(u"low");
  r.Tools().push_back(std::move(lWeb));
  auto lServer = std::make_unique<TozkOpenAIClass_ResponseTool_Mcp>();
  lServer->SetServerLabel(u"docs");
  lServer->SetServerUrl(u"https://mcp.example.invalid/sse");
  // A name=value line becomes a member of the headers object.
  lServer->Headers()->Add(u"X-Key=k1");
  // AllowedTools and Format take raw JSON text that is written unquoted.
  lServer->SetAllowedTools(u"[\"search\"]");
  lServer->SetRequireApproval(u"never");
  r.Tools().push_back(std::move(lServer));
  auto lCustom = std::make_unique<TozkOpenAIClass_ResponseTool_Custom>();
  lCustom->Set_Name(u"run_sql");
  lCustom->SetDescription(u"Runs a query.");
  lCustom->SetFormat(u"{\"type\":\"text\"}");
  r.Tools().push_back(std::move(lCustom));
  TStringList lNames;
  lNames.Add(u"get_weather");
  // The helper builds an allowed_tools choice whose tools list gives each name as a function tool.
  r.SetToolChoice(OpenAIToolChoiceAllowed(u"auto", lNames));
  r.SetParallelToolCalls(false);
  r.SetMaxOutputTokens(256);
  // The format is written inside the "text" object, where the verbosity set below also goes.
  r.TextFormat()->Set_Type(u"json_schema");
  r.TextFormat()->Set_Name(u"weather");
  r.TextFormat()->SetSchema(uR"({"type":"object","properties":{"c":{"type":"number"}}})");
  r.TextFormat()->SetStrict(true);
  r.SetVerbosity(u"low");
  r.Reasoning()->SetEffort(u"low");
  r.Reasoning()->SetSummary(u"auto");
  r.SetTruncation(u"auto");
  // The metadata line becomes {"run":"7"}, with its value as a string.
  r.MetaData()->Add(u"run=7");
  r.SetBackground(true);
  r.SetServiceTier(u"flex");
  r.SetPromptCacheKey(u"weather-v1");
  r.SetSafetyIdentifier(u"user-42");
  r.Include()->Add(u"reasoning.encrypted_content");
  r.SetStore(true);
}

// The exact UTF-8 body expected for FillEverything, compared byte for byte with what the server
// recorded.
const std::string kEverything =
    R"({"model":"gpt-5","instructions":"Be brief.","input":[{"type":"message","role":"user",)"
    R"("content":[{"type":"input_text","text":"What are these?"},{"type":"input_image",)"
    R"("image_url":"https://example.invalid/cat.png","detail":"low"},{"type":"input_image",)"
    R"("image_url":"data:image/png;base64,iVBORw0KGgo=","detail":"auto"},)"
    R"({"type":"input_image","file_id":"file-img","detail":"high"},{"type":"input_file",)"
    R"("file_id":"file-pdf"},{"type":"input_file","file_data":)"
    R"("data:application/pdf;base64,JVBERi0=","filename":"a.pdf"}]},{"type":"function_call",)"
    R"("call_id":"call_1","name":"get_weather","arguments":"{\"city\":\"Paris\"}"},)"
    R"({"type":"function_call_output","call_id":"call_1","output":"18 \u00b0C"},)"
    R"({"type":"reasoning","id":"rs_1","summary":[{"type":"summary_text",)"
    R"("text":"Looked it up."}]}],"tools":[{"type":"function","name":"get_weather",)"
    R"("description":"Weather \"now\"","parameters":{"type":"object","properties":{"city":)"
    R"({"type":"string"}},"required":["city"],"additionalProperties":false},"strict":true},)"
    R"({"type":"web_search","filters":{"allowed_domains":["example.invalid"]},)"
    R"("user_location":{"type":"approximate","country":"FR","city":"Paris"},)"
    R"("search_context_size":"low"},{"type":"mcp","server_label":"docs",)"
    R"("server_url":"https://mcp.example.invalid/sse","headers":{"X-Key":"k1"},)"
    R"("allowed_tools":["search"],"require_approval":"never"},{"type":"custom",)"
    R"("name":"run_sql","description":"Runs a query.","format":{"type":"text"}}],)"
    R"("tool_choice":{"type":"allowed_tools","mode":"auto","tools":[{"type":"function",)"
    R"("name":"get_weather"}]},"parallel_tool_calls":false,"max_output_tokens":256,)"
    R"("text":{"format":{"type":"json_schema","name":"weather","schema":{"type":"object",)"
    R"("properties":{"c":{"type":"number"}}},"strict":true},"verbosity":"low"},)"
    R"("reasoning":{"effort":"low","summary":"auto"},"truncation":"auto",)"
    R"("metadata":{"run":"7"},"background":true,"service_tier":"flex",)"
    R"("prompt_cache_key":"weather-v1","safety_identifier":"user-42",)"
    R"("include":["reasoning.encrypted_content"],"store":true})";

} // namespace

// Every new member on the wire, in order, exactly as the schema of "/responses" allows it.
TEST(OpenAIResponsesMembers, EveryMemberGoesOnTheWireValid) {
  // The server answers each request with the same canned queued response; the lambda ignores what
  // it is given.
  ozktest::TOpenAIRecordingServer lServer([](const ozktest::TRecordedRequest&, int) {
    ozktest::TCannedResponse r;
    r.Body = R"({"id":"resp_1","object":"response","status":"queued","background":true})";
    return r;
  });
  TozkHTTP_API_OpenAI lClient;
  lClient.OpenAIOptions().SetApiKey(u"sk-test");
  // The base URL points at the local server, so the request is recorded there.
  lClient.OpenAIOptions().SetBaseURL(lServer.Origin());
  lClient.OpenAIOptions().HttpOptions().SetReadTimeout(5000);
  TozkOpenAIClass_Request_Response lRequest;
  FillEverything(lRequest);
  // The parsed canned body supplies Background and Status.
  auto lResponse = lClient.CreateResponse(lRequest);
  EXPECT_TRUE(lResponse->Background());
  EXPECT_EQ(lResponse->Status(), u"queued");
  // Exactly one request must have been recorded before its body is read.
  ASSERT_EQ(lServer.Count(), 1);
  const std::string lBody = lServer.Request(0).Body;
  EXPECT_EQ(lBody, kEverything);
  // Check returns an empty string for a body that is valid against the CreateResponse schema, and
  // otherwise text that gtest prints.
  EXPECT_EQ(Schemas().Check(UTF8ToUTF16(lBody), u"CreateResponse"), "");
}

// The other forms of the members, each alone in a request, valid for the schema.
TEST(OpenAIResponsesMembers, OtherFormsWriteValidBodies) {
  // A case has a name for the trace, a filler run on a request that holds only a model, and the
  // exact body expected.
  struct TCase {
    const char* Name;
    std::function<void(TozkOpenAIClass_Request_Response&)> Fill;
    std::u16string Body;
  };
  const TCase kCases[] = {
      {"json object format, required tool",
       [](auto& r) {
         // The format is set before the tool choice, yet tool_choice is written first, so the wire
         // order does not follow the order of calls.
         r.TextFormat()->Set_Type(u"json_object");
         r.SetToolChoice(u"required");
       },
       uR"({"model":"m","tool_choice":"required","text":{"format":{"type":"json_object"}}})"},
      {"named function, schema-less function",
       [](auto& r) {
         auto lFunction = std::make_unique<TozkOpenAIClass_ResponseTool_Function>();
         lFunction->Set_Name(u"now");
         // Strict false is written. Unset parameters are written as null.
         lFunction->SetStrict(false);
         r.Tools().push_back(std::move(lFunction));
         // The helper builds {"type":"function","name":...}.
         r.SetToolChoice(OpenAIToolChoiceFunction(u"now"));
       },
       uR"({"model":"m","tools":[{"type":"function","name":"now","parameters":null,)"
       uR"("strict":false}],"tool_choice":{"type":"function","name":"now"}})"},
      {"output given as parts",
       [](auto& r) {
         auto lOutput = std::make_unique<TozkOpenAIClass_ResponseItem_FunctionCallOutput>();
         lOutput->SetCallId(u"call_2");
         auto lImage = std::make_unique<TozkOpenAIClass_ResponseContent_Image>();
         lImage->SetFileId(u"file-chart");
         // With parts set, the output is written as an array instead of a string, and the image
         // part gets detail "auto" by default.
         lOutput->OutputParts().push_back(std::move(lImage));
         r.Input().push_back(std::move(lOutput));
       },
       uR"({"model":"m","input":[{"type":"function_call_output","call_id":"call_2",)"
       uR"("output":[{"type":"input_image","file_id":"file-chart","detail":"auto"}]}]})"},
      {"computer use and image generation",
       [](auto& r) {
         auto lComputer = std::make_unique<TozkOpenAIClass_ResponseTool_ComputerUsePreview>();
         lComputer->SetEnvironment(u"linux");
         lComputer->SetDisplayWidth(1280);
         lComputer->SetDisplayHeight(800);
         r.Tools().push_back(std::move(lComputer));
         auto lImage = std::make_unique<TozkOpenAIClass_ResponseTool_ImageGeneration>();
         lImage->SetQuality(u"low");
         // A zero partial_images is still written, so zero is not treated as unset.
         lImage->SetPartialImages(0);
         r.Tools().push_back(std::move(lImage));
       },
       uR"({"model":"m","tools":[{"type":"computer_use_preview","environment":"linux",)"
       uR"("display_width":1280,"display_height":800},{"type":"image_generation",)"
       uR"("quality":"low","partial_images":0}]})"},
      {"a tool read back is written back with its own members",
       [](auto& r) {
         // A tool read from a response and moved into the request is written with every member it
         // was read with, including size.
         TozkOpenAIClass_Response lRead(
             uR"({"tools":[{"type":"image_generation","quality":"low","size":"1024x1024"}]})");
         // SetTools takes the list by move, so lRead's tool list is left moved from.
         r.SetTools(std::move(lRead.Tools()));
       },
       uR"({"model":"m","tools":[{"type":"image_generation","quality":"low",)"
       uR"("size":"1024x1024"}]})"},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    TozkOpenAIClass_Request_Response r;
    r.SetModel(u"m");
    c.Fill(r);
    // Each body must match the text exactly and also pass the schema.
    EXPECT_EQ(r.AsString(), c.Body);
    EXPECT_EQ(Schemas().Check(r.AsString(), u"CreateResponse"), "");
  }
}

// A response with a call, its reasoning, a web search, a custom call, an output in parts, and
// items of types that have no class: each read into its class, the unknown ones kept whole.
TEST(OpenAIResponsesMembers, ResponseReadsEveryItemAndKeepsTheUnknown) {
  // An item type that has no class, whose text must come back exactly as it was read.
  const std::u16string kUnknown =
      uR"({"type":"mcp_list_tools","id":"mcpl_1","server_label":"docs","tools":[{"name":"a",)"
      uR"("input_schema":{"type":"object"}}]})";
  const std::u16string kResponse =
      uR"({"id":"resp_9","status":"completed","background":false,"service_tier":"default",)"
      uR"("parallel_tool_calls":true,"truncation":"disabled","prompt_cache_key":"k",)"
      uR"("safety_identifier":"u1","tool_choice":{"type":"function","name":"get_weather"},)"
      uR"("text":{"format":{"type":"json_schema","name":"w","schema":{"type":"object",)"
      uR"("description":"say \"hi\""},"strict":true},"verbosity":"medium"},)"
      uR"("reasoning":{"effort":"high","summary":"detailed"},"output":[)"
      uR"({"type":"reasoning","id":"rs_1","summary":[{"type":"summary_text","text":"A."},)"
      uR"({"type":"summary_text","text":"B."}],"encrypted_content":"enc=="},)"
      uR"({"type":"function_call","id":"fc_1","call_id":"call_1","name":"get_weather",)"
      uR"("arguments":"{\"city\":\"Paris\"}","status":"completed"},)"
      uR"({"type":"web_search_call","id":"ws_1","status":"completed","action":{"type":)"
      uR"("search","query":"weather paris"}},)"
      uR"({"type":"custom_tool_call","call_id":"call_2","name":"run_sql","input":"SELECT 1"},)"
      uR"({"type":"function_call_output","call_id":"call_1","output":[{"type":"input_text",)"
      uR"("text":"18"},{"type":"input_file","file_id":"file-x","filename":"x.csv"}]},)" +
      kUnknown +
      uR"(],"tools":[{"type":"computer_use_preview","display_width":1024,"display_height":768,)"
      uR"("environment":"linux"},{"type":"web_search_preview","search_context_size":"high",)"
      uR"("user_location":{"type":"approximate","timezone":"Europe/Paris"}}],)"
      uR"("usage":{"input_tokens":10,"input_tokens_details":{"cached_tokens":2,)"
      uR"("cache_write_tokens":5},"output_tokens":3,"output_tokens_details":)"
      uR"({"reasoning_tokens":1},"total_tokens":13}})";
  ForBothRoutes([&] {
    TozkOpenAIClass_Response r(kResponse);
    EXPECT_FALSE(r.Background());
    EXPECT_EQ(r.ServiceTier(), u"default");
    // ParallelToolCallsSet tells a present member from an absent one.
    EXPECT_TRUE(r.ParallelToolCallsSet());
    EXPECT_TRUE(r.ParallelToolCalls());
    EXPECT_EQ(r.Truncation(), u"disabled");
    EXPECT_EQ(r.PromptCacheKey(), u"k");
    EXPECT_EQ(r.SafetyIdentifier(), u"u1");
    // An object tool_choice is returned as raw JSON text.
    EXPECT_EQ(r.ToolChoice(), uR"({"type":"function","name":"get_weather"})");
    EXPECT_EQ(r.TextFormat()->_Type(), u"json_schema");
    EXPECT_EQ(r.TextFormat()->_Name(), u"w");
    // The schema is JSON text as it stands: its escapes are not decoded.
    EXPECT_EQ(r.TextFormat()->Schema(), uR"({"type":"object","description":"say \"hi\""})");
    EXPECT_TRUE(r.TextFormat()->Strict());
    EXPECT_EQ(r.Verbosity(), u"medium");
    EXPECT_EQ(r.Reasoning()->Effort(), u"high");
    EXPECT_EQ(r.Reasoning()->Summary(), u"detailed");
    EXPECT_EQ(r.Usage()->CachedTokens(), 2);
    // cache_write_tokens is read from input_tokens_details next to cached_tokens.
    EXPECT_EQ(r.Usage()->CacheWriteTokens(), 5);
    EXPECT_EQ(r.Usage()->ReasoningTokens(), 1);

    // Six items: the unknown one keeps its place as the last, so none are dropped.
    ASSERT_EQ(r.Output().size(), 6u);
    auto* lReasoning = As<TozkOpenAIClass_ResponseItem_Reasoning>(r.Output()[0]);
    ASSERT_NE(lReasoning, nullptr);
    // The summary parts' texts are joined with "\n".
    EXPECT_EQ(lReasoning->SummaryText(), u"A.\nB.");
    EXPECT_EQ(lReasoning->EncryptedContent(), u"enc==");
    auto* lCall = As<TozkOpenAIClass_ResponseItem_FunctionCall>(r.Output()[1]);
    ASSERT_NE(lCall, nullptr);
    EXPECT_EQ(lCall->CallId(), u"call_1");
    EXPECT_EQ(lCall->_Name(), u"get_weather");
    // Unlike Schema, Arguments is a JSON string, so its escapes come back decoded.
    EXPECT_EQ(lCall->Arguments(), u"{\"city\":\"Paris\"}");
    auto* lSearch = As<TozkOpenAIClass_ResponseItem_WebSearchCall>(r.Output()[2]);
    ASSERT_NE(lSearch, nullptr);
    EXPECT_EQ(lSearch->ActionType(), u"search");
    EXPECT_EQ(lSearch->Query(), u"weather paris");
    auto* lCustom = As<TozkOpenAIClass_ResponseItem_CustomToolCall>(r.Output()[3]);
    ASSERT_NE(lCustom, nullptr);
    EXPECT_EQ(lCustom->Input(), u"SELECT 1");
    auto* lOutput = As<TozkOpenAIClass_ResponseItem_FunctionCallOutput>(r.Output()[4]);
    ASSERT_NE(lOutput, nullptr);
    // An output given as parts leaves the text empty and fills OutputParts.
    EXPECT_EQ(lOutput->Output(), u"");
    ASSERT_EQ(lOutput->OutputParts().size(), 2u);
    EXPECT_EQ(lOutput->OutputParts()[0]->Text(), u"18");
    // OutputParts holds base-class pointers; the cast picks out the file part.
    auto* lFile =
        dynamic_cast<TozkOpenAIClass_ResponseContent_File*>(lOutput->OutputParts()[1].get());
    ASSERT_NE(lFile, nullptr);
    EXPECT_EQ(lFile->Filename(), u"x.csv");
    ASSERT_NE(r.Output()[5], nullptr);
    EXPECT_EQ(r.Output()[5]->_Type(), u"mcp_list_tools");
    // The unknown item keeps its type, and AsString gives back the exact text it was read from.
    EXPECT_EQ(r.Output()[5]->AsString(), kUnknown);

    ASSERT_EQ(r.Tools().size(), 2u);
    auto* lComputer =
        dynamic_cast<TozkOpenAIClass_ResponseTool_ComputerUsePreview*>(r.Tools()[0].get());
    ASSERT_NE(lComputer, nullptr);
    EXPECT_EQ(lComputer->DisplayHeight(), 768);
    // Written back in the order it was read.
    EXPECT_EQ(r.Tools()[0]->AsString(),
              uR"({"type":"computer_use_preview","display_width":1024,"display_height":768,)"
              uR"("environment":"linux"})");
    auto* lPreview = dynamic_cast<TozkOpenAIClass_ResponseTool_WebSearch*>(r.Tools()[1].get());
    ASSERT_NE(lPreview, nullptr);
    // web_search_preview is read into the web search class but keeps its own type. The timezone
    // comes from user_location.
    EXPECT_EQ(lPreview->_Type(), u"web_search_preview");
    EXPECT_EQ(lPreview->Timezone(), u"Europe/Paris");
    EXPECT_EQ(lPreview->SearchContextSize(), u"high");
  });
}

// The text of a request read back as a response gives the members that were set.
TEST(OpenAIResponsesMembers, RequestTextReadsBackIntoTheSameMembers) {
  // The request's own text is read back as a response, and the members that were set must come
  // back.
  TozkOpenAIClass_Request_Response lRequest;
  FillEverything(lRequest);
  const std::u16string lText = lRequest.AsString();
  ForBothRoutes([&] {
    TozkOpenAIClass_Response lRead(lText);
    // The tools keep their order (function, web search, mcp, custom), which is why indices 0, 2
    // and 3 are used below.
    EXPECT_EQ(lRead.Tools().size(), 4u);
    EXPECT_FALSE(lRead.ParallelToolCalls());
    EXPECT_TRUE(lRead.Background());
    auto* lFunction = dynamic_cast<TozkOpenAIClass_ResponseTool_Function*>(lRead.Tools()[0].get());
    ASSERT_NE(lFunction, nullptr);
    // The strict true that the function tool wrote reads back as true.
    EXPECT_TRUE(lFunction->Strict());
    // The escapes written on the wire are decoded on reading.
    EXPECT_EQ(lFunction->Description(), u"Weather \"now\"");
    auto* lServer = dynamic_cast<TozkOpenAIClass_ResponseTool_Mcp*>(lRead.Tools()[2].get());
    ASSERT_NE(lServer, nullptr);
    // The headers object is read back as name=value lines, each ended by "\r\n".
    EXPECT_EQ(lServer->Headers()->Text(), u"X-Key=k1\r\n");
    // AllowedTools comes back as the raw JSON text it was set with.
    EXPECT_EQ(lServer->AllowedTools(), u"[\"search\"]");
    auto* lCustom = dynamic_cast<TozkOpenAIClass_ResponseTool_Custom*>(lRead.Tools()[3].get());
    ASSERT_NE(lCustom, nullptr);
    EXPECT_EQ(lCustom->Format(), u"{\"type\":\"text\"}");
  });
}
