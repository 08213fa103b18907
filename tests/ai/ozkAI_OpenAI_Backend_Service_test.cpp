// The backends against servers that lack conversations, vector stores or both (the bundled
// service behind a proxy that answers those paths with 404), on all three APIs: a missing
// feature lowers a capability and never fails an action that does not need it.
#include "ai/ozkAI_OpenAI_Backend.h"

#include <gtest/gtest.h>

#include "ai/ozkAI.h"
#include "ozkAITestFakeClient.h"
#include "ozkAITestFeatureGate.h"
#include "ozkAITestService.h"
#include "support/ozkTestUtil.h"

namespace {

using ozktest::Contains;

std::u16string Send(TozkAIOpenAIAssistant& aAssistant, const std::u16string& aText) {
  const std::u16string lThreadId = aAssistant.Thread()->Id();
  aAssistant.CreateMessageText(lThreadId, aText, u"user");
  std::unique_ptr<TozkOpenAIClass_Run> lRun = aAssistant.CreateRunAndWait(lThreadId, 10000);
  EXPECT_EQ(TozkAIOpenAIAssistant::RunProblem(*lRun), u"");
  auto lList = aAssistant.GetMessages(lThreadId, lRun->Id(), 20, u"desc", u"", u"");
  return lList->Messages().empty() ? u"" : aAssistant.Answer(*lList->Messages()[0]).Text;
}

} // namespace

// A server without vector-store endpoints ended every start on Responses: listing the store's
// files at set-up raised its 404.
TEST(TozkAI_OpenAI_Backend_Service, MissingFeaturesLowerCapabilitiesOnEveryAPI) {
  ozktest::TTestService lService;
  const struct {
    const char* Name;
    std::vector<std::string> Missing;
    bool NoConversations, NoStores;
  } lServers[] = {
      {"no conversations", {"/v1/conversations"}, true, false},
      {"no vector stores", {"/v1/vector_stores"}, false, true},
      {"neither", {"/v1/conversations", "/v1/vector_stores"}, true, true},
  };
  ozktest::TTempFile lFile("The desk opens at nine.\n");
  for (const auto& lServer : lServers) {
    ozktest::TFeatureGate lGate(lService, lServer.Missing);
    const bool lNoConversations = lServer.NoConversations;
    const bool lNoStores = lServer.NoStores;
    for (TozkAI_OpenAI_API lAPI : {oaapiAssistants, oaapiResponses, oaapiChatCompletions}) {
      SCOPED_TRACE(std::string(lServer.Name) + ", API " + std::to_string(int(lAPI)));
      TozkAIOpenAIAssistant lAssistant;
      lAssistant.OpenAIOptions().SetApiKey(u"sk-test");
      lAssistant.OpenAIOptions().SetBaseURL(UTF8ToUTF16(lGate.BaseURL()));
      lAssistant.SetAPI(lAPI);
      lAssistant.AssistantOptions().SetModel(u"gpt-4o-mini");
      lAssistant.AssistantOptions().Tools().FileSearch().SetEnabled(true);
      lAssistant.SetVectorStoreName(u"docs");

      // The window's set-up: assistant, thread, the store's files.
      ASSERT_NE(lAssistant.CreateAssistant(), nullptr);
      ASSERT_NE(lAssistant.CreateThread(), nullptr);
      EXPECT_NO_THROW(lAssistant.GetVectorStoreFiles(u"docs"));
      EXPECT_TRUE(Contains(Send(lAssistant, u"Solve 3x + 11 = 14"), u"Solution: x = 1"));

      const TozkAI_OpenAI_Capabilities& lCan = lAssistant.Capabilities();
      const bool lHasStores = lAPI != oaapiChatCompletions && !lNoStores;
      EXPECT_EQ(lCan.VectorStores, lHasStores);
      EXPECT_EQ(lCan.FileSearch, lHasStores);
      EXPECT_EQ(lCan.ServiceThreads,
                lAPI == oaapiAssistants || (lAPI == oaapiResponses && !lNoConversations));
      EXPECT_EQ(Contains(lAssistant.Thread()->Id(), u"chain_local_"),
                lAPI == oaapiResponses && lNoConversations);
      const std::vector<std::u16string> lLeftOut = lAssistant.UnavailableTools();
      EXPECT_EQ(!lLeftOut.empty() && lLeftOut[0] == u"File search", !lHasStores);

      if (lHasStores) {
        EXPECT_TRUE(lAssistant.UploadVectorStoreFile(u"docs", lFile.Name()));
      } else {
        const std::u16string lError = MessageOf<EozkAI_OpenAI_Assistant>(
            [&] { lAssistant.UploadVectorStoreFile(u"docs", lFile.Name()); });
        const std::u16string lWhere = lAPI == oaapiChatCompletions
                                          ? u"Chat Completions"
                                          : u"the server at " + UTF8ToUTF16(lGate.BaseURL());
        EXPECT_EQ(lError, u"UploadVectorStoreFile: " + lWhere +
                              u" has no vector stores and no file search");
      }
      // The next thread and answer go on all the same.
      ASSERT_NE(lAssistant.CreateThread(), nullptr);
      EXPECT_TRUE(Contains(Send(lAssistant, u"And 2y = 10?"), u"Solution: y = 5"));
    }
  }
}
