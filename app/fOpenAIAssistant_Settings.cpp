// The assistant window's settings file: sections "OPENAI" and "ASSISTANT" of an INI file next to
// the executable, read while the window is created and written while it is destroyed.
//
// The instructions are stored as the field's lines joined by CR LF (the whole text without its
// final line break), so a one-line value is stored verbatim and a multi-line one goes through the
// INI file's quoting and reads back line for line.
//
// The API key is kept in the secret store where one answers (fOpenAIAssistant_SettingsKey.cpp),
// else as "API_KEY" of "OPENAI".
//
// The API choice is the key "API" of "OPENAI" (the index of the choice), present only when it
// is not Assistants v2, which a file without the key means; a new user without a file starts on
// Responses. The stored assistant id belongs to that API.
//
// The conversation shown is the key "CONVERSATION" of "ASSISTANT" (its local id); the window's
// size and position are the section "WINDOW", written only when the view reports them.
//
// The sliders are stored as decimals ("0.7"); the integer values of older files ("1", "0x2")
// read as they always did.
#include "app/fOpenAIAssistant.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <filesystem>

#include "base/ozkIniFile.h"
#include "base/ozkText.h"

namespace {

constexpr char16_t SectionOpenAI[] = u"OPENAI";
constexpr char16_t SectionAssistant[] = u"ASSISTANT";
constexpr char16_t SectionWindow[] = u"WINDOW";

std::u16string WithoutFinalLineBreak(const std::u16string& aText) {
  if (aText.ends_with(u"\r\n")) return aText.substr(0, aText.size() - 2);
  return aText;
}

// A slider's stored value: the file's integer rule first (so an older file reads as it did),
// then a decimal number; a missing key or one that neither reads gives aDefault.
double ReadDecimal(const TIniFile& aIni, const char16_t* aKey, double aDefault) {
  if (!aIni.ValueExists(SectionAssistant, aKey)) return aDefault;
  // The two defaults differ, so equal results are a value the integer rule read.
  const int lLow = aIni.ReadInteger(SectionAssistant, aKey, INT_MIN);
  if (lLow == aIni.ReadInteger(SectionAssistant, aKey, INT_MAX)) return lLow;
  return SettingsDecimalValue(aIni.ReadString(SectionAssistant, aKey, u""), aDefault);
}

} // namespace

std::u16string SettingsDecimalText(double aValue) {
  const long long lHundredths = std::llround(aValue * 100.0);
  const long long lMagnitude = lHundredths < 0 ? -lHundredths : lHundredths;
  std::string lText = (lHundredths < 0 ? "-" : "") + std::to_string(lMagnitude / 100);
  const int lFraction = static_cast<int>(lMagnitude % 100);
  if (lFraction != 0) {
    lText += '.';
    lText += static_cast<char>('0' + lFraction / 10);
    if (lFraction % 10 != 0) lText += static_cast<char>('0' + lFraction % 10);
  }
  return UTF8ToUTF16(lText);
}

double SettingsDecimalValue(const std::u16string& aText, double aDefault) {
  const std::string lText = UTF16ToUTF8(Trim(aText));
  // A point, and nothing but digits around it (one sign in front): "1e3", "0,5" and "inf" are
  // no slider values.
  if (lText.find('.') == std::string::npos) return aDefault;
  size_t lDigits = 0;
  for (size_t i = 0; i < lText.size(); ++i) {
    const char c = lText[i];
    if (c >= '0' && c <= '9')
      ++lDigits;
    else if (!(c == '.' || (i == 0 && (c == '-' || c == '+'))))
      return aDefault;
  }
  if (lDigits == 0) return aDefault;
  // from_chars reads the C locale's form whatever the process's locale is.
  const char* lBegin = lText.data() + (lText[0] == '+' ? 1 : 0);
  double lValue = 0;
  const auto [lEnd, lError] =
      std::from_chars(lBegin, lText.data() + lText.size(), lValue, std::chars_format::fixed);
  if (lError != std::errc() || lEnd != lText.data() + lText.size()) return aDefault;
  return lValue;
}

void TFRMOpenAIAssistant::LoadSettings() {
  std::error_code lError;
  const bool lNewUser =
      !std::filesystem::exists(std::filesystem::path(UTF16ToUTF8(FSettingsFileName)), lError);
  TIniFile ini(FSettingsFileName);
  FView.SetText(afAPIKey, LoadAPIKey(ini));
  FView.SetText(afBaseURL, ini.ReadString(SectionOpenAI, u"BASE_URL", u""));
  FView.SetAPIIndex(lNewUser ? OpenAIAssistantNewUserAPIIndex
                             : ini.ReadInteger(SectionOpenAI, u"API", oaapiAssistants));
  FAssistantId = ini.ReadString(SectionAssistant, u"ID", u"");
  FAssistantIdAPI = SelectedAPI();

  // The preset first, so that stored values win over it and missing keys keep its values.
  FView.SetAssistantIndex(ini.ReadInteger(SectionAssistant, u"TYPE", 0));
  cboAssistantChange();

  FView.SetText(afAssistantName,
                ini.ReadString(SectionAssistant, u"NAME", FView.GetText(afAssistantName)));
  if (ini.ValueExists(SectionAssistant, u"INSTRUCTIONS")) {
    const std::u16string stored = ini.ReadString(SectionAssistant, u"INSTRUCTIONS", u"");
    FView.SetMemoText(amAssistantInstructions, stored.empty() ? stored : stored + u"\r\n");
  }
  FView.SetText(afAssistantModel,
                ini.ReadString(SectionAssistant, u"MODEL", FView.GetText(afAssistantModel)));
  FView.SetChecked(acFileSearch,
                   ini.ReadBool(SectionAssistant, u"FILE_SEARCH", FView.GetChecked(acFileSearch)));
  FView.SetChecked(acCodeInterpreter, ini.ReadBool(SectionAssistant, u"CODE_INTERPRETER",
                                                   FView.GetChecked(acCodeInterpreter)));
  FView.SetValue(asTemperature, ReadDecimal(ini, u"TEMPERATURE", FView.GetValue(asTemperature)));
  FView.SetValue(asTopP, ReadDecimal(ini, u"TOPP", FView.GetValue(asTopP)));

  FStoredConversationId = ini.ReadString(SectionAssistant, u"CONVERSATION", u"");
  if (ini.ValueExists(SectionWindow, u"WIDTH") && ini.ValueExists(SectionWindow, u"HEIGHT")) {
    TOpenAIAssistantGeometry lGeometry;
    lGeometry.Left = ini.ReadInteger(SectionWindow, u"LEFT", 0);
    lGeometry.Top = ini.ReadInteger(SectionWindow, u"TOP", 0);
    lGeometry.Width = ini.ReadInteger(SectionWindow, u"WIDTH", 0);
    lGeometry.Height = ini.ReadInteger(SectionWindow, u"HEIGHT", 0);
    lGeometry.Maximized = ini.ReadBool(SectionWindow, u"MAXIMIZED", false);
    // A size that no window has is no stored geometry.
    lGeometry.Valid = lGeometry.Width > 0 && lGeometry.Height > 0;
    if (lGeometry.Valid) FView.SetGeometry(lGeometry);
  }
}

void TFRMOpenAIAssistant::SaveSettings() {
  TIniFile ini(FSettingsFileName);
  SaveAPIKey(ini);
  const std::u16string baseURL = FView.GetText(afBaseURL);
  if (baseURL.empty())
    ini.DeleteKey(SectionOpenAI, u"BASE_URL");
  else
    ini.WriteString(SectionOpenAI, u"BASE_URL", baseURL);
  const TozkAI_OpenAI_API api = SelectedAPI();
  if (api == oaapiAssistants)
    ini.DeleteKey(SectionOpenAI, u"API");
  else
    ini.WriteInteger(SectionOpenAI, u"API", api);
  // An assistant of another API than the chosen one (changed without creating one) is not kept.
  const bool keepId = !FCurrentId.empty() && FCurrentIdAPI == api;
  ini.WriteString(SectionAssistant, u"ID", keepId ? FCurrentId : std::u16string());
  ini.WriteInteger(SectionAssistant, u"TYPE", FView.GetAssistantIndex());
  ini.WriteString(SectionAssistant, u"NAME", FView.GetText(afAssistantName));
  ini.WriteString(SectionAssistant, u"INSTRUCTIONS",
                  WithoutFinalLineBreak(FView.GetMemoText(amAssistantInstructions)));
  ini.WriteString(SectionAssistant, u"MODEL", FView.GetText(afAssistantModel));
  ini.WriteBool(SectionAssistant, u"FILE_SEARCH", FView.GetChecked(acFileSearch));
  ini.WriteBool(SectionAssistant, u"CODE_INTERPRETER", FView.GetChecked(acCodeInterpreter));
  ini.WriteString(SectionAssistant, u"TEMPERATURE",
                  SettingsDecimalText(FView.GetValue(asTemperature)));
  ini.WriteString(SectionAssistant, u"TOPP", SettingsDecimalText(FView.GetValue(asTopP)));
  if (FConversationId.empty())
    ini.DeleteKey(SectionAssistant, u"CONVERSATION");
  else
    ini.WriteString(SectionAssistant, u"CONVERSATION", FConversationId);
  const TOpenAIAssistantGeometry lGeometry = FView.GetGeometry();
  if (lGeometry.Valid) {
    ini.WriteInteger(SectionWindow, u"LEFT", lGeometry.Left);
    ini.WriteInteger(SectionWindow, u"TOP", lGeometry.Top);
    ini.WriteInteger(SectionWindow, u"WIDTH", lGeometry.Width);
    ini.WriteInteger(SectionWindow, u"HEIGHT", lGeometry.Height);
    ini.WriteBool(SectionWindow, u"MAXIMIZED", lGeometry.Maximized);
  }
  ini.UpdateFile();
}
