// The window controller against the bundled service over plain HTTP: a stored id the service
// no longer knows, a help desk without files, a run that does not finish in time, and errors of
// the service shown with the window left usable. (Start-up, Send and upload run end to end over
// TLS in fOpenAIAssistant_EndToEnd_test.cpp.)
#include "app/fOpenAIAssistant.h"

#include <gtest/gtest.h>

#include "ai/ozkAITestFeatureGate.h"
#include "app/ozkAppTestUtil.h"
#include "app/ozkFakeAssistantView.h"
#include "base/ozkIniFile.h"
#include "support/ozkTestService.h"

namespace {

using ozktest::Typed;

const std::u16string MathQuestion =
    u"I need to solve the equation `3x + 11 = 14`. Can you help me?\r\n";

class ServiceControllerTest : public ::testing::Test {
 protected:
  void Start(const std::string& aAssistant = "") {
    FFolder.WriteSettings(FService.BaseURL(), aAssistant);
    FController = FFolder.Controller(FView);
    FController->FormCreate();
    ASSERT_EQ(FView.Errors, std::vector<std::u16string>{});
  }

  ozktest::TTestService FService;
  ozktest::TAppTestFolder FFolder;
  TFakeAssistantView FView;
  std::unique_ptr<TFRMOpenAIAssistant> FController;
};

TEST_F(ServiceControllerTest, StoredIdTheServiceNoLongerKnows) {
  FFolder.WriteSettings(FService.BaseURL(), "ID=asst_gone\n");
  FController = FFolder.Controller(FView);
  FController->FormCreate();
  ASSERT_EQ(FView.Errors.size(), 1u);
  EXPECT_EQ(FView.Errors[0].rfind(u"Initialization error: ", 0), 0u);
  EXPECT_NE(FView.Errors[0].find(u"404"), std::u16string::npos) << UTF16ToUTF8(FView.Errors[0]);
  EXPECT_NE(FView.Errors[0].find(u"asst_gone"), std::u16string::npos);
  // The window stays open on the configuration tab: Create Assistant mends it.
  EXPECT_FALSE(FView.Terminated);
  EXPECT_EQ(FView.Tab, atConfiguration);
  EXPECT_EQ(FView.Errors[0].find(u"Responses"), std::u16string::npos); // not the public origin
  FController->FormDestroy();
  EXPECT_EQ(TIniFile(FFolder.IniPath()).ReadString(u"ASSISTANT", u"ID", u"<missing>"), u"");

  // The next start creates a new assistant.
  TFakeAssistantView next;
  auto again = FFolder.Controller(next);
  again->FormCreate();
  EXPECT_EQ(next.Errors, std::vector<std::u16string>{});
  EXPECT_TRUE(next.LogHas(u"#create assistant: asst_"));
}

TEST_F(ServiceControllerTest, HelpDeskWithEmptyStoreStaysOnConfigurationButSends) {
  Start("TYPE=1\n");
  FView.ShowTab(atConfiguration);
  FController->RunEvent(&TFRMOpenAIAssistant::btnCreateAssistantClick);
  EXPECT_EQ(FView.Errors, std::vector<std::u16string>{});
  EXPECT_EQ(FView.Tab, atConfiguration); // not ready: the store holds no file
  // The new assistant's thread is a new conversation: the view shows only its set-up line.
  EXPECT_EQ(FView.Clears, 1);
  EXPECT_EQ(FView.Log.size(), 1u);
  FController->RunEvent(&TFRMOpenAIAssistant::btnSendMessageClick);
  EXPECT_EQ(FView.Errors, std::vector<std::u16string>{});
  EXPECT_TRUE(FView.LogHas(u"[assistant]: "));
}

TEST_F(ServiceControllerTest, ServiceErrorDuringSendIsShownAndKeepsTheUsersLine) {
  Start();
  // The request and both of its retries fail.
  ozktest::FailNextRequests(FService.BaseURL(), 500, 3);
  FController->RunEvent(&TFRMOpenAIAssistant::btnSendMessageClick);
  ASSERT_EQ(FView.Errors.size(), 1u);
  EXPECT_NE(FView.Errors[0].find(u"500"), std::u16string::npos) << UTF16ToUTF8(FView.Errors[0]);
  EXPECT_EQ(FView.Log.back(), u"[user]: " + Typed(MathQuestion));
  EXPECT_EQ(FView.Memos[amMessage].Text(), MathQuestion);
  EXPECT_FALSE(FView.Busy);
  // The window stays usable: the next Send goes through.
  FView.Errors.clear();
  FController->RunEvent(&TFRMOpenAIAssistant::btnSendMessageClick);
  EXPECT_EQ(FView.Errors, std::vector<std::u16string>{});
  EXPECT_TRUE(FView.LogHas(u"Solution: x = 1"));
}

// A 404 or 410 of an assistants call on the public origin suggests the Responses choice. The
// tests cannot reach the public service: the base URL field is cleared after set-up, so the
// window reads "no base URL" while its component still talks to the local service.
TEST_F(ServiceControllerTest, RetiredAssistantsOnThePublicOriginSuggestResponses) {
  const std::u16string suggestion = u"choose \"Responses\" as the API";
  struct {
    int status;
    const char16_t* baseURLField; // nullptr: left as set up (the local service)
    bool suggested;
  } cases[] = {{404, u"", true},
               {410, u" ", true},
               {500, u"", false},
               {404, nullptr, false},
               {410, nullptr, false}};
  Start();
  const std::u16string baseURL = FView.Texts[afBaseURL];
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    FView.Texts[afBaseURL] = c.baseURLField ? c.baseURLField : baseURL;
    FView.Errors.clear();
    // A 500 is retried twice; a 404 or a 410 is not.
    ozktest::FailNextRequests(FService.BaseURL(), c.status, c.status == 500 ? 3 : 1);
    FController->RunEvent(&TFRMOpenAIAssistant::btnSendMessageClick);
    ASSERT_EQ(FView.Errors.size(), 1u);
    const std::u16string& error = FView.Errors[0];
    EXPECT_NE(error.find(IntToStr(c.status)), std::u16string::npos) << UTF16ToUTF8(error);
    EXPECT_EQ(error.find(suggestion) != std::u16string::npos, c.suggested) << UTF16ToUTF8(error);
    // One sentence after the service's own message.
    if (c.suggested) {
      EXPECT_EQ(error.find(u"\r\n\r\nThe service no longer offers"), error.find(u"\r\n\r\n"));
    }
  }
}

// At start-up the suggestion keeps the window open on the configuration tab, where the choice
// is made, instead of ending the application. The set-up's read of the base URL names the local
// service; the error's read finds the field empty, as on the public origin.
TEST(ServiceControllerStartUp, RetiredAssistantsKeepTheWindowOpenForTheChoice) {
  struct TPublicOriginView : TFakeAssistantView {
    mutable int BaseURLReads = 0;
    std::u16string GetText(TOpenAIAssistantField aField) const override {
      if (aField == afBaseURL && BaseURLReads++ > 0) return u"";
      return TFakeAssistantView::GetText(aField);
    }
  };
  ozktest::TTestService service;
  ozktest::TAppTestFolder folder;
  folder.WriteSettings(service.BaseURL(), "ID=asst_retired\n");
  TPublicOriginView view;
  auto controller = folder.Controller(view);
  controller->FormCreate();
  ASSERT_EQ(view.Errors.size(), 1u);
  EXPECT_EQ(view.Errors[0].rfind(u"Initialization error: ", 0), 0u);
  EXPECT_NE(view.Errors[0].find(u"choose \"Responses\" as the API"), std::u16string::npos)
      << UTF16ToUTF8(view.Errors[0]);
  EXPECT_FALSE(view.Terminated);
  EXPECT_EQ(view.Tab, atConfiguration);
  EXPECT_EQ(controller->CurrentAssistant(), nullptr);
}

TEST(ServiceControllerResponses, NotFoundOnResponsesSuggestsNothing) {
  ozktest::TTestService service;
  ozktest::TAppTestFolder folder;
  folder.WriteSettings(service.BaseURL(), "", "API=1\n");
  TFakeAssistantView view;
  auto controller = folder.Controller(view);
  controller->FormCreate();
  ASSERT_EQ(view.Errors, std::vector<std::u16string>{});
  view.Texts[afBaseURL] = u"";
  ozktest::FailNextRequests(service.BaseURL(), 404, 2);
  controller->RunEvent(&TFRMOpenAIAssistant::btnSendMessageClick);
  ASSERT_EQ(view.Errors.size(), 1u);
  EXPECT_NE(view.Errors[0].find(u"404"), std::u16string::npos) << UTF16ToUTF8(view.Errors[0]);
  EXPECT_EQ(view.Errors[0].find(u"Responses"), std::u16string::npos);
}

// A server that does not stream runs has them polled; a run that is still going when the
// 10-second wait ends says so instead of staying silent.
TEST(ServiceControllerRun, UnfinishedRunIsLogged) {
  ozktest::TTestServiceOptions options;
  options.RunPolls = 1000000;
  ozktest::TTestService service(options);
  ozktest::TFeatureGate gate(service, {});
  gate.RefuseStreams();
  ozktest::TAppTestFolder folder;
  folder.WriteSettings(gate.BaseURL());
  TFakeAssistantView view;
  auto controller = folder.Controller(view);
  controller->FormCreate();
  controller->RunEvent(&TFRMOpenAIAssistant::btnSendMessageClick);
  EXPECT_EQ(view.Errors, std::vector<std::u16string>{});
  ASSERT_GE(view.Log.size(), 3u) << UTF16ToUTF8(view.LogText());
  const std::u16string& line = view.Log[2];
  EXPECT_TRUE(line == u"[run]: in_progress" || line == u"[run]: queued") << UTF16ToUTF8(line);
  EXPECT_FALSE(view.Busy);
}

} // namespace

namespace {

// Responses against a server without vector-store endpoints ended the program at every start
// (the set-up lists the store's files, even with file search off, and the 404 ended it); the
// saved choice then failed every later start the same way.
TEST(ServiceControllerFeatures, ResponsesWithoutVectorStoresStartsAndSays) {
  ozktest::TTestService service;
  ozktest::TFeatureGate gate(service, {"/v1/vector_stores"});
  ozktest::TAppTestFolder folder;
  folder.WriteSettings(gate.BaseURL(), "TYPE=1\n", "API=1\n");
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    TFakeAssistantView view;
    auto controller = folder.Controller(view);
    controller->FormCreate();
    EXPECT_EQ(view.Errors, std::vector<std::u16string>{});
    EXPECT_FALSE(view.Terminated);
    EXPECT_TRUE(view.LogHas(u"#file search unavailable: the server at " +
                            UTF8ToUTF16(gate.BaseURL()) + u" has no vector stores"))
        << UTF16ToUTF8(view.LogText());
    EXPECT_TRUE(view.LogHas(u"#assistant: the local configuration on Responses, conversation "))
        << UTF16ToUTF8(view.LogText());
    view.Memos[amMessage].SetText(u"Solve 3x + 11 = 14");
    controller->RunEvent(&TFRMOpenAIAssistant::btnSendMessageClick);
    EXPECT_EQ(view.Errors, std::vector<std::u16string>{});
    EXPECT_TRUE(view.LogHas(u"Solution: x = 1"));
    controller->FormDestroy();
  }
}

// An upload made before Create Assistant went to the old assistant only, and uploading the same
// file again listed it twice.
TEST(ServiceControllerFeatures, UploadBeforeCreateAssistantIsFoundByTheNewOne) {
  ozktest::TTestService service;
  ozktest::TAppTestFolder folder;
  folder.WriteSettings(service.BaseURL(), "TYPE=1\n");
  TFakeAssistantView view;
  auto controller = folder.Controller(view);
  controller->FormCreate();
  ASSERT_EQ(view.Errors, std::vector<std::u16string>{});
  view.FileToChoose =
      folder.WriteFile("hours.txt", "The support desk is open from nine to five.\n");
  controller->RunEvent(&TFRMOpenAIAssistant::btnVectorStoreUploadFileClick);
  controller->RunEvent(&TFRMOpenAIAssistant::btnVectorStoreUploadFileClick);
  ASSERT_EQ(view.Errors, std::vector<std::u16string>{});
  EXPECT_EQ(view.Files.size(), 1u);

  const std::u16string oldId = controller->AssistantId();
  controller->RunEvent(&TFRMOpenAIAssistant::btnCreateAssistantClick);
  ASSERT_EQ(view.Errors, std::vector<std::u16string>{});
  EXPECT_NE(controller->AssistantId(), oldId);
  EXPECT_EQ(view.Tab, atLog); // ready: the store holds the file
  view.Memos[amMessage].SetText(u"When is the support desk open?");
  controller->RunEvent(&TFRMOpenAIAssistant::btnSendMessageClick);
  ASSERT_EQ(view.Errors, std::vector<std::u16string>{});
  EXPECT_TRUE(view.LogHas(u"open from nine to five.\" [1]\r\n\r\n[1] hours.txt"))
      << UTF16ToUTF8(view.LogText());
}

// After a restart on Responses the log said nothing of the set-up.
TEST(ServiceControllerFeatures, EverySetUpLeavesAStatusLine) {
  ozktest::TTestService service;
  ozktest::TAppTestFolder folder;
  folder.WriteSettings(service.BaseURL(), "ID=asst_local\n", "API=1\n");
  TFakeAssistantView view;
  auto controller = folder.Controller(view);
  controller->FormCreate();
  ASSERT_EQ(view.Errors, std::vector<std::u16string>{});
  ASSERT_EQ(view.Log.size(), 1u) << UTF16ToUTF8(view.LogText());
  EXPECT_EQ(view.Log[0], u"#assistant: the local configuration on Responses, conversation " +
                             controller->CurrentThread()->Id());

  // Assistants: a fetched assistant says so, a created one too.
  ozktest::TAppTestFolder other;
  other.WriteSettings(service.BaseURL());
  TFakeAssistantView first;
  auto creating = other.Controller(first);
  creating->FormCreate();
  creating->FormDestroy();
  EXPECT_EQ(first.Log,
            std::vector<std::u16string>{u"#create assistant: " + creating->AssistantId()});
  TFakeAssistantView second;
  auto fetching = other.Controller(second);
  fetching->FormCreate();
  EXPECT_EQ(second.Log, std::vector<std::u16string>{u"#use assistant: " + creating->AssistantId()});
}

} // namespace
