// The controller's conversations, attachments, models and export over the fake view. The window
// is on Chat Completions at a port that refuses connections, so everything but a Send works
// without a server (the thread is kept by the component); the models use the bundled service.
#include "app/fOpenAIAssistant.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "ai/ozkAITestFeatureGate.h"
#include "ai/ozkAITestService.h"
#include "app/ozkAppTestUtil.h"
#include "app/ozkFakeAssistantView.h"
#include "base/ozkFileUtils.h"
#include "base/ozkIniFile.h"
#include "support/ozkTestLoopback.h"

namespace {

// Opens the file in binary mode so bytes compare exactly against what was written. A file that
// cannot be opened yields an empty string rather than an error.
std::string ReadAll(const std::u16string& aFileName) {
  std::ifstream in(UTF16ToUTF8(aFileName), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every test starts from settings that point at a loopback port that refuses connections, with
// API=2. Tests that need a conversation reopened at start-up rewrite the settings after storing
// it.
class ConversationsTest : public ::testing::Test {
 protected:
  ConversationsTest() {
    FFolder.WriteSettings("http://127.0.0.1:" + std::to_string(FNothing.Port()), "", "API=2\n");
  }
  // A stored conversation of Chat Completions, with one exchange.
  TOpenAIAssistantConversation Store(const std::u16string& aTitle, const std::u16string& aThread,
                                     std::int64_t aUpdated) {
    // Each call uses a fresh store over the same folder, so each stored conversation gets its own
    // file. The returned copy carries the generated Id that tests pass to Select, Rename, Delete
    // and CONVERSATION=. Updated sets the list order, so 200 (Beta) comes before 100 (Alpha).
    TOpenAIAssistantConversations store(FFolder.ConversationsFolder());
    TOpenAIAssistantConversation& c = store.Add(oaapiChatCompletions);
    c.Title = aTitle;
    c.ThreadId = aThread;
    c.Updated = aUpdated;
    c.Transcript = {{aspUser, u"About " + aTitle}, {aspAssistant, u"**" + aTitle + u"** it is"}};
    store.Save(c);
    return c;
  }
  // FormCreate must run before any other controller call. Start-up errors are only EXPECTed, so a
  // test can still inspect what the view shows.
  std::unique_ptr<TFRMOpenAIAssistant> Open(TFakeAssistantView& aView) {
    auto c = FFolder.Controller(aView);
    c->FormCreate();
    EXPECT_EQ(aView.Errors, std::vector<std::u16string>{});
    return c;
  }
  // Titles in the order the view lists them, newest first.
  std::vector<std::u16string> Titles(const TFakeAssistantView& aView) const {
    std::vector<std::u16string> r;
    for (const auto& item : aView.Conversations) r.push_back(item.Title);
    return r;
  }

  // Stays refused for the fixture's whole life, so every Send in these tests fails at connect.
  ozktest::TTestRefusedPort FNothing;
  ozktest::TAppTestFolder FFolder;
};

TEST_F(ConversationsTest, ListOperationsAndTheLastOneAfterARestart) {
  const auto alpha = Store(u"Alpha", u"chat_local_7", 100);
  const auto beta = Store(u"Beta", u"chat_local_8", 200);
  // Rewritten after both stores so that CONVERSATION names Alpha, and start-up reopens Alpha
  // instead of starting a new conversation.
  FFolder.WriteSettings("http://127.0.0.1:" + std::to_string(FNothing.Port()),
                        "CONVERSATION=" + UTF16ToUTF8(alpha.Id) + "\n", "API=2\n");
  {
    TFakeAssistantView view;
    auto controller = Open(view);
    // The last conversation is shown again from its transcript and continued.
    EXPECT_EQ(view.Log[0], u"[user]: About Alpha");
    EXPECT_EQ(view.Log[1], u"[assistant]: **Alpha** it is");
    EXPECT_EQ(controller->ConversationId(), alpha.Id);
    ASSERT_NE(controller->CurrentThread(), nullptr);
    EXPECT_EQ(controller->CurrentThread()->Id(), u"chat_local_7");
    EXPECT_EQ(Titles(view), (std::vector<std::u16string>{u"Beta", u"Alpha"})); // newest first
    EXPECT_EQ(view.CurrentConversation, alpha.Id);

    // New: a new thread, an empty view, listed first while it is shown.
    controller->RunEvent(&TFRMOpenAIAssistant::NewConversation);
    // The log line carries the new thread's id, which starts with the same local prefix as the
    // stored ones.
    EXPECT_TRUE(view.LogHas(u"#new conversation: chat_local_"));
    EXPECT_FALSE(view.LogHas(u"Alpha"));
    EXPECT_NE(controller->ConversationId(), alpha.Id);
    EXPECT_NE(controller->CurrentThread()->Id(), u"chat_local_7");
    // Three entries: the new empty one plus the two stored conversations.
    EXPECT_EQ(view.Conversations.size(), 3u);
    EXPECT_EQ(view.CurrentConversation, controller->ConversationId());

    // Rename: cancelled changes nothing; answered renames and keeps it.
    controller->RenameConversation(alpha.Id);
    // With no TextToAnswer set, the prompt counts as cancelled, so Alpha keeps its title and stays
    // last as the oldest.
    EXPECT_EQ(Titles(view).back(), u"Alpha");
    // The answer is trimmed of spaces and line breaks: "  Algebra notes \r\n" becomes "Algebra
    // notes".
    view.TextToAnswer = u"  Algebra notes \r\n";
    controller->RenameConversation(alpha.Id);
    const std::vector<std::u16string> titles = Titles(view);
    EXPECT_NE(std::find(titles.begin(), titles.end(), u"Algebra notes"), titles.end());
    // A separate store reads the folder back. Load returns the files it skipped, so empty means
    // every file parsed, and Find then sees the saved title.
    TOpenAIAssistantConversations reread(FFolder.ConversationsFolder());
    EXPECT_TRUE(reread.Load().empty());
    ASSERT_NE(reread.Find(alpha.Id), nullptr);
    EXPECT_EQ(reread.Find(alpha.Id)->Title, u"Algebra notes");

    // Select: Beta's transcript, its thread.
    controller->SelectConversation(beta.Id);
    // Selecting may finish in the background, so wait before checking. The log is replaced rather
    // than appended to.
    ASSERT_TRUE(view.WaitIdle());
    EXPECT_EQ(view.Errors, std::vector<std::u16string>{});
    EXPECT_EQ(view.Log,
              (std::vector<std::u16string>{u"[user]: About Beta", u"[assistant]: **Beta** it is"}));
    EXPECT_EQ(controller->CurrentThread()->Id(), u"chat_local_8");
    EXPECT_EQ(view.CurrentConversation, beta.Id);

    // Delete: asked first; "no" keeps it, "yes" removes it and its file.
    view.ConfirmAnswer = false;
    // ConfirmAnswer is false, so the question is answered "no" and the file stays on disk.
    controller->DeleteConversation(alpha.Id);
    EXPECT_TRUE(FileExists(reread.FileNameOf(alpha.Id)));
    view.ConfirmAnswer = true;
    controller->DeleteConversation(alpha.Id);
    ASSERT_TRUE(view.WaitIdle());
    EXPECT_FALSE(FileExists(reread.FileNameOf(alpha.Id)));
    EXPECT_EQ(Titles(view), std::vector<std::u16string>{u"Beta"}); // the empty new one is gone
    // The question uses the renamed title, so delete reads the current title rather than the
    // stored one.
    EXPECT_EQ(view.Questions.back(), u"Delete the conversation \"Algebra notes\"?");
    // Set just before FormDestroy so that destroy saves it and the restart below reads it back.
    view.Geometry = {12, 34, 800, 600, true, true};
    controller->FormDestroy();
  }
  // A restart shows the conversation last shown (Beta) and continues its thread.
  TFakeAssistantView view;
  // Beta is reopened because selecting it made it the last one shown, and Alpha no longer exists.
  auto controller = Open(view);
  EXPECT_EQ(view.Log[0], u"[user]: About Beta");
  EXPECT_EQ(controller->ConversationId(), beta.Id);
  EXPECT_EQ(controller->CurrentThread()->Id(), u"chat_local_8");
  // The window's size and position too.
  EXPECT_TRUE(view.Geometry.Valid);
  EXPECT_EQ(view.Geometry.Left, 12);
  EXPECT_EQ(view.Geometry.Top, 34);
  EXPECT_EQ(view.Geometry.Width, 800);
  EXPECT_EQ(view.Geometry.Height, 600);
  EXPECT_TRUE(view.Geometry.Maximized);
}

TEST_F(ConversationsTest, AFileThatIsNoConversationIsNamedSkippedAndLeftAlone) {
  const auto kept = Store(u"Kept", u"chat_local_1", 100);
  // The text of a valid file, so that c2 can be half of a real conversation.
  const std::string full =
      ReadAll(TOpenAIAssistantConversations(FFolder.ConversationsFolder()).FileNameOf(kept.Id));
  // Four ways to fail: not JSON, JSON cut short, a version with no other fields, and an unknown
  // version.
  const std::vector<std::pair<std::string, std::string>> bad = {
      {"c1.json", "not json at all"},
      {"c2.json", full.substr(0, full.size() / 2)}, // cut short
      {"c3.json", "{\"version\":1}"},
      {"c4.json", "{\"version\":99,\"title\":\"x\"}"}};
  for (const auto& [name, text] : bad) FFolder.WriteFile("conversations/" + name, text);

  TFakeAssistantView view;
  auto controller = Open(view);
  for (const auto& [name, text] : bad) {
    // Each skipped file is named in the log along with the reason.
    EXPECT_TRUE(view.LogHas(u"The conversation file " + UTF8ToUTF16(name) + u" was skipped: "))
        << name << "\n"
        << UTF16ToUTF8(view.LogText());
  }
  // Skipped files are not listed; the new empty conversation comes first and Kept follows.
  EXPECT_EQ(Titles(view), (std::vector<std::u16string>{u"New conversation", u"Kept"}));
  // Talking in a new conversation writes its own file, never over a skipped one.
  view.Memos[amMessage].SetText(u"hello");
  // Even though the Send fails, the new conversation is saved under its own file, titled from the
  // message.
  controller->RunEvent(&TFRMOpenAIAssistant::btnSendMessageClick); // the server refuses
  controller->FormDestroy();
  // Every skipped file is still byte for byte what was written.
  for (const auto& [name, text] : bad)
    EXPECT_EQ(ReadAll(UTF8ToUTF16(FFolder.Path() + "/conversations/" + name)), text) << name;
  TOpenAIAssistantConversations reread(FFolder.ConversationsFolder());
  // The same four files are reported as skipped after the session.
  EXPECT_EQ(reread.Load().size(), bad.size());
  EXPECT_EQ(reread.Items(u"").size(), 2u); // "Kept" and "hello"
  struct stat info {};
  ASSERT_EQ(::stat(UTF16ToUTF8(FFolder.ConversationsFolder()).c_str(), &info), 0);
  // Masking with 0777 drops the file-type bits, leaving the folder owner-only at 0700 and the file
  // at 0600.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(UTF16ToUTF8(reread.FileNameOf(controller->ConversationId())).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(ConversationsTest, AttachmentsAreListedRemovedAndGoWithTheNextMessage) {
  TFakeAssistantView view;
  auto controller = Open(view);
  const std::u16string image = FFolder.WriteFile("a.png", "png");
  const std::u16string notes = FFolder.WriteFile("notes.pdf", "pdf");
  const std::u16string missing = UTF8ToUTF16(FFolder.Path() + "/missing.txt");
  const std::u16string folder = UTF8ToUTF16(FFolder.Path());

  // The missing path and the folder are each refused with a log line. The second copy of image is
  // dropped.
  controller->AttachFiles({image, missing, folder, image});
  EXPECT_EQ(view.Attachments, std::vector<std::u16string>{image}); // once, and only files
  EXPECT_TRUE(view.LogHas(u"#not attached: " + missing));
  EXPECT_TRUE(view.LogHas(u"#not attached: " + folder));
  // The dialog returns notes. After reset, the dialog counts as cancelled and the list is left as
  // it is.
  view.FilesToChoose = std::vector<std::u16string>{notes};
  controller->btnAttachClick();
  EXPECT_EQ(view.Attachments, (std::vector<std::u16string>{image, notes}));
  view.FilesToChoose.reset();
  controller->btnAttachClick(); // cancelled
  // Index 5 is past the end of the two entries, so nothing is removed.
  controller->RemoveAttachment(5);
  EXPECT_EQ(view.Attachments.size(), 2u);
  controller->RemoveAttachment(0);
  EXPECT_EQ(view.Attachments, std::vector<std::u16string>{notes});
  // Attached after notes, so the message lists notes before a.png.
  controller->AttachFiles({image});

  view.Memos[amMessage].SetText(u"Look at these");
  controller->RunEvent(&TFRMOpenAIAssistant::btnSendMessageClick);
  // Attachments appear by file name, in attach order, on a line after CRLF.
  EXPECT_TRUE(view.LogHas(u"[user]: Look at these\r\n(attached: notes.pdf, a.png)"))
      << UTF16ToUTF8(view.LogText());
  // Cleared from both the view and the controller even though the server refused the message.
  EXPECT_TRUE(view.Attachments.empty());
  EXPECT_TRUE(controller->Attachments().empty());
}

TEST_F(ConversationsTest, ExportWritesTheConversationAsMarkdown) {
  // The colon and slash in the title are replaced in the suggested file name: "Alpha: a/b" becomes
  // "Alpha_ a_b.md".
  const auto alpha = Store(u"Alpha: a/b", u"chat_local_3", 100);
  FFolder.WriteSettings("http://127.0.0.1:" + std::to_string(FNothing.Port()),
                        "CONVERSATION=" + UTF16ToUTF8(alpha.Id) + "\n", "API=2\n");
  TFakeAssistantView view;
  auto controller = Open(view);
  const std::u16string target = UTF8ToUTF16(FFolder.Path() + "/export.md");
  // SaveFileToChoose is unset, so the save dialog is cancelled. Questions still records the
  // suggested name.
  controller->ExportConversation(); // cancelled
  EXPECT_EQ(view.Questions.back(), u"save: Alpha_ a_b.md");
  EXPECT_FALSE(FileExists(target));
  view.SaveFileToChoose = target;
  controller->RunEvent(&TFRMOpenAIAssistant::ExportConversation);
  // Layout: the title as a heading, the API name in italics, then a level-two heading and a blank
  // line around each message.
  EXPECT_EQ(ReadAll(target), "# Alpha: a/b\n\n*Chat Completions*\n\n## User\n\nAbout Alpha: a/b\n"
                             "\n## Assistant\n\n**Alpha: a/b** it is\n");
  // A folder that cannot take the file: an error, and nothing left behind.
  view.SaveFileToChoose = UTF8ToUTF16(FFolder.Path() + "/no/such/folder/x.md");
  // The parent folder does not exist, which produces exactly one error.
  controller->RunEvent(&TFRMOpenAIAssistant::ExportConversation);
  ASSERT_EQ(view.Errors.size(), 1u);
  EXPECT_NE(view.Errors[0].find(u"Unable to write to "), std::u16string::npos);
}

// The model list comes from the server; one without a model list (404) gives an empty list and
// no error box, and the typed model stays.
TEST(ConversationsModels, ModelChoicesFromTheServer) {
  ozktest::TTestService service;
  // Runs once with models served and once with /v1/models named in the gate's list, which the
  // header comment says answers 404.
  for (const bool listed : {true, false}) {
    SCOPED_TRACE(listed);
    ozktest::TFeatureGate gate(service, listed ? std::vector<std::string>{}
                                               : std::vector<std::string>{"/v1/models"});
    ozktest::TAppTestFolder folder;
    folder.WriteSettings(gate.BaseURL(), "MODEL=my-own-model\n", "API=2\n");
    TFakeAssistantView view;
    auto controller = folder.Controller(view);
    controller->FormCreate();
    // Reset so that has_value proves RefreshModels set the choices, even when the list is empty.
    view.ModelChoices.reset();
    controller->RefreshModels();
    EXPECT_EQ(view.Errors, std::vector<std::u16string>{});
    ASSERT_TRUE(view.ModelChoices.has_value());
    EXPECT_EQ(view.ModelChoices->empty(), !listed);
    EXPECT_TRUE(std::is_sorted(view.ModelChoices->begin(), view.ModelChoices->end()));
    // The model typed into the settings survives the refresh in both runs.
    EXPECT_EQ(view.Texts[afAssistantModel], u"my-own-model");
  }
}

TEST(ConversationsFolderFor, TheDataFolderOfTheBaseDirectoryRules) {
  struct TCase {
    const char* DataHome;
    const char* Home;
    std::u16string Folder;
  } cases[] = {{"/data", "/home/u", u"/data/ozk-assistant/conversations"},
               {"/data/", nullptr, u"/data/ozk-assistant/conversations"},
               {"relative", "/home/u", u"/home/u/.local/share/ozk-assistant/conversations"},
               {nullptr, "/home/u", u"/home/u/.local/share/ozk-assistant/conversations"},
               {nullptr, nullptr, u""},
               {"", "", u""}};
  // Relative or empty values are not used. A trailing slash gives no doubled separator: "/data/"
  // with no home gives "/data/ozk-assistant/conversations". With no usable value at all the result
  // is empty. A failure names the DataHome, or "(null)".
  for (const auto& c : cases)
    EXPECT_EQ(ConversationsFolderFor(c.DataHome, c.Home), c.Folder)
        << (c.DataHome ? c.DataHome : "(null)");
}

TEST(ConversationTitleFor, FirstLineTrimmedAndCut) {
  // Leading blank lines are skipped, and only the first non-empty line is kept, trimmed.
  EXPECT_EQ(ConversationTitleFor(u"\r\n  Hello there \r\nsecond"), u"Hello there");
  const std::u16string longLine(70, u'x');
  // The default limit keeps 60 characters of a 70-character line and appends an ellipsis.
  EXPECT_EQ(ConversationTitleFor(longLine), std::u16string(60, u'x') + u"\u2026");
  // With a limit of 10 the cut falls back to a word boundary: "one two three four" becomes "one
  // two…".
  EXPECT_EQ(ConversationTitleFor(u"one two three four", 10), u"one two\u2026");
  // Whitespace and line breaks alone give an empty title.
  EXPECT_EQ(ConversationTitleFor(u" \r\n\t "), u"");
}

} // namespace
