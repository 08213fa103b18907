#include "app/fOpenAIAssistant.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <exception>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "ai/ozkAI_OpenAI_Errors.h"
#include "ai/ozkAI_OpenAI_FrontEnd.h"
#include "base/ozkFileUtils.h"
#include "base/ozkText.h"
#include "http/ozkIdHTTP.h"
#include "net/ozkIdAbort.h"
#include "net/ozkIdException.h"

namespace {

std::u16string MessageOfCurrentException() {
  try {
    throw;
  } catch (const Exception& e) {
    return e.Message();
  } catch (const std::exception& e) {
    return UTF8ToUTF16(e.what());
  } catch (...) {
    return u"Unknown error";
  }
}

// Added to the error box when the public service no longer answers the assistants calls.
constexpr char16_t ResponsesSuggestion[] =
    u"The service no longer offers the Assistants API to this key: choose \"Responses\" as the "
    u"API on the configuration tab and create the assistant again.";

// Added to the error box when nothing answers at a loopback base URL: the bundled service that
// scripts/run started has stopped (it ends with the window it was started for).
constexpr char16_t LocalServiceStopped[] =
    u"The bundled local service is not running any more: close this window and start both "
    u"again with scripts/run.";

// A piece of a streamed answer with its line breaks as CR LF, like the log's other entries.
std::u16string WithCRLF(const std::u16string& aText) {
  return ReplaceAll(ReplaceAll(aText, u"\r\n", u"\n"), u"\n", u"\r\n");
}

std::u16string JoinedNames(const std::vector<std::u16string>& aNames) {
  std::u16string r;
  for (const auto& n : aNames) r += (r.empty() ? u"" : u", ") + n;
  return r;
}

struct TPreset {
  const char16_t* FName;
  const char16_t* FInstructions;
  bool FFileSearch;
  bool FCodeInterpreter;
  const char16_t* FMessage;
};

const TPreset Presets[] = {
    {u"C++ Math Tutor",
     u"You are a personal math tutor. Answer questions briefly, in a sentence or less. When asked "
     u"a question, use C++ code to answer the question.",
     false, true, u"I need to solve the equation `3x + 11 = 14`. Can you help me?"},
    {u"Brindlecast HelpDesk",
     u"You are a Brindlecast HelpDesk Agent. Answer questions briefly, in a sentence or less. When "
     u"asked a question, use the manual to answer the question.",
     true, false,
     u"Create a C++ WebSocket client that connects to the Marrowind WebSocket server and echoes "
     u"every message it receives back to the server."},
};

// The whole text of a multi-line field as the user typed it: without the line break that the
// field puts after its last line.
std::u16string AsTyped(const std::u16string& aWholeText) {
  if (aWholeText.ends_with(u"\r\n")) return aWholeText.substr(0, aWholeText.size() - 2);
  return aWholeText;
}

bool IsBlank(const std::u16string& aText) {
  return Trim(aText).empty();
}

// The wait for an assistants run, as the window has always given it.
constexpr int32_t cRunWait = 10000;

// What the work of a Send hands to its end on the window's thread.
struct TSendResult {
  bool Answered = false;               // a list of answers came
  std::u16string Problem;              // why the run gave no answer (RunProblem)
  std::vector<std::u16string> Answers; // the log entries of the answers, newest first
};

// The files of a store's listing, newest first, by id and name; none when there is no such
// store.
struct TFileList {
  bool Listed = false;
  std::vector<std::pair<std::u16string, std::u16string>> Files;
};

void ListFiles(TozkAIOpenAIAssistant& aAssistant, const std::u16string& aStoreName,
               TFileList& aList) {
  auto lList = aAssistant.GetVectorStoreFiles(aStoreName);
  aList.Listed = true;
  if (!lList) return;
  for (const auto& f : lList->VectorStoreFiles())
    if (f) aList.Files.emplace_back(f->Id(), aAssistant.FileNameOf(f->Id()));
}

// An answer's entry: its text, and the cited files named one per paragraph after it.
std::u16string AnswerEntryText(const TozkAI_OpenAI_Answer& aAnswer) {
  std::u16string lText = aAnswer.Text;
  for (const TozkAI_OpenAI_Citation& c : aAnswer.Citations)
    lText += u"\n\n[" + IntToStr(c.Number) + u"] " + c.FileName;
  return WithCRLF(lText);
}

// What the work of selecting a conversation hands to its end.
struct TSelectResult {
  bool FromService = false;                          // the service listed the messages
  std::vector<TozkAI_OpenAI_HistoryMessage> History; // those messages
  std::u16string Problem;                            // why the conversation goes on in a new thread
};

// The transcript's messages, as a component takes them to continue a conversation.
std::vector<TozkAI_OpenAI_HistoryMessage>
HistoryOf(const TOpenAIAssistantConversation& aConversation) {
  std::vector<TozkAI_OpenAI_HistoryMessage> lHistory;
  for (const auto& e : aConversation.Transcript)
    if (e.Speaker != aspStatus)
      lHistory.push_back(
          {e.Speaker == aspUser ? u"user" : u"assistant", ReplaceAll(e.Text, u"\r\n", u"\n")});
  return lHistory;
}

// A suggested file name for an export: the title without the characters that file systems or
// shells take amiss.
std::u16string ExportFileNameFor(const std::u16string& aTitle) {
  std::u16string lName;
  for (char16_t c : aTitle)
    lName += (c < u' ' || std::u16string_view(u"/\\:*?\"<>|").find(c) != std::u16string_view::npos)
                 ? u'_'
                 : c;
  lName = Trim(lName);
  while (lName.starts_with(u'.')) lName.erase(0, 1);
  return (lName.empty() ? std::u16string(u"conversation") : lName) + u".md";
}

} // namespace

TFRMOpenAIAssistant::TFRMOpenAIAssistant(IOpenAIAssistantView& aView,
                                         std::u16string aSettingsFileName,
                                         std::u16string aTrafficLogFileName,
                                         std::u16string aConversationsFolder)
    : FView(aView), FSettingsFileName(std::move(aSettingsFileName)),
      FTrafficLogFileName(std::move(aTrafficLogFileName)),
      FAssistantComponent(std::make_unique<TozkAIOpenAIAssistant>()),
      FConversations(std::move(aConversationsFolder)) {
  TozkHTTPOpenAI_Options& o = FAssistantComponent->OpenAIOptions();
  o.SetProvider(oapvOpenAI);
  o.AzureOptions().SetAPIVersion(u"2024-05-15");
  o.HttpOptions().SetReadTimeout(0);
  o.LogOptions().SetEnabled(true);
  o.LogOptions().SetFileName(FTrafficLogFileName.empty() ? u"openai.txt" : FTrafficLogFileName);
  // The backoff policy of the service's own clients, a kept connection, a connect time-out and
  // a deadline per request, so that one silent server cannot hold the window for ever.
  UseFrontEndDefaults(o);
  TozkAI_OpenAI_Assistant_Options& a = FAssistantComponent->AssistantOptions();
  a.Tools().FileSearch().SetEnabled(false);
  a.Tools().CodeInterpreter().SetEnabled(false);
  a.Tools().Functions().SetEnabled(false);
  a.SetTemperature(1.0);
  a.SetTopP(1.0);
  // Both come on the worker; what they show goes to the window's thread. OnTextDelta is called
  // only where the chosen API streams (the component asks its capabilities).
  FAssistantComponent->OnTextDelta = [this](const std::u16string& aPiece) {
    FView.RunOnWindowThread([this, aPiece] { ShowAnswerPiece(aPiece); });
  };
  FAssistantComponent->OnRunStatus = [this](const std::u16string& aStatus) {
    PostStatus(u"Waiting for the run (" + aStatus + u")\u2026");
  };
}

TFRMOpenAIAssistant::~TFRMOpenAIAssistant() = default;

void TFRMOpenAIAssistant::SetConversationsFolder(std::u16string aFolder) {
  FConversations = TOpenAIAssistantConversations(std::move(aFolder));
}

void TFRMOpenAIAssistant::FormCreate() {
  try {
    LoadSettings();
    // A file that cannot be read is named and left alone; the others are listed.
    for (const std::u16string& lSkipped : FConversations.Load()) AddStatus(lSkipped);
    if (TOpenAIAssistantConversation* lLast = FConversations.Find(FStoredConversationId)) {
      FConversationId = lLast->Id;
      ShowTranscript(*lLast);
    }
    PublishConversations();
    MakeTrafficLogFolder();
    if (!FView.GetText(afAPIKey).empty()) {
      FView.ShowTab(atLog);
      SetupAssistant(true);
    } else {
      FView.ShowTab(atConfiguration);
      FView.ShowStatus(u"Enter the API key on the configuration tab, then create the assistant.");
    }
  } catch (...) {
    // The window stays open on the configuration tab, where a wrong key, server or API is
    // mended; ending the program would leave the saved settings failing the same way.
    ShowActionError(std::current_exception(), true, u"Initialization error: ");
    FView.ShowTab(atConfiguration);
  }
}

void TFRMOpenAIAssistant::FormClose() {
  FClosing = true;
  if (!FBusy) return;
  FStopRequested = true;
  FAssistantComponent->Abandon();
}

void TFRMOpenAIAssistant::FormDestroy() {
  SaveSettings();
}

void TFRMOpenAIAssistant::StartAction(const std::u16string& aStatus, std::function<void()> aWork,
                                      TActionDone aDone) {
  FBusy = true;
  FStopRequested = false;
  FAssistantComponent->ResetCancel();
  FView.ShowBusy(true);
  FView.ShowStatus(aStatus);
  auto lError = std::make_shared<std::exception_ptr>();
  FView.RunInBackground(
      [lWork = std::move(aWork), lError] {
        try {
          lWork();
        } catch (...) {
          *lError = std::current_exception();
        }
      },
      [this, lDone = std::move(aDone), lError] {
        FBusy = false;
        // A cancel ends the action with an error (the request's, or the run's own); one that
        // came after the work was through changes nothing of what it got.
        const bool lStopped = FStopRequested && *lError;
        FStopRequested = false;
        FView.ShowBusy(false);
        if (FClosing) return;
        FView.ShowStatus(lStopped ? u"Stopped." : u"Ready.");
        try {
          lDone(*lError, lStopped);
        } catch (...) {
          ShowActionError(std::current_exception());
        }
      });
}

void TFRMOpenAIAssistant::PostStatus(const std::u16string& aText) {
  FView.RunOnWindowThread([this, aText] {
    if (FBusy && !FStopRequested) FView.ShowStatus(aText);
  });
}

void TFRMOpenAIAssistant::ShowActionError(const std::exception_ptr& aError, bool aDescribed,
                                          const std::u16string& aPrefix) {
  std::u16string lText;
  try {
    std::rethrow_exception(aError);
  } catch (...) {
    lText = CurrentErrorText(aDescribed);
  }
  const std::u16string lFirstLine = lText.substr(0, lText.find(u"\r\n"));
  FView.ShowStatus(u"Error: " + lFirstLine);
  FView.ShowError(aPrefix + lText);
}

void TFRMOpenAIAssistant::TakeComponentObjects() {
  FAssistant = FAssistantComponent->Assistant();
  FThread = FAssistantComponent->Thread();
  FCurrentId = FAssistant ? FAssistant->Id() : std::u16string();
  FCurrentIdAPI = FAssistantComponent->API();
}

void TFRMOpenAIAssistant::btnStopClick() {
  if (!FBusy || FStopRequested) return;
  FStopRequested = true;
  FView.ShowStatus(u"Stopping\u2026");
  FAssistantComponent->Cancel();
}

void TFRMOpenAIAssistant::RunEvent(void (TFRMOpenAIAssistant::*aHandler)()) {
  try {
    (this->*aHandler)();
  } catch (...) {
    FView.ShowError(CurrentErrorText());
  }
}

std::u16string TFRMOpenAIAssistant::CurrentErrorText(bool aDescribed) const {
  std::u16string text =
      aDescribed ? FAssistantComponent->DescribeCurrentError() : MessageOfCurrentException();
  bool retired = false;
  bool localStopped = false;
  try {
    throw;
  } catch (const EIdHTTPProtocolException& e) {
    retired = (e.ErrorCode() == 404 || e.ErrorCode() == 410) &&
              FAssistantComponent->Capabilities().ServiceAssistant &&
              Trim(FView.GetText(afBaseURL)).empty();
  } catch (const EIdSocketError& e) {
    localStopped =
        IsNothingAnswers(e) && IsLoopbackURL(FAssistantComponent->OpenAIOptions().BaseURL());
  } catch (...) {
  }
  if (retired) text += u"\r\n\r\n" + std::u16string(ResponsesSuggestion);
  if (localStopped) text += u"\r\n\r\n" + std::u16string(LocalServiceStopped);
  return text;
}

void TFRMOpenAIAssistant::MakeTrafficLogFolder() {
  if (FTrafficLogFileName.empty()) return;
  const std::filesystem::path folder =
      std::filesystem::path(UTF16ToUTF8(FTrafficLogFileName)).parent_path();
  if (folder.empty()) return;
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) {
    std::filesystem::create_directories(folder.parent_path(), error);
    // The log holds the conversation: a new folder is its owner's alone.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
      error = std::error_code(errno, std::generic_category());
    else
      error.clear();
  }
  if (error || !std::filesystem::is_directory(folder, error)) {
    // Without the folder every request would fail on the log: the window works without it.
    FAssistantComponent->OpenAIOptions().LogOptions().SetEnabled(false);
    const std::string reason = error ? error.message() : std::string("it is not a folder");
    throw Exception(u"The traffic log's folder \"" + UTF8ToUTF16(folder.string()) +
                    u"\" cannot be created: " + UTF8ToUTF16(reason) + u". The traffic log is off.");
  }
}

TozkAI_OpenAI_API TFRMOpenAIAssistant::SelectedAPI() const {
  const int index = FView.GetAPIIndex();
  return index > 0 && index < OpenAIAssistantAPICount ? static_cast<TozkAI_OpenAI_API>(index)
                                                      : oaapiAssistants;
}

void TFRMOpenAIAssistant::SetupAssistant(bool aStartUp) {
  const std::u16string apiKey = FView.GetText(afAPIKey);
  if (apiKey.empty()) throw Exception(u"Set First the OpenAI API Key!!!");

  const TozkAI_OpenAI_API api = SelectedAPI();
  if (api != FAssistantIdAPI) {
    FAssistantId.clear();
    FAssistantIdAPI = api;
  }
  if (api != FAssistantComponent->API()) {
    // The component drops the objects of the previous API.
    FAssistantComponent->SetAPI(api);
    TakeComponentObjects();
  }

  ApplyConnection();

  TozkAI_OpenAI_Assistant_Options& a = FAssistantComponent->AssistantOptions();
  a.SetName(FView.GetText(afAssistantName));
  a.Instructions().SetText(FView.GetMemoText(amAssistantInstructions));
  a.SetModel(FView.GetText(afAssistantModel));
  a.Tools().FileSearch().SetEnabled(FView.GetChecked(acFileSearch));
  a.Tools().CodeInterpreter().SetEnabled(FView.GetChecked(acCodeInterpreter));
  a.SetTemperature(FView.GetValue(asTemperature));
  a.SetTopP(FView.GetValue(asTopP));
  const std::vector<std::u16string> leftOut = FAssistantComponent->UnavailableTools();
  if (!leftOut.empty())
    AddStatus(u"#not offered by " + std::u16string(FAssistantComponent->APIName()) +
              u", left out: " + JoinedNames(leftOut));
  const bool couldSearch = FAssistantComponent->Capabilities().FileSearch;
  const bool fileSearch = a.Tools().FileSearch().Enabled();

  // A new assistant reads the store that the field names (files uploaded before it existed).
  const std::u16string storeName = FView.GetText(afVectorStore);
  FAssistantComponent->SetVectorStoreName(storeName);
  const bool created = FAssistantId.empty();
  const std::u16string id = FAssistantId;
  // The start-up continues the conversation shown (the last one) when it belongs to this API;
  // Create Assistant starts a new one.
  const TOpenAIAssistantConversation* shown = CurrentConversation();
  const bool resume = aStartUp && shown && shown->API == api && !shown->ThreadId.empty();
  const std::u16string resumeThread = resume ? shown->ThreadId : std::u16string();
  const std::u16string resumeResponse = resume ? shown->LastResponseId : std::u16string();
  auto history = std::make_shared<std::vector<TozkAI_OpenAI_HistoryMessage>>(
      resume ? HistoryOf(*shown) : std::vector<TozkAI_OpenAI_HistoryMessage>());
  auto resumed = std::make_shared<bool>(false);
  auto threadMade = std::make_shared<bool>(false);
  auto files = std::make_shared<TFileList>();
  auto models = std::make_shared<std::vector<std::u16string>>();
  StartAction(
      u"Setting up the assistant on " + std::u16string(FAssistantComponent->APIName()) + u"\u2026",
      [this, created, id, storeName, files, models, resume, resumeThread, resumeResponse, history,
       resumed, threadMade] {
        TozkAIOpenAIAssistant& c = *FAssistantComponent;
        TozkOpenAIClass_Assistant* assistant = created ? c.CreateAssistant() : c.GetAssistant(id);
        if (assistant && resume) {
          try {
            *resumed = c.ResumeThread(resumeThread, *history, resumeResponse) != nullptr;
          } catch (...) {
            if (c.Cancelled()) throw;
            // The service no longer has it: the conversation goes on in a new thread.
          }
        }
        if (assistant && !*resumed) *threadMade = c.CreateThread() != nullptr;
        ListFiles(c, storeName, *files);
        try {
          *models = c.ListModels();
        } catch (...) {
          if (c.Cancelled()) throw;
          // The model list is a convenience: the set-up does not fail for it.
        }
      },
      [this, aStartUp, created, couldSearch, fileSearch, files, models, resumed,
       threadMade](const std::exception_ptr& aError, bool aStopped) {
        // What the set-up got: a call that failed kept the component's previous objects.
        TakeComponentObjects();
        if (FThread && *resumed) {
          NoteServerIds();
        } else if (FThread && *threadMade) {
          // A new thread is a new conversation; the one shown stays in the list.
          if (!aStartUp || CurrentConversation()) FView.ClearEntries();
          BeginConversation();
        }
        if (files->Listed) ShowFiles(files->Files);
        if (!models->empty()) FView.SetModelChoices(*models);
        if (aStopped) {
          AddStatus(u"#stopped: the set-up was stopped");
          if (aStartUp) FView.ShowTab(atConfiguration);
          return;
        }
        if (aError) {
          if (aStartUp) FView.ShowTab(atConfiguration);
          ShowActionError(aError, aStartUp, aStartUp ? u"Initialization error: " : u"");
          return;
        }
        if (FAssistant) FAssistantId = FAssistant->Id();
        LogSetUp(created,
                 couldSearch && fileSearch && !FAssistantComponent->Capabilities().FileSearch);
        bool ready = !FAssistantId.empty() && FThread != nullptr;
        if (ready && FView.GetAssistantIndex() == 1) ready = FView.VectorStoreFileCount() > 0;
        if (ready && !aStartUp) FView.ShowTab(atLog);
      });
}

void TFRMOpenAIAssistant::btnCreateAssistantClick() {
  if (FBusy) return;
  FAssistantId.clear();
  SetupAssistant(false);
}

void TFRMOpenAIAssistant::btnSendMessageClick() {
  if (FBusy) return; // one action at a time: the button is disabled, a key is refused here
  if (!FAssistant) throw Exception(u"Before send a message create an Assistant!!!");
  if (!FThread) throw Exception(u"Before send a message create a Thread!!!");

  const std::u16string text = FView.GetMemoText(amMessage);
  if (IsBlank(text)) {
    FView.ShowStatus(u"Nothing to send: the message is empty.");
    return;
  }
  std::u16string shown = AsTyped(text);
  if (!FAttachments.empty()) {
    std::vector<std::u16string> names;
    for (const auto& path : FAttachments) names.push_back(ExtractFileName(path));
    shown += u"\r\n(attached: " + JoinedNames(names) + u")";
  }
  AddUserEntry(shown);
  // The attachments go with this message; the list is empty for the next.
  std::vector<std::u16string> attachments;
  attachments.swap(FAttachments);
  FView.SetAttachments(FAttachments);

  const std::u16string threadId = FThread->Id();
  FAnswerStreamed = false;
  FAnswerOpen = false;
  FStreamedText.clear();
  // With file search an answer carries citations, numbered in the whole text: it is shown
  // once it is complete instead of piece by piece.
  FStreamAnswers = !FAssistantComponent->AssistantOptions().Tools().FileSearch().Enabled();
  const bool waitsForRun = FAssistantComponent->Capabilities().ServiceAssistant;
  auto result = std::make_shared<TSendResult>();
  StartAction(
      u"Sending\u2026",
      [this, threadId, typed = AsTyped(text), waitsForRun, result,
       attachments = std::move(attachments)]() mutable {
        TozkAIOpenAIAssistant& c = *FAssistantComponent;
        c.SetNextMessageAttachments(std::move(attachments));
        auto message = c.CreateMessageText(threadId, typed, u"user");
        if (!message) return;
        PostStatus(waitsForRun ? u"Waiting for the run\u2026" : u"Waiting for the answer\u2026");
        std::unique_ptr<TozkOpenAIClass_Run> run = c.CreateRunAndWait(threadId, cRunWait);
        // A run stopped while it was waited for comes back as it then stood.
        if (c.Cancelled()) throw EIdRequestCancelled();
        if (!run) return;
        result->Problem = TozkAIOpenAIAssistant::RunProblem(*run);
        auto list = c.GetMessages(threadId, run->Id(), 20, u"desc", u"", u"");
        if (!list || list->Messages().empty()) return;
        result->Answered = true;
        for (const auto& m : list->Messages()) {
          if (!m) continue;
          result->Answers.push_back(AnswerEntryText(c.Answer(*m)));
        }
      },
      [this, text, result](const std::exception_ptr& aError, bool aStopped) {
        // A stream cut off or stopped: the pieces that arrived stay in the log.
        EndStreamedAnswer();
        // A chain of responses moved on (or not, when the answer failed).
        NoteServerIds();
        if (aStopped) {
          AddStatus(u"#stopped: the answer was stopped");
          return;
        }
        if (aError) std::rethrow_exception(aError);
        // A run that did not complete would otherwise leave the log silent: say why.
        if (!result->Problem.empty()) AddStatus(u"[run]: " + result->Problem);
        if (!result->Answered) return;
        // Cleared only when it still holds what was sent: the user may have typed the next
        // message meanwhile.
        if (FView.GetMemoText(amMessage) == text) FView.SetMemoText(amMessage, u"");
        if (FAnswerStreamed) return; // the log holds it already
        for (const auto& entry : result->Answers) AddAnswerEntry(entry);
      });
}

void TFRMOpenAIAssistant::ShowAnswerPiece(const std::u16string& aPiece) {
  if (!FStreamAnswers) return;
  FStreamedText += aPiece;
  if (!FAnswerOpen) {
    FView.AddEntry(aspAssistant, WithCRLF(aPiece));
    FAnswerOpen = true;
    FAnswerStreamed = true;
    if (!FStopRequested) FView.ShowStatus(u"Receiving the answer\u2026");
    return;
  }
  FView.AppendToEntry(WithCRLF(aPiece));
}

void TFRMOpenAIAssistant::EndStreamedAnswer() {
  if (!FAnswerOpen) return;
  FAnswerOpen = false;
  FView.FinishEntry();
  Record(aspAssistant, WithCRLF(FStreamedText));
  FStreamedText.clear();
}

void TFRMOpenAIAssistant::btnVectorStoreUploadFileClick() {
  if (FBusy) return;
  if (FAssistantId.empty()) throw Exception(u"Create First an Assistant!!!");
  std::u16string fileName;
  if (!FView.ChooseFile(fileName)) return;
  const std::u16string storeName = FView.GetText(afVectorStore);
  const std::u16string shown = ExtractFileName(fileName);
  auto files = std::make_shared<TFileList>();
  auto threadMade = std::make_shared<bool>(false);
  StartAction(
      u"Uploading " + shown + u"\u2026",
      [this, storeName, fileName, files, threadMade] {
        TozkAIOpenAIAssistant& c = *FAssistantComponent;
        c.UploadVectorStoreFile(storeName, fileName);
        PostStatus(u"Listing the files of " + storeName + u"\u2026");
        ListFiles(c, storeName, *files);
        // Every upload starts a new conversation.
        *threadMade = c.CreateThread() != nullptr;
      },
      [this, shown, files, threadMade](const std::exception_ptr& aError, bool aStopped) {
        TakeComponentObjects();
        if (files->Listed) ShowFiles(files->Files);
        // The upload's new thread is a new conversation.
        if (FThread && *threadMade) {
          FView.ClearEntries();
          BeginConversation();
        }
        if (aStopped) {
          AddStatus(u"#stopped: the upload of " + shown + u" was stopped");
          return;
        }
        if (aError) std::rethrow_exception(aError);
        FView.ShowStatus(u"Uploaded " + shown + u".");
      });
}

void TFRMOpenAIAssistant::NewConversation() {
  if (RefusedWhileBusy()) return;
  if (!FAssistant) throw Exception(u"Create First an Assistant!!!");
  StartAction(
      u"Opening a new conversation\u2026", [this] { FAssistantComponent->CreateThread(); },
      [this](const std::exception_ptr& aError, bool aStopped) {
        TakeComponentObjects();
        if (aStopped) {
          AddStatus(u"#stopped: no new conversation was opened");
          return;
        }
        if (aError) std::rethrow_exception(aError);
        if (!FThread) return;
        FView.ClearEntries();
        BeginConversation();
        AddStatus(u"#new conversation: " + FThread->Id());
      });
}

void TFRMOpenAIAssistant::cboAssistantChange() {
  const int index = FView.GetAssistantIndex();
  if (index < 0 || index >= static_cast<int>(std::size(Presets))) return;
  const TPreset& p = Presets[index];
  FView.SetText(afAssistantName, p.FName);
  FView.SetMemoText(amAssistantInstructions, p.FInstructions);
  FView.SetChecked(acFileSearch, p.FFileSearch);
  FView.SetChecked(acCodeInterpreter, p.FCodeInterpreter);
  FView.SetMemoText(amMessage, p.FMessage);
}

std::u16string TFRMOpenAIAssistant::UnescapeAnswer(const std::u16string& aText) {
  return WithCRLF(DecodeJSONText(aText));
}

void TFRMOpenAIAssistant::LogSetUp(bool aCreated, bool aSearchLost) {
  if (aSearchLost)
    AddStatus(u"#file search unavailable: the server at " +
              ServerOf(FAssistantComponent->OpenAIOptions()) + u" has no vector stores");
  if (!FAssistant || !FThread) return;
  const TozkAI_OpenAI_Capabilities& can = FAssistantComponent->Capabilities();
  if (can.ServiceAssistant) {
    AddStatus((aCreated ? u"#create assistant: " : u"#use assistant: ") + FAssistant->Id());
    return;
  }
  const std::u16string kept = can.ServiceThreads ? u"conversation " : u"thread kept here: ";
  AddStatus(u"#assistant: the local configuration on " +
            std::u16string(FAssistantComponent->APIName()) + u", " + kept + FThread->Id());
}

void TFRMOpenAIAssistant::ApplyConnection() {
  TozkHTTPOpenAI_Options& o = FAssistantComponent->OpenAIOptions();
  o.SetApiKey(FView.GetText(afAPIKey));
  const std::u16string baseURL = Trim(FView.GetText(afBaseURL));
  o.SetBaseURL(baseURL.empty() ? TozkHTTPOpenAI_Options().BaseURL() : baseURL);
}

// --- Entries and the conversation they belong to ----------------------------------------------

void TFRMOpenAIAssistant::AddStatus(const std::u16string& aText) {
  FView.AddEntry(aspStatus, aText);
}

void TFRMOpenAIAssistant::AddUserEntry(const std::u16string& aText) {
  FView.AddEntry(aspUser, aText);
  Record(aspUser, aText);
}

void TFRMOpenAIAssistant::AddAnswerEntry(const std::u16string& aText) {
  FView.AddEntry(aspAssistant, aText);
  FView.FinishEntry();
  Record(aspAssistant, aText);
}

void TFRMOpenAIAssistant::Record(TOpenAIAssistantSpeaker aSpeaker, const std::u16string& aText) {
  TOpenAIAssistantConversation* c = CurrentConversation();
  if (!c) return;
  if (aSpeaker == aspUser && c->Title.empty()) c->Title = ConversationTitleFor(aText);
  c->Transcript.push_back({aSpeaker, aText});
  c->Updated = std::max(c->Updated, static_cast<std::int64_t>(std::time(nullptr)));
  SaveConversation(*c);
  PublishConversations();
}

TOpenAIAssistantConversation* TFRMOpenAIAssistant::CurrentConversation() {
  return FConversationId.empty() ? nullptr : FConversations.Find(FConversationId);
}

void TFRMOpenAIAssistant::BeginConversation() {
  TOpenAIAssistantConversation& c = FConversations.Add(FAssistantComponent->API());
  FConversationId = c.Id;
  NoteServerIds();
  PublishConversations();
}

void TFRMOpenAIAssistant::NoteServerIds() {
  TOpenAIAssistantConversation* c = CurrentConversation();
  if (!c || !FThread) return;
  c->API = FAssistantComponent->API();
  c->AssistantId = FAssistant ? FAssistant->Id() : std::u16string();
  c->ThreadId = FThread->Id();
  c->LastResponseId = FAssistantComponent->ChainResponseId();
  // Kept once something was said in it (or it was renamed): an empty one is not worth a file.
  if (!c->Title.empty()) SaveConversation(*c);
}

void TFRMOpenAIAssistant::SaveConversation(const TOpenAIAssistantConversation& aConversation) {
  try {
    FConversations.Save(aConversation);
  } catch (...) {
    // The window goes on; the conversation is kept for this run only.
    FView.AddEntry(aspStatus, u"#not kept: " + MessageOfCurrentException());
  }
}

void TFRMOpenAIAssistant::ShowTranscript(const TOpenAIAssistantConversation& aConversation) {
  FView.ClearEntries();
  for (const TOpenAIAssistantTranscriptEntry& e : aConversation.Transcript) {
    FView.AddEntry(e.Speaker, e.Text);
    if (e.Speaker == aspAssistant) FView.FinishEntry();
  }
}

void TFRMOpenAIAssistant::PublishConversations() {
  FView.SetConversations(FConversations.Items(FConversationId), FConversationId);
}

void TFRMOpenAIAssistant::ShowFiles(
    const std::vector<std::pair<std::u16string, std::u16string>>& aFiles) {
  FView.ClearVectorStoreFiles();
  for (const auto& [id, name] : aFiles) FView.AddVectorStoreFile(id, name);
}

// --- The side list ------------------------------------------------------------------------------

bool TFRMOpenAIAssistant::RefusedWhileBusy() {
  if (!FBusy) return false;
  FView.ShowStatus(u"Busy: wait until the running action ends, or stop it (Esc).");
  return true;
}

void TFRMOpenAIAssistant::SelectConversation(const std::u16string& aId) {
  if (aId == FConversationId || RefusedWhileBusy()) return;
  const TOpenAIAssistantConversation* target = FConversations.Find(aId);
  if (!target) return;
  if (FView.GetText(afAPIKey).empty()) throw Exception(u"Set First the OpenAI API Key!!!");
  const auto api = static_cast<TozkAI_OpenAI_API>(target->API);
  // The conversation's API becomes the window's: the next Send goes on in it.
  FView.SetAPIIndex(target->API);
  if (api != FAssistantComponent->API()) {
    FAssistantComponent->SetAPI(api);
    TakeComponentObjects();
  }
  ApplyConnection();
  FView.ClearEntries();
  FConversationId = aId;
  PublishConversations();
  const std::u16string assistantId = target->AssistantId;
  const std::u16string threadId = target->ThreadId;
  const std::u16string lastResponse = target->LastResponseId;
  auto history = std::make_shared<std::vector<TozkAI_OpenAI_HistoryMessage>>(HistoryOf(*target));
  auto result = std::make_shared<TSelectResult>();
  StartAction(
      u"Opening the conversation\u2026",
      [this, assistantId, threadId, lastResponse, history, result] {
        TozkAIOpenAIAssistant& c = *FAssistantComponent;
        const bool serviceAssistant = c.Capabilities().ServiceAssistant;
        if (!c.Assistant() ||
            (serviceAssistant && !assistantId.empty() && c.Assistant()->Id() != assistantId)) {
          try {
            if (assistantId.empty()) throw EozkAI_OpenAI_Assistant(u"no assistant was kept");
            c.GetAssistant(assistantId);
          } catch (...) {
            if (c.Cancelled()) throw;
            // The conversation's assistant is gone: the window's own goes on with it.
            if (!c.Assistant()) c.CreateAssistant();
          }
        }
        try {
          if (threadId.empty()) throw EozkAI_OpenAI_Assistant(u"no thread was kept");
          result->FromService = c.ServiceHistory(threadId, result->History);
          c.ResumeThread(threadId, *history, lastResponse);
        } catch (...) {
          if (c.Cancelled()) throw;
          result->FromService = false;
          result->Problem = MessageOfCurrentException();
          c.CreateThread();
        }
      },
      [this, aId, result](const std::exception_ptr& aError, bool aStopped) {
        TakeComponentObjects();
        if (FAssistant) {
          FAssistantId = FAssistant->Id();
          FAssistantIdAPI = FAssistantComponent->API();
        }
        TOpenAIAssistantConversation* c = FConversations.Find(aId);
        if (!c || FConversationId != aId) return;
        if (result->FromService && !result->History.empty()) {
          FView.ClearEntries();
          for (const auto& m : result->History) {
            const bool user = m.Role == u"user";
            FView.AddEntry(user ? aspUser : aspAssistant, WithCRLF(m.Text));
            if (!user) FView.FinishEntry();
          }
        } else {
          ShowTranscript(*c);
        }
        if (!result->Problem.empty())
          AddStatus(u"#continued in a new thread: the earlier one could not be opened (" +
                    result->Problem + u")");
        if (aStopped) {
          AddStatus(u"#stopped: the conversation was not opened");
          return;
        }
        if (aError) std::rethrow_exception(aError);
        NoteServerIds();
      });
}

void TFRMOpenAIAssistant::RenameConversation(const std::u16string& aId) {
  TOpenAIAssistantConversation* c = FConversations.Find(aId);
  if (!c) return;
  std::u16string title = c->Title;
  if (!FView.AskText(u"The conversation's new title:", title)) return;
  title = ConversationTitleFor(title, 200);
  if (title.empty() || title == c->Title) return;
  c->Title = title;
  c->Updated = std::max(c->Updated, static_cast<std::int64_t>(std::time(nullptr)));
  SaveConversation(*c);
  PublishConversations();
}

void TFRMOpenAIAssistant::DeleteConversation(const std::u16string& aId) {
  if (RefusedWhileBusy()) return;
  const TOpenAIAssistantConversation* target = FConversations.Find(aId);
  if (!target) return;
  const std::u16string title = target->Title.empty() ? u"New conversation" : target->Title;
  if (!FView.Confirm(u"Delete the conversation \"" + title + u"\"?")) return;
  const auto api = static_cast<TozkAI_OpenAI_API>(target->API);
  const std::u16string threadId = target->ThreadId;
  const bool current = aId == FConversationId;
  const bool connected = !FView.GetText(afAPIKey).empty();
  FConversations.Remove(aId);
  if (current) {
    FConversationId.clear();
    FView.ClearEntries();
  }
  PublishConversations();
  if (!connected || (threadId.empty() && !current)) return;
  ApplyConnection();
  const bool newThread = current && FAssistant;
  StartAction(
      u"Deleting the conversation\u2026",
      [this, api, threadId, newThread] {
        TozkAIOpenAIAssistant& c = *FAssistantComponent;
        // A 404 there is fine: the service no longer had it.
        if (!threadId.empty()) c.DeleteServiceThread(api, threadId);
        // The window goes on in a new conversation.
        if (newThread) c.CreateThread();
      },
      [this, newThread](const std::exception_ptr& aError, bool aStopped) {
        TakeComponentObjects();
        if (newThread && FThread && !aStopped && !aError) BeginConversation();
        if (aStopped) {
          AddStatus(u"#stopped: the conversation was deleted here only");
          return;
        }
        if (aError) std::rethrow_exception(aError);
      });
}

void TFRMOpenAIAssistant::ExportConversation() {
  const TOpenAIAssistantConversation* c = CurrentConversation();
  if (!c || c->Transcript.empty()) {
    FView.ShowStatus(u"Nothing to export: the conversation is empty.");
    return;
  }
  std::u16string fileName = ExportFileNameFor(c->Title);
  if (!FView.ChooseSaveFile(fileName)) return;
  WriteFileAtomically(fileName, UTF16ToUTF8(ConversationMarkdown(*c)), 0644);
  FView.ShowStatus(u"Exported to " + fileName + u".");
}

// --- Attachments, stored files, models ---------------------------------------------------------

void TFRMOpenAIAssistant::btnAttachClick() {
  std::vector<std::u16string> paths;
  if (!FView.ChooseFiles(paths)) return;
  AttachFiles(paths);
}

void TFRMOpenAIAssistant::AttachFiles(const std::vector<std::u16string>& aPaths) {
  for (const std::u16string& path : aPaths) {
    const std::string local = UTF16ToUTF8(path);
    std::error_code error;
    if (!std::filesystem::is_regular_file(local, error) || ::access(local.c_str(), R_OK) != 0) {
      AddStatus(u"#not attached: " + path + u" is not a readable file");
      continue;
    }
    if (std::find(FAttachments.begin(), FAttachments.end(), path) == FAttachments.end())
      FAttachments.push_back(path);
  }
  FView.SetAttachments(FAttachments);
}

void TFRMOpenAIAssistant::RemoveAttachment(int aIndex) {
  if (aIndex < 0 || aIndex >= static_cast<int>(FAttachments.size())) return;
  FAttachments.erase(FAttachments.begin() + aIndex);
  FView.SetAttachments(FAttachments);
}

void TFRMOpenAIAssistant::RemoveVectorStoreFile(const std::u16string& aFileId) {
  if (FBusy) return;
  if (FView.GetText(afAPIKey).empty()) throw Exception(u"Set First the OpenAI API Key!!!");
  ApplyConnection();
  const std::u16string storeName = FView.GetText(afVectorStore);
  auto files = std::make_shared<TFileList>();
  StartAction(
      u"Removing the file\u2026",
      [this, storeName, aFileId, files] {
        TozkAIOpenAIAssistant& c = *FAssistantComponent;
        c.RemoveVectorStoreFile(storeName, aFileId);
        ListFiles(c, storeName, *files);
      },
      [this, files](const std::exception_ptr& aError, bool aStopped) {
        if (files->Listed) ShowFiles(files->Files);
        if (aStopped) {
          AddStatus(u"#stopped: the removal was stopped");
          return;
        }
        if (aError) std::rethrow_exception(aError);
        FView.ShowStatus(u"Removed the file.");
      });
}

void TFRMOpenAIAssistant::RefreshModels() {
  if (FBusy) return;
  if (FView.GetText(afAPIKey).empty() && Trim(FView.GetText(afBaseURL)).empty()) return;
  ApplyConnection();
  auto models = std::make_shared<std::vector<std::u16string>>();
  StartAction(
      u"Listing the models\u2026", [this, models] { *models = FAssistantComponent->ListModels(); },
      [this, models](const std::exception_ptr& aError, bool aStopped) {
        if (aStopped) return;
        if (aError) {
          // Asked on the window's own account: the status line says it, no box.
          try {
            std::rethrow_exception(aError);
          } catch (...) {
            const std::u16string text = CurrentErrorText();
            FView.ShowStatus(u"The models could not be listed: " +
                             text.substr(0, text.find(u"\r\n")));
          }
          return;
        }
        FView.SetModelChoices(*models);
        FView.ShowStatus(models->empty() ? u"The server lists no models."
                                         : u"Models listed: " + UIntToStr(models->size()) + u".");
      });
}

std::u16string SettingsFileNameFor(const std::u16string& aExecutablePath) {
  const std::u16string ext = ExtractFileExt(aExecutablePath);
  return aExecutablePath.substr(0, aExecutablePath.size() - ext.size()) + u".ini";
}

std::u16string TrafficLogFileNameFor(const char* aStateHome, const char* aHome) {
  // A relative XDG_STATE_HOME is to be ignored (the base-directory rules).
  std::string folder;
  if (aStateHome && aStateHome[0] == '/')
    folder = aStateHome;
  else if (aHome && aHome[0] != '\0')
    folder = std::string(aHome) + "/.local/state";
  else
    return std::u16string();
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  return UTF8ToUTF16(folder) + u"/ozk-assistant/openai.txt";
}

std::u16string ConversationsFolderFor(const char* aDataHome, const char* aHome) {
  // A relative XDG_DATA_HOME is to be ignored (the base-directory rules).
  std::string folder;
  if (aDataHome && aDataHome[0] == '/')
    folder = aDataHome;
  else if (aHome && aHome[0] != '\0')
    folder = std::string(aHome) + "/.local/share";
  else
    return std::u16string();
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  return UTF8ToUTF16(folder) + u"/ozk-assistant/conversations";
}

bool IsLoopbackURL(const std::u16string& aBaseURL) {
  const std::u16string trimmed = Trim(aBaseURL);
  std::u16string_view url = trimmed;
  const size_t scheme = url.find(u"://");
  if (scheme != std::u16string_view::npos) url.remove_prefix(scheme + 3);
  url = url.substr(0, url.find_first_of(u"/?#"));
  if (const size_t at = url.rfind(u'@'); at != std::u16string_view::npos) url.remove_prefix(at + 1);
  if (url.starts_with(u"[")) return url.substr(0, url.find(u']') + 1) == u"[::1]";
  const std::u16string_view host = url.substr(0, url.find(u':'));
  if (SameText(host, u"localhost")) return true;
  if (!host.starts_with(u"127.")) return false;
  int dots = 0;
  for (char16_t c : host) {
    if (c == u'.')
      ++dots;
    else if (c < u'0' || c > u'9')
      return false;
  }
  return dots == 3;
}
