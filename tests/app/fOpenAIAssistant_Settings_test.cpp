// The settings file through the controller: what a first run writes, the reading rules, the
// preset applied before the stored keys, multi-line instructions and the optional base URL.
#include "app/fOpenAIAssistant.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "app/ozkFakeAssistantView.h"
#include "base/ozkText.h"
#include "support/ozkTestTLS.h"

namespace {

// The expected instructions after preset 1 is chosen. The memo's Text() ends every line with CRLF,
// so a one-line instruction ends in "\r\n" even though the settings file stores it without one.
const std::u16string HelpDeskInstructions =
    u"You are a Brindlecast HelpDesk Agent. Answer questions briefly, in a sentence or less. When "
    u"asked a question, use the manual to answer the question.\r\n";
// Preset 0's instructions as a single line. The fake view starts with the same words split over
// two lines, so matching this text shows that the preset replaced the view's own memo.
const std::u16string MathInstructions =
    u"You are a personal math tutor. Answer questions briefly, in a sentence or less. When asked "
    u"a question, use C++ code to answer the question.\r\n";

// Each test gets a fresh temporary folder. FController is reassigned by every Load, so a test can
// load several times over one settings file, each time into a new view.
class SettingsTest : public ::testing::Test {
 protected:
  // The controller takes the settings path as UTF-16, so the folder's UTF-8 path is converted.
  std::u16string IniPath() const { return UTF8ToUTF16(FDir.Path() + "/ozk-assistant.ini"); }
  // Overwrites the settings file. It must be called before Load, because FormCreate reads the file
  // only then.
  void WriteIni(const std::string& aText) const { FDir.WriteFile("ozk-assistant.ini", aText); }
  // Binary mode keeps the bytes as written, so the expected texts can require "\n" line ends and
  // no CRLF.
  std::string IniText() const {
    std::ifstream f(FDir.Path() + "/ozk-assistant.ini", std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  // Creates the window's controller over aView and loads the settings; no key, no request.
  void Load(TFakeAssistantView& aView) {
    FController = std::make_unique<TFRMOpenAIAssistant>(aView, IniPath());
    // FormCreate reads the settings into the view. With no API key it makes no client and sends no
    // request.
    FController->FormCreate();
  }
  // FormDestroy writes the view's current values to the file. The tests call it on a live
  // controller, sometimes more than once.
  void Save() { FController->FormDestroy(); }

  ozktest::TTestTempDir FDir;
  std::unique_ptr<TFRMOpenAIAssistant> FController;
};

TEST_F(SettingsTest, FirstRunWritesBothSectionsAndAllTenKeysPrivately) {
  TFakeAssistantView view;
  Load(view);
  EXPECT_EQ(view.Tab, atConfiguration);
  EXPECT_EQ(view.Memos[amAssistantInstructions].Text(), MathInstructions); // preset 0 applied
  EXPECT_FALSE(FController->Assistant().HasOpenAI()); // no key: no client, no request
  Save();
  // A new user starts on Responses, and the file says so.
  EXPECT_EQ(IniText(), "[OPENAI]\n"
                       "API_KEY=\n"
                       "API=1\n"
                       "\n"
                       "[ASSISTANT]\n"
                       "ID=\n"
                       "TYPE=0\n"
                       "NAME=C++ Math Tutor\n"
                       "INSTRUCTIONS=You are a personal math tutor. Answer questions briefly, in a "
                       "sentence or less. When asked a question, use C++ code to answer the "
                       "question.\n"
                       "MODEL=gpt-4o-mini\n"
                       "FILE_SEARCH=0\n"
                       "CODE_INTERPRETER=1\n"
                       "TEMPERATURE=1\n"
                       "TOPP=1\n");
  // Masking with 0777 keeps only the permission bits. 0600 means read and write for the owner and
  // nothing for group or others.
  struct stat st {};
  ASSERT_EQ(::stat(UTF16ToUTF8(IniPath()).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The file names only the preset, so every other value comes from preset 1 or from the fake view's
// initial contents (model, sliders, vector store name).
TEST_F(SettingsTest, OnlyTypeOneGivesTheHelpDeskPresetAndTheFormsOtherValues) {
  WriteIni("[ASSISTANT]\nTYPE=1\n");
  TFakeAssistantView view;
  Load(view);
  EXPECT_EQ(view.AssistantIndex, 1);
  EXPECT_EQ(view.Texts[afAssistantName], u"Brindlecast HelpDesk");
  EXPECT_EQ(view.Memos[amAssistantInstructions].Text(), HelpDeskInstructions);
  EXPECT_TRUE(view.FileSearch);
  EXPECT_FALSE(view.CodeInterpreter);
  EXPECT_EQ(view.Texts[afAssistantModel], u"gpt-4o-mini");
  EXPECT_EQ(view.Temperature, 1);
  EXPECT_EQ(view.TopP, 1);
  EXPECT_EQ(view.Texts[afVectorStore], u"ozkVectorStore");
  EXPECT_EQ(view.Memos[amMessage].Text(),
            u"Create a C++ WebSocket client that connects to the Marrowind WebSocket server and "
            u"echoes every message it receives back to the server.\r\n");
}

// The presets' texts changed; a settings file keeps whatever its user saved, old texts included.
TEST_F(SettingsTest, AStoredFileKeepsTheTextsItsUserSaved) {
  // The stored NAME and INSTRUCTIONS are applied after preset 0, so they replace its texts.
  WriteIni("[ASSISTANT]\nTYPE=0\nNAME=Old Tutor\nINSTRUCTIONS=use pseudo code\n");
  TFakeAssistantView view;
  Load(view);
  EXPECT_EQ(view.Texts[afAssistantName], u"Old Tutor");
  EXPECT_EQ(view.Memos[amAssistantInstructions].Text(), u"use pseudo code\r\n");
  Save();
  // The leading "\n" anchors the match to the start of a line, so a key that merely ends in "NAME"
  // cannot satisfy it.
  EXPECT_NE(IniText().find("\nNAME=Old Tutor\nINSTRUCTIONS=use pseudo code\n"), std::string::npos);
}

// The section is written as "[assistant]", so section names must match without case as well. A
// value that is left out or rejected falls back to preset 0: file search off, code interpreter on,
// both sliders 1. For example, "TEMPERATURE=5" clamps to 2 and "TOPP=9" clamps to 1, while
// "TOPP=0x" has no digits and keeps 1.
TEST_F(SettingsTest, ReadingRules) {
  struct {
    const char* name;
    std::string ini;
    bool fileSearch, codeInterpreter;
    int temperature, topP;
  } cases[] = {
      {"non-zero Boolean is true", "FILE_SEARCH=7\nCODE_INTERPRETER=0\n", true, false, 1, 1},
      {"unparsable Boolean keeps the preset's", "FILE_SEARCH=yes\nCODE_INTERPRETER=yes\n", false,
       true, 1, 1},
      {"hexadecimal", "TEMPERATURE=0x2\nTOPP=0X0\n", false, true, 2, 0},
      {"sliders clamp high", "TEMPERATURE=5\nTOPP=9\n", false, true, 2, 1},
      {"sliders clamp low", "TEMPERATURE=-1\nTOPP=-7\n", false, true, 0, 0},
      {"empty integer keeps the default", "TEMPERATURE=\nTOPP=0x\n", false, true, 1, 1},
      {"names match without case", "file_search=1\nTemperature=0\n", true, true, 0, 1},
  };
  // Each case rewrites the file and loads it into a new view and controller, so no value carries
  // over from the previous case.
  for (const auto& c : cases) {
    WriteIni("[assistant]\n" + c.ini);
    TFakeAssistantView view;
    Load(view);
    EXPECT_EQ(view.FileSearch, c.fileSearch) << c.name;
    EXPECT_EQ(view.CodeInterpreter, c.codeInterpreter) << c.name;
    EXPECT_EQ(view.Temperature, c.temperature) << c.name;
    EXPECT_EQ(view.TopP, c.topP) << c.name;
  }
}

// The sliders took only 0, 1 or 2 and 0 or 1: they are decimals in hundredths now, written as
// decimals, and the integers of older files read as before.
TEST_F(SettingsTest, SlidersReadAndWriteDecimals) {
  // Decimals land on the slider's step of hundredths through the view's SetValue. For example,
  // 0.555 becomes round(55.5) / 100 = 0.56, "TOPP=-0.1" clamps to 0, and surrounding spaces are
  // ignored. "0x2" reads as 2 by the integer rule before the decimal rule applies.
  struct {
    const char* ini;
    double temperature, topP;
  } reads[] = {
      {"TEMPERATURE=0.7\nTOPP=.25\n", 0.7, 0.25},
      {"TEMPERATURE= 1.35 \nTOPP=0.555\n", 1.35, 0.56}, // the slider's step rounds
      {"TEMPERATURE=2.5\nTOPP=-0.1\n", 2, 0},           // clamped
      {"TEMPERATURE=1e0\nTOPP=0,5\n", 1, 1},            // no exponents, no commas
      {"TEMPERATURE=.\nTOPP=0.5x\n", 1, 1},
      {"TEMPERATURE=0x2\nTOPP=0\n", 2, 0}, // the integer rule first
  };
  for (const auto& r : reads) {
    WriteIni(std::string("[ASSISTANT]\n") + r.ini);
    TFakeAssistantView view;
    Load(view);
    EXPECT_DOUBLE_EQ(view.Temperature, r.temperature) << r.ini;
    EXPECT_DOUBLE_EQ(view.TopP, r.topP) << r.ini;
  }
  // These values are set directly on the view's fields, bypassing SetValue, and must be written in
  // their shortest decimal form and read back unchanged. For example, 2 is written as "2", not
  // "2.00".
  struct {
    double temperature, topP;
    const char* written;
  } writes[] = {{0.7, 0.05, "TEMPERATURE=0.7\nTOPP=0.05\n"},
                {2, 1, "TEMPERATURE=2\nTOPP=1\n"},
                {1.23, 0.1, "TEMPERATURE=1.23\nTOPP=0.1\n"}};
  for (const auto& w : writes) {
    TFakeAssistantView view;
    Load(view);
    view.Temperature = w.temperature;
    view.TopP = w.topP;
    Save();
    // On failure the whole file is printed, so the line that differs can be seen.
    EXPECT_NE(IniText().find(w.written), std::string::npos) << IniText();
    TFakeAssistantView back;
    Load(back);
    EXPECT_DOUBLE_EQ(back.Temperature, w.temperature);
    EXPECT_DOUBLE_EQ(back.TopP, w.topP);
  }
}

// The two conversion functions are tested directly. The text drops trailing zeros after rounding
// to hundredths: 1.999 becomes "2". The reader returns its second argument for anything that is
// not a plain decimal with a point. That includes "1", which the integer rule handles, as well as
// exponents, commas, a second point or sign, and "inf".
TEST(SettingsDecimal, TextAndValue) {
  const struct {
    double value;
    const char16_t* text;
  } texts[] = {{0, u"0"},       {1, u"1"},     {0.5, u"0.5"},
               {0.05, u"0.05"}, {1.999, u"2"}, {-0.25, u"-0.25"}};
  for (const auto& t : texts) EXPECT_EQ(SettingsDecimalText(t.value), t.text) << t.value;
  const struct {
    const char16_t* text;
    double value; // -9: the default
  } values[] = {{u"0.7", 0.7},   {u".5", 0.5}, {u"5.", 5},   {u"+0.5", 0.5}, {u"-0.25", -0.25},
                {u" 1.5 ", 1.5}, {u"1", -9},   {u"", -9},    {u"-", -9},     {u"1.2.3", -9},
                {u"1e-1", -9},   {u"0,5", -9}, {u"inf", -9}, {u"nan.", -9},  {u"--1.0", -9}};
  for (const auto& v : values)
    EXPECT_DOUBLE_EQ(SettingsDecimalValue(v.text, -9), v.value) << UTF16ToUTF8(v.text);
}

// A new user started on the Assistants API, which the service retired: without a settings file
// the window starts on Responses; a file without "API" still means Assistants v2.
TEST_F(SettingsTest, NewUserStartsOnResponsesAStoredFileKeepsAssistants) {
  // With no settings file, the window starts on Responses.
  TFakeAssistantView first;
  Load(first);
  EXPECT_EQ(first.APIIndex, oaapiResponses);
  // The file exists but has no API key. The view starts at index 2, so reading the Assistants
  // index shows that the load set the choice rather than leaving the view's value.
  WriteIni("[OPENAI]\nAPI_KEY=\n");
  TFakeAssistantView stored;
  stored.APIIndex = 2;
  Load(stored);
  EXPECT_EQ(stored.APIIndex, oaapiAssistants);
}

// An empty "NAME=" replaces preset 1's name with an empty text, and a stored MODEL and FILE_SEARCH
// override as well. INSTRUCTIONS is missing, so preset 1's instructions stay.
TEST_F(SettingsTest, StoredValuesWinOverThePresetAndEmptyIsNotMissing) {
  WriteIni("[OPENAI]\nAPI_KEY=\n[ASSISTANT]\nTYPE=1\nNAME=\nMODEL=my-model\nFILE_SEARCH=0\n");
  TFakeAssistantView view;
  Load(view);
  EXPECT_EQ(view.Texts[afAssistantName], u"");
  EXPECT_EQ(view.Texts[afAssistantModel], u"my-model");
  EXPECT_FALSE(view.FileSearch);
  EXPECT_EQ(view.Memos[amAssistantInstructions].Text(), HelpDeskInstructions);
}

// TYPE=5 is past the fake view's two presets, and its SetAssistantIndex turns that into -1. No
// preset is applied, so the name and the two-line memo are the form's initial ones, and saving
// writes -1.
TEST_F(SettingsTest, PresetIndexNamingNoPresetAppliesNoneAndSavesMinusOne) {
  WriteIni("[ASSISTANT]\nTYPE=5\n");
  TFakeAssistantView view;
  Load(view);
  EXPECT_EQ(view.AssistantIndex, -1);
  EXPECT_EQ(view.Texts[afAssistantName], u"C++ Math Tutor");
  EXPECT_EQ(view.Memos[amAssistantInstructions].Count(), 2); // the form's own two lines
  Save();
  EXPECT_NE(IniText().find("\nTYPE=-1\n"), std::string::npos);
}

// Each case goes through save and load. The whole text and the list of lines must both survive,
// including empty first or last lines, tabs, typed backslash escapes and quotes.
TEST_F(SettingsTest, InstructionsReadBackLineForLine) {
  const std::vector<std::vector<std::u16string>> cases = {
      {u"one line"},
      {u"first", u"second", u"third"},
      {u"ends with an empty line", u""},
      {u"", u"starts empty"},
      {u"  indented", u"tab\tand \\n and \\\\ and \"quotes\""},
      {u"\"wrapped in quotes\""},
  };
  for (const auto& lines : cases) {
    TFakeAssistantView view;
    Load(view);
    // The memo is emptied first, so only the case's lines are saved.
    view.Memos[amAssistantInstructions] = TStringList();
    for (const auto& l : lines) view.Memos[amAssistantInstructions].Add(l);
    const std::u16string whole = view.Memos[amAssistantInstructions].Text();
    Save();
    TFakeAssistantView back;
    Load(back);
    EXPECT_EQ(back.Memos[amAssistantInstructions].Text(), whole) << UTF16ToUTF8(whole);
    EXPECT_EQ(back.Memos[amAssistantInstructions].Lines(), lines);
  }
  // A one-line value is stored as it stands, without the whole text's final line break.
  TFakeAssistantView view;
  Load(view);
  // A single line must be stored as plain text, without any line-break encoding.
  view.Memos[amAssistantInstructions] = TStringList{u"one line"};
  Save();
  EXPECT_NE(IniText().find("\nINSTRUCTIONS=one line\n"), std::string::npos);
}

TEST_F(SettingsTest, BaseURLIsWrittenOnlyWhenSet) {
  TFakeAssistantView view;
  Load(view);
  view.Texts[afBaseURL] = u"http://127.0.0.1:8080";
  view.Texts[afAPIKey] = u"sk-demo";
  Save();
  EXPECT_NE(IniText().find("[OPENAI]\nAPI_KEY=sk-demo\nBASE_URL=http://127.0.0.1:8080\n"),
            std::string::npos);

  // Read back, then cleared: the key goes away rather than keeping the old value.
  TFakeAssistantView back;
  // The controller is built before the file is rewritten. FormCreate then reads only BASE_URL, so
  // the loaded API key is empty.
  FController = std::make_unique<TFRMOpenAIAssistant>(back, IniPath());
  WriteIni("[OPENAI]\nBASE_URL=http://127.0.0.1:8080\n");
  FController->FormCreate();
  EXPECT_EQ(back.Texts[afBaseURL], u"http://127.0.0.1:8080");
  back.Texts[afBaseURL] = u"";
  Save();
  // Clearing the field removes the key from the file rather than writing an empty value.
  EXPECT_EQ(IniText().find("BASE_URL"), std::string::npos);
}

// Each choice is saved and loaded back. A non-default choice is written directly after API_KEY,
// and choice 0 leaves no "API=" line at all.
TEST_F(SettingsTest, APIChoiceIsWrittenOnlyWhenNotTheDefault) {
  struct {
    int choice;
    const char* written; // "" when the key must be absent
  } cases[] = {{1, "API=1\n"}, {2, "API=2\n"}, {0, ""}};
  for (const auto& c : cases) {
    TFakeAssistantView view;
    Load(view);
    view.APIIndex = c.choice;
    Save();
    const std::string ini = IniText();
    if (*c.written) {
      EXPECT_NE(ini.find(std::string("[OPENAI]\nAPI_KEY=\n") + c.written), std::string::npos)
          << ini;
    } else {
      EXPECT_EQ(ini.find("API="), std::string::npos) << ini; // set back: removed
    }
    TFakeAssistantView back;
    Load(back);
    EXPECT_EQ(back.APIIndex, c.choice);
  }
  // Values that name no choice read as the default.
  for (const char* stored : {"API=3\n", "API=-1\n", "API=Responses\n"}) {
    WriteIni(std::string("[OPENAI]\n") + stored);
    TFakeAssistantView view;
    view.APIIndex = 2;
    Load(view);
    EXPECT_EQ(view.APIIndex, 0) << stored;
  }
}

// The folder does not exist, so writing fails. Going through RunEvent, FormDestroy's failure
// reaches ShowError as exactly one message naming the full path.
TEST_F(SettingsTest, UnwritableFileIsReportedThroughTheErrorDisplay) {
  TFakeAssistantView view;
  const std::u16string path = UTF8ToUTF16(FDir.Path() + "/missing-folder/ozk-assistant.ini");
  TFRMOpenAIAssistant controller(view, path);
  controller.FormCreate();
  controller.RunEvent(&TFRMOpenAIAssistant::FormDestroy);
  EXPECT_EQ(view.Errors, std::vector<std::u16string>{u"Unable to write to " + path});
}

// The extension of the file name is replaced, or ".ini" is appended when there is none. A dot in a
// folder name such as "v1.2" does not count as an extension.
TEST(SettingsFileName, ExtensionReplacedOrAppended) {
  EXPECT_EQ(SettingsFileNameFor(u"/opt/app/assistant.exe"), u"/opt/app/assistant.ini");
  EXPECT_EQ(SettingsFileNameFor(u"/opt/app/ozk-assistant"), u"/opt/app/ozk-assistant.ini");
  EXPECT_EQ(SettingsFileNameFor(u"/opt/v1.2/ozk-assistant"), u"/opt/v1.2/ozk-assistant.ini");
}

} // namespace
