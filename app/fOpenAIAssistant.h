// The assistant window's controller: it owns the assistant component, moves the view's fields
// into it, and runs the window's actions (set-up, Send, upload, a new conversation) one at a
// time off the window's thread, through the view's RunInBackground; presets and settings stay
// on the window's thread. The fields persist in an INI settings file, read once by FormCreate and
// written once by FormDestroy.
//
// The conversation view shows entries: the user's messages, the answers (Markdown as the service
// wrote it, streamed answers growing while they arrive) and status lines. Each conversation is
// kept (TOpenAIAssistantConversations: its server ids and its transcript of the user's messages
// and the answers) in a folder given to the controller; the last one is shown again and continued
// after a restart, and an earlier one can be selected, renamed, deleted or exported.
//
// An action reads the view and logs the user's line at once on the window's thread, shows the
// busy state and a status line, runs its requests on the worker, and shows what came back on the
// window's thread again. While it runs the other actions are refused; Stop (btnStopClick) ends
// it through the component's cancel, and closing the window (FormClose) abandons it.
//
// The API choice selects the component's backend. Where it streams (and no file search asks for
// numbered citations) the answer's pieces grow one log entry while they arrive.
//
// Ownership: the controller owns the component `Assistant`; FAssistant and FThread are
// non-owning references to the component's current objects, taken when an action has ended and
// valid until the next action starts. The view is not owned and must outlive the controller.
//
// Threads: the public members run on the window's thread. While an action runs, only its worker
// uses the component; the window's thread calls nothing of it but the cancel.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ai/ozkAI.h"
#include "app/fOpenAIAssistant_Conversations.h"
#include "app/fOpenAIAssistant_View.h"
#include "app/ozkSecretStore.h"

class TIniFile;

class TFRMOpenAIAssistant {
 public:
  // aSettingsFileName: the INI file that the settings are read from and written to (normally
  // SettingsFileNameFor the executable). aTrafficLogFileName: where the traffic log goes (the
  // program gives TrafficLogFileNameFor its environment); its folder is made by FormCreate.
  // Empty: "openai.txt" in the working folder, and no folder is made.
  // aConversationsFolder: where conversations are kept (the program gives
  // ConversationsFolderFor its environment); empty keeps them for this run only.
  TFRMOpenAIAssistant(IOpenAIAssistantView& aView, std::u16string aSettingsFileName,
                      std::u16string aTrafficLogFileName = std::u16string(),
                      std::u16string aConversationsFolder = std::u16string());
  ~TFRMOpenAIAssistant();
  TFRMOpenAIAssistant(const TFRMOpenAIAssistant&) = delete;
  TFRMOpenAIAssistant& operator=(const TFRMOpenAIAssistant&) = delete;

  // Loads the settings, makes the traffic log's folder and, with an API key, starts setting up
  // the assistant in the background; it returns at once. Any error, now or of the set-up, is
  // shown as "Initialization error: " and what failed where, and the window stays open on the
  // configuration tab, where the settings are mended. A folder that cannot be made switches the
  // traffic log off, so that the window still works.
  void FormCreate();
  // The folder of the conversations, for a window that makes the controller itself; before
  // FormCreate.
  void SetConversationsFolder(std::u16string aFolder);
  // The window is closing: a running action is abandoned (its requests end at once, the
  // service is not asked to stop its run), so the toolkit need only wait for the worker.
  void FormClose();
  // Saves the settings; raises "Unable to write to %s" when the file cannot be written.
  void FormDestroy();

  // The window's events. Each raises its errors, as the toolkit's handlers do; RunEvent is the
  // boundary that shows them. The actions are refused (they do nothing) while one runs.
  void btnCreateAssistantClick();
  // An empty message (nothing but white space) is not sent: the status line says so.
  void btnSendMessageClick();
  void btnVectorStoreUploadFileClick();
  // Stops the running action: its request ends at once, a run that the service keeps going is
  // stopped there too, and the log keeps what arrived and says the action was stopped.
  void btnStopClick();
  // Opens a new conversation (a new thread of the current assistant) and marks it in the log.
  void NewConversation();
  void cboAssistantChange();

  // The conversations of the side list. Select shows an earlier one again (its messages from
  // the service where the API keeps them, else from the local transcript) and continues it;
  // Rename asks for a new title; Delete asks first and removes it locally and, where the API
  // keeps it, on the service. Export writes the shown conversation as a Markdown file.
  void SelectConversation(const std::u16string& aId);
  void RenameConversation(const std::u16string& aId);
  void DeleteConversation(const std::u16string& aId);
  void ExportConversation();
  // Attachments of the next message: chosen in a dialog, dropped on the window, or removed by
  // their index in the list the view shows.
  // A path that is not a readable regular file gets a status entry and is left out.
  void btnAttachClick();
  void AttachFiles(const std::vector<std::u16string>& aPaths);
  void RemoveAttachment(int aIndex);
  const std::vector<std::u16string>& Attachments() const { return FAttachments; }
  // Removes a file from the vector store (by its id) and lists the store again.
  void RemoveVectorStoreFile(const std::u16string& aFileId);
  // Fills the model field's list from the configured server's models (the server changed). A
  // server that lists none, or has no model list, gives an empty list; other failures go to
  // the status line only (no error box: the window asks on its own).
  void RefreshModels();

  // The default error display: runs one event handler and shows whatever error it raises in the
  // error box, leaving the window usable. A toolkit's signal handlers call this.
  void RunEvent(void (TFRMOpenAIAssistant::*aHandler)());

  // Whether an action is running.
  bool Busy() const { return FBusy; }

  TozkAIOpenAIAssistant& Assistant() { return *FAssistantComponent; }
  const std::u16string& AssistantId() const { return FAssistantId; }
  TozkOpenAIClass_Assistant* CurrentAssistant() const { return FAssistant; }
  TozkOpenAIClass_Thread* CurrentThread() const { return FThread; }
  const std::u16string& SettingsFileName() const { return FSettingsFileName; }
  // Where the API key is kept, set before FormCreate (not owned; it must outlive the controller).
  // Where the store answers, the settings file holds no key and a key found in it is moved into
  // the store; where it does not, the key stays in the file and the log says so once. By default
  // a null store: the key is kept in the file without a word.
  void SetSecretStore(IozkSecretStore& aStore) { FSecretStore = &aStore; }
  // The local id of the conversation shown; empty before the first set-up.
  const std::u16string& ConversationId() const { return FConversationId; }
  TOpenAIAssistantConversations& Conversations() { return FConversations; }

  // Answer text with its JSON escapes decoded, every line break as CR LF.
  static std::u16string UnescapeAnswer(const std::u16string& aText);

 private:
  // What an action does when it has ended, on the window's thread: aError is what its work
  // raised (null when nothing), aStopped whether Stop or closing ended it.
  using TActionDone = std::function<void(const std::exception_ptr& aError, bool aStopped)>;

  // The API that the view's choice names.
  TozkAI_OpenAI_API SelectedAPI() const;
  // Copies the view into the component and starts the set-up; aStartUp: the one of FormCreate
  // (its errors are initialization errors; Create Assistant shows the log tab when ready).
  void SetupAssistant(bool aStartUp);
  // Runs aWork off the window's thread with aStatus on the status line and the busy state
  // shown, then aDone on the window's thread. The cancel of an earlier action is reset first.
  void StartAction(const std::u16string& aStatus, std::function<void()> aWork, TActionDone aDone);
  // While an action runs, a conversation is neither opened, switched nor deleted: the status
  // line says so (true) instead of the request passing without a word.
  bool RefusedWhileBusy();
  // From the worker: the status line, on the window's thread.
  void PostStatus(const std::u16string& aText);
  // Shows the error aError of an action: the error box and the status line. aDescribed: in the
  // plain words of CurrentErrorText(true); aPrefix goes before it in the box.
  void ShowActionError(const std::exception_ptr& aError, bool aDescribed = false,
                       const std::u16string& aPrefix = std::u16string());
  // Takes the component's current assistant and thread (after an action, or a change of API).
  void TakeComponentObjects();
  // A streamed answer: the first piece opens the assistant's entry, each piece extends it;
  // EndStreamedAnswer finishes an open entry and keeps what arrived in the transcript.
  void ShowAnswerPiece(const std::u16string& aPiece);
  void EndStreamedAnswer();
  // Entries: shown, and (the user's and the assistant's) kept in the current conversation.
  void AddStatus(const std::u16string& aText);
  void AddUserEntry(const std::u16string& aText);
  void AddAnswerEntry(const std::u16string& aText);
  void Record(TOpenAIAssistantSpeaker aSpeaker, const std::u16string& aText);
  // The conversation shown; none before the first set-up.
  TOpenAIAssistantConversation* CurrentConversation();
  // Starts a new conversation of the component's API and thread and makes it the current one.
  void BeginConversation();
  // Copies the component's server ids into the current conversation and keeps it.
  void NoteServerIds();
  void SaveConversation(const TOpenAIAssistantConversation& aConversation);
  // Shows aConversation's transcript (or aHistory, its messages as the service keeps them).
  void ShowTranscript(const TOpenAIAssistantConversation& aConversation);
  void PublishConversations();
  // Shows a store's files: id and name of each.
  void ShowFiles(const std::vector<std::pair<std::u16string, std::u16string>>& aFiles);
  // Copies the key and server of the view into the component's options.
  void ApplyConnection();
  // The error box's text for the exception being handled: its message, or with aDescribed
  // what failed and where in plain words (start-up). A 404 or 410 of a call for an assistant of
  // the service on the public origin (no base URL) gets a sentence suggesting the Responses
  // choice; a connection that nothing answers on a loopback base URL (the bundled local
  // service) one that says how to start the service again.
  std::u16string CurrentErrorText(bool aDescribed = false) const;
  // The status lines of a set-up: what the assistant and its thread are, and a file search
  // that the server took away (aSearchLost: it has no vector stores).
  void LogSetUp(bool aCreated, bool aSearchLost);
  // Makes the folder of a traffic log given to the constructor (mode 0700 where it is new).
  void MakeTrafficLogFolder();
  void LoadSettings();
  void SaveSettings();
  // The API key from the secret store or the settings file aIni (LoadSettings); its way back
  // into the store, or into aIni when no store answered (SaveSettings).
  std::u16string LoadAPIKey(TIniFile& aIni);
  void SaveAPIKey(TIniFile& aIni);

  IOpenAIAssistantView& FView;
  std::u16string FSettingsFileName;
  std::u16string FTrafficLogFileName;
  IozkSecretStore* FSecretStore = nullptr;
  // Whether the store answered when the settings were loaded (the key is kept there then).
  bool FKeyInStore = false;
  std::unique_ptr<TozkAIOpenAIAssistant> FAssistantComponent;
  TozkOpenAIClass_Assistant* FAssistant = nullptr;
  TozkOpenAIClass_Thread* FThread = nullptr;
  // The id of FAssistant and its API, for the settings: the window may close while an action
  // holds the component (and FAssistant may no longer be valid then).
  std::u16string FCurrentId;
  TozkAI_OpenAI_API FCurrentIdAPI = oaapiAssistants;
  std::u16string FAssistantId;
  // The API that FAssistantId belongs to: an id of one API means nothing to another.
  TozkAI_OpenAI_API FAssistantIdAPI = oaapiAssistants;
  // Whether a streamed answer's log entry is open, and whether the current Send streamed one.
  bool FAnswerOpen = false;
  bool FAnswerStreamed = false;
  // Whether the current Send shows the answer piece by piece.
  bool FStreamAnswers = true;
  // An action runs; Stop or closing asked it to end; the window is closing.
  bool FBusy = false;
  bool FStopRequested = false;
  bool FClosing = false;
  // The text of the streamed answer so far.
  std::u16string FStreamedText;
  TOpenAIAssistantConversations FConversations;
  std::u16string FConversationId;
  // The conversation that the settings file names, continued by the start-up's set-up.
  std::u16string FStoredConversationId;
  // The files attached to the next message.
  std::vector<std::u16string> FAttachments;
};

// The settings file of an executable: its path with the extension replaced by ".ini", or
// ".ini" appended when the name has none.
std::u16string SettingsFileNameFor(const std::u16string& aExecutablePath);

// The traffic log of the program: "ozk-assistant/openai.txt" in the user's state folder, which
// is aStateHome (the value of XDG_STATE_HOME) when that is an absolute path, else
// aHome + "/.local/state". Empty (the controller's default then) when neither gives a folder.
// Either argument may be null (the variable is not set).
std::u16string TrafficLogFileNameFor(const char* aStateHome, const char* aHome);

// The conversations folder of the program: "ozk-assistant/conversations" in the user's data
// folder, which is aDataHome (the value of XDG_DATA_HOME) when that is an absolute path, else
// aHome + "/.local/share". Empty (nothing is kept) when neither gives a folder. Either argument
// may be null.
std::u16string ConversationsFolderFor(const char* aDataHome, const char* aHome);

// Whether aBaseURL names this machine's loopback interface (localhost, 127.x.y.z or [::1]).
bool IsLoopbackURL(const std::u16string& aBaseURL);

// A slider's value in the settings file: at most two decimals, no trailing zeros ("1", "0.7",
// "0.35").
std::u16string SettingsDecimalText(double aValue);
// A stored slider value that the integer rule of the settings file does not read: a decimal
// number with a point ("0.7", ".5", "-0.25", spaces around it allowed); anything else (empty, a
// comma, an exponent, text) gives aDefault.
double SettingsDecimalValue(const std::u16string& aText, double aDefault);
