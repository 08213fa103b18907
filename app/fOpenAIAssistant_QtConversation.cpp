#include "app/fOpenAIAssistant_QtConversation.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMenu>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>

#include "app/fOpenAIAssistant_Qt.h"

namespace {

// Marks the blocks of a code block, once their look is set.
constexpr int cCodeBlockProperty = QTextFormat::UserProperty + 1;

QString Normalized(const std::u16string& aText) {
  QString text = QString::fromStdU16String(aText);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

// The text as shown: without the line breaks that end it.
QString Shown(QString aText) {
  while (aText.endsWith(QLatin1Char('\n'))) aText.chop(1);
  return aText;
}

QColor Mix(const QColor& aFrom, const QColor& aTo, double aShare) {
  return QColor::fromRgbF(
      static_cast<float>(aFrom.redF() + (aTo.redF() - aFrom.redF()) * aShare),
      static_cast<float>(aFrom.greenF() + (aTo.greenF() - aFrom.greenF()) * aShare),
      static_cast<float>(aFrom.blueF() + (aTo.blueF() - aFrom.blueF()) * aShare));
}

bool IsCodeBlock(const QTextBlockFormat& aFormat) {
  return aFormat.hasProperty(QTextFormat::BlockCodeFence) ||
         aFormat.hasProperty(QTextFormat::BlockCodeLanguage) || aFormat.nonBreakableLines();
}

} // namespace

TOpenAIAssistantConversationView::TOpenAIAssistantConversationView(QWidget* aParent)
    : QTextBrowser(aParent) {
  setObjectName(QStringLiteral("viewConversation"));
  setReadOnly(true);
  setUndoRedoEnabled(false);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // A link never replaces the conversation: it opens in the desktop's browser.
  setOpenLinks(false);
  connect(this, &QTextBrowser::anchorClicked, this, [](const QUrl& aUrl) {
    if (!aUrl.isRelative()) QDesktopServices::openUrl(aUrl);
  });
  document()->setDocumentMargin(8);
}

QColor TOpenAIAssistantConversationView::UserTint() const {
  return Mix(palette().color(QPalette::Base), palette().color(QPalette::Highlight), 0.14);
}

QColor TOpenAIAssistantConversationView::CodeTint() const {
  return Mix(palette().color(QPalette::Base), palette().color(QPalette::Text), 0.07);
}

void TOpenAIAssistantConversationView::AddEntry(TOpenAIAssistantSpeaker aSpeaker,
                                                const std::u16string& aText) {
  FEntries.push_back(TEntry{aSpeaker, Shown(Normalized(aText)), nullptr});
  Render(FEntries.back());
  ScrollToEnd();
}

void TOpenAIAssistantConversationView::AppendToEntry(const std::u16string& aPiece) {
  if (FEntries.empty() || !FEntries.back().Frame) {
    AddEntry(aspStatus, aPiece);
    return;
  }
  TEntry& entry = FEntries.back();
  const QString piece = Normalized(aPiece);
  entry.Text += piece;
  QTextCursor end = TextRange(entry);
  end.clearSelection();
  end.setPosition(entry.Frame->lastPosition());
  end.insertText(piece);
  ScrollToEnd();
}

void TOpenAIAssistantConversationView::FinishEntry() {
  if (FEntries.empty() || !FEntries.back().Frame) return;
  TEntry& entry = FEntries.back();
  entry.Text = Shown(entry.Text);
  if (entry.Speaker != aspAssistant) return;
  QTextCursor range = TextRange(entry);
  range.beginEditBlock();
  range.removeSelectedText();
  RenderText(entry, range, true);
  range.endEditBlock();
  ScrollToEnd();
}

void TOpenAIAssistantConversationView::ClearEntries() {
  FEntries.clear();
  document()->clear();
}

std::vector<std::u16string> TOpenAIAssistantConversationView::EntryTexts() const {
  std::vector<std::u16string> texts;
  texts.reserve(FEntries.size());
  for (const TEntry& entry : FEntries)
    texts.push_back(OpenAIAssistantEntryText(entry.Speaker, entry.Text.toStdU16String()));
  return texts;
}

int TOpenAIAssistantConversationView::EntryAt(int aPosition) const {
  for (size_t i = 0; i < FEntries.size(); ++i) {
    const QTextFrame* frame = FEntries[i].Frame;
    if (frame && aPosition >= frame->firstPosition() && aPosition <= frame->lastPosition())
      return static_cast<int>(i);
  }
  return -1;
}

QString TOpenAIAssistantConversationView::CodeAt(int aPosition) const {
  QTextBlock block = document()->findBlock(aPosition);
  if (!block.isValid() || !block.blockFormat().hasProperty(cCodeBlockProperty)) return QString();
  while (block.previous().isValid() &&
         block.previous().blockFormat().hasProperty(cCodeBlockProperty))
    block = block.previous();
  QStringList lines;
  for (; block.isValid() && block.blockFormat().hasProperty(cCodeBlockProperty);
       block = block.next())
    lines << block.text();
  // The importer ends a fenced block with an empty line of its own.
  while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines.join(QLatin1Char('\n'));
}

QMenu* TOpenAIAssistantConversationView::CreateEntryMenu(const QPoint& aPoint) {
  QMenu* menu = createStandardContextMenu(aPoint);
  const int position = cursorForPosition(aPoint).position();
  const int index = EntryAt(position);
  if (index < 0) return menu;
  QAction* first = menu->actions().value(0);
  auto add = [&](const char* aName, const QString& aCaption, const QString& aText) {
    auto* action = new QAction(aCaption, menu);
    action->setObjectName(QString::fromLatin1(aName));
    connect(action, &QAction::triggered, menu,
            [aText] { QGuiApplication::clipboard()->setText(aText); });
    menu->insertAction(first, action);
  };
  const TEntry& entry = FEntries[static_cast<size_t>(index)];
  add("actCopyAsText", QStringLiteral("Copy as Text"),
      QString::fromStdU16String(
          OpenAIAssistantEntryText(entry.Speaker, entry.Text.toStdU16String())));
  add("actCopyAsMarkdown", QStringLiteral("Copy as Markdown"), entry.Text);
  const QString code = CodeAt(position);
  if (!code.isNull()) add("actCopyCode", QStringLiteral("Copy Code"), code);
  if (first) menu->insertSeparator(first);
  return menu;
}

void TOpenAIAssistantConversationView::contextMenuEvent(QContextMenuEvent* aEvent) {
  QMenu* menu = CreateEntryMenu(aEvent->pos());
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(aEvent->globalPos());
}

void TOpenAIAssistantConversationView::changeEvent(QEvent* aEvent) {
  QTextBrowser::changeEvent(aEvent);
  if (aEvent->type() == QEvent::PaletteChange || aEvent->type() == QEvent::FontChange) Rebuild();
}

void TOpenAIAssistantConversationView::Render(TEntry& aEntry) {
  const bool status = aEntry.Speaker == aspStatus;
  QTextFrameFormat frameFormat;
  frameFormat.setBorder(0);
  frameFormat.setPadding(status ? 1 : 8);
  frameFormat.setLeftMargin(0);
  frameFormat.setRightMargin(0);
  frameFormat.setTopMargin(status ? 1 : 4);
  frameFormat.setBottomMargin(status ? 1 : 4);
  if (aEntry.Speaker == aspUser) frameFormat.setBackground(UserTint());

  QTextCursor cursor(document());
  cursor.movePosition(QTextCursor::End);
  cursor.beginEditBlock();
  aEntry.Frame = cursor.insertFrame(frameFormat);
  cursor.setBlockFormat(QTextBlockFormat());
  if (!status) {
    QTextCharFormat label;
    label.setFontWeight(QFont::Bold);
    label.setFontPointSize(font().pointSizeF() * 0.85);
    label.setForeground(palette().color(QPalette::Text));
    cursor.setCharFormat(label);
    cursor.insertText(aEntry.Speaker == aspUser ? QStringLiteral("You")
                                                : QStringLiteral("Assistant"));
  }
  RenderText(aEntry, cursor, aEntry.Speaker == aspAssistant && !aEntry.Text.isEmpty());
  cursor.endEditBlock();
}

void TOpenAIAssistantConversationView::RenderText(const TEntry& aEntry, QTextCursor& aCursor,
                                                  bool aMarkdown) {
  QTextCharFormat plain;
  if (aEntry.Speaker == aspStatus) {
    plain.setForeground(palette().color(QPalette::PlaceholderText));
    plain.setFontPointSize(font().pointSizeF() * 0.9);
  }
  if (!aMarkdown) {
    if (aEntry.Speaker != aspStatus) aCursor.insertBlock(QTextBlockFormat(), plain);
    aCursor.setCharFormat(plain);
    aCursor.insertText(Shown(aEntry.Text));
    return;
  }
  // An inserted fragment's first block merges into the cursor's and takes its format: a
  // placeholder paragraph takes that place, so that the text's first block (a heading, a list
  // item) keeps its own, and is removed again.
  const int start = aCursor.position();
  aCursor.insertMarkdown(QStringLiteral("x\n\n") + Shown(aEntry.Text),
                         QTextDocument::MarkdownDialectGitHub);
  const int end = aCursor.position();
  QTextCursor placeholder(document());
  placeholder.setPosition(start);
  placeholder.setPosition(start + 1, QTextCursor::KeepAnchor);
  placeholder.removeSelectedText();

  // Code in the fixed-pitch face on a tint; the importer marks code blocks and code spans.
  const QFont mono = MonospaceFont();
  QTextCharFormat code;
  code.setFontFamilies(QStringList{mono.family()});
  code.setFontFixedPitch(true);
  code.setFontStyleHint(QFont::Monospace);
  for (QTextBlock block = document()->findBlock(start); block.isValid() && block.position() <= end;
       block = block.next()) {
    QTextCursor edit(block);
    if (IsCodeBlock(block.blockFormat())) {
      QTextBlockFormat format = block.blockFormat();
      format.setBackground(CodeTint());
      format.setProperty(cCodeBlockProperty, true);
      format.setLeftMargin(4);
      edit.setBlockFormat(format);
      edit.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
      edit.mergeCharFormat(code);
      continue;
    }
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.isValid() || !fragment.charFormat().fontFixedPitch()) continue;
      QTextCharFormat span = code;
      span.setBackground(CodeTint());
      QTextCursor select(document());
      select.setPosition(fragment.position());
      select.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
      select.mergeCharFormat(span);
    }
  }
}

QTextCursor TOpenAIAssistantConversationView::TextRange(const TEntry& aEntry) const {
  QTextCursor range(document());
  // After the label's block: the text starts with a block of its own.
  int start = aEntry.Frame->firstPosition();
  if (aEntry.Speaker != aspStatus) {
    const QTextBlock label = document()->findBlock(start);
    start = label.position() + label.length() - 1;
  }
  range.setPosition(start);
  range.setPosition(aEntry.Frame->lastPosition(), QTextCursor::KeepAnchor);
  return range;
}

void TOpenAIAssistantConversationView::Rebuild() {
  if (FEntries.empty()) return;
  const bool atEnd = verticalScrollBar()->value() == verticalScrollBar()->maximum();
  document()->clear();
  for (TEntry& entry : FEntries) Render(entry);
  if (atEnd) ScrollToEnd();
}

void TOpenAIAssistantConversationView::ScrollToEnd() {
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}
