// The Qt window, offscreen: captions and initial contents of every control, the view operations
// the controller relies on, the error box of a button action, the keys and mnemonics, the
// sliders' steps, and a window that stays live while a scripted server withholds its answer
// (Stop, Esc, closing).
#include "app/fOpenAIAssistant_Qt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>

#include "app/fOpenAIAssistant_QtConversation.h"
#include "base/ozkText.h"
#include "support/ozkTestTLS.h"

namespace {

// A caption as shown: without the marks of its mnemonic.
QString Shown(QString aText) {
  return aText.remove(QLatin1Char('&'));
}

class QtWindowTest : public ::testing::Test {
 protected:
  template <typename W> W* Get(const char* aName) {
    W* w = FWindow.findChild<W*>(QString::fromLatin1(aName));
    EXPECT_NE(w, nullptr) << aName;
    return w;
  }
  // Answers the next modal box by pressing its default button, and returns its text.
  QString AnswerNextBox(const std::function<void()>& aAction) {
    QString text = QStringLiteral("<no box>");
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        text = box->text();
        box->accept();
      }
    });
    timer.start();
    aAction();
    timer.stop();
    return text;
  }

  bool tabConfigurationHas(QWidget* aWidget) {
    return Get<QWidget>("tabConfiguration")->isAncestorOf(aWidget);
  }

  ozktest::TTestTempDir FDir;
  TFRMOpenAIAssistantWindow FWindow{UTF8ToUTF16(FDir.Path() + "/ozk-assistant.ini")};
};

TEST_F(QtWindowTest, CaptionsAndInitialContents) {
  EXPECT_EQ(FWindow.windowTitle(), QStringLiteral("OpenAI Assistant - Marrowind Software"));
  EXPECT_EQ(FWindow.size(), QSize(959, 697));

  const std::pair<const char*, const char*> labels[] = {
      {"Label1", "OpenAI API Key:"}, {"Label2", "Name"},           {"Label3", "Instructions"},
      {"Label4", "Model"},           {"Label5", "Temperature"},    {"Label6", "TopP"},
      {"Label7", "Message"},         {"Label8", "Assistant"},      {"Label9", "Vector Store"},
      {"Label10", "Files"},          {"LabelBaseURL", "Base URL"}, {"LabelAPI", "API"}};
  // Captions as shown: the mnemonics' marks are not part of them.
  for (const auto& [name, text] : labels)
    if (auto* l = Get<QLabel>(name)) {
      EXPECT_EQ(Shown(l->text()), QString::fromLatin1(text)) << name;
    }
  const std::pair<const char*, const char*> buttons[] = {
      {"btnSendMessage", "Send"},
      {"btnCreateAssistant", "Create Assistant"},
      {"btnVectorStoreUploadFile", "+ Files"},
      {"chkAssistantFileSearch", "File Search"},
      {"chkAssistantCodeInterpreter", "Code Interpreter"},
      {"btnStop", "Stop"}};
  for (const auto& [name, text] : buttons)
    if (auto* b = Get<QAbstractButton>(name)) {
      EXPECT_EQ(Shown(b->text()), QString::fromLatin1(text)) << name;
    }

  auto* pageMain = Get<QTabWidget>("pageMain");
  ASSERT_EQ(pageMain->count(), 2);
  EXPECT_EQ(Shown(pageMain->tabText(0)), QStringLiteral("Log"));
  EXPECT_EQ(Shown(pageMain->tabText(1)), QStringLiteral("Configuration"));
  EXPECT_EQ(pageMain->currentWidget(), Get<QWidget>("tabConfiguration"));
  auto* pageConfiguration = Get<QTabWidget>("pageConfiguration");
  ASSERT_EQ(pageConfiguration->count(), 1);
  EXPECT_EQ(pageConfiguration->tabText(0), QStringLiteral("Assistant"));

  auto* key = Get<QLineEdit>("txtAPIKey");
  EXPECT_TRUE(key->text().isEmpty());
  key->setText(QStringLiteral("sk-1"));
  EXPECT_EQ(key->displayText(), QStringLiteral("****"));
  EXPECT_TRUE(Get<QLineEdit>("txtBaseURL")->text().isEmpty());
  EXPECT_EQ(Get<QLineEdit>("txtAssistantName")->text(), QStringLiteral("C++ Math Tutor"));
  EXPECT_EQ(Get<QLineEdit>("txtAssistantModel")->text(), QStringLiteral("gpt-4o-mini"));
  EXPECT_EQ(Get<QLineEdit>("txtVectorStore")->text(), QStringLiteral("ozkVectorStore"));

  auto* api = Get<QComboBox>("cboAPI");
  ASSERT_EQ(api->count(), 3);
  EXPECT_EQ(api->itemText(0), QStringLiteral("Assistants v2"));
  EXPECT_EQ(api->itemText(1), QStringLiteral("Responses"));
  EXPECT_EQ(api->itemText(2), QStringLiteral("Chat Completions"));
  EXPECT_EQ(api->currentIndex(), 0);
  EXPECT_FALSE(api->isEditable());
  EXPECT_TRUE(tabConfigurationHas(api));

  auto* presets = Get<QComboBox>("cboAssistant");
  ASSERT_EQ(presets->count(), 2);
  EXPECT_EQ(presets->itemText(0), QStringLiteral("C++ Math Tutor"));
  EXPECT_EQ(presets->itemText(1), QStringLiteral("Brindlecast HelpDesk"));
  EXPECT_EQ(presets->currentIndex(), 0);
  EXPECT_FALSE(presets->isEditable());
  EXPECT_EQ(Get<QComboBox>("cboVectorStoreFiles")->count(), 0);

  EXPECT_FALSE(Get<QCheckBox>("chkAssistantFileSearch")->isChecked());
  EXPECT_TRUE(Get<QCheckBox>("chkAssistantCodeInterpreter")->isChecked());
  // Hundredths: 0 to 2 and 0 to 1 in steps of 0.01, both at 1.
  auto* temperature = Get<QSlider>("trackAssistantTemperature");
  EXPECT_EQ(temperature->minimum(), 0);
  EXPECT_EQ(temperature->maximum(), 200);
  EXPECT_EQ(temperature->value(), 100);
  EXPECT_EQ(Get<QLabel>("trackAssistantTemperatureValue")->text(), QStringLiteral("1.00"));
  auto* topP = Get<QSlider>("trackAssistantTopP");
  EXPECT_EQ(topP->minimum(), 0);
  EXPECT_EQ(topP->maximum(), 100);
  EXPECT_EQ(topP->value(), 100);
  EXPECT_EQ(FWindow.GetValue(asTopP), 1.0);

  // Nothing runs: Stop is off, the actions are on, the message box has the focus.
  EXPECT_FALSE(Get<QPushButton>("btnStop")->isEnabled());
  EXPECT_TRUE(Get<QPushButton>("btnSendMessage")->isEnabled());
  EXPECT_FALSE(Get<QWidget>("barBusy")->isVisibleTo(&FWindow));
  EXPECT_EQ(FWindow.focusWidget(), Get<QWidget>("memoMessage"));

  EXPECT_EQ(FWindow.GetMemoText(amMessage),
            u"I need to solve the equation `3x + 11 = 14`. Can you help me?\r\n");
  EXPECT_EQ(FWindow.GetMemoText(amAssistantInstructions),
            u"You are a personal math tutor. Answer questions briefly, in a sentence or less. When "
            u"asked a question, use C++ \r\ncode to answer the question.\r\n");
  auto& view = FWindow.ConversationView();
  EXPECT_TRUE(FWindow.EntryTexts().empty());
  EXPECT_TRUE(view.isReadOnly());
  EXPECT_EQ(view.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_TRUE(tabConfigurationHas(Get<QComboBox>("cboAssistantModel")));
  // One family for the message box and the view: the application's (code has its own face).
  EXPECT_EQ(view.font().family(), QApplication::font().family());
  EXPECT_EQ(Get<QPlainTextEdit>("memoMessage")->font().family(), QApplication::font().family());
}

// The system's fixed font resolved to a proportional face on machines with common CJK fonts:
// the picker gives a fixed-pitch face whenever the machine has one.
TEST_F(QtWindowTest, TheMonospacePickerFindsAFixedPitchFaceWhereThereIsOne) {
  bool machineHasOne = false;
  for (const QString& family : QFontDatabase::families())
    machineHasOne = machineHasOne || QFontDatabase::isFixedPitch(family);
  if (!machineHasOne) GTEST_SKIP() << "this machine has no fixed-pitch font";
  EXPECT_TRUE(QFontInfo(MonospaceFont()).fixedPitch()) << MonospaceFont().family().toStdString();
}

TEST_F(QtWindowTest, ViewOperations) {
  FWindow.SetMemoText(amMessage, u"a\r\nb\r\n");
  EXPECT_EQ(Get<QPlainTextEdit>("memoMessage")->toPlainText(), QStringLiteral("a\nb"));
  EXPECT_EQ(FWindow.GetMemoText(amMessage), u"a\r\nb\r\n");
  FWindow.SetMemoText(amMessage, u"");
  EXPECT_EQ(FWindow.GetMemoText(amMessage), u"");

  FWindow.AddEntry(aspUser, u"hi\r\n");
  FWindow.AddEntry(aspAssistant, u"x = 1");
  // A streamed answer: pieces extend the last entry until it is finished.
  FWindow.AddEntry(aspAssistant, u"");
  FWindow.AppendToEntry(u"one");
  FWindow.AppendToEntry(u"\r\ntwo\r\n");
  FWindow.FinishEntry();
  FWindow.AddEntry(aspStatus, u"next");
  EXPECT_EQ(FWindow.EntryTexts(), (std::vector<std::u16string>{u"[user]: hi", u"[assistant]: x = 1",
                                                               u"[assistant]: one\ntwo", u"next"}));
  // Each entry in a block of its own, the speaker apart from the text; the answer is Markdown
  // (a line break inside a paragraph stays one).
  EXPECT_EQ(FWindow.ConversationView().toPlainText().toStdString(),
            "\nYou\nhi\n\nAssistant\nx = 1\n\nAssistant\none\ntwo\n\nnext\n");
  FWindow.ClearEntries();
  EXPECT_TRUE(FWindow.EntryTexts().empty());
  EXPECT_TRUE(FWindow.ConversationView().toPlainText().isEmpty());

  FWindow.SetAPIIndex(2);
  EXPECT_EQ(FWindow.GetAPIIndex(), 2);
  FWindow.SetAPIIndex(3);
  EXPECT_EQ(FWindow.GetAPIIndex(), 0);

  FWindow.SetValue(asTemperature, 5);
  EXPECT_EQ(FWindow.GetValue(asTemperature), 2.0);
  FWindow.SetValue(asTopP, -1);
  EXPECT_EQ(FWindow.GetValue(asTopP), 0.0);
  FWindow.SetAssistantIndex(7);
  EXPECT_EQ(FWindow.GetAssistantIndex(), -1);
  FWindow.SetAssistantIndex(1);
  EXPECT_EQ(FWindow.GetAssistantIndex(), 1);

  FWindow.AddVectorStoreFile(u"file-1", u"notes.txt");
  FWindow.AddVectorStoreFile(u"file-2", u"");
  EXPECT_EQ(FWindow.VectorStoreFileCount(), 2);
  auto* files = Get<QComboBox>("cboVectorStoreFiles");
  EXPECT_EQ(files->itemText(0), QStringLiteral("notes.txt")); // the name, with the id kept
  EXPECT_EQ(files->itemData(0).toString(), QStringLiteral("file-1"));
  EXPECT_EQ(files->itemText(1), QStringLiteral("file-2")); // no name: the id
  FWindow.ClearVectorStoreFiles();
  EXPECT_EQ(FWindow.VectorStoreFileCount(), 0);

  FWindow.ShowTab(atLog);
  EXPECT_EQ(Get<QTabWidget>("pageMain")->currentWidget(), Get<QWidget>("tabLog"));

  FWindow.ShowStatus(u"Sending\u2026");
  EXPECT_EQ(Get<QLabel>("lblStatus")->text(), QString::fromUtf8("Sending\u2026"));
}

// While an action runs, Send, Create Assistant and the upload are off (a click is not kept for
// later) and Stop is on; the waiting bar shows. The busy cursor is gone for good.
TEST_F(QtWindowTest, BusyStateDisablesTheActionsAndEnablesStop) {
  FWindow.show();
  const char* actions[] = {"btnSendMessage", "btnCreateAssistant", "btnVectorStoreUploadFile"};
  FWindow.ShowBusy(true);
  for (const char* name : actions) EXPECT_FALSE(Get<QPushButton>(name)->isEnabled()) << name;
  EXPECT_TRUE(Get<QPushButton>("btnStop")->isEnabled());
  EXPECT_TRUE(Get<QWidget>("barBusy")->isVisible());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  FWindow.ShowBusy(false);
  for (const char* name : actions) EXPECT_TRUE(Get<QPushButton>(name)->isEnabled()) << name;
  EXPECT_FALSE(Get<QPushButton>("btnStop")->isEnabled());
  EXPECT_FALSE(Get<QWidget>("barBusy")->isVisible());
}

TEST_F(QtWindowTest, SendWithoutAssistantShowsTheErrorBoxAndTheWindowStays) {
  FWindow.Controller().FormCreate(); // no key: no assistant
  FWindow.show();
  auto* send = Get<QPushButton>("btnSendMessage");
  EXPECT_EQ(AnswerNextBox([&] { send->click(); }),
            QStringLiteral("Before send a message create an Assistant!!!"));
  EXPECT_TRUE(FWindow.isVisible());
  EXPECT_FALSE(FWindow.Terminated());
  // Still usable: the next action runs and reports again.
  EXPECT_EQ(AnswerNextBox([&] { Get<QPushButton>("btnVectorStoreUploadFile")->click(); }),
            QStringLiteral("Create First an Assistant!!!"));
}

TEST_F(QtWindowTest, SettingsAndUserPresetChoice) {
  FDir.WriteFile("ozk-assistant.ini", "[OPENAI]\nBASE_URL=http://127.0.0.1:9\nAPI=1\n"
                                      "[ASSISTANT]\nTYPE=1\nTEMPERATURE=0\n");
  FWindow.Controller().FormCreate();
  EXPECT_EQ(Get<QComboBox>("cboAPI")->currentIndex(), 1);
  EXPECT_EQ(Get<QComboBox>("cboAssistant")->currentIndex(), 1);
  EXPECT_EQ(Get<QLineEdit>("txtAssistantName")->text(), QStringLiteral("Brindlecast HelpDesk"));
  EXPECT_EQ(Get<QLineEdit>("txtBaseURL")->text(), QStringLiteral("http://127.0.0.1:9"));
  EXPECT_EQ(Get<QSlider>("trackAssistantTemperature")->value(), 0);
  EXPECT_EQ(Get<QLabel>("trackAssistantTemperatureValue")->text(), QStringLiteral("0.00"));
  EXPECT_TRUE(Get<QCheckBox>("chkAssistantFileSearch")->isChecked());

  // The user's choice in the list applies the preset.
  auto* presets = Get<QComboBox>("cboAssistant");
  presets->setCurrentIndex(0);
  EXPECT_EQ(Get<QLineEdit>("txtAssistantName")->text(), QStringLiteral("Brindlecast HelpDesk"));
  emit presets->activated(0);
  EXPECT_EQ(Get<QLineEdit>("txtAssistantName")->text(), QStringLiteral("C++ Math Tutor"));
}

} // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
