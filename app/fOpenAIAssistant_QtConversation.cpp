/*
 * Shows the conversation as a read-only rich-text document in which each entry is a frame of its
 * own, with a list of entries (speaker, text, frame) kept alongside it. AddEntry draws an entry,
 * AppendToEntry streams plain text into the last frame, and FinishEntry trims that text and, for
 * an assistant entry, replaces it with rendered Markdown. RenderText imports Markdown in GitHub's
 * dialect, and StyleMarkdown then restyles code blocks, code spans and tables. Tints, label
 * colours and sizes are fixed into formats when an entry is drawn, so a palette or font change
 * redraws every entry from the list.
 */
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
#include <QTextTable>
#include <utility>

#include "app/fOpenAIAssistant_Qt.h"

namespace {

// Marks the blocks of a code block, once their look is set.
constexpr int cCodeBlockProperty = QTextFormat::UserProperty + 1;

// Turns CRLF pairs and then lone CRs into LF, in that order, so that "a\r\nb\rc" becomes "a\nb\nc"
// and not "a\n\nb\nc".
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

// Markdown in which a line break inside a paragraph stays a line break, as in chat and comment
// boxes (answers put steps on lines of their own): lines followed by another line of text end
// in a hard break, outside code fences and indented code.
QString WithHardBreaks(const QString& aMarkdown) {
  // A line starting with three backticks or three tildes opens a fence, and only a line with the
  // same mark closes it. The fence lines themselves, and every line inside a fence, are left as
  // they are.
  QStringList lines = aMarkdown.split(QLatin1Char('\n'));
  QChar fence;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QString trimmed = lines[i].trimmed();
    for (const QChar mark : {QLatin1Char('`'), QLatin1Char('~')})
      if (trimmed.startsWith(QString(3, mark)) && (fence.isNull() || fence == mark)) {
        fence = fence.isNull() ? mark : QChar();
        break;
      }
    // Also skips a line that opens a fence of the other kind inside a fence, such as "```" within
    // a "~~~" block.
    if (!fence.isNull() || trimmed.startsWith(QStringLiteral("```")) ||
        trimmed.startsWith(QStringLiteral("~~~")))
      continue;
    const bool indentedCode =
        lines[i].startsWith(QStringLiteral("    ")) || lines[i].startsWith(QLatin1Char('\t'));
    // Adds two trailing spaces, Markdown's hard break, only when the next line has text: "a\nb"
    // becomes "a  \nb", while "a\n\nb" and the last line stay unchanged.
    if (!trimmed.isEmpty() && !indentedCode && i + 1 < lines.size() &&
        !lines[i + 1].trimmed().isEmpty())
      lines[i] += QStringLiteral("  ");
  }
  return lines.join(QLatin1Char('\n'));
}

// Blends the colours channel by channel; alpha is left opaque. With a white base and a highlight
// whose red is 0, a share of 0.14 gives red 1 - 0.14 = 0.86.
QColor Mix(const QColor& aFrom, const QColor& aTo, double aShare) {
  return QColor::fromRgbF(
      static_cast<float>(aFrom.redF() + (aTo.redF() - aFrom.redF()) * aShare),
      static_cast<float>(aFrom.greenF() + (aTo.greenF() - aFrom.greenF()) * aShare),
      static_cast<float>(aFrom.blueF() + (aTo.blueF() - aFrom.blueF()) * aShare));
}

// A block counts as code when the importer gave it a fence or a language, or made its lines
// non-breakable.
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
  // An always-on scroll bar keeps the viewport's width fixed, so the document does not reflow when
  // the conversation first outgrows the view.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // A link never replaces the conversation: it opens in the desktop's browser.
  setOpenLinks(false);
  connect(this, &QTextBrowser::anchorClicked, this, [](const QUrl& aUrl) {
    // Relative links are ignored; only absolute URLs are handed to the desktop.
    if (!aUrl.isRelative()) QDesktopServices::openUrl(aUrl);
  });
  document()->setDocumentMargin(8);
}

QColor TOpenAIAssistantConversationView::UserTint() const {
  // The user's frames are tinted 14% of the way from the base colour towards the highlight; code
  // is tinted 7% towards the text colour.
  return Mix(palette().color(QPalette::Base), palette().color(QPalette::Highlight), 0.14);
}

QColor TOpenAIAssistantConversationView::CodeTint() const {
  return Mix(palette().color(QPalette::Base), palette().color(QPalette::Text), 0.07);
}

void TOpenAIAssistantConversationView::AddEntry(TOpenAIAssistantSpeaker aSpeaker,
                                                const std::u16string& aText) {
  // The stored text is normalized and trimmed of trailing line breaks, and Render sets the entry's
  // Frame.
  FEntries.push_back(TEntry{aSpeaker, Shown(Normalized(aText)), nullptr});
  Render(FEntries.back());
  ScrollToEnd();
}

void TOpenAIAssistantConversationView::AppendToEntry(const std::u16string& aPiece) {
  // With no entry to continue, the piece becomes a status entry of its own.
  if (FEntries.empty() || !FEntries.back().Frame) {
    AddEntry(aspStatus, aPiece);
    return;
  }
  TEntry& entry = FEntries.back();
  const QString piece = Normalized(aPiece);
  // The stored text keeps the piece exactly as normalized, trailing breaks included. The document
  // gets it as plain text at the end of the frame, and Markdown waits for FinishEntry.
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
  // Trimming happens here, because streamed pieces may end in line breaks that belong before the
  // next piece.
  entry.Text = Shown(entry.Text);
  if (entry.Speaker != aspAssistant) return;
  // Removes everything after the label, including the break before the text block, and renders the
  // whole text again as Markdown in its place.
  QTextCursor range = TextRange(entry);
  range.removeSelectedText();
  RenderText(entry, range, true);
  ScrollToEnd();
}

void TOpenAIAssistantConversationView::ClearEntries() {
  // The list goes first, so that no entry is left holding a frame of the cleared document.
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

// A linear search whose bounds are inclusive; it gives -1 for a position outside every frame, such
// as the thin gap paragraphs between frames.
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
  // Returns a null string outside code, which CreateEntryMenu uses to leave out Copy Code.
  // Contiguous marked blocks are read as a single block, from the first of them to the last.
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
  // Each action copies a text fixed when the menu is built. The actions go before the first
  // standard action, or at the end when the standard menu is empty.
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
  // The popup does not block, so the menu deletes itself once it closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(aEvent->globalPos());
}

void TOpenAIAssistantConversationView::changeEvent(QEvent* aEvent) {
  QTextBrowser::changeEvent(aEvent);
  // Formats keep the colours and point sizes they were drawn with, so a change of palette or font
  // redraws every entry.
  if (aEvent->type() == QEvent::PaletteChange || aEvent->type() == QEvent::FontChange) Rebuild();
}

void TOpenAIAssistantConversationView::Render(TEntry& aEntry) {
  const bool status = aEntry.Speaker == aspStatus;
  QTextFrameFormat frameFormat;
  frameFormat.setBorder(0);
  // Status entries get a 1-pixel padding and margins, and other entries 8 and 4, so status lines
  // sit close together.
  frameFormat.setPadding(status ? 1 : 8);
  frameFormat.setLeftMargin(0);
  frameFormat.setRightMargin(0);
  frameFormat.setTopMargin(status ? 1 : 4);
  frameFormat.setBottomMargin(status ? 1 : 4);
  if (aEntry.Speaker == aspUser) frameFormat.setBackground(UserTint());

  QTextCursor cursor(document());
  cursor.movePosition(QTextCursor::End);
  // The cursor now stands inside the new frame; everything inserted below lands in it.
  aEntry.Frame = cursor.insertFrame(frameFormat);
  // The empty paragraphs that the document keeps between frames: a sliver, not a line.
  QTextCharFormat sliver;
  sliver.setFontPointSize(1);
  // The paragraph just before the frame and the one just after it get a 1-point font.
  for (const int at : {aEntry.Frame->firstPosition() - 1, aEntry.Frame->lastPosition() + 1}) {
    QTextCursor gap(document());
    gap.setPosition(at);
    gap.setBlockCharFormat(sliver);
  }
  // Resets any block format inherited from the previous frame's content.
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
  // An assistant entry that starts empty, as a streamed one does, is drawn as plain text;
  // FinishEntry later switches it to Markdown.
  RenderText(aEntry, cursor, aEntry.Speaker == aspAssistant && !aEntry.Text.isEmpty());
}

void TOpenAIAssistantConversationView::RenderText(const TEntry& aEntry, QTextCursor& aCursor,
                                                  bool aMarkdown) {
  QTextCharFormat plain;
  if (aEntry.Speaker == aspStatus) {
    plain.setForeground(palette().color(QPalette::PlaceholderText));
    plain.setFontPointSize(font().pointSizeF() * 0.9);
  }
  if (!aMarkdown) {
    // A non-status entry puts its text in a new block below the label, which is where TextRange
    // starts. A status entry writes into the frame's first block.
    if (aEntry.Speaker != aspStatus) aCursor.insertBlock(QTextBlockFormat(), plain);
    aCursor.setCharFormat(plain);
    aCursor.insertText(Shown(aEntry.Text));
    return;
  }
  // No edit block around this: the document finds its new tables only when one ends, and the
  // styling below looks for them.
  // An inserted fragment's first block merges into the cursor's and takes its format: a
  // placeholder paragraph takes that place, so that the text's first block (a heading, a list
  // item) keeps its own, and is removed again.
  const int start = aCursor.position();
  // With the label "Assistant", the "x" joins the label's line and the answer's blocks follow
  // unchanged; the single character at start is then removed.
  aCursor.insertMarkdown(QStringLiteral("x\n\n") + WithHardBreaks(Shown(aEntry.Text)),
                         QTextDocument::MarkdownDialectGitHub);
  const int end = aCursor.position();
  QTextCursor placeholder(document());
  placeholder.setPosition(start);
  placeholder.setPosition(start + 1, QTextCursor::KeepAnchor);
  placeholder.removeSelectedText();

  StyleMarkdown(start, end);
}

void TOpenAIAssistantConversationView::StyleMarkdown(int aStart, int aEnd) {
  // Code in the fixed-pitch face on a tint; the importer marks code blocks and code spans.
  const QFont mono = MonospaceFont();
  QTextCharFormat code;
  code.setFontFamilies(QStringList{mono.family()});
  code.setFontFixedPitch(true);
  code.setFontStyleHint(QFont::Monospace);
  QTextCharFormat span = code;
  span.setBackground(CodeTint());
  // Code spans are collected during the walk and styled after it, so that no format change splits
  // the fragments the walk is iterating.
  std::vector<std::pair<int, int>> spans;
  std::vector<QTextTable*> tables;
  for (QTextBlock block = document()->findBlock(aStart);
       block.isValid() && block.position() <= aEnd; block = block.next()) {
    QTextCursor edit(block);
    if (IsCodeBlock(block.blockFormat())) {
      QTextBlockFormat format = block.blockFormat();
      format.setBackground(CodeTint());
      // The mark lets CodeAt find the block's extent later.
      format.setProperty(cCodeBlockProperty, true);
      format.setLeftMargin(4);
      edit.setBlockFormat(format);
      edit.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
      edit.mergeCharFormat(code);
      continue;
    }
    for (auto it = block.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().fontFixedPitch())
        spans.emplace_back(it.fragment().position(), it.fragment().length());
  }
  for (const auto& [position, length] : spans) {
    QTextCursor select(document());
    select.setPosition(position);
    select.setPosition(position + length, QTextCursor::KeepAnchor);
    select.mergeCharFormat(span);
  }

  // Walks the frame tree breadth-first from the entry's frame, keeping only tables that lie within
  // the range just inserted.
  std::vector<QTextFrame*> frames{document()->frameAt(aStart)};
  for (size_t i = 0; i < frames.size(); ++i)
    for (QTextFrame* child : frames[i]->childFrames()) {
      frames.push_back(child);
      auto* table = qobject_cast<QTextTable*>(child);
      if (table && table->firstPosition() >= aStart && table->lastPosition() <= aEnd)
        tables.push_back(table);
    }

  // Tables with thin rules in the palette's colour; the header row bold.
  for (QTextTable* table : tables) {
    QTextTableFormat format = table->format();
    format.setBorder(1);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorderBrush(palette().color(QPalette::Mid));
    format.setBorderCollapse(true);
    format.setCellSpacing(0);
    format.setCellPadding(4);
    table->setFormat(format);
    // The importer leaves an empty paragraph in the first cell of a table that follows a code
    // block, and that cell's text without the header's weight.
    QTextCursor first = table->cellAt(0, 0).firstCursorPosition();
    // The empty paragraph is removed only when another block follows it inside the same cell.
    if (first.block().text().isEmpty() &&
        first.block().next().position() <= table->cellAt(0, 0).lastCursorPosition().position()) {
      first.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
      first.removeSelectedText();
    }
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    for (int column = 0; column < table->columns(); ++column) {
      // Each header cell is bolded from its first position to its last.
      QTextCursor header = table->cellAt(0, column).firstCursorPosition();
      header.setPosition(table->cellAt(0, column).lastCursorPosition().position(),
                         QTextCursor::KeepAnchor);
      header.mergeCharFormat(bold);
    }
  }
}

QTextCursor TOpenAIAssistantConversationView::TextRange(const TEntry& aEntry) const {
  QTextCursor range(document());
  // After the label's block: the text starts with a block of its own.
  int start = aEntry.Frame->firstPosition();
  if (aEntry.Speaker != aspStatus) {
    const QTextBlock label = document()->findBlock(start);
    // The position is the label block's end: for a label "You" at p, with length 4 counting its
    // separator, start is p + 3, so the range begins with the break before the text block.
    start = label.position() + label.length() - 1;
  }
  range.setPosition(start);
  range.setPosition(aEntry.Frame->lastPosition(), QTextCursor::KeepAnchor);
  return range;
}

void TOpenAIAssistantConversationView::Rebuild() {
  if (FEntries.empty()) return;
  // Remembers whether the view was at the bottom, so that a redraw only follows the end when the
  // reader was already there.
  const bool atEnd = verticalScrollBar()->value() == verticalScrollBar()->maximum();
  document()->clear();
  // Render replaces each entry's Frame with one in the new document.
  for (TEntry& entry : FEntries) Render(entry);
  if (atEnd) ScrollToEnd();
}

void TOpenAIAssistantConversationView::ScrollToEnd() {
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}
