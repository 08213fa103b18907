// The settings file's place: the user's configuration folder, the one-time move of a file kept
// next to the executable, and the fallback to that file when the new place cannot be had.
#include "app/fOpenAIAssistant_SettingsPlace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/stat.h>

#include "app/fOpenAIAssistant.h"
#include "app/ozkFakeAssistantView.h"
#include "base/ozkText.h"
#include "support/ozkTestTLS.h"

namespace {

std::string FileText(const std::string& aPath) {
  std::ifstream f(aPath, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The permission bits of aPath, or -1 when it does not exist.
int ModeOf(const std::string& aPath) {
  struct stat st {};
  return ::stat(aPath.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

TEST(SettingsPlace, UserSettingsFileName) {
  struct {
    const char *configHome, *home, *expected;
  } cases[] = {
      {"/x/cfg", "/home/u", "/x/cfg/ozk-assistant/ozk-assistant.ini"},
      {"/x/cfg//", "/home/u", "/x/cfg/ozk-assistant/ozk-assistant.ini"},
      {"relative/cfg", "/home/u", "/home/u/.config/ozk-assistant/ozk-assistant.ini"},
      {"", "/home/u", "/home/u/.config/ozk-assistant/ozk-assistant.ini"},
      {nullptr, "/home/u/", "/home/u/.config/ozk-assistant/ozk-assistant.ini"},
      {nullptr, nullptr, ""},
      {"relative", "", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(UTF16ToUTF8(UserSettingsFileName(c.configHome, c.home)), c.expected)
        << (c.configHome ? c.configHome : "(unset)") << " " << (c.home ? c.home : "(unset)");
}

// Each case: the file next to the executable (absent when empty), the user's file (absent when
// empty), and what the program then reads and what is left at the old place.
TEST(SettingsPlace, TheFileInUseAndTheOneTimeMove) {
  struct {
    const char* name;
    std::string oldText, newText;
    bool oldLeft;
    std::string expectedText;
    std::u16string expectedKey;
  } cases[] = {
      {"first run: nothing anywhere", "", "", false, "", u""},
      {"an old file is moved", "[OPENAI]\nAPI_KEY=sk-old\n", "", false,
       "[OPENAI]\nAPI_KEY=sk-old\n", u"sk-old"},
      {"a new file wins and the old one is left alone", "[OPENAI]\nAPI_KEY=sk-old\n",
       "[OPENAI]\nAPI_KEY=sk-new\n", true, "[OPENAI]\nAPI_KEY=sk-new\n", u"sk-new"},
  };
  for (const auto& c : cases) {
    ozktest::TTestTempDir dir;
    const std::string oldPath = dir.Path() + "/bin/ozk-assistant.ini";
    ::mkdir((dir.Path() + "/bin").c_str(), 0755);
    const std::u16string userFile = UserSettingsFileName((dir.Path() + "/cfg").c_str(), "/none");
    const std::string newPath = UTF16ToUTF8(userFile);
    if (!c.oldText.empty()) dir.WriteFile("bin/ozk-assistant.ini", c.oldText);
    if (!c.newText.empty()) {
      ASSERT_EQ(MakeSettingsFolder(userFile), u"") << c.name;
      dir.WriteFile("cfg/ozk-assistant/ozk-assistant.ini", c.newText);
    }

    std::u16string problem;
    EXPECT_EQ(SettingsFileInUse(UTF8ToUTF16(oldPath), userFile, problem), userFile) << c.name;
    EXPECT_EQ(problem, u"") << c.name;
    EXPECT_EQ(ModeOf(dir.Path() + "/cfg"), 0700) << c.name;
    EXPECT_EQ(ModeOf(dir.Path() + "/cfg/ozk-assistant"), 0700) << c.name;
    EXPECT_EQ(ModeOf(oldPath) != -1, c.oldLeft) << c.name;
    EXPECT_EQ(FileText(newPath), c.expectedText) << c.name;
    if (c.newText.empty() && !c.oldText.empty()) {
      EXPECT_EQ(ModeOf(newPath), 0600) << c.name;
    }

    // The window writes its settings there, readable by the user only, and reads them back.
    {
      TFakeAssistantView view;
      TFRMOpenAIAssistant controller(view, userFile);
      controller.FormCreate();
      view.Texts[afAssistantName] = u"Kept";
      controller.FormDestroy();
    }
    EXPECT_EQ(ModeOf(newPath), 0600) << c.name;
    TFakeAssistantView view;
    TFRMOpenAIAssistant controller(view, userFile);
    controller.FormCreate();
    EXPECT_EQ(view.Texts[afAssistantName], u"Kept") << c.name;
    EXPECT_EQ(view.Texts[afAPIKey], c.expectedKey) << c.name;
    // No temporary file is left beside it.
    const auto entries =
        std::distance(std::filesystem::directory_iterator(dir.Path() + "/cfg/ozk-assistant"), {});
    EXPECT_EQ(entries, 1) << c.name;
  }
}

// The executable's folder cannot be written (as before, where every save failed) or its file not
// removed: the settings live in the user's folder all the same, and the old file is not read
// again. /proc stands for the folder: not even the superuser writes there.
TEST(SettingsPlace, AnUnwritableExecutableFolderNoLongerLosesSettings) {
  ozktest::TTestTempDir dir;
  const std::u16string userFile = UserSettingsFileName(nullptr, dir.Path().c_str());
  std::u16string problem;
  ASSERT_EQ(SettingsFileInUse(u"/proc/ozk-assistant.ini", userFile, problem), userFile);
  EXPECT_EQ(problem, u"");
  {
    TFakeAssistantView view;
    TFRMOpenAIAssistant controller(view, userFile);
    controller.FormCreate();
    view.Texts[afAPIKey] = u"sk-kept";
    controller.RunEvent(&TFRMOpenAIAssistant::FormDestroy);
    EXPECT_TRUE(view.Errors.empty());
  }
  TFakeAssistantView view;
  TFRMOpenAIAssistant controller(view, userFile);
  controller.FormCreate();
  EXPECT_EQ(view.Texts[afAPIKey], u"sk-kept");

  // A file that cannot be removed is copied, reported, and left.
  ozktest::TTestTempDir other;
  const std::u16string otherFile = UserSettingsFileName(nullptr, other.Path().c_str());
  ASSERT_EQ(SettingsFileInUse(u"/proc/self/cmdline", otherFile, problem), otherFile);
  EXPECT_NE(problem.find(u"Unable to remove the old settings file /proc/self/cmdline"),
            std::u16string::npos)
      << UTF16ToUTF8(problem);
  EXPECT_EQ(ModeOf(UTF16ToUTF8(otherFile)), 0600);
}

// The user's folder cannot be made (a file stands where it should be): the program goes on with
// the file next to the executable and says what failed where.
TEST(SettingsPlace, AFolderThatCannotBeMadeKeepsTheOldFile) {
  ozktest::TTestTempDir dir;
  dir.WriteFile("cfg", "not a folder");
  dir.WriteFile("ozk-assistant.ini", "[OPENAI]\nAPI_KEY=sk-old\n");
  const std::u16string oldFile = UTF8ToUTF16(dir.Path() + "/ozk-assistant.ini");
  std::u16string problem;
  EXPECT_EQ(SettingsFileInUse(oldFile, UserSettingsFileName((dir.Path() + "/cfg").c_str(), nullptr),
                              problem),
            oldFile);
  EXPECT_NE(
      problem.find(u"Unable to make the settings folder " + UTF8ToUTF16(dir.Path()) + u"/cfg"),
      std::u16string::npos)
      << UTF16ToUTF8(problem);
  EXPECT_EQ(FileText(dir.Path() + "/ozk-assistant.ini"), "[OPENAI]\nAPI_KEY=sk-old\n");
}

} // namespace
