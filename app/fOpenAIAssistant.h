// The assistant window's controller: it owns the assistant component, moves the view's fields
// into it, and runs the window's actions (set-up, Send, upload, presets) synchronously on the
// caller's thread. The fields persist in an INI settings file, read once by FormCreate and
// written once by FormDestroy.
//
// The API choice selects the component's backend. Where it streams (and no file search asks for
// numbered citations) the answer's pieces grow one log entry while they arrive, and the window
// repaints after each piece.
//
// Ownership: the controller owns the component `Assistant`; FAssistant and FThread are
// non-owning references to the component's current objects, valid until the component replaces
// them. The view is not owned and must outlive the controller.
#pragma once

#include <memory>
#include <string>

#include "ai/ozkAI.h"
#include "app/fOpenAIAssistant_View.h"

class TFRMOpenAIAssistant {
 public:
  // aSettingsFileName: the INI file that the settings are read from and written to (normally
  // SettingsFileNameFor the executable).
  TFRMOpenAIAssistant(IOpenAIAssistantView& aView, std::u16string aSettingsFileName);
  ~TFRMOpenAIAssistant();
  TFRMOpenAIAssistant(const TFRMOpenAIAssistant&) = delete;
  TFRMOpenAIAssistant& operator=(const TFRMOpenAIAssistant&) = delete;

  // Loads the settings and, with an API key, sets up the assistant. Any error is shown as
  // "Initialization error: " and what failed where, and the window stays open on the
  // configuration tab, where the settings are mended.
  void FormCreate();
  // Saves the settings; raises "Unable to write to %s" when the file cannot be written.
  void FormDestroy();

  // The window's events. Each raises its errors, as the toolkit's handlers do; RunEvent is the
  // boundary that shows them.
  void btnCreateAssistantClick();
  void btnSendMessageClick();
  void btnVectorStoreUploadFileClick();
  void cboAssistantChange();

  // The default error display: runs one event handler and shows whatever error it raises in the
  // error box, leaving the window usable. A toolkit's signal handlers call this.
  void RunEvent(void (TFRMOpenAIAssistant::*aHandler)());

  TozkAIOpenAIAssistant& Assistant() { return *FAssistantComponent; }
  const std::u16string& AssistantId() const { return FAssistantId; }
  TozkOpenAIClass_Assistant* CurrentAssistant() const { return FAssistant; }
  TozkOpenAIClass_Thread* CurrentThread() const { return FThread; }
  const std::u16string& SettingsFileName() const { return FSettingsFileName; }

  // Answer text with its JSON escapes decoded, every line break as CR LF.
  static std::u16string UnescapeAnswer(const std::u16string& aText);

 private:
  // The API that the view's choice names.
  TozkAI_OpenAI_API SelectedAPI() const;
  bool SetupAssistant();
  // A streamed answer: the first piece opens the log entry "[assistant]: ", each piece extends
  // it and lets the window repaint; EndStreamedAnswer ends an open entry with its line break.
  void ShowAnswerPiece(const std::u16string& aPiece);
  void EndStreamedAnswer();
  // The error box's text for the exception being handled: its message, or with aDescribed
  // what failed and where in plain words (start-up). A 404 or 410 of a call for an assistant of
  // the service on the public origin (no base URL) gets a sentence suggesting the Responses
  // choice.
  std::u16string CurrentErrorText(bool aDescribed = false) const;
  // The status lines of a set-up: what the assistant and its thread are, and a file search
  // that the server took away (aSearchLost: it has no vector stores).
  void LogSetUp(bool aCreated, bool aSearchLost);
  void RefreshVectorStoreFiles();
  void AddLog(const std::u16string& aText);
  void LoadSettings();
  void SaveSettings();

  IOpenAIAssistantView& FView;
  std::u16string FSettingsFileName;
  std::unique_ptr<TozkAIOpenAIAssistant> FAssistantComponent;
  TozkOpenAIClass_Assistant* FAssistant = nullptr;
  TozkOpenAIClass_Thread* FThread = nullptr;
  std::u16string FAssistantId;
  // The API that FAssistantId belongs to: an id of one API means nothing to another.
  TozkAI_OpenAI_API FAssistantIdAPI = oaapiAssistants;
  // Whether a streamed answer's log entry is open, and whether the current Send streamed one.
  bool FAnswerOpen = false;
  bool FAnswerStreamed = false;
  // Whether the current Send shows the answer piece by piece.
  bool FStreamAnswers = true;
};

// The settings file of an executable: its path with the extension replaced by ".ini", or
// ".ini" appended when the name has none.
std::u16string SettingsFileNameFor(const std::u16string& aExecutablePath);
