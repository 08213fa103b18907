// The conversation view of the assistant window: one read-only rich-text document in which every
// entry is a frame of its own, so that a selection runs across messages. The speaker stands apart
// from the text as a small bold label; the user's entries have a tint of the palette's highlight,
// status entries are smaller and muted and have no label. The assistant's text is Markdown
// (GitHub dialect): while an answer streams its pieces are shown as plain text, and finishing the
// entry renders it in full. A line break inside a paragraph stays one. Code blocks are set in the
// fixed-pitch face on a tinted background. Links open in the desktop's browser.
//
// Each entry keeps its speaker and raw text; the colours come from the palette and the document
// is laid out again when the palette changes (a switch between light and dark).
//
// The context menu of an entry copies it as text ("[assistant]: ..."), as Markdown (the raw
// text) or, inside a code block, that block's code; the selection's Copy and Select All follow.
#pragma once

#include <QPointer>
#include <QTextBrowser>
#include <string>
#include <vector>

#include "app/fOpenAIAssistant_View.h"

class QMenu;
class QTextFrame;

class TOpenAIAssistantConversationView : public QTextBrowser {
 public:
  explicit TOpenAIAssistantConversationView(QWidget* aParent = nullptr);

  // See IOpenAIAssistantView. Line breaks may be CR LF, LF or CR.
  void AddEntry(TOpenAIAssistantSpeaker aSpeaker, const std::u16string& aText);
  void AppendToEntry(const std::u16string& aPiece);
  void FinishEntry();
  void ClearEntries();

  int EntryCount() const { return static_cast<int>(FEntries.size()); }
  // The plain-text form of every entry, as OpenAIAssistantEntryText gives it.
  std::vector<std::u16string> EntryTexts() const;
  // The entry that holds the document position aPosition, or -1.
  int EntryAt(int aPosition) const;
  // The text of the code block at the document position aPosition (its lines joined by LF), or
  // a null string outside code blocks.
  QString CodeAt(int aPosition) const;
  // The context menu for the viewport point aPoint; the caller owns it.
  QMenu* CreateEntryMenu(const QPoint& aPoint);

  // The tints, from the palette: behind the user's entries and behind code.
  QColor UserTint() const;
  QColor CodeTint() const;

 protected:
  void contextMenuEvent(QContextMenuEvent* aEvent) override;
  void changeEvent(QEvent* aEvent) override;

 private:
  struct TEntry {
    TOpenAIAssistantSpeaker Speaker = aspStatus;
    QString Text;
    QPointer<QTextFrame> Frame;
  };

  // Adds the frame of aEntry at the end of the document, with its label and text.
  void Render(TEntry& aEntry);
  // Writes aEntry's text at aCursor: Markdown for a finished answer, plain text otherwise.
  void RenderText(const TEntry& aEntry, QTextCursor& aCursor, bool aMarkdown);
  // The look of rendered Markdown between two document positions: code, tables.
  void StyleMarkdown(int aStart, int aEnd);
  // A cursor that selects the text of aEntry's frame after its label.
  QTextCursor TextRange(const TEntry& aEntry) const;
  // Lays the whole document out again from the entries.
  void Rebuild();
  void ScrollToEnd();

  std::vector<TEntry> FEntries;
};
