// The window controller over a fake view, without a service: presets, unescaping, the guards of
// the button actions shown through the error display, and a start-up that cannot reach its
// server.
#include "app/fOpenAIAssistant.h"

#include <gtest/gtest.h>

#include "app/ozkFakeAssistantView.h"
#include "base/ozkIniFile.h"
#include "base/ozkText.h"
#include "support/ozkTestPeers.h"
#include "support/ozkTestService.h"
#include "support/ozkTestTLS.h"

namespace {

class ControllerTest : public ::testing::Test {
 protected:
  std::u16string IniPath() const { return UTF8ToUTF16(FDir.Path() + "/ozk-assistant.ini"); }

  ozktest::TTestTempDir FDir;
  TFakeAssistantView FView;
  TFRMOpenAIAssistant FController{FView, IniPath()};
};

// Only "\n" and a doubled backslash were decoded: quotes, tabs and "\u" forms reached the log as
// typed escapes.
TEST(UnescapeAnswer, EveryJSONEscapeIsDecodedAndLineBreaksAreCRLF) {
  struct {
    std::u16string in, out;
  } cases[] = {
      {u"x = 1", u"x = 1"},
      {u"one\\ntwo", u"one\r\ntwo"},
      {u"a\\\\b", u"a\\b"},
      {u"say \\\"hi\\\"", u"say \"hi\""},
      {u"tab\\t \\u00e9 \\r\\n", u"tab\t \u00e9 \r\n"},
      {u"cut \\u00", u"cut \\u00"}, // not a JSON string body: kept as it came
  };
  for (const auto& c : cases)
    EXPECT_EQ(TFRMOpenAIAssistant::UnescapeAnswer(c.in), c.out) << UTF16ToUTF8(c.in);
}

TEST_F(ControllerTest, PresetsFillNameInstructionsToolsAndMessageOnly) {
  FView.Texts[afAssistantModel] = u"my-model";
  FView.Texts[afVectorStore] = u"store";
  FView.Temperature = 2;
  FView.TopP = 0;

  FView.AssistantIndex = 1;
  FController.cboAssistantChange();
  EXPECT_EQ(FView.Texts[afAssistantName], u"Brindlecast HelpDesk");
  EXPECT_EQ(FView.Memos[amAssistantInstructions].Count(), 1);
  EXPECT_TRUE(FView.FileSearch);
  EXPECT_FALSE(FView.CodeInterpreter);
  EXPECT_EQ(FView.Memos[amMessage].Text(),
            u"Create a C++ WebSocket client that connects to the Marrowind WebSocket server and "
            u"echoes every message it receives back to the server.\r\n");

  FView.AssistantIndex = 0;
  FController.cboAssistantChange();
  EXPECT_EQ(FView.Texts[afAssistantName], u"C++ Math Tutor");
  EXPECT_EQ(FView.Memos[amAssistantInstructions].Text(),
            u"You are a personal math tutor. Answer questions briefly, in a sentence or less. When "
            u"asked a question, use C++ code to answer the question.\r\n");
  EXPECT_FALSE(FView.FileSearch);
  EXPECT_TRUE(FView.CodeInterpreter);
  EXPECT_EQ(FView.Memos[amMessage].Text(),
            u"I need to solve the equation `3x + 11 = 14`. Can you help me?\r\n");

  FView.Texts[afAssistantName] = u"kept";
  FView.AssistantIndex = -1;
  FController.cboAssistantChange();
  EXPECT_EQ(FView.Texts[afAssistantName], u"kept");

  // A preset never touches the model, the sliders or the store's name.
  EXPECT_EQ(FView.Texts[afAssistantModel], u"my-model");
  EXPECT_EQ(FView.Texts[afVectorStore], u"store");
  EXPECT_EQ(FView.Temperature, 2);
  EXPECT_EQ(FView.TopP, 0);
}

TEST_F(ControllerTest, ButtonGuardsAreShownAndLeaveTheWindowUsable) {
  FController.FormCreate(); // no key: nothing set up
  struct {
    void (TFRMOpenAIAssistant::*handler)();
    const char16_t* message;
  } cases[] = {
      {&TFRMOpenAIAssistant::btnSendMessageClick, u"Before send a message create an Assistant!!!"},
      {&TFRMOpenAIAssistant::btnVectorStoreUploadFileClick, u"Create First an Assistant!!!"},
      {&TFRMOpenAIAssistant::btnCreateAssistantClick, u"Set First the OpenAI API Key!!!"},
  };
  for (const auto& c : cases) {
    FView.Errors.clear();
    FController.RunEvent(c.handler);
    EXPECT_EQ(FView.Errors, std::vector<std::u16string>{c.message});
  }
  EXPECT_TRUE(FView.Log.empty()); // the guards come before the user's line is logged
  EXPECT_EQ(FView.FileDialogs, 0);
  EXPECT_EQ(FView.BusyShown, 0);
  EXPECT_FALSE(FView.Terminated);
  EXPECT_FALSE(FController.Assistant().HasOpenAI());
}

// A start-up error ended the program, and with the settings saved the user could only recover
// by editing the file: the window stays open on the configuration tab and says what failed where.
TEST_F(ControllerTest, StartUpThatCannotReachItsServerStaysOpenOnTheConfiguration) {
  const uint16_t port = ozktest::PickFreeLoopbackPort(); // nothing listens there
  ozktest::TTestTempDir work;
  const std::string server = "http://127.0.0.1:" + std::to_string(port);
  FDir.WriteFile("ozk-assistant.ini",
                 "[OPENAI]\nAPI_KEY=sk-test\nBASE_URL=" + server + "\n[ASSISTANT]\nID=asst_old\n");
  FController.Assistant().OpenAIOptions().LogOptions().SetFileName(
      UTF8ToUTF16(work.Path() + "/openai.txt"));
  FController.FormCreate();
  ASSERT_EQ(FView.Errors.size(), 1u);
  EXPECT_EQ(FView.Errors[0].rfind(u"Initialization error: No connection to the server at " +
                                      UTF8ToUTF16(server) + u": ",
                                  0),
            0u)
      << UTF16ToUTF8(FView.Errors[0]);
  EXPECT_FALSE(FView.Terminated);
  EXPECT_EQ(FView.Tab, atConfiguration);
  EXPECT_EQ(FController.CurrentAssistant(), nullptr);
  // The window is destroyed in the ordinary way: the settings are written, the id cleared.
  FController.FormDestroy();
  TIniFile ini(IniPath());
  EXPECT_EQ(ini.ReadString(u"ASSISTANT", u"ID", u"<missing>"), u"");
  EXPECT_EQ(ini.ReadString(u"OPENAI", u"API_KEY", u""), u"sk-test");
}

// A traffic log that cannot be written is named with its whole path. (Its folder is a plain
// file here: a read-only folder would not stop root.)
TEST_F(ControllerTest, StartUpThatCannotWriteTheTrafficLogNamesTheFile) {
  ozktest::TTestService service;
  FDir.WriteFile("ozk-assistant.ini",
                 "[OPENAI]\nAPI_KEY=sk-test\nBASE_URL=" + service.BaseURL() + "\n");
  FDir.WriteFile("not-a-folder", "");
  const std::string log = FDir.Path() + "/not-a-folder/openai.txt";
  FController.Assistant().OpenAIOptions().LogOptions().SetFileName(UTF8ToUTF16(log));
  FController.FormCreate();
  ASSERT_EQ(FView.Errors.size(), 1u);
  EXPECT_EQ(FView.Errors[0].rfind(u"Initialization error: The traffic log \"" + UTF8ToUTF16(log) +
                                      u"\" cannot be written: ",
                                  0),
            0u)
      << UTF16ToUTF8(FView.Errors[0]);
  EXPECT_FALSE(FView.Terminated);
  EXPECT_EQ(FView.Tab, atConfiguration);
}

// Chat Completions needs no request to set up (the assistant and the thread are local, and it
// has no vector stores): the base URL names a port where nothing listens, so any request fails.
TEST_F(ControllerTest, ChatCompletionsSetUpNamesTheToolsItDoesNotOffer) {
  const uint16_t port = ozktest::PickFreeLoopbackPort();
  FDir.WriteFile("ozk-assistant.ini",
                 "[OPENAI]\nAPI_KEY=sk-test\nAPI=2\nBASE_URL=http://127.0.0.1:" +
                     std::to_string(port) + "\n[ASSISTANT]\nFILE_SEARCH=1\n");
  FController.FormCreate();
  ASSERT_EQ(FView.Errors, std::vector<std::u16string>{});
  EXPECT_EQ(FController.Assistant().API(), oaapiChatCompletions);
  ASSERT_EQ(FView.Log.size(), 2u);
  EXPECT_EQ(FView.Log[0],
            u"#not offered by Chat Completions, left out: File search, Code interpreter");
  EXPECT_EQ(FView.Log[1], u"#assistant: the local configuration on Chat Completions, thread kept "
                          u"here: chat_local_1");
  ASSERT_NE(FController.CurrentThread(), nullptr);

  // Without those tools the note is gone.
  FView.FileSearch = false;
  FView.CodeInterpreter = false;
  FView.Log.clear();
  FController.RunEvent(&TFRMOpenAIAssistant::btnCreateAssistantClick);
  ASSERT_EQ(FView.Errors, std::vector<std::u16string>{});
  EXPECT_EQ(FView.Log, std::vector<std::u16string>{u"#assistant: the local configuration on Chat "
                                                   u"Completions, thread kept here: chat_local_2"});
}

// The id of an assistant belongs to its API: the choice changed without creating an assistant
// saves none, so the next start creates one on the chosen API instead of fetching a stranger.
TEST_F(ControllerTest, AssistantOfAnotherAPIIsNotSaved) {
  const uint16_t port = ozktest::PickFreeLoopbackPort();
  FDir.WriteFile(
      "ozk-assistant.ini",
      "[OPENAI]\nAPI_KEY=sk-test\nAPI=2\nBASE_URL=http://127.0.0.1:" + std::to_string(port) + "\n");
  FController.FormCreate();
  ASSERT_NE(FController.CurrentAssistant(), nullptr);
  FController.FormDestroy();
  TIniFile ini(IniPath());
  EXPECT_EQ(ini.ReadString(u"ASSISTANT", u"ID", u""), FController.AssistantId());

  FView.APIIndex = 0;
  FController.FormDestroy();
  TIniFile changed(IniPath());
  EXPECT_EQ(changed.ReadString(u"ASSISTANT", u"ID", u"<missing>"), u"");
  EXPECT_FALSE(changed.ValueExists(u"OPENAI", u"API"));
}

} // namespace
