// The assistant component: its public operations, handed to the backend of the chosen API, and
// what is the same on every API (the current assistant and thread, the vector store by name,
// uploads, answers as the user reads them).
#include "ai/ozkAI_OpenAI_Audio_Assistant.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "ai/ozkAI_OpenAI_Audio_Assistant_Internal.h"
#include "ai/ozkAI_OpenAI_Errors.h"
#include "base/ozkFileUtils.h"
#include "base/ozkFormat.h"
#include "base/ozkText.h"
#include "base/ozkTime.h"
#include "net/ozkIdGlobal.h"
#include "openai/ozkHTTP_API_OpenAI_Errors.h"

std::u16string EscapePlainMember(const std::u16string& aText) {
  std::u16string lText = EscapeJSONString(aText);
  if (!lText.empty() && (lText[0] == u'{' || lText[0] == u'['))
    lText.replace(0, 1, lText[0] == u'{' ? u"\\u007B" : u"\\u005B");
  return lText;
}

TozkAI_OpenAI_Assistant::TozkAI_OpenAI_Assistant(TComponent* aOwner)
    : TozkAI_OpenAI_Base(aOwner),
      FAssistantOptions(std::make_unique<TozkAI_OpenAI_Assistant_Options>()),
      FBackend(MakeBackend(oaapiAssistants, *this)) {}

TozkAI_OpenAI_Assistant::~TozkAI_OpenAI_Assistant() = default;

void TozkAI_OpenAI_Assistant::SetAssistantOptions(const TozkAI_OpenAI_Assistant_Options& aValue) {
  FAssistantOptions->Assign(aValue);
}

void TozkAI_OpenAI_Assistant::SetAPI(TozkAI_OpenAI_API aValue) {
  if (aValue == FBackend->API()) return;
  FBackend = MakeBackend(aValue, *this);
  FAssistant.reset();
  FThread.reset();
}

void TozkAI_OpenAI_Assistant::SetVectorStoreName(const std::u16string& aValue) {
  FVectorStoreName = aValue;
}

std::vector<std::u16string> TozkAI_OpenAI_Assistant::UnavailableTools() const {
  std::vector<std::u16string> lList;
  const TozkAI_OpenAI_Assistant_Tools& lTools = FAssistantOptions->Tools();
  const TozkAI_OpenAI_Capabilities& lCan = Capabilities();
  if (lTools.FileSearch().Enabled() && !lCan.FileSearch) lList.push_back(u"File search");
  if (lTools.CodeInterpreter().Enabled() && !lCan.CodeInterpreter)
    lList.push_back(u"Code interpreter");
  if (lTools.Functions().Enabled() && !lCan.Functions) lList.push_back(u"Functions");
  return lList;
}

const std::u16string&
TozkAI_OpenAI_Assistant::CurrentAssistantId(const char16_t* aOperation) const {
  if (!FAssistant)
    throw EozkAI_OpenAI_Assistant(
        Format(u"%s needs a current assistant: create or fetch an assistant first", aOperation));
  return FAssistant->Id();
}

void TozkAI_OpenAI_Assistant::NeedVectorStores(const char16_t* aOperation) const {
  if (!Capabilities().VectorStores)
    throw EozkAI_OpenAI_Assistant(Format(u"%s: %s has no vector stores and no file search",
                                         aOperation, FBackend->NoVectorStoresWhere()));
}

std::u16string TozkAI_OpenAI_Assistant::DescribeCurrentError() const {
  return ::DescribeCurrentError(OpenAIOptions());
}

// --- Assistant and thread --------------------------------------------------------------------

TozkOpenAIClass_Assistant* TozkAI_OpenAI_Assistant::CreateAssistant() {
  return DoCreateAssistant();
}

TozkOpenAIClass_Assistant*
TozkAI_OpenAI_Assistant::GetAssistant(const std::u16string& aAssistantId) {
  return DoGetAssistant(aAssistantId);
}

TozkOpenAIClass_Thread* TozkAI_OpenAI_Assistant::CreateThread() {
  return DoCreateThread();
}

TozkOpenAIClass_Thread* TozkAI_OpenAI_Assistant::GetThread(const std::u16string& aThreadId) {
  return DoGetThread(aThreadId);
}

// Each replaces the current object only once the call has succeeded: a failure keeps the
// previous one.
TozkOpenAIClass_Assistant* TozkAI_OpenAI_Assistant::DoCreateAssistant() {
  FAssistant = FBackend->CreateAssistant();
  return FAssistant.get();
}

TozkOpenAIClass_Assistant*
TozkAI_OpenAI_Assistant::DoGetAssistant(const std::u16string& aAssistantId) {
  FAssistant = FBackend->GetAssistant(aAssistantId);
  return FAssistant.get();
}

TozkOpenAIClass_Thread* TozkAI_OpenAI_Assistant::DoCreateThread() {
  FThread = FBackend->CreateThread();
  return FThread.get();
}

TozkOpenAIClass_Thread* TozkAI_OpenAI_Assistant::DoGetThread(const std::u16string& aThreadId) {
  FThread = FBackend->GetThread(aThreadId);
  return FThread.get();
}

// --- Messages and runs -----------------------------------------------------------------------

std::unique_ptr<TozkOpenAIClass_Message> TozkAI_OpenAI_Assistant::CreateMessageText(
    const std::u16string& aThreadId, const std::u16string& aText, const std::u16string& aRole) {
  // Taken out first: the list is empty afterwards whether the message went or not.
  const std::vector<std::u16string> lPaths = std::move(FNextMessageAttachments);
  FNextMessageAttachments.clear();
  return FBackend->AddMessage(aThreadId, aText, aRole, InspectAttachments(lPaths));
}

std::unique_ptr<TozkOpenAIClass_Run>
TozkAI_OpenAI_Assistant::CreateRun(const std::u16string& aThreadId) {
  const std::u16string lAssistantId = CurrentAssistantId(u"CreateRun");
  TozkAI_OpenAI_RunContext lContext;
  if (Capabilities().Streaming) lContext.OnTextDelta = OnTextDelta;
  return FBackend->StartRun(aThreadId, lAssistantId, lContext);
}

std::unique_ptr<TozkOpenAIClass_Run>
TozkAI_OpenAI_Assistant::CreateRunAndWait(const std::u16string& aThreadId, int32_t aTimeout) {
  const std::u16string lAssistantId = CurrentAssistantId(u"CreateRunAndWait");
  TozkAI_OpenAI_RunContext lContext;
  if (Capabilities().Streaming) lContext.OnTextDelta = OnTextDelta;
  lContext.OnStatus = OnRunStatus;
  lContext.Cancel = &FCancel;
  // A negative time-out compares as a very large number: the wait ends when the status changes.
  return FBackend->RunAndWait(aThreadId, lAssistantId, static_cast<uint32_t>(aTimeout), lContext);
}

void TozkAI_OpenAI_Assistant::DoPollPause(uint32_t aMilliseconds) {
  FCancel.Wait(aMilliseconds);
}

std::unique_ptr<TozkHTTP_API_OpenAI> TozkAI_OpenAI_Assistant::DoCreateOpenAI() {
  return std::make_unique<TozkAI_OpenAI_CancellableClient>(FCancel);
}

void TozkAI_OpenAI_Assistant::Cancel() {
  // The flag first: a request armed after it sees the flag, one armed before it the road's
  // cancel. The requests that stop a run on the service are left to their own short bound.
  FCancel.Cancel();
  if (!FCancel.StoppingOnService()) CancelRequest();
}

void TozkAI_OpenAI_Assistant::Abandon() {
  FCancel.Abandon();
  CancelRequest();
}

void TozkAI_OpenAI_Assistant::StopOnService(const std::function<void()>& aStop) {
  if (FCancel.Abandoned()) return;
  TozkHTTPOpenAIHttp_Options& lHttp = OpenAIOptions().HttpOptions();
  TozkHTTPOpenAIRetry_Options& lRetry = OpenAIOptions().RetryOptions();
  const int lRequestTimeout = lHttp.RequestTimeout();
  const int lConnectTimeout = lHttp.ConnectTimeout();
  const int lRetries = lRetry.Retries();
  const int lBound = std::max(1, FServiceStopTimeout);
  // Each request gets the whole bound as its deadline; the reads after the cancel stop once
  // the bound has passed.
  lHttp.SetRequestTimeout(lBound);
  lHttp.SetConnectTimeout(lBound);
  lRetry.SetRetries(0);
  FServiceStopEnd = MonotonicMilliseconds() + static_cast<uint64_t>(lBound);
  FCancel.SetStoppingOnService(true);
  try {
    aStop();
  } catch (...) {
    // Best effort: the run may have ended meanwhile, the service may not answer; the cancel
    // stands in any case.
  }
  FCancel.SetStoppingOnService(false);
  lHttp.SetRequestTimeout(lRequestTimeout);
  lHttp.SetConnectTimeout(lConnectTimeout);
  lRetry.SetRetries(lRetries);
}

bool TozkAI_OpenAI_Assistant::ServiceStopExpired() const {
  return FCancel.Abandoned() || MonotonicMilliseconds() >= FServiceStopEnd;
}

namespace {

// The longest pause that a server's hint may ask for: a hint is the server's word, and a wait
// must not stop for hours on it where the caller's time-out does not bound it.
constexpr uint32_t cMaxPollHint = 60000;

// The "openai-poll-after-ms" hint of an answer: milliseconds, or 0 when it gives none that can
// be used (missing, not a whole number, 0, which would poll without a pause, or above the cap).
uint32_t PollAfterHint(const TStringList& aHeaders) {
  const std::u16string lValue = Trim(HeaderLineValue(aHeaders, u"openai-poll-after-ms"));
  if (lValue.empty() || lValue.size() > 9) return 0;
  uint32_t lHint = 0;
  for (char16_t c : lValue) {
    if (c < u'0' || c > u'9') return 0;
    lHint = lHint * 10 + static_cast<uint32_t>(c - u'0');
  }
  return lHint <= cMaxPollHint ? lHint : 0;
}

} // namespace

uint32_t TozkAI_OpenAI_Assistant::DoNextPollPause(uint32_t aScheduled) {
  // The answer before this pause is the run's creation or its last status read.
  if (!HasOpenAI()) return aScheduled;
  const uint32_t lHint = PollAfterHint(GetOpenAI()->LastResponseHeaders());
  return lHint > 0 ? lHint : aScheduled;
}

std::unique_ptr<TozkOpenAIClass_Run>
TozkAI_OpenAI_Assistant::GetRun(const std::u16string& aThreadId, const std::u16string& aRunId) {
  return FBackend->GetRun(aThreadId, aRunId);
}

std::unique_ptr<TozkOpenAIClass_Response_List_Messages>
TozkAI_OpenAI_Assistant::GetMessages(const std::u16string& aThreadId, const std::u16string& aRunId,
                                     int32_t aLimit, const std::u16string& aOrder,
                                     const std::u16string& aAfter, const std::u16string& aBefore) {
  return FBackend->ListMessages(aThreadId, aRunId, aLimit, aOrder, aAfter, aBefore);
}

std::u16string TozkAI_OpenAI_Assistant::RunProblem(TozkOpenAIClass_Run& aRun) {
  if (aRun.Status() == u"completed") return std::u16string();
  std::u16string lText = aRun.Status().empty() ? std::u16string(u"(no status)") : aRun.Status();
  const std::u16string& lMessage = aRun.LastError()->_Message();
  if (!lMessage.empty()) lText += u": " + lMessage;
  return lText;
}

// --- Answers ---------------------------------------------------------------------------------

TozkAI_OpenAI_Answer TozkAI_OpenAI_Assistant::Answer(const TozkOpenAIClass_Message& aMessage) {
  return DecodeAnswer(aMessage, [this](const std::u16string& aFileId, const std::u16string& aHint) {
    return CitedFileName(aFileId, aHint);
  });
}

std::u16string TozkAI_OpenAI_Assistant::CitedFileName(const std::u16string& aFileId,
                                                      const std::u16string& aHint) {
  if (!aHint.empty()) return aHint;
  if (auto lKnown = FFileNames.find(aFileId); lKnown != FFileNames.end()) return lKnown->second;
  std::u16string lName = aFileId;
  try {
    if (std::unique_ptr<TozkOpenAIClass_Response_File> lFile = GetOpenAI()->RetrieveFile(aFileId))
      if (!lFile->FileName().empty()) lName = lFile->FileName();
  } catch (const Exception&) {
    // The answer is there all the same; the file keeps its id as its name.
  }
  FFileNames[aFileId] = lName;
  return lName;
}

// --- Vector stores ---------------------------------------------------------------------------

std::unique_ptr<TozkOpenAIClass_VectorStore>
TozkAI_OpenAI_Assistant::DoFindVectorStore(const std::u16string& aVectorStoreName) {
  return FBackend->FindVectorStore(aVectorStoreName);
}

std::unique_ptr<TozkOpenAIClass_VectorStore>
TozkAI_OpenAI_Assistant::DoFindOrCreateVectorStore(const std::u16string& aVectorStoreName) {
  if (std::unique_ptr<TozkOpenAIClass_VectorStore> lStore = DoFindVectorStore(aVectorStoreName))
    return lStore;
  return FBackend->CreateVectorStore(aVectorStoreName);
}

std::unique_ptr<TozkOpenAIClass_Response_List_VectorStoreFiles>
TozkAI_OpenAI_Assistant::GetVectorStoreFiles(const std::u16string& aVectorStoreName) {
  FVectorStoreName = aVectorStoreName;
  std::unique_ptr<TozkOpenAIClass_VectorStore> lStore = DoFindVectorStore(aVectorStoreName);
  FBackend->NoteVectorStore(aVectorStoreName, lStore ? lStore->Id() : std::u16string());
  if (!lStore) return nullptr;
  return FBackend->ListVectorStoreFiles(lStore->Id());
}

std::u16string TozkAI_OpenAI_Assistant::StoredCopyOf(const std::u16string& aVectorStoreId,
                                                     const std::u16string& aFilename) {
  std::error_code lError;
  const auto lSize = std::filesystem::file_size(UTF16ToUTF8(aFilename), lError);
  if (lError) return std::u16string(); // the upload reports what is wrong with the file
  std::unique_ptr<TozkOpenAIClass_Response_List_VectorStoreFiles> lList =
      FBackend->ListVectorStoreFiles(aVectorStoreId);
  if (!lList) return std::u16string();
  const std::u16string lName = ExtractFileName(aFilename);
  for (const auto& lStored : lList->VectorStoreFiles()) {
    if (!lStored) continue;
    std::unique_ptr<TozkOpenAIClass_Response_File> lFile = GetOpenAI()->RetrieveFile(lStored->Id());
    if (lFile && lFile->FileName() == lName && lFile->Bytes() >= 0 &&
        static_cast<uintmax_t>(lFile->Bytes()) == lSize)
      return lStored->Id();
  }
  return std::u16string();
}

bool TozkAI_OpenAI_Assistant::UploadVectorStoreFile(const std::u16string& aVectorStoreName,
                                                    const std::u16string& aFilename) {
  // Checked before anything is sent: without an assistant the store and the file would be made
  // on the service for nothing.
  const std::u16string lAssistantId = CurrentAssistantId(u"UploadVectorStoreFile");
  NeedVectorStores(u"UploadVectorStoreFile");
  FVectorStoreName = aVectorStoreName;
  std::unique_ptr<TozkOpenAIClass_VectorStore> lStore = DoFindOrCreateVectorStore(aVectorStoreName);
  // The server may have turned out to have no vector stores just now.
  NeedVectorStores(u"UploadVectorStoreFile");
  if (!lStore) return false;

  // The same file uploaded again stays one file of the store.
  if (StoredCopyOf(lStore->Id(), aFilename).empty()) {
    TozkOpenAIClass_Request_UploadFile lUpload;
    lUpload.SetFile(aFilename);
    lUpload.SetPurpose(u"assistants");
    std::unique_ptr<TozkOpenAIClass_Response_File> lFile = GetOpenAI()->UploadFile(lUpload);
    if (!lFile) return false;
    if (!GetOpenAI()->CreateVectorStoreFile(lStore->Id(), lFile->Id())) return false;
  }
  FBackend->NoteVectorStore(aVectorStoreName, lStore->Id());
  FBackend->AttachVectorStore(lStore->Id(), lAssistantId);
  return true;
}
