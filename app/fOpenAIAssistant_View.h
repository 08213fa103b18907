// The view that the assistant window's controller drives: the few operations it needs of a
// window toolkit, by control, and the two it needs of the toolkit's threads (work off the
// window's thread, results back on it). The Qt window implements it; tests use a fake. Nothing
// here depends on a toolkit.
//
// Threads: every operation is called on the window's thread, except RunOnWindowThread, which
// any thread may call.
#pragma once

#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

// Single-line text fields.
enum TOpenAIAssistantField {
  afAPIKey,         // txtAPIKey, shown masked
  afBaseURL,        // the server's origin; empty means the public service
  afAssistantName,  // txtAssistantName
  afAssistantModel, // txtAssistantModel
  afVectorStore,    // txtVectorStore
};

// Multi-line text fields. Their whole text is every line followed by CR LF.
enum TOpenAIAssistantMemo {
  amMessage,               // memoMessage
  amAssistantInstructions, // memoAssistantInstructions
};

enum TOpenAIAssistantCheck {
  acFileSearch,      // chkAssistantFileSearch
  acCodeInterpreter, // chkAssistantCodeInterpreter
};

// Sliders of a decimal value in steps of 0.01.
enum TOpenAIAssistantSlider {
  asTemperature, // trackAssistantTemperature, 0 to 2
  asTopP,        // trackAssistantTopP, 0 to 1
};

// The greatest value of a slider (the least is 0).
constexpr double OpenAIAssistantSliderMax(TOpenAIAssistantSlider aSlider) {
  return aSlider == asTemperature ? 2.0 : 1.0;
}

// The API a window without a settings file starts on: Responses (the service retired the
// Assistants API). A settings file without a stored choice still means Assistants v2.
inline constexpr int OpenAIAssistantNewUserAPIIndex = 1;

// The items of the service API choice (cboAPI), in the order of TozkAI_OpenAI_API.
inline constexpr const char16_t* OpenAIAssistantAPINames[] = {u"Assistants v2", u"Responses",
                                                              u"Chat Completions"};
inline constexpr int OpenAIAssistantAPICount = static_cast<int>(std::size(OpenAIAssistantAPINames));

// Who an entry of the conversation view is from. Status entries are the window's own lines
// (set-up, errors, "stopped"), shown muted.
enum TOpenAIAssistantSpeaker {
  aspUser,
  aspAssistant,
  aspStatus,
};

// The plain-text form of an entry, as copied and as the tests read it: "[user]: TEXT",
// "[assistant]: TEXT", or a status line as it stands.
inline std::u16string OpenAIAssistantEntryText(TOpenAIAssistantSpeaker aSpeaker,
                                               const std::u16string& aText) {
  switch (aSpeaker) {
  case aspUser:
    return u"[user]: " + aText;
  case aspAssistant:
    return u"[assistant]: " + aText;
  case aspStatus:
    break;
  }
  return aText;
}

// One conversation of the side list.
struct TOpenAIAssistantConversationItem {
  std::u16string Id;     // the local id of the conversation
  std::u16string Title;  // from its first message, or as the user renamed it
  std::u16string API;    // the API it belongs to, as OpenAIAssistantAPINames names it
  std::int64_t Time = 0; // last activity, seconds since the epoch
};

// The window's size and position; Valid is false when nothing was stored.
struct TOpenAIAssistantGeometry {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  bool Maximized = false;
  bool Valid = false;
};

enum TOpenAIAssistantTab {
  atLog,           // tabLog
  atConfiguration, // tabConfiguration
};

class IOpenAIAssistantView {
 public:
  virtual ~IOpenAIAssistantView() = default;

  virtual std::u16string GetText(TOpenAIAssistantField aField) const = 0;
  virtual void SetText(TOpenAIAssistantField aField, const std::u16string& aText) = 0;
  // Every line followed by CR LF ("" for an empty field).
  virtual std::u16string GetMemoText(TOpenAIAssistantMemo aMemo) const = 0;
  // Splits at CR LF, LF or CR; a final line break makes no empty last line; "" clears.
  virtual void SetMemoText(TOpenAIAssistantMemo aMemo, const std::u16string& aText) = 0;

  // The conversation view. AddEntry opens a new entry of aSpeaker with aText (Markdown for the
  // assistant, plain text otherwise); AppendToEntry extends the last entry with a piece that is
  // still arriving; FinishEntry says the last entry is complete (a streamed answer is rendered
  // in full then). ClearEntries empties the view (another conversation is shown).
  virtual void AddEntry(TOpenAIAssistantSpeaker aSpeaker, const std::u16string& aText) = 0;
  virtual void AppendToEntry(const std::u16string& aPiece) = 0;
  virtual void FinishEntry() = 0;
  virtual void ClearEntries() = 0;

  // The side list of conversations, newest first, and which one is shown (its Id; "" none).
  virtual void SetConversations(const std::vector<TOpenAIAssistantConversationItem>& aItems,
                                const std::u16string& aCurrentId) = 0;

  // The vector store's files, by id and name (the name is what is shown).
  virtual void ClearVectorStoreFiles() = 0;
  virtual void AddVectorStoreFile(const std::u16string& aFileId, const std::u16string& aName) = 0;
  virtual int VectorStoreFileCount() const = 0;

  // The models of the model field's list; the field's text stays as it is.
  virtual void SetModelChoices(const std::vector<std::u16string>& aModels) = 0;
  // The files attached to the next message, shown by name before it is sent.
  virtual void SetAttachments(const std::vector<std::u16string>& aPaths) = 0;

  // The preset list (cboAssistant); an index that names no item leaves none selected (-1).
  virtual int GetAssistantIndex() const = 0;
  virtual void SetAssistantIndex(int aIndex) = 0;

  // The service API choice (cboAPI), an index into OpenAIAssistantAPINames; an index that
  // names no item selects the first (the default).
  virtual int GetAPIIndex() const = 0;
  virtual void SetAPIIndex(int aIndex) = 0;

  virtual bool GetChecked(TOpenAIAssistantCheck aCheck) const = 0;
  virtual void SetChecked(TOpenAIAssistantCheck aCheck, bool aValue) = 0;
  // The slider's value, a multiple of 0.01. Setting clamps into the slider's range and rounds to
  // the nearest step.
  virtual double GetValue(TOpenAIAssistantSlider aSlider) const = 0;
  virtual void SetValue(TOpenAIAssistantSlider aSlider, double aValue) = 0;

  virtual void ShowTab(TOpenAIAssistantTab aTab) = 0;
  // Any file, no filter. False when the user cancelled; otherwise aFileName is a full path.
  virtual bool ChooseFile(std::u16string& aFileName) = 0;
  // Several files to attach. False when the user cancelled; otherwise full paths.
  virtual bool ChooseFiles(std::vector<std::u16string>& aFileNames) = 0;
  // A file to save to, aFileName holding a suggested name on entry. False when cancelled.
  virtual bool ChooseSaveFile(std::u16string& aFileName) = 0;
  // A line of text from the user, aText holding the current value on entry (a rename). False
  // when cancelled.
  virtual bool AskText(const std::u16string& aPrompt, std::u16string& aText) = 0;
  // A yes/no question; true for yes.
  virtual bool Confirm(const std::u16string& aQuestion) = 0;
  // A modal box with one OK button.
  virtual void ShowError(const std::u16string& aMessage) = 0;

  // An action is running (true) or none (false): while one runs, Send, Create Assistant and the
  // upload are disabled, Stop is enabled and the window shows that it is waiting.
  virtual void ShowBusy(bool aBusy) = 0;
  // The status line: what the window is doing or did last.
  virtual void ShowStatus(const std::u16string& aText) = 0;
  // Runs aWork on a thread other than the window's, then aDone on the window's thread once aWork
  // has returned. aWork raises nothing and touches no control. The controller runs one at a
  // time; the window keeps repainting and taking input meanwhile.
  virtual void RunInBackground(std::function<void()> aWork, std::function<void()> aDone) = 0;
  // Runs aTask on the window's thread after the tasks handed over before it (from the same
  // thread); callable from any thread. aDone of RunInBackground comes after every task that its
  // work handed over.
  virtual void RunOnWindowThread(std::function<void()> aTask) = 0;
  // The window's size and position, read when it closes and set when it opens.
  virtual TOpenAIAssistantGeometry GetGeometry() const = 0;
  virtual void SetGeometry(const TOpenAIAssistantGeometry& aGeometry) = 0;
  // Ends the application once control returns to the event loop.
  virtual void Terminate() = 0;
};
