// The local assistant and the transcript of the current thread, shared by the Responses and Chat
// Completions backends.
#include "ai/ozkAI_OpenAI_Backend_Local.h"

#include "ai/ozkAI_OpenAI_Audio_Assistant.h"
#include "ai/ozkAI_OpenAI_Audio_Assistant_Internal.h"
#include "base/ozkFormat.h"
#include "base/ozkText.h"

#include <algorithm>

namespace {

// True when aText begins with aPrefix; a text shorter than the prefix compares unequal instead of
// reading past its end.
bool StartsWith(const std::u16string& aText, std::u16string_view aPrefix) {
  return aText.compare(0, aPrefix.size(), aPrefix) == 0;
}

} // namespace

TozkAI_OpenAI_Backend_Local::~TozkAI_OpenAI_Backend_Local() = default;

// Built from the options on each call, with no request: a tool is listed only when the options
// enable it and this backend's capabilities offer it, joined by a comma when both are present.
std::unique_ptr<TozkOpenAIClass_Assistant> TozkAI_OpenAI_Backend_Local::CreateAssistant() {
  const TozkAI_OpenAI_Assistant_Options& lOptions = FHost.Options();
  std::u16string lTools;
  if (lOptions.Tools().CodeInterpreter().Enabled() && Capabilities().CodeInterpreter)
    lTools += u"{\"type\":\"code_interpreter\"}";
  if (lOptions.Tools().FileSearch().Enabled() && Capabilities().FileSearch)
    lTools += std::u16string(lTools.empty() ? u"" : u",") + u"{\"type\":\"file_search\"}";
  // created_at is the time of this call, so two calls can give different times for the same
  // assistant.
  return std::make_unique<TozkOpenAIClass_Assistant>(
      u"{\"id\":" + JSONStringText(cLocalAssistantId) +
      u",\"object\":\"assistant\",\"created_at\":" + IntToStr(UnixSeconds()) + u",\"name\":" +
      JSONStringText(lOptions.Name()) + u",\"description\":null,\"model\":" +
      JSONStringText(lOptions.Model()) + u",\"instructions\":" +
      JSONStringText(InstructionsText()) + u",\"tools\":[" + lTools +
      u"],\"metadata\":{},\"temperature\":" + JSONNumberText(lOptions.Temperature()) +
      u",\"top_p\":" + JSONNumberText(lOptions.TopP()) + u"}");
}

std::unique_ptr<TozkOpenAIClass_Assistant>
TozkAI_OpenAI_Backend_Local::GetAssistant(const std::u16string&) {
  return CreateAssistant();
}

// Callers must have a current transcript: StartThread has just set one, and GetThread has checked
// it.
std::unique_ptr<TozkOpenAIClass_Thread> TozkAI_OpenAI_Backend_Local::ThreadObject() const {
  return std::make_unique<TozkOpenAIClass_Thread>(
      u"{\"id\":" + JSONStringText(FTranscript->ThreadId()) +
      u",\"object\":\"thread\",\"created_at\":" + IntToStr(FThreadCreatedAt) +
      u",\"metadata\":{}}");
}

std::unique_ptr<TozkOpenAIClass_Thread>
TozkAI_OpenAI_Backend_Local::StartThread(std::unique_ptr<TozkAI_OpenAI_Transcript> aTranscript,
                                         int64_t aCreatedAt) {
  FTranscript = std::move(aTranscript);
  // Zero means no creation time was given, so the current time is used; conversations pass the
  // service's own time.
  FThreadCreatedAt = aCreatedAt ? aCreatedAt : UnixSeconds();
  return ThreadObject();
}

std::u16string TozkAI_OpenAI_Backend_Local::NextLocalThreadId(const char16_t* aPrefix) {
  // Pre-increment, so the first id ends in 1; the counter only grows, and ResumeThread can raise
  // it.
  return aPrefix + IntToStr(++FLocalThreads);
}

std::unique_ptr<TozkOpenAIClass_Thread>
TozkAI_OpenAI_Backend_Local::GetThread(const std::u16string& aThreadId) {
  // Matched by id only: the current thread is answered from memory, with no request.
  if (FTranscript && FTranscript->ThreadId() == aThreadId) return ThreadObject();
  // A thread that only the component kept went with the previous thread; any other may be
  // kept by the service.
  if (!StartsWith(aThreadId, cChainThreadPrefix) && !StartsWith(aThreadId, cChatThreadPrefix))
    if (std::unique_ptr<TozkOpenAIClass_Thread> lThread = DoFetchThread(aThreadId)) return lThread;
  // Reached for a local id that is no longer current, or for a service id when DoFetchThread gives
  // nothing, as the default always does.
  throw EozkAI_OpenAI_Assistant(
      Format(u"GetThread: the thread %s is kept only while it is the current thread", aThreadId));
}

bool TozkAI_OpenAI_Backend_Local::IsLocalThreadId(const std::u16string& aThreadId) {
  return StartsWith(aThreadId, cChainThreadPrefix) || StartsWith(aThreadId, cChatThreadPrefix);
}

std::unique_ptr<TozkOpenAIClass_Thread>
TozkAI_OpenAI_Backend_Local::ResumeThread(const std::u16string& aThreadId,
                                          const std::vector<TozkAI_OpenAI_HistoryMessage>& aHistory,
                                          const std::u16string& aLastResponseId) {
  // A service id ignores aHistory: GetThread fetches it, or raises.
  if (!IsLocalThreadId(aThreadId)) return GetThread(aThreadId);
  auto lTranscript = std::make_unique<TozkAI_OpenAI_Transcript>(aThreadId, false);
  for (const TozkAI_OpenAI_HistoryMessage& lMessage : aHistory) {
    // Only user and assistant turns are rebuilt; other roles are dropped, as the instructions are
    // added with each request instead.
    if (lMessage.Role != u"user" && lMessage.Role != u"assistant") continue;
    TozkAI_OpenAI_TranscriptMessage lEntry;
    lEntry.Role = lMessage.Role;
    lEntry.Text = lMessage.Text;
    lTranscript->Add(std::move(lEntry));
  }
  // A chain's earlier messages are held by its responses: the next one follows the last.
  if (!aLastResponseId.empty()) {
    // Marked as sent so that a chain's next response does not send these messages again as input;
    // without a last response id they stay unsent and go with the next request.
    lTranscript->MarkSent();
    lTranscript->SetPreviousResponseId(aLastResponseId);
  }
  // New local ids go on past the resumed one's number, so that two threads never share one.
  const size_t lDigits = aThreadId.find_last_not_of(u"0123456789") + 1;
  FLocalThreads = std::max(FLocalThreads, StrToInt64Def(aThreadId.substr(lDigits), 0));
  return StartThread(std::move(lTranscript), 0);
}

// The service keeps a thread only while this backend still has ServiceThreads and the id is not
// one that the component made.
bool TozkAI_OpenAI_Backend_Local::ServiceKeeps(const std::u16string& aThreadId) const {
  return Capabilities().ServiceThreads && !IsLocalThreadId(aThreadId);
}

// Empty with no thread or for a conversation, where the service links the responses itself.
std::u16string TozkAI_OpenAI_Backend_Local::ChainResponseId() const {
  if (!FTranscript || FTranscript->Conversation()) return std::u16string();
  return FTranscript->PreviousResponseId();
}

std::unique_ptr<TozkOpenAIClass_Thread>
TozkAI_OpenAI_Backend_Local::DoFetchThread(const std::u16string&) {
  return nullptr;
}

TozkAI_OpenAI_Transcript&
TozkAI_OpenAI_Backend_Local::CurrentTranscript(const std::u16string& aThreadId,
                                               const char16_t* aOperation) {
  // Every message and run operation works only on the current thread; switching threads goes
  // through StartThread.
  if (!FTranscript || FTranscript->ThreadId() != aThreadId)
    throw EozkAI_OpenAI_Assistant(
        Format(u"%s needs the current thread: %s is not it; create or fetch a thread first",
               aOperation, aThreadId));
  return *FTranscript;
}

std::unique_ptr<TozkOpenAIClass_Message>
TozkAI_OpenAI_Backend_Local::AddMessage(const std::u16string& aThreadId,
                                        const std::u16string& aText, const std::u16string& aRole,
                                        const std::vector<TozkAI_OpenAI_Attachment>& aAttachments) {
  TozkAI_OpenAI_Transcript& lThread = CurrentTranscript(aThreadId, u"CreateMessageText");
  TozkAI_OpenAI_TranscriptMessage lMessage;
  lMessage.Role = aRole;
  lMessage.Text = aText;
  lMessage.Attachments = aAttachments;
  // Add hands back the stored entry, whose object shape is what the caller gets.
  return lThread.MessageObject(lThread.Add(std::move(lMessage)));
}

std::unique_ptr<TozkOpenAIClass_Run>
TozkAI_OpenAI_Backend_Local::GetRun(const std::u16string& aThreadId, const std::u16string& aRunId) {
  TozkAI_OpenAI_Transcript& lThread = CurrentTranscript(aThreadId, u"GetRun");
  // A miss on the last run falls through to DoRetrieveRun, which raises by default and which a
  // backend that keeps runs on the service overrides.
  if (std::unique_ptr<TozkOpenAIClass_Run> lRun = lThread.LastRun(aRunId)) return lRun;
  return DoRetrieveRun(lThread, aRunId);
}

std::unique_ptr<TozkOpenAIClass_Run>
TozkAI_OpenAI_Backend_Local::DoRetrieveRun(TozkAI_OpenAI_Transcript&,
                                           const std::u16string& aRunId) {
  throw EozkAI_OpenAI_Assistant(Format(u"GetRun: %s keeps only the last run, and %s is not it",
                                       std::u16string(Name()), aRunId));
}

std::unique_ptr<TozkOpenAIClass_Response_List_Messages> TozkAI_OpenAI_Backend_Local::ListMessages(
    const std::u16string& aThreadId, const std::u16string& aRunId, int32_t aLimit,
    const std::u16string& aOrder, const std::u16string& aAfter, const std::u16string& aBefore) {
  // The paging arguments go unchanged to the transcript, which answers them without a request.
  return CurrentTranscript(aThreadId, u"GetMessages")
      .MessageList(aRunId, aLimit, aOrder, aAfter, aBefore);
}
