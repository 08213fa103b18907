// The conversations that the assistant window keeps: one JSON file per conversation in a folder
// of the user's (mode 0700; files 0600, each written whole through a temporary file renamed over
// it). A conversation holds its local id (the file's name), its title, the API it belongs to, the
// server's ids that continue it (assistant, thread or conversation, the last response of a
// chain), its times, and the transcript that the window showed (speaker and text per entry).
//
// A store with no folder keeps its conversations in memory only. A file that cannot be read or
// does not hold a conversation is skipped (Load says which and why) and never written over: new
// ids never name an existing file.
//
// Nothing here depends on a toolkit. Threads: the window's thread only.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "app/fOpenAIAssistant_View.h"

struct TOpenAIAssistantTranscriptEntry {
  TOpenAIAssistantSpeaker Speaker = aspStatus;
  std::u16string Text;
};

struct TOpenAIAssistantConversation {
  std::u16string Id;
  std::u16string Title; // empty until the first message (or a rename)
  int API = 0;          // a TozkAI_OpenAI_API, an index into OpenAIAssistantAPINames
  std::u16string AssistantId;
  std::u16string ThreadId;       // the thread, the conversation, or the chain's local id
  std::u16string LastResponseId; // the newest response of a chain of responses
  std::int64_t Created = 0;      // seconds since the epoch
  std::int64_t Updated = 0;
  std::vector<TOpenAIAssistantTranscriptEntry> Transcript;
};

// The title that a first message gives: its first non-blank line, white space trimmed, cut at
// about aMaxLength characters (at a word where there is one) with an ellipsis.
std::u16string ConversationTitleFor(const std::u16string& aMessage, size_t aMaxLength = 60);

// The conversation as a Markdown document: its title as a heading, then each entry (the user's
// and the assistant's under their own headings, status lines in italics).
std::u16string ConversationMarkdown(const TOpenAIAssistantConversation& aConversation);

// Writes aBytes to aFileName through a temporary file in the same folder, renamed over it, with
// the mode aMode; raises "Unable to write to FILE: REASON" and leaves no partial file behind.
void WriteFileAtomically(const std::u16string& aFileName, const std::string& aBytes,
                         unsigned aMode);

class TOpenAIAssistantConversations {
 public:
  // aFolder: where the files go; empty keeps the conversations in memory only.
  explicit TOpenAIAssistantConversations(std::u16string aFolder);

  const std::u16string& Folder() const { return FFolder; }

  // Reads every "*.json" file of the folder (the folder need not exist). Returns one line per
  // file that was skipped: its name and why.
  std::vector<std::u16string> Load();

  // A new, empty conversation of aAPI, not yet saved (saved once it has something to keep).
  TOpenAIAssistantConversation& Add(int aAPI);
  // None when there is no such conversation.
  TOpenAIAssistantConversation* Find(const std::u16string& aId);
  // Writes the conversation's file (making the folder first). Raises on failure.
  void Save(const TOpenAIAssistantConversation& aConversation);
  // Forgets the conversation and deletes its file. False when there was none.
  bool Remove(const std::u16string& aId);

  // Every conversation with a title (something was said or it was renamed) or aKeepId, newest
  // activity first, as the side list shows them.
  std::vector<TOpenAIAssistantConversationItem> Items(const std::u16string& aKeepId) const;
  size_t Count() const { return FConversations.size(); }

  // The file of a conversation id.
  std::u16string FileNameOf(const std::u16string& aId) const;

 private:
  std::u16string NewId() const;

  std::u16string FFolder;
  std::list<TOpenAIAssistantConversation> FConversations; // pointers to them stay valid
};
