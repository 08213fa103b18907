#include "app/fOpenAIAssistant.h"

#include <exception>

#include "ai/ozkAI_OpenAI_Errors.h"
#include "base/ozkFileUtils.h"
#include "base/ozkText.h"
#include "http/ozkIdHTTP.h"

namespace {

// Shows the busy cursor for its life: the normal cursor comes back however the step ends.
class TBusyCursor {
 public:
  explicit TBusyCursor(IOpenAIAssistantView& aView) : FView(aView) { FView.ShowBusyCursor(); }
  ~TBusyCursor() { FView.ShowNormalCursor(); }
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;

 private:
  IOpenAIAssistantView& FView;
};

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

} // namespace

TFRMOpenAIAssistant::TFRMOpenAIAssistant(IOpenAIAssistantView& aView,
                                         std::u16string aSettingsFileName)
    : FView(aView), FSettingsFileName(std::move(aSettingsFileName)),
      FAssistantComponent(std::make_unique<TozkAIOpenAIAssistant>()) {
  TozkHTTPOpenAI_Options& o = FAssistantComponent->OpenAIOptions();
  o.SetProvider(oapvOpenAI);
  o.AzureOptions().SetAPIVersion(u"2024-05-15");
  o.HttpOptions().SetReadTimeout(0);
  o.LogOptions().SetEnabled(true);
  o.LogOptions().SetFileName(u"openai.txt");
  o.RetryOptions().SetEnabled(false);
  o.RetryOptions().SetRetries(3);
  o.RetryOptions().SetWait(10000);
  TozkAI_OpenAI_Assistant_Options& a = FAssistantComponent->AssistantOptions();
  a.Tools().FileSearch().SetEnabled(false);
  a.Tools().CodeInterpreter().SetEnabled(false);
  a.Tools().Functions().SetEnabled(false);
  a.SetTemperature(1.0);
  a.SetTopP(1.0);
  // Called only where the chosen API streams (the component asks its capabilities).
  FAssistantComponent->OnTextDelta = [this](const std::u16string& aPiece) {
    ShowAnswerPiece(aPiece);
  };
}

TFRMOpenAIAssistant::~TFRMOpenAIAssistant() = default;

void TFRMOpenAIAssistant::FormCreate() {
  try {
    LoadSettings();
    if (!FView.GetText(afAPIKey).empty()) {
      FView.ShowTab(atLog);
      SetupAssistant();
    } else {
      FView.ShowTab(atConfiguration);
    }
  } catch (...) {
    // The window stays open on the configuration tab, where a wrong key, server or API is
    // mended; ending the program would leave the saved settings failing the same way.
    FView.ShowError(u"Initialization error: " + CurrentErrorText(true));
    FView.ShowTab(atConfiguration);
  }
}

void TFRMOpenAIAssistant::FormDestroy() {
  SaveSettings();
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
  try {
    throw;
  } catch (const EIdHTTPProtocolException& e) {
    retired = (e.ErrorCode() == 404 || e.ErrorCode() == 410) &&
              FAssistantComponent->Capabilities().ServiceAssistant &&
              Trim(FView.GetText(afBaseURL)).empty();
  } catch (...) {
  }
  if (retired) text += u"\r\n\r\n" + std::u16string(ResponsesSuggestion);
  return text;
}

TozkAI_OpenAI_API TFRMOpenAIAssistant::SelectedAPI() const {
  const int index = FView.GetAPIIndex();
  return index > 0 && index < OpenAIAssistantAPICount ? static_cast<TozkAI_OpenAI_API>(index)
                                                      : oaapiAssistants;
}

bool TFRMOpenAIAssistant::SetupAssistant() {
  const std::u16string apiKey = FView.GetText(afAPIKey);
  if (apiKey.empty()) throw Exception(u"Set First the OpenAI API Key!!!");

  const TozkAI_OpenAI_API api = SelectedAPI();
  if (api != FAssistantIdAPI) {
    FAssistantId.clear();
    FAssistantIdAPI = api;
  }
  if (api != FAssistantComponent->API()) {
    // The component drops the objects of the previous API.
    FAssistant = nullptr;
    FThread = nullptr;
    FAssistantComponent->SetAPI(api);
  }

  TozkHTTPOpenAI_Options& o = FAssistantComponent->OpenAIOptions();
  o.SetApiKey(apiKey);
  const std::u16string baseURL = Trim(FView.GetText(afBaseURL));
  o.SetBaseURL(baseURL.empty() ? TozkHTTPOpenAI_Options().BaseURL() : baseURL);

  TozkAI_OpenAI_Assistant_Options& a = FAssistantComponent->AssistantOptions();
  a.SetName(FView.GetText(afAssistantName));
  a.Instructions().SetText(FView.GetMemoText(amAssistantInstructions));
  a.SetModel(FView.GetText(afAssistantModel));
  a.Tools().FileSearch().SetEnabled(FView.GetChecked(acFileSearch));
  a.Tools().CodeInterpreter().SetEnabled(FView.GetChecked(acCodeInterpreter));
  a.SetTemperature(static_cast<double>(FView.GetPosition(asTemperature)));
  a.SetTopP(static_cast<double>(FView.GetPosition(asTopP)));
  const std::vector<std::u16string> leftOut = FAssistantComponent->UnavailableTools();
  if (!leftOut.empty())
    AddLog(u"#not offered by " + std::u16string(FAssistantComponent->APIName()) + u", left out: " +
           JoinedNames(leftOut));
  const bool couldSearch = FAssistantComponent->Capabilities().FileSearch;

  // A new assistant reads the store that the field names (files uploaded before it existed).
  FAssistantComponent->SetVectorStoreName(FView.GetText(afVectorStore));
  const bool created = FAssistantId.empty();
  FAssistant = created ? FAssistantComponent->CreateAssistant()
                       : FAssistantComponent->GetAssistant(FAssistantId);
  if (FAssistant) FThread = FAssistantComponent->CreateThread();
  RefreshVectorStoreFiles();
  if (FAssistant) FAssistantId = FAssistant->Id();
  LogSetUp(created, couldSearch && a.Tools().FileSearch().Enabled() &&
                        !FAssistantComponent->Capabilities().FileSearch);

  bool ready = !FAssistantId.empty() && FThread != nullptr;
  if (ready && FView.GetAssistantIndex() == 1) ready = FView.VectorStoreFileCount() > 0;
  return ready;
}

void TFRMOpenAIAssistant::btnCreateAssistantClick() {
  FAssistantId.clear();
  if (SetupAssistant()) FView.ShowTab(atLog);
}

void TFRMOpenAIAssistant::btnSendMessageClick() {
  if (!FAssistant) throw Exception(u"Before send a message create an Assistant!!!");
  if (!FThread) throw Exception(u"Before send a message create a Thread!!!");

  const std::u16string text = FView.GetMemoText(amMessage);
  AddLog(u"[user]: " + text);
  TBusyCursor busy(FView);

  const std::u16string threadId = FThread->Id();
  auto message = FAssistantComponent->CreateMessageText(threadId, AsTyped(text), u"user");
  if (!message) return;
  FAnswerStreamed = false;
  // With file search an answer carries citations, numbered in the whole text: it is shown
  // once it is complete instead of piece by piece.
  FStreamAnswers = !FAssistantComponent->AssistantOptions().Tools().FileSearch().Enabled();
  std::unique_ptr<TozkOpenAIClass_Run> run;
  try {
    run = FAssistantComponent->CreateRunAndWait(threadId, 10000);
  } catch (...) {
    // A stream cut off: the pieces that arrived stay in the log, the error is shown.
    EndStreamedAnswer();
    throw;
  }
  EndStreamedAnswer();
  if (!run) return;
  // A run that did not complete would otherwise leave the log silent: say why.
  const std::u16string problem = TozkAIOpenAIAssistant::RunProblem(*run);
  if (!problem.empty()) AddLog(u"[run]: " + problem);

  auto list = FAssistantComponent->GetMessages(threadId, run->Id(), 20, u"desc", u"", u"");
  if (!list || list->Messages().empty()) return;
  FView.SetMemoText(amMessage, u"");
  if (FAnswerStreamed) return; // the log holds it already
  for (const auto& m : list->Messages()) {
    if (!m) continue;
    const TozkAI_OpenAI_Answer answer = FAssistantComponent->Answer(*m);
    AddLog(u"[assistant]: " + WithCRLF(answer.Text + u"\n" + answer.Footnotes()));
  }
}

void TFRMOpenAIAssistant::ShowAnswerPiece(const std::u16string& aPiece) {
  if (!FStreamAnswers) return;
  if (!FAnswerOpen) {
    FView.AddLogText(u"[assistant]: ");
    FAnswerOpen = true;
    FAnswerStreamed = true;
  }
  FView.AddLogText(WithCRLF(aPiece));
  FView.ProcessPaintEvents();
}

void TFRMOpenAIAssistant::EndStreamedAnswer() {
  if (!FAnswerOpen) return;
  FAnswerOpen = false;
  FView.AddLogEntry(u"\r\n");
}

void TFRMOpenAIAssistant::btnVectorStoreUploadFileClick() {
  if (FAssistantId.empty()) throw Exception(u"Create First an Assistant!!!");
  std::u16string fileName;
  if (!FView.ChooseFile(fileName)) return;
  TBusyCursor busy(FView);
  FAssistantComponent->UploadVectorStoreFile(FView.GetText(afVectorStore), fileName);
  RefreshVectorStoreFiles();
  FThread = FAssistantComponent->CreateThread();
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

void TFRMOpenAIAssistant::RefreshVectorStoreFiles() {
  FView.ClearVectorStoreFiles();
  auto list = FAssistantComponent->GetVectorStoreFiles(FView.GetText(afVectorStore));
  if (!list) return;
  for (const auto& f : list->VectorStoreFiles())
    if (f) FView.AddVectorStoreFile(f->Id());
}

void TFRMOpenAIAssistant::AddLog(const std::u16string& aText) {
  FView.AddLogEntry(aText);
}

std::u16string TFRMOpenAIAssistant::UnescapeAnswer(const std::u16string& aText) {
  return WithCRLF(DecodeJSONText(aText));
}

void TFRMOpenAIAssistant::LogSetUp(bool aCreated, bool aSearchLost) {
  if (aSearchLost)
    AddLog(u"#file search unavailable: the server at " +
           ServerOf(FAssistantComponent->OpenAIOptions()) + u" has no vector stores");
  if (!FAssistant || !FThread) return;
  const TozkAI_OpenAI_Capabilities& can = FAssistantComponent->Capabilities();
  if (can.ServiceAssistant) {
    AddLog((aCreated ? u"#create assistant: " : u"#use assistant: ") + FAssistant->Id());
    return;
  }
  const std::u16string kept = can.ServiceThreads ? u"conversation " : u"thread kept here: ";
  AddLog(u"#assistant: the local configuration on " +
         std::u16string(FAssistantComponent->APIName()) + u", " + kept + FThread->Id());
}

std::u16string SettingsFileNameFor(const std::u16string& aExecutablePath) {
  const std::u16string ext = ExtractFileExt(aExecutablePath);
  return aExecutablePath.substr(0, aExecutablePath.size() - ext.size()) + u".ini";
}
