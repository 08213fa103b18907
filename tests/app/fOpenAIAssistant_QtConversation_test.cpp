// The Qt window's conversation view and what surrounds it, offscreen: a fixed answer rendered as
// Markdown, the look of the entries in a light and a dark palette, the copy actions, the side
// list of conversations, the model list, the attachments and the geometry.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFontInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QToolButton>

#include "app/fOpenAIAssistant_Qt.h"
#include "app/fOpenAIAssistant_QtConversation.h"
#include "base/ozkText.h"
#include "support/ozkTestTLS.h"

namespace {

const char16_t* const cAnswer = u"# Steps\n"
                                u"Subtract **11** from both sides:\n"
                                u"\n"
                                u"- first item\n"
                                u"- second item\n"
                                u"\n"
                                u"See [the notes](https://example.com/notes) and `x`.\n"
                                u"\n"
                                u"```cpp\n"
                                u"int x = 1;\n"
                                u"x += 2;\n"
                                u"```\n"
                                u"\n"
                                u"| a | b |\n"
                                u"|---|---|\n"
                                u"| 1 | 2 |\n";

class QtConversationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FWindow.ShowTab(atLog);
    FWindow.show();
  }
  template <typename W> W* Get(const char* aName) {
    W* w = FWindow.findChild<W*>(QString::fromLatin1(aName));
    EXPECT_NE(w, nullptr) << aName;
    return w;
  }
  TOpenAIAssistantConversationView& View() { return FWindow.ConversationView(); }
  // The first block whose text is aText (an invalid block when there is none).
  QTextBlock Block(const QString& aText) {
    for (QTextBlock b = View().document()->begin(); b.isValid(); b = b.next())
      if (b.text() == aText) return b;
    ADD_FAILURE() << "no block " << aText.toStdString();
    return QTextBlock();
  }
  // The entries' frames, in order.
  QList<QTextFrame*> Frames() { return View().document()->rootFrame()->childFrames(); }
  void AddConversation() {
    FWindow.AddEntry(aspUser, u"hi there");
    FWindow.AddEntry(aspAssistant, u"");
    // Streamed in two pieces: plain text until the entry is finished.
    const std::u16string answer = cAnswer;
    FWindow.AppendToEntry(answer.substr(0, 20));
    FWindow.AppendToEntry(answer.substr(20));
    FWindow.FinishEntry();
    FWindow.AddEntry(aspStatus, u"#stopped: the answer was stopped");
  }

  ozktest::TTestTempDir FDir;
  TFRMOpenAIAssistantWindow FWindow{UTF8ToUTF16(FDir.Path() + "/ozk-assistant.ini")};
};

TEST_F(QtConversationTest, AnAnswerIsRenderedAsMarkdownAndTheEntriesLookApart) {
  AddConversation();
  QTextDocument& doc = *View().document();
  // Rendered: none of the Markdown marks is left in the text.
  EXPECT_FALSE(doc.toPlainText().contains(QStringLiteral("```")));
  EXPECT_FALSE(doc.toPlainText().contains(QStringLiteral("**")));

  EXPECT_EQ(Block(QStringLiteral("Steps")).blockFormat().headingLevel(), 1);
  for (const char* item : {"first item", "second item"}) {
    QTextBlock b = Block(QString::fromLatin1(item));
    ASSERT_NE(b.textList(), nullptr) << item;
    EXPECT_EQ(b.textList()->count(), 2);
  }
  // The code block, in the fixed-pitch face the window picked, on the code tint.
  for (const char* line : {"int x = 1;", "x += 2;"}) {
    QTextBlock b = Block(QString::fromLatin1(line));
    QTextCursor c(b);
    c.movePosition(QTextCursor::NextCharacter);
    EXPECT_EQ(QFontInfo(c.charFormat().font()).family(), QFontInfo(MonospaceFont()).family())
        << line;
    EXPECT_EQ(b.blockFormat().background().color(), View().CodeTint()) << line;
  }
  // A link is an anchor to its address; the sentence's own text is not.
  bool link = false;
  bool plain = false;
  for (auto it = Block(QStringLiteral("See the notes and x.")).begin(); !it.atEnd(); ++it) {
    const QTextCharFormat f = it.fragment().charFormat();
    if (it.fragment().text() == QStringLiteral("the notes"))
      link = f.isAnchor() && f.anchorHref() == QStringLiteral("https://example.com/notes");
    if (it.fragment().text().startsWith(QStringLiteral("See"))) plain = !f.isAnchor();
  }
  EXPECT_TRUE(link);
  EXPECT_TRUE(plain);
  // The table is a table.
  auto* table = qobject_cast<QTextTable*>(doc.frameAt(Block(QStringLiteral("b")).position()));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->rows(), 2);
  EXPECT_EQ(table->columns(), 2);
  // Its header row bold, its first cell without a stray empty line (after a code block).
  for (int column = 0; column < 2; ++column) {
    QTextCursor cell = table->cellAt(0, column).firstCursorPosition();
    EXPECT_EQ(cell.block().text(), column == 0 ? QStringLiteral("a") : QStringLiteral("b"));
    cell.movePosition(QTextCursor::NextCharacter);
    EXPECT_EQ(cell.charFormat().fontWeight(), QFont::Bold) << column;
  }

  // One frame per entry; the user's tinted, the assistant's not; the status muted, unlabelled.
  const QColor lightTint = View().UserTint();
  auto looks = [&] {
    const QList<QTextFrame*> frames = Frames();
    EXPECT_EQ(frames.size(), 3);
    if (frames.size() != 3) return;
    EXPECT_EQ(frames[0]->frameFormat().background().color(), View().UserTint());
    EXPECT_NE(frames[1]->frameFormat().background(), frames[0]->frameFormat().background());
    EXPECT_EQ(QTextCursor(doc.findBlock(frames[0]->firstPosition())).block().text(),
              QStringLiteral("You"));
    QTextBlock status = doc.findBlock(frames[2]->firstPosition());
    EXPECT_EQ(status.text(), QStringLiteral("#stopped: the answer was stopped"));
    QTextCursor c(status);
    c.movePosition(QTextCursor::NextCharacter);
    EXPECT_EQ(c.charFormat().foreground().color(),
              View().palette().color(QPalette::PlaceholderText));
    EXPECT_LT(c.charFormat().fontPointSize(), View().font().pointSizeF());
  };
  looks();

  // A dark palette: the document is laid out again in its colours.
  QPalette dark;
  dark.setColor(QPalette::Base, QColor(30, 30, 30));
  dark.setColor(QPalette::Text, QColor(230, 230, 230));
  dark.setColor(QPalette::Highlight, QColor(40, 90, 160));
  dark.setColor(QPalette::PlaceholderText, QColor(140, 140, 140));
  View().setPalette(dark);
  EXPECT_NE(View().UserTint(), lightTint);
  EXPECT_LT(View().UserTint().lightness(), 80);
  looks();
  EXPECT_EQ(FWindow.EntryTexts().size(), 3u);
}

TEST_F(QtConversationTest, CopyActionsPutTheEntryOrTheCodeOnTheClipboard) {
  AddConversation();
  const QString answer = QString::fromStdU16String(cAnswer).chopped(1); // no final line break
  struct TCase {
    const char* Where;  // a block's text
    const char* Action; // the menu action's name
    QString Copied;     // null: the action is not offered there
  };
  const TCase cases[] = {
      {"hi there", "actCopyAsText", QStringLiteral("[user]: hi there")},
      {"hi there", "actCopyAsMarkdown", QStringLiteral("hi there")},
      {"hi there", "actCopyCode", QString()},
      {"second item", "actCopyAsText", QStringLiteral("[assistant]: ") + answer},
      {"second item", "actCopyAsMarkdown", answer},
      {"second item", "actCopyCode", QString()},
      {"x += 2;", "actCopyCode", QStringLiteral("int x = 1;\nx += 2;")},
      {"#stopped: the answer was stopped", "actCopyAsText",
       QStringLiteral("#stopped: the answer was stopped")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Where) + " / " + c.Action);
    QTextCursor at(Block(QString::fromLatin1(c.Where)));
    at.movePosition(QTextCursor::NextCharacter);
    std::unique_ptr<QMenu> menu(View().CreateEntryMenu(View().cursorRect(at).center()));
    auto* action = menu->findChild<QAction*>(QString::fromLatin1(c.Action));
    if (c.Copied.isNull()) {
      EXPECT_EQ(action, nullptr);
      continue;
    }
    ASSERT_NE(action, nullptr);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    action->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), c.Copied);
    // The selection's Copy and Select All stay in the menu.
    bool selectAll = false;
    for (QAction* a : menu->actions())
      selectAll = selectAll || a->text().remove(QLatin1Char('&')).startsWith("Select All");
    EXPECT_TRUE(selectAll);
  }
}

TEST_F(QtConversationTest, TheSideListShowsTheConversationsAndMarksTheCurrentOne) {
  auto* list = Get<QListWidget>("lstConversations");
  const std::vector<TOpenAIAssistantConversationItem> items = {
      {u"c3", u"Newest", u"Responses", 1700000300},
      {u"c2", u"Solve 3x + 11 = 14", u"Chat Completions", 1700000200},
      {u"c1", u"", u"Assistants v2", 0},
  };
  FWindow.SetConversations(items, u"c2");
  ASSERT_EQ(list->count(), 3);
  EXPECT_EQ(list->item(0)->text(), QStringLiteral("Newest"));
  EXPECT_EQ(list->item(2)->text(), QStringLiteral("(untitled)"));
  EXPECT_TRUE(list->item(1)->toolTip().contains(QStringLiteral("Chat Completions")));
  ASSERT_NE(list->currentItem(), nullptr);
  EXPECT_EQ(list->currentItem()->data(Qt::UserRole).toString(), QStringLiteral("c2"));

  // A click picks the conversation; the controller is asked and shows no error.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualItemRect(list->item(0)).center());
  EXPECT_EQ(list->currentRow(), 0);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

  // Filled again: no item of before stays, and an unknown current id marks none.
  FWindow.SetConversations({items[2]}, u"c9");
  ASSERT_EQ(list->count(), 1);
  EXPECT_EQ(list->currentItem(), nullptr);
  FWindow.SetConversations({}, u"");
  EXPECT_EQ(list->count(), 0);
}

TEST_F(QtConversationTest, ModelListAttachmentsAndGeometry) {
  // A typed model name stays when the server's list comes.
  FWindow.SetText(afAssistantModel, u"my-model");
  FWindow.SetModelChoices({u"gpt-4o", u"gpt-4o-mini"});
  auto* models = Get<QComboBox>("cboAssistantModel");
  EXPECT_EQ(models->count(), 2);
  EXPECT_EQ(FWindow.GetText(afAssistantModel), u"my-model");
  models->setCurrentIndex(0);
  EXPECT_EQ(FWindow.GetText(afAssistantModel), u"gpt-4o");

  // Attachments by name, each a button; none hides the row.
  auto* row = Get<QWidget>("pnlAttachments");
  FWindow.SetAttachments({u"/tmp/a/report.pdf", u"/tmp/b/photo.png"});
  EXPECT_TRUE(row->isVisible());
  auto* first = Get<QToolButton>("attachment0");
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->text().startsWith(QStringLiteral("report.pdf")));
  EXPECT_TRUE(Get<QToolButton>("attachment1")->text().startsWith(QStringLiteral("photo.png")));
  FWindow.SetAttachments({u"/tmp/c/one.txt"});
  EXPECT_EQ(row->findChildren<QToolButton*>().size(), 1);
  FWindow.SetAttachments({});
  EXPECT_FALSE(row->isVisible());

  // Geometry: what was set is read back; one off every screen is moved onto one.
  const QRect avail = FWindow.screen()->availableGeometry();
  const QSize size = FWindow.minimumSizeHint().expandedTo(QSize(700, 500)) + QSize(10, 10);
  const TOpenAIAssistantGeometry stored{avail.x() + 20, avail.y() + 30, size.width(),
                                        size.height(),  false,          true};
  FWindow.SetGeometry(stored);
  TOpenAIAssistantGeometry read = FWindow.GetGeometry();
  EXPECT_TRUE(read.Valid);
  EXPECT_EQ(std::tie(read.Left, read.Top, read.Width, read.Height, read.Maximized),
            std::tie(stored.Left, stored.Top, stored.Width, stored.Height, stored.Maximized));
  FWindow.SetGeometry({-20000, -20000, size.width(), size.height(), false, true});
  read = FWindow.GetGeometry();
  EXPECT_TRUE(avail.intersects(QRect(read.Left, read.Top, read.Width, read.Height)));
  EXPECT_EQ(read.Width, size.width());
  // Nothing stored: the window stays as it is.
  FWindow.SetGeometry({});
  EXPECT_EQ(FWindow.GetGeometry().Left, read.Left);
}

} // namespace
