// The Qt window, offscreen, as a user drives it: the keys (Enter, Shift+Enter, Esc, Tab) and the
// mnemonics, the sliders' steps, and a window whose event loop keeps running while a scripted
// server withholds its answer, with Stop, the next Send and closing during a request.
#include "app/fOpenAIAssistant_Qt.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QShortcut>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <atomic>

#include "base/ozkText.h"
#include "support/ozkTestLoopback.h"
#include "support/ozkTestTLS.h"

namespace {

using ozktest::TTestPeerConnection;

// Runs the event loop until aDone() holds, for at most aTimeoutMs; whether it holds.
bool ProcessUntil(const std::function<bool()>& aDone, int aTimeoutMs = 10000) {
  QDeadlineTimer deadline(aTimeoutMs);
  while (!aDone()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

class QtLiveTest : public ::testing::Test {
 protected:
  template <typename W> W* Get(const char* aName) {
    W* w = FWindow->findChild<W*>(QString::fromLatin1(aName));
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
  // The plain-text forms of the conversation's entries, each ended by a line break.
  QString LogText() {
    QString text;
    for (const std::u16string& entry : FWindow->EntryTexts())
      text += QString::fromStdU16String(entry) + QLatin1Char('\n');
    return text;
  }

  ozktest::TTestTempDir FDir;
  std::unique_ptr<TFRMOpenAIAssistantWindow> FWindow = std::make_unique<TFRMOpenAIAssistantWindow>(
      UTF8ToUTF16(FDir.Path() + "/ozk-assistant.ini"), UTF8ToUTF16(FDir.Path() + "/openai.txt"));
};

TEST_F(QtLiveTest, EveryLabelButtonAndTabHasItsOwnMnemonic) {
  QStringList captions;
  for (auto* label : FWindow->findChildren<QLabel*>())
    if (label->buddy()) captions << label->text();
  for (auto* button : FWindow->findChildren<QAbstractButton*>())
    if (!button->text().isEmpty()) captions << button->text();
  auto* tabs = Get<QTabWidget>("pageMain");
  for (int i = 0; i < tabs->count(); ++i) captions << tabs->tabText(i);
  ASSERT_GE(captions.size(), 20);
  QSet<QString> keys;
  for (const QString& caption : captions) {
    const QKeySequence key = QKeySequence::mnemonic(caption);
    EXPECT_FALSE(key.isEmpty()) << caption.toStdString();
    EXPECT_FALSE(keys.contains(key.toString())) << caption.toStdString() << " repeats a key";
    keys.insert(key.toString());
  }
  EXPECT_TRUE(Get<QPlainTextEdit>("memoMessage")->tabChangesFocus());
  EXPECT_EQ(Get<QShortcut>("shortcutStop")->key(), QKeySequence(Qt::Key_Escape));
  EXPECT_EQ(Get<QShortcut>("shortcutNewConversation")->key(), QKeySequence(QKeySequence::New));
}

// Enter added a line and sent nothing; Tab typed a tab character.
TEST_F(QtLiveTest, EnterSendsShiftEnterBreaksTheLineTabLeaves) {
  FWindow->Controller().FormCreate(); // no key: a Send shows its error box
  FWindow->show();
  auto* memo = Get<QPlainTextEdit>("memoMessage");
  memo->setPlainText(QStringLiteral("one"));
  memo->moveCursor(QTextCursor::End);
  memo->setFocus();
  EXPECT_EQ(AnswerNextBox([&] {
              QTest::keyClick(memo, Qt::Key_Return, Qt::ShiftModifier);
              QTest::keyClicks(memo, QStringLiteral("two"));
            }),
            QStringLiteral("<no box>"));
  EXPECT_EQ(memo->toPlainText(), QStringLiteral("one\ntwo"));
  EXPECT_EQ(FWindow->GetMemoText(amMessage), u"one\r\ntwo\r\n");
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
    EXPECT_EQ(AnswerNextBox([&] { QTest::keyClick(memo, key); }),
              QStringLiteral("Before send a message create an Assistant!!!"));
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("one\ntwo")); // no line added
  }
  QTest::keyClick(memo, Qt::Key_Tab);
  EXPECT_EQ(memo->toPlainText(), QStringLiteral("one\ntwo"));
}

TEST_F(QtLiveTest, SlidersMoveInHundredthsWithTheValueBeside) {
  auto* temperature = Get<QSlider>("trackAssistantTemperature");
  auto* shown = Get<QLabel>("trackAssistantTemperatureValue");
  FWindow->SetValue(asTemperature, 0.37);
  EXPECT_EQ(temperature->value(), 37);
  EXPECT_DOUBLE_EQ(FWindow->GetValue(asTemperature), 0.37);
  EXPECT_EQ(shown->text(), QStringLiteral("0.37"));
  QTest::keyClick(temperature, Qt::Key_Right);
  EXPECT_DOUBLE_EQ(FWindow->GetValue(asTemperature), 0.38);
  EXPECT_EQ(shown->text(), QStringLiteral("0.38"));
  FWindow->SetValue(asTopP, 0.555);
  EXPECT_DOUBLE_EQ(FWindow->GetValue(asTopP), 0.56);
  FWindow->SetValue(asTopP, 1e12); // far out of range: clamped, no overflow
  EXPECT_DOUBLE_EQ(FWindow->GetValue(asTopP), 1.0);
}

// A Chat Completions server with no list of models whose first and third answers never come (it
// keeps the connection until the client closes it) and whose second is "Hello there", streamed.
class TWithholdingChatServer {
 public:
  TWithholdingChatServer()
      : FServer([this](TTestPeerConnection& c) {
          for (size_t at = 0;;) {
            if (!c.ReadUntil("\r\n\r\n", 20000)) return;
            const std::string all = c.Received();
            const size_t end = all.find("\r\n\r\n", at) + 4;
            const std::string head = all.substr(at, end - at);
            const size_t length_at = head.find("Content-Length: ");
            const size_t length =
                length_at == std::string::npos ? 0 : std::stoul(head.substr(length_at + 16));
            if (length > 0 && !c.ReadBytes(length, 20000)) return;
            at = end + length;
            // The set-up's list of models: this server has none.
            if (head.find("GET /v1/models") == 0) {
              c.Send("HTTP/1.1 404 Not Found\r\nContent-Type: application/json\r\n"
                     "Content-Length: 2\r\n\r\n{}");
              continue;
            }
            if (++FRequests % 2 == 1) {
              c.ReadUntilClosed(30000);
              ++FClosed;
              return;
            }
            // The answer streamed as one chunk and the end of the stream.
            const std::string body =
                "data: {\"id\":\"c1\",\"object\":\"chat.completion.chunk\",\"created\":1,"
                "\"model\":\"m\",\"choices\":[{\"index\":0,\"delta\":{\"role\":\"assistant\","
                "\"content\":\"Hello there\"},\"finish_reason\":\"stop\"}]}\n\ndata: [DONE]\n\n";
            c.Send("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nContent-Length: " +
                   std::to_string(body.size()) + "\r\n\r\n" + body);
          }
        }) {}
  std::string BaseURL() const { return "http://127.0.0.1:" + std::to_string(FServer.Port()); }
  int Requests() const { return FRequests; }
  int Closed() const { return FClosed; }

 private:
  std::atomic<int> FRequests{0};
  std::atomic<int> FClosed{0};
  ozktest::TTestScriptedServer FServer;
};

// The window froze for the whole request: it stopped repainting and took no input until a
// socket time-out gave it back.
TEST_F(QtLiveTest, TheWindowStaysLiveWhileAServerWithholdsItsAnswer) {
  TWithholdingChatServer server;
  FDir.WriteFile("ozk-assistant.ini", "[OPENAI]\nAPI_KEY=sk-test\nBASE_URL=" + server.BaseURL() +
                                          "\nAPI=2\n[ASSISTANT]\nCODE_INTERPRETER=0\n");
  FWindow->Controller().FormCreate();
  FWindow->show();
  FWindow->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(FWindow.get()));
  ASSERT_TRUE(ProcessUntil([&] { return !FWindow->Controller().Busy(); }));
  auto* memo = Get<QPlainTextEdit>("memoMessage");
  auto* send = Get<QPushButton>("btnSendMessage");
  auto* stop = Get<QPushButton>("btnStop");
  EXPECT_EQ(QApplication::focusWidget(), memo); // the message box has the focus at start

  QTest::keyClick(memo, Qt::Key_Return);
  EXPECT_TRUE(LogText().contains(QStringLiteral("[user]: I need to solve")));
  EXPECT_FALSE(send->isEnabled());
  EXPECT_FALSE(Get<QPushButton>("btnCreateAssistant")->isEnabled());
  EXPECT_FALSE(Get<QPushButton>("btnVectorStoreUploadFile")->isEnabled());
  EXPECT_TRUE(stop->isEnabled());

  // The event loop runs on while the server keeps its answer: a timer keeps firing.
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(5);
  ASSERT_TRUE(ProcessUntil([&] { return server.Requests() == 1 && ticks >= 20; }));
  EXPECT_TRUE(FWindow->Controller().Busy());
  EXPECT_EQ(Get<QLabel>("lblStatus")->text(), QString::fromUtf8("Waiting for the answer\u2026"));

  // Esc stops it: the connection is closed, the log says so, Send is back.
  QTest::keyClick(memo, Qt::Key_Escape);
  ASSERT_TRUE(ProcessUntil([&] { return !FWindow->Controller().Busy() && server.Closed() == 1; }));
  EXPECT_TRUE(LogText().endsWith(QStringLiteral("#stopped: the answer was stopped\n")))
      << LogText().toStdString();
  EXPECT_EQ(Get<QLabel>("lblStatus")->text(), QStringLiteral("Stopped."));
  EXPECT_TRUE(send->isEnabled());
  EXPECT_FALSE(stop->isEnabled());

  // The next Send works.
  QTest::keyClick(memo, Qt::Key_Return);
  ASSERT_TRUE(ProcessUntil([&] { return !FWindow->Controller().Busy(); }));
  EXPECT_TRUE(LogText().contains(QStringLiteral("[assistant]: Hello there")));
  EXPECT_EQ(FWindow->GetMemoText(amMessage), u""); // answered: the field is cleared

  // Closing during a request ends it and its worker.
  memo->setPlainText(QStringLiteral("one more"));
  QTest::keyClick(memo, Qt::Key_Return);
  ASSERT_TRUE(ProcessUntil([&] { return server.Requests() == 3; }));
  FWindow->close();
  EXPECT_FALSE(FWindow->WorkerRunning());
  ASSERT_TRUE(ProcessUntil([&] { return server.Closed() == 2; }));
  FWindow->Controller().FormDestroy();
}

} // namespace
