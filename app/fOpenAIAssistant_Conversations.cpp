/*
 * Keeps each conversation as one JSON file in a folder, named by its id plus ".json". Load reads
 * every ".json" file in name order and returns a reason line for each one it skips (unreadable,
 * too large, badly named, not layout version 1, or malformed). Save writes one conversation
 * through a temporary file that is renamed over the target, and Remove drops a conversation from
 * the list and deletes its file. Add mints an id from the clock, and Items builds the side list,
 * newest first. With an empty folder nothing touches the disk.
 */
#include "app/fOpenAIAssistant_Conversations.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "base/ozkException.h"
#include "base/ozkFileUtils.h"
#include "base/ozkText.h"
#include "json/ozkJSON.h"

namespace {

// The version of the file's layout; a file of another version is skipped, not misread.
constexpr int64_t cFileVersion = 1;
// A conversation file larger than this is not read (it is not one of ours).
constexpr std::uintmax_t cMaxFileSize = std::uintmax_t{64} * 1024 * 1024;

// The C library's text for an errno value, converted to UTF-16 for the error messages.
std::u16string ErrnoText(int aError) {
  return UTF8ToUTF16(std::strerror(aError));
}

// A text value as the writer must get it: escaped, and with a leading "{" or "[" in its \u form
// (the writer would embed such a text as JSON).
std::u16string QuotedValue(std::u16string_view aText) {
  std::u16string lValue = JSONEscape(aText);
  if (lValue.starts_with(u'{')) lValue.replace(0, 1, u"\\u007B");
  if (lValue.starts_with(u'[')) lValue.replace(0, 1, u"\\u005B");
  return lValue;
}

void AddText(TozkJSON& aDoc, std::u16string_view aName, std::u16string_view aText) {
  // The pair is marked as quoted, so the already escaped value is written as a JSON string.
  aDoc.AddPair(aName, QuotedValue(aText))->SetQuoted(true);
}

// These names are stored in the "speaker" member. A value outside the three cases falls through to
// "status".
const char16_t* SpeakerName(TOpenAIAssistantSpeaker aSpeaker) {
  switch (aSpeaker) {
  case aspUser:
    return u"user";
  case aspAssistant:
    return u"assistant";
  case aspStatus:
    break;
  }
  return u"status";
}

// The reverse of SpeakerName. An unknown name returns false, which makes ParseConversation reject
// the whole file.
bool SpeakerOf(const std::u16string& aName, TOpenAIAssistantSpeaker& aSpeaker) {
  for (TOpenAIAssistantSpeaker s : {aspUser, aspAssistant, aspStatus})
    if (aName == SpeakerName(s)) {
      aSpeaker = s;
      return true;
    }
  return false;
}

// The "id" member is written but ParseConversation never reads it: Load takes the id from the file
// name.
std::string FileText(const TOpenAIAssistantConversation& aConversation) {
  TozkJSON lDoc;
  lDoc.AddPair(u"version", cFileVersion);
  AddText(lDoc, u"id", aConversation.Id);
  AddText(lDoc, u"title", aConversation.Title);
  AddText(lDoc, u"api", OpenAIAssistantAPINames[aConversation.API]);
  AddText(lDoc, u"assistant_id", aConversation.AssistantId);
  AddText(lDoc, u"thread_id", aConversation.ThreadId);
  AddText(lDoc, u"last_response_id", aConversation.LastResponseId);
  lDoc.AddPair(u"created", aConversation.Created);
  lDoc.AddPair(u"updated", aConversation.Updated);
  // Items are added as pairs named "0", "1", … and SetIsArray makes the writer emit them as a
  // list.
  TozkJSON* lEntries = lDoc.AddArray(u"transcript", u"")->JSONObject();
  lEntries->SetIsArray(true);
  int lIndex = 0;
  for (const TOpenAIAssistantTranscriptEntry& lEntry : aConversation.Transcript) {
    TozkJSON* lItem = lEntries->AddObject(IntToStr(lIndex++), u"")->JSONObject();
    AddText(*lItem, u"speaker", SpeakerName(lEntry.Speaker));
    AddText(*lItem, u"text", lEntry.Text);
  }
  // The trailing newline does no harm on reading: ParseConversation trims the text before checking
  // the braces.
  return UTF16ToUTF8(lDoc.Text()) + "\n";
}

// The text member aName of aDoc, decoded; false when it is missing or not text.
bool ReadText(const TozkJSON& aDoc, std::u16string_view aName, std::u16string& aText) {
  // A member of another type (a number, a list) is not converted; it fails, as does a string whose
  // escapes cannot be decoded.
  TozkObjectJSON* lMember = aDoc.GetNode(aName);
  if (!lMember || lMember->JSONType() != ozkJSONString) return false;
  try {
    aText = JSONUnescape(lMember->StoredValue().TextView());
  } catch (const EozkJSONError&) {
    return false;
  }
  return true;
}

// Only a JSON number whose text TryStrToInt64 accepts passes.
bool ReadNumber(const TozkJSON& aDoc, std::u16string_view aName, int64_t& aValue) {
  TozkObjectJSON* lMember = aDoc.GetNode(aName);
  if (!lMember || lMember->JSONType() != ozkJSONNumber) return false;
  return TryStrToInt64(lMember->Value().AsString(), aValue);
}

// The conversation in aText, or why it is none.
bool ParseConversation(const std::u16string& aText, TOpenAIAssistantConversation& aConversation,
                       std::u16string& aWhy) {
  // Checks run in a fixed order: braces, version, members, API name, transcript. The first failure
  // sets aWhy and returns false, possibly leaving aConversation partly filled; Load then discards
  // it. Entries are appended to whatever Transcript already holds.
  const std::u16string lTrimmed = Trim(aText);
  // The parser keeps what it read up to a fault: a file cut short still parses. Ours end with
  // the object's closing brace.
  if (!lTrimmed.starts_with(u'{') || !lTrimmed.ends_with(u'}')) {
    aWhy = u"it is not a JSON object (cut short?)";
    return false;
  }
  TozkJSON lDoc;
  lDoc.Read(lTrimmed);
  int64_t lVersion = 0;
  // The version is checked before the other members, so a file of another layout is reported as
  // such rather than as having a missing member.
  if (!ReadNumber(lDoc, u"version", lVersion) || lVersion != cFileVersion) {
    aWhy = u"it has no version " + IntToStr(cFileVersion);
    return false;
  }
  std::u16string lAPI;
  if (!ReadText(lDoc, u"title", aConversation.Title) || !ReadText(lDoc, u"api", lAPI) ||
      !ReadText(lDoc, u"assistant_id", aConversation.AssistantId) ||
      !ReadText(lDoc, u"thread_id", aConversation.ThreadId) ||
      !ReadText(lDoc, u"last_response_id", aConversation.LastResponseId) ||
      !ReadNumber(lDoc, u"created", aConversation.Created) ||
      !ReadNumber(lDoc, u"updated", aConversation.Updated)) {
    aWhy = u"a member is missing or of the wrong type";
    return false;
  }
  const auto lName =
      std::find(std::begin(OpenAIAssistantAPINames), std::end(OpenAIAssistantAPINames), lAPI);
  if (lName == std::end(OpenAIAssistantAPINames)) {
    aWhy = u"its API \"" + lAPI + u"\" is unknown";
    return false;
  }
  // The stored API is the position of its name in OpenAIAssistantAPINames, so the file keeps the
  // name and not the index.
  aConversation.API = static_cast<int>(lName - std::begin(OpenAIAssistantAPINames));
  TozkObjectJSON* lEntries = lDoc.GetNode(u"transcript");
  if (!lEntries || lEntries->JSONType() != ozkJSONList) {
    aWhy = u"it has no transcript";
    return false;
  }
  for (int i = 0; i < lEntries->Count(); ++i) {
    TozkObjectJSON* lItem = lEntries->GetItem(i);
    TozkJSON* lFields = lItem ? lItem->NestedJSON() : nullptr;
    std::u16string lSpeaker;
    TOpenAIAssistantTranscriptEntry lEntry;
    if (!lFields || !ReadText(*lFields, u"speaker", lSpeaker) ||
        !SpeakerOf(lSpeaker, lEntry.Speaker) || !ReadText(*lFields, u"text", lEntry.Text)) {
      // The message counts entries from 1: a bad first item is reported as "entry 1".
      aWhy = u"entry " + IntToStr(i + 1) + u" of its transcript is not an entry";
      return false;
    }
    aConversation.Transcript.push_back(std::move(lEntry));
  }
  return true;
}

// Seconds since the epoch, used for Created and Updated.
int64_t NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The id must be non-empty ASCII letters, digits, '-' or '_'. With no '/' or '.', FileNameOf can
// only build a name directly inside the folder.
bool HasNoUnsafeCharacters(const std::u16string& aId) {
  return !aId.empty() && std::all_of(aId.begin(), aId.end(), [](char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'-' || c == u'_';
  });
}

} // namespace

// Takes the first non-blank line, trimmed, with tabs turned to spaces. If it is longer than
// aMaxLength, it is cut at the last space at or before aMaxLength when that space is at least
// halfway, otherwise at aMaxLength, then an ellipsis is appended. Example with 10: "hello
// wonderful world" has its space at 5, and 5 is not below 5, so the result is "hello…". A blank
// message gives an empty title.
std::u16string ConversationTitleFor(const std::u16string& aMessage, size_t aMaxLength) {
  std::u16string lLine;
  for (size_t lStart = 0; lStart <= aMessage.size();) {
    size_t lEnd = aMessage.find_first_of(u"\r\n", lStart);
    if (lEnd == std::u16string::npos) lEnd = aMessage.size();
    lLine = Trim(std::u16string_view(aMessage).substr(lStart, lEnd - lStart));
    if (!lLine.empty()) break;
    // A CR LF pair counts as two breaks; the empty piece between them is skipped like any blank
    // line.
    lStart = lEnd + 1;
  }
  for (char16_t& c : lLine)
    if (c == u'\t') c = u' ';
  if (lLine.size() <= aMaxLength) return lLine;
  size_t lCut = lLine.rfind(u' ', aMaxLength);
  // Cutting at an early space would leave too short a title, so the cut falls back to aMaxLength.
  if (lCut == std::u16string::npos || lCut < aMaxLength / 2) lCut = aMaxLength;
  // Not between the two halves of a surrogate pair.
  if (lCut > 0 && lLine[lCut - 1] >= 0xD800 && lLine[lCut - 1] <= 0xDBFF) --lCut;
  return TrimRight(std::u16string_view(lLine).substr(0, lCut)) + u"\u2026";
}

// The heading is the title (or "Conversation"), followed by the API name in italics. Each entry
// becomes a "## User" or "## Assistant" section or an italic status line, with CR LF turned into
// LF.
std::u16string ConversationMarkdown(const TOpenAIAssistantConversation& aConversation) {
  std::u16string lText = u"# " +
                         (aConversation.Title.empty() ? u"Conversation" : aConversation.Title) +
                         u"\n\n*" + OpenAIAssistantAPINames[aConversation.API] + u"*\n";
  for (const TOpenAIAssistantTranscriptEntry& lEntry : aConversation.Transcript) {
    const std::u16string lBody = ReplaceAll(lEntry.Text, u"\r\n", u"\n");
    switch (lEntry.Speaker) {
    case aspUser:
      lText += u"\n## User\n\n" + lBody + u"\n";
      break;
    case aspAssistant:
      lText += u"\n## Assistant\n\n" + lBody + u"\n";
      break;
    case aspStatus:
      lText += u"\n*" + lBody + u"*\n";
      break;
    }
  }
  return lText;
}

void WriteFileAtomically(const std::u16string& aFileName, const std::string& aBytes,
                         unsigned aMode) {
  const std::string lPath = UTF16ToUTF8(aFileName);
  const std::filesystem::path lTarget(lPath);
  std::string lTemp =
      (lTarget.parent_path() / ("." + lTarget.filename().string() + ".XXXXXX")).string();
  auto lFail = [&](int aError) {
    throw Exception(u"Unable to write to " + aFileName + u": " + ErrnoText(aError));
  };
  // mkostemp replaces the "XXXXXX" in place, which is why it gets the non-const buffer of lTemp.
  const int lFd = ::mkostemp(lTemp.data(), O_CLOEXEC);
  if (lFd < 0) lFail(errno);
  size_t lDone = 0;
  bool lOk = ::fchmod(lFd, static_cast<mode_t>(aMode)) == 0;
  // Short writes continue from lDone and EINTR is retried. A write returning 0 counts as a
  // failure, so the loop cannot spin forever.
  while (lOk && lDone < aBytes.size()) {
    const ssize_t n = ::write(lFd, aBytes.data() + lDone, aBytes.size() - lDone);
    if (n < 0 && errno == EINTR) continue;
    lOk = n > 0;
    if (lOk) lDone += static_cast<size_t>(n);
  }
  lOk = lOk && ::fsync(lFd) == 0;
  // errno is captured before close can overwrite it.
  int lError = lOk ? 0 : errno;
  // A close error is used only when nothing failed earlier, so the first error is the one
  // reported.
  if (::close(lFd) != 0 && lOk) {
    lOk = false;
    lError = errno;
  }
  if (lOk && ::rename(lTemp.c_str(), lPath.c_str()) != 0) {
    lOk = false;
    lError = errno;
  }
  if (!lOk) {
    ::unlink(lTemp.c_str());
    lFail(lError);
  }
}

// With an empty aFolder, Load, Save and Remove work on the in-memory list only.
TOpenAIAssistantConversations::TOpenAIAssistantConversations(std::u16string aFolder)
    : FFolder(std::move(aFolder)) {}

// aId is not checked here. Load accepts only names that pass HasNoUnsafeCharacters, and NewId
// yields "c" followed by digits.
std::u16string TOpenAIAssistantConversations::FileNameOf(const std::u16string& aId) const {
  return FFolder + u"/" + aId + u".json";
}

// Replaces the whole list. A missing folder is not reported, since it only means nothing was kept
// yet.
std::vector<std::u16string> TOpenAIAssistantConversations::Load() {
  std::vector<std::u16string> lSkipped;
  FConversations.clear();
  if (FFolder.empty()) return lSkipped;
  std::error_code lError;
  std::filesystem::directory_iterator lFiles(UTF16ToUTF8(FFolder), lError);
  if (lError) {
    if (lError != std::errc::no_such_file_or_directory)
      lSkipped.push_back(u"The conversations folder " + FFolder + u" cannot be read: " +
                         UTF8ToUTF16(lError.message()));
    return lSkipped;
  }
  std::vector<std::filesystem::path> lPaths;
  for (const auto& lFile : lFiles)
    if (lFile.path().extension() == ".json") lPaths.push_back(lFile.path());
  // Sorting by path makes the load order independent of the directory's listing order.
  std::sort(lPaths.begin(), lPaths.end());
  for (const auto& lPath : lPaths) {
    const std::u16string lName = UTF8ToUTF16(lPath.filename().string());
    const std::u16string lId = UTF8ToUTF16(lPath.stem().string());
    auto lSkip = [&](const std::u16string& aWhy) {
      std::u16string lLine = u"The conversation file ";
      lLine += lName;
      lLine += u" was skipped: ";
      lLine += aWhy;
      lLine += u'.';
      lSkipped.push_back(std::move(lLine));
    };
    std::error_code lSizeError;
    const std::uintmax_t lSize = std::filesystem::file_size(lPath, lSizeError);
    // A directory, or an entry whose size cannot be read, is skipped before any attempt to open
    // it.
    if (lSizeError || !std::filesystem::is_regular_file(lPath, lSizeError)) {
      lSkip(u"it is not a readable file");
      continue;
    }
    if (lSize > cMaxFileSize) {
      lSkip(u"it is too large");
      continue;
    }
    std::ifstream lIn(lPath, std::ios::binary);
    std::stringstream lBytes;
    lBytes << lIn.rdbuf();
    // Catches a file that could not be opened.
    if (!lIn && !lIn.eof()) {
      lSkip(u"it cannot be read");
      continue;
    }
    TOpenAIAssistantConversation lConversation;
    std::u16string lWhy;
    if (!HasNoUnsafeCharacters(lId)) {
      lSkip(u"its name is not a conversation id");
      continue;
    }
    if (!ParseConversation(UTF8ToUTF16(lBytes.str()), lConversation, lWhy)) {
      lSkip(lWhy);
      continue;
    }
    // The id comes from the file name, not from the file's contents.
    lConversation.Id = lId;
    FConversations.push_back(std::move(lConversation));
  }
  return lSkipped;
}

// The id is "c" plus the current time in microseconds. If that value is taken, the next integer is
// tried: with "c100" taken, "c101" is checked.
std::u16string TOpenAIAssistantConversations::NewId() const {
  // The time in microseconds, made unique among the conversations and the folder's files (a
  // skipped file keeps its name).
  const auto lMicros = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
  for (int64_t lCandidate = lMicros;; ++lCandidate) {
    std::u16string lId = u"c" + IntToStr(lCandidate);
    const bool lTaken = std::any_of(FConversations.begin(), FConversations.end(),
                                    [&](const auto& c) { return c.Id == lId; }) ||
                        (!FFolder.empty() && FileExists(FileNameOf(lId)));
    if (!lTaken) return lId;
  }
}

// An API index outside 0 to OpenAIAssistantAPICount-1 is stored as 0. Nothing is written to disk
// until Save is called.
TOpenAIAssistantConversation& TOpenAIAssistantConversations::Add(int aAPI) {
  TOpenAIAssistantConversation lConversation;
  lConversation.Id = NewId();
  lConversation.API = aAPI >= 0 && aAPI < OpenAIAssistantAPICount ? aAPI : 0;
  lConversation.Created = lConversation.Updated = NowSeconds();
  FConversations.push_back(std::move(lConversation));
  return FConversations.back();
}

// Returns a pointer into the list, or null when no conversation has that id.
TOpenAIAssistantConversation* TOpenAIAssistantConversations::Find(const std::u16string& aId) {
  for (auto& c : FConversations)
    if (c.Id == aId) return &c;
  return nullptr;
}

// Missing parent folders are created first. The folder itself is made with mode 0700; EEXIST is
// accepted in case it appeared meanwhile. If creating the parents fails, mkdir then fails too and
// raises the error.
void TOpenAIAssistantConversations::Save(const TOpenAIAssistantConversation& aConversation) {
  if (FFolder.empty()) return;
  const std::string lFolder = UTF16ToUTF8(FFolder);
  std::error_code lError;
  if (!std::filesystem::is_directory(lFolder, lError)) {
    std::filesystem::create_directories(std::filesystem::path(lFolder).parent_path(), lError);
    // The conversations are their owner's alone.
    if (::mkdir(lFolder.c_str(), 0700) != 0 && errno != EEXIST)
      throw Exception(u"The conversations folder " + FFolder + u" cannot be created: " +
                      ErrnoText(errno));
  }
  WriteFileAtomically(FileNameOf(aConversation.Id), FileText(aConversation), 0600);
}

// An unknown id returns false and touches no file. DeleteFile's result is not checked.
bool TOpenAIAssistantConversations::Remove(const std::u16string& aId) {
  const auto lAt = std::find_if(FConversations.begin(), FConversations.end(),
                                [&](const auto& c) { return c.Id == aId; });
  if (lAt == FConversations.end()) return false;
  FConversations.erase(lAt);
  if (!FFolder.empty()) DeleteFile(FileNameOf(aId));
  return true;
}

// Conversations without a title are hidden unless their id is aKeepId; such a kept one is labelled
// "New conversation".
std::vector<TOpenAIAssistantConversationItem>
TOpenAIAssistantConversations::Items(const std::u16string& aKeepId) const {
  std::vector<const TOpenAIAssistantConversation*> lShown;
  for (const auto& c : FConversations)
    if (!c.Title.empty() || c.Id == aKeepId) lShown.push_back(&c);
  std::stable_sort(lShown.begin(), lShown.end(), [](const auto* a, const auto* b) {
    // Newest Updated first. Ties are broken by id, higher first, so the order does not depend on
    // load order.
    return a->Updated != b->Updated ? a->Updated > b->Updated : a->Id > b->Id;
  });
  std::vector<TOpenAIAssistantConversationItem> lItems;
  lItems.reserve(lShown.size());
  for (const auto* c : lShown)
    lItems.push_back({c->Id, c->Title.empty() ? std::u16string(u"New conversation") : c->Title,
                      OpenAIAssistantAPINames[c->API], c->Updated});
  return lItems;
}
