// The API key's place: the secret store given by SetSecretStore when it answers, else the
// settings file (key "API_KEY" of section "OPENAI", a file only its owner may read).
//
// A key found in the file while the store answers (a file of an older version, or a key written
// there by hand or by a script) is the newer one: it replaces the store's, and the file loses it
// at once. A store that does not answer while the settings are loaded is not asked again until
// the window is opened anew, so closing the window does not wait for it a second time.
#include "app/fOpenAIAssistant.h"

#include "base/ozkIniFile.h"

namespace {

constexpr char16_t SectionOpenAI[] = u"OPENAI";
constexpr char16_t KeyAPIKey[] = u"API_KEY";
// The name of the key in the store.
constexpr char16_t StoredAPIKey[] = u"OPENAI/API_KEY";

} // namespace

std::u16string TFRMOpenAIAssistant::LoadAPIKey(TIniFile& aIni) {
  std::u16string fileKey = aIni.ReadString(SectionOpenAI, KeyAPIKey, u"");
  FKeyInStore = false;
  if (!FSecretStore) return fileKey;

  std::u16string storedKey;
  const TozkSecretResult loaded = FSecretStore->Load(StoredAPIKey, storedKey);
  if (loaded != srNoStore) {
    if (fileKey.empty()) {
      FKeyInStore = true;
      return loaded == srOK ? storedKey : std::u16string();
    }
    if (FSecretStore->Store(StoredAPIKey, fileKey) == srOK) {
      FKeyInStore = true;
      aIni.DeleteKey(SectionOpenAI, KeyAPIKey);
      try {
        aIni.UpdateFile();
      } catch (const EIniFileException&) {
        // The file loses the key when the settings are saved.
      }
      return fileKey;
    }
  }
  const std::u16string problem = FSecretStore->LastProblem();
  FView.AddEntry(aspStatus, u"#no secret store" +
                                (problem.empty() ? std::u16string() : u" (" + problem + u")") +
                                u": the API key is kept in the settings file " + FSettingsFileName +
                                u", which only you can read");
  return fileKey;
}

void TFRMOpenAIAssistant::SaveAPIKey(TIniFile& aIni) {
  const std::u16string key = FView.GetText(afAPIKey);
  if (FKeyInStore) {
    const TozkSecretResult saved =
        key.empty() ? FSecretStore->Remove(StoredAPIKey) : FSecretStore->Store(StoredAPIKey, key);
    if (saved == srOK) {
      aIni.DeleteKey(SectionOpenAI, KeyAPIKey);
      return;
    }
  }
  aIni.WriteString(SectionOpenAI, KeyAPIKey, key);
}
