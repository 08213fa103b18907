// The assistant component: the assistant's options (name, instructions, model, tools,
// temperature, top-p), the current assistant and thread, and the workflow that turns a window's
// few actions into calls of the REST client: create or fetch the assistant, open a thread, add
// a message, run and wait, list the run's messages, find or create a vector store by name,
// upload a file into it and point the file-search tool at it.
//
// The work is done by one backend per service API (ozkAI_OpenAI_Backend.h), chosen by API():
//   oaapiAssistants       assistants, threads and runs on the service (the default);
//   oaapiResponses        the assistant is the local configuration (no request); a thread is a
//                         conversation, or, where the service has no conversations (404), a
//                         chain of responses linked by previous_response_id; a run is one
//                         response, streamed to OnTextDelta when that is set;
//   oaapiChatCompletions  the thread is the message history kept here, sent whole with each
//                         request after the instructions as the system message; no tools.
// What the chosen backend can do with its server is Capabilities(); callers ask that instead of
// naming the API. In the last two the component keeps the messages of the current thread (its
// transcript), and GetMessages, GetRun and the message objects come from there, in the
// assistants shapes.
//
// The speech layer that this class could sit on (recorder, player, text-to-speech) is left out:
// the workflow uses none of it, so the assistant derives from the AI component base directly.
//
// Ownership: the component owns its backend, FAssistant and FThread; Assistant() and Thread()
// hand out non-owning pointers that stay valid until the next operation that replaces them (or
// the component's destruction). Every other operation returns a new object that the caller owns.
// A call that fails keeps the previous FAssistant and FThread.
//
// Threads: one thread at a time calls the operations (a window runs them on a worker thread, one
// action at a time). Cancel and Abandon may be called from any other thread at any moment: the
// request in flight ends at once, every later request of the action fails the same way
// (EIdRequestCancelled) until ResetCancel, and a run that the service keeps going on its own is
// stopped there too where Capabilities().ServiceCancel says so. OnTextDelta and OnRunStatus are
// called on the operations' thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ai/ozkAI_OpenAI.h"
#include "ai/ozkAI_OpenAI_Answer.h"
#include "ai/ozkAI_OpenAI_AnswerFormat.h"
#include "ai/ozkAI_OpenAI_Backend.h"
#include "base/ozkException.h"
#include "base/ozkPersistent.h"
#include "base/ozkStringList.h"

// Raised by the operations that need a current assistant when there is none, and by those that
// the chosen API does not offer.
class EozkAI_OpenAI_Assistant : public Exception {
 public:
  using Exception::Exception;
};

// --- Tools options ---------------------------------------------------------------------------

class TozkAI_OpenAI_Assistant_Tools_Base : public TPersistent {
 public:
  // Copies Enabled from any tool object; any other source raises "Cannot assign a %s to a %s".
  void Assign(const TPersistent& aSource) override;

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool aValue) { FEnabled = aValue; }

 private:
  bool FEnabled = false;
};

// A tool with a list of text lines. The list is copied only from a tool of the same class
// (TSelf); a tool of another class gives only Enabled. The lists are stored and copied, but the
// workflow reads only Enabled.
template <class TSelf>
class TozkAI_OpenAI_Assistant_Tools_Listed : public TozkAI_OpenAI_Assistant_Tools_Base {
 public:
  void Assign(const TPersistent& aSource) override {
    TozkAI_OpenAI_Assistant_Tools_Base::Assign(aSource);
    if (auto* lSource = dynamic_cast<const TSelf*>(&aSource)) FList.Assign(lSource->FList);
  }

 protected:
  TStringList FList;
};

class TozkAI_OpenAI_Assistant_Tools_FileSearch
    : public TozkAI_OpenAI_Assistant_Tools_Listed<TozkAI_OpenAI_Assistant_Tools_FileSearch> {
 public:
  TStringList& Files() { return FList; }
  const TStringList& Files() const { return FList; }
  void SetFiles(const TStringList& aValue) { FList.Assign(aValue); }
};

class TozkAI_OpenAI_Assistant_Tools_CodeInterpreter
    : public TozkAI_OpenAI_Assistant_Tools_Listed<TozkAI_OpenAI_Assistant_Tools_CodeInterpreter> {
 public:
  TStringList& Files() { return FList; }
  const TStringList& Files() const { return FList; }
  void SetFiles(const TStringList& aValue) { FList.Assign(aValue); }
};

class TozkAI_OpenAI_Assistant_Tools_Functions
    : public TozkAI_OpenAI_Assistant_Tools_Listed<TozkAI_OpenAI_Assistant_Tools_Functions> {
 public:
  TStringList& Functions() { return FList; }
  const TStringList& Functions() const { return FList; }
  void SetFunctions(const TStringList& aValue) { FList.Assign(aValue); }
};

// The three tools, each owned and created with the object.
class TozkAI_OpenAI_Assistant_Tools : public TPersistent {
 public:
  TozkAI_OpenAI_Assistant_Tools();
  ~TozkAI_OpenAI_Assistant_Tools() override;
  void Assign(const TPersistent& aSource) override;

  TozkAI_OpenAI_Assistant_Tools_FileSearch& FileSearch() { return *FFileSearch; }
  const TozkAI_OpenAI_Assistant_Tools_FileSearch& FileSearch() const { return *FFileSearch; }
  void SetFileSearch(const TozkAI_OpenAI_Assistant_Tools_FileSearch& aValue) {
    FFileSearch->Assign(aValue);
  }
  TozkAI_OpenAI_Assistant_Tools_CodeInterpreter& CodeInterpreter() { return *FCodeInterpreter; }
  const TozkAI_OpenAI_Assistant_Tools_CodeInterpreter& CodeInterpreter() const {
    return *FCodeInterpreter;
  }
  void SetCodeInterpreter(const TozkAI_OpenAI_Assistant_Tools_CodeInterpreter& aValue) {
    FCodeInterpreter->Assign(aValue);
  }
  TozkAI_OpenAI_Assistant_Tools_Functions& Functions() { return *FFunctions; }
  const TozkAI_OpenAI_Assistant_Tools_Functions& Functions() const { return *FFunctions; }
  void SetFunctions(const TozkAI_OpenAI_Assistant_Tools_Functions& aValue) {
    FFunctions->Assign(aValue);
  }

 private:
  std::unique_ptr<TozkAI_OpenAI_Assistant_Tools_FileSearch> FFileSearch;
  std::unique_ptr<TozkAI_OpenAI_Assistant_Tools_CodeInterpreter> FCodeInterpreter;
  std::unique_ptr<TozkAI_OpenAI_Assistant_Tools_Functions> FFunctions;
};

// --- Assistant options -----------------------------------------------------------------------

class TozkAI_OpenAI_Assistant_Options : public TPersistent {
 public:
  TozkAI_OpenAI_Assistant_Options();
  ~TozkAI_OpenAI_Assistant_Options() override;
  // Copies Name, Instructions, Model, Tools, Temperature, TopP and the answer format from
  // another assistant-options object; any other source raises "Cannot assign a %s to a %s".
  void Assign(const TPersistent& aSource) override;

  const std::u16string& Name() const { return FName; }
  void SetName(const std::u16string& aValue) { FName = aValue; }
  // Sent as the list's whole text (every line followed by CR LF).
  TStringList& Instructions() { return *FInstructions; }
  const TStringList& Instructions() const { return *FInstructions; }
  void SetInstructions(const TStringList& aValue) { FInstructions->Assign(aValue); }
  const std::u16string& Model() const { return FModel; }
  void SetModel(const std::u16string& aValue) { FModel = aValue; }
  TozkAI_OpenAI_Assistant_Tools& Tools() { return *FTools; }
  const TozkAI_OpenAI_Assistant_Tools& Tools() const { return *FTools; }
  void SetTools(const TozkAI_OpenAI_Assistant_Tools& aValue) { FTools->Assign(aValue); }
  double Temperature() const { return FTemperature; }
  void SetTemperature(double aValue) { FTemperature = aValue; }
  double TopP() const { return FTopP; }
  void SetTopP(double aValue) { FTopP = aValue; }

  // The shape of the answers: free text (the default), any JSON object, or JSON valid against
  // AnswerSchema (structured output), sent with every run ("text.format" of a response,
  // "response_format" of a chat completion, an assistant and a run).
  TozkAI_OpenAI_AnswerFormat AnswerFormat() const { return FAnswerFormat; }
  // oaafJSONSchema needs a schema: without one it raises EozkAI_OpenAI_Assistant.
  void SetAnswerFormat(TozkAI_OpenAI_AnswerFormat aValue);
  // The schema's JSON text and its name ("answer" unless given).
  const std::u16string& AnswerSchema() const { return FAnswerSchema; }
  const std::u16string& AnswerSchemaName() const { return FAnswerSchemaName; }
  // Asks for answers valid against aSchema. Raises EozkAI_OpenAI_Assistant, and changes
  // nothing, when aSchema is not one JSON object (the message says where it goes wrong) or
  // aName is not 1 to 64 letters, digits, "_" or "-".
  void SetAnswerSchema(const std::u16string& aSchema, const std::u16string& aName = u"answer");

 private:
  std::u16string FName;
  std::unique_ptr<TStringList> FInstructions;
  std::u16string FModel;
  std::unique_ptr<TozkAI_OpenAI_Assistant_Tools> FTools;
  double FTemperature = 1.0;
  double FTopP = 1.0;
  TozkAI_OpenAI_AnswerFormat FAnswerFormat = oaafText;
  std::u16string FAnswerSchema;
  std::u16string FAnswerSchemaName = u"answer";
};

// --- The assistant component -----------------------------------------------------------------

class TozkAI_OpenAI_Assistant : public TozkAI_OpenAI_Base, private IozkAI_OpenAI_BackendHost {
 public:
  explicit TozkAI_OpenAI_Assistant(TComponent* aOwner = nullptr);
  ~TozkAI_OpenAI_Assistant() override;

  // Changed in place by callers; the setter copies every value and keeps no reference.
  TozkAI_OpenAI_Assistant_Options& AssistantOptions() { return *FAssistantOptions; }
  const TozkAI_OpenAI_Assistant_Options& AssistantOptions() const { return *FAssistantOptions; }
  void SetAssistantOptions(const TozkAI_OpenAI_Assistant_Options& aValue);

  // Choosing another API makes a new backend and drops the current assistant, thread and
  // transcript: they belong to the API that made them.
  TozkAI_OpenAI_API API() const { return FBackend->API(); }
  void SetAPI(TozkAI_OpenAI_API aValue);
  // "Assistants v2", "Responses", "Chat Completions".
  const char16_t* APIName() const { return FBackend->Name(); }
  // What the chosen API can do with the server, as far as the component has found out: a
  // server that turned out to lack a feature has lowered it.
  const TozkAI_OpenAI_Capabilities& Capabilities() const { return FBackend->Capabilities(); }

  // Where the answer's text goes piece by piece as it arrives (decoded), on the caller's thread,
  // before CreateRunAndWait returns, when the chosen API streams (Capabilities().Streaming).
  // A stream cut off before its end raises from CreateRun after the pieces that arrived were
  // handed over; nothing of such an answer is kept as an answer.
  TozkOpenAITextDeltaEvent OnTextDelta;
  // Where CreateRunAndWait reports the status of a run that it waits for ("queued",
  // "in_progress"), after each read, on the caller's thread; not called where the answer comes
  // with the one request.
  std::function<void(const std::u16string& aStatus)> OnRunStatus;

  // The vector store that file search reads, by name; GetVectorStoreFiles and
  // UploadVectorStoreFile set it to the name they are given. Empty: no file search.
  const std::u16string& VectorStoreName() const override { return FVectorStoreName; }
  void SetVectorStoreName(const std::u16string& aValue);

  // The enabled tools that the chosen API (with its server) does not offer, by their display
  // names ("File search", "Code interpreter", "Functions"), so a window can say that they are
  // left out.
  std::vector<std::u16string> UnavailableTools() const;

  // The current assistant and thread, or none; owned by the component.
  TozkOpenAIClass_Assistant* Assistant() const { return FAssistant.get(); }
  TozkOpenAIClass_Thread* Thread() const { return FThread.get(); }

  // Creates a new assistant from AssistantOptions, or fetches one by id, and makes it the
  // current one (the returned pointer is FAssistant). With file search on, a new assistant
  // reads the store named VectorStoreName when there is one.
  TozkOpenAIClass_Assistant* CreateAssistant();
  TozkOpenAIClass_Assistant* GetAssistant(const std::u16string& aAssistantId);
  // Opens a new, empty thread, or fetches one by id, and makes it the current one.
  TozkOpenAIClass_Thread* CreateThread();
  TozkOpenAIClass_Thread* GetThread(const std::u16string& aThreadId);

  // Local files attached to the next message that CreateMessageText adds (images as image
  // inputs where the API takes them, other files as file inputs); cleared once it is added.
  void SetNextMessageAttachments(std::vector<std::u16string> aPaths) {
    FNextMessageAttachments = std::move(aPaths);
  }
  const std::vector<std::u16string>& NextMessageAttachments() const {
    return FNextMessageAttachments;
  }

  // Adds a message to a thread; aText is free text (escaped here), sent as it is.
  std::unique_ptr<TozkOpenAIClass_Message> CreateMessageText(const std::u16string& aThreadId,
                                                             const std::u16string& aText,
                                                             const std::u16string& aRole);
  // Starts a run of the current assistant on the thread. Raises EozkAI_OpenAI_Assistant when
  // there is no current assistant.
  std::unique_ptr<TozkOpenAIClass_Run> CreateRun(const std::u16string& aThreadId);
  // Starts a run and polls it while it is "queued" or "in_progress". The elapsed time on the
  // monotonic clock is tested after each poll against aTimeout taken as an unsigned 32-bit
  // number (so a negative time-out waits until the status changes); at least one poll is made
  // when the new run is queued or in progress. Polls are spaced by a pause that starts short and
  // grows to about a second, never past the time-out. The run returned at the time limit may
  // still be queued or in progress. With Responses and Chat Completions the answer comes with
  // the one request (bounded by the client's read time-out): nothing is polled and aTimeout is
  // not used. A Cancel meanwhile ends the wait (on a service that can, the run is cancelled
  // there too, and read until it has stopped) and the run is returned as it then stands; a
  // cancel that ended a request raises the request's EIdRequestCancelled, after the run was
  // stopped on the service.
  std::unique_ptr<TozkOpenAIClass_Run> CreateRunAndWait(const std::u16string& aThreadId,
                                                        int32_t aTimeout);

  // Stops the operation in progress, from any thread: its request in flight ends at once (the
  // connection is closed), a pause of the run wait ends, and every later request fails with
  // EIdRequestCancelled until ResetCancel. A run of a service that can stop runs is stopped
  // there too, by requests bounded by ServiceStopTimeout in all.
  void Cancel();
  // The same, and the requests that stop the run on the service end at once as well (the
  // program is closing).
  void Abandon();
  // Lets requests go again: the caller's, before its next action.
  void ResetCancel() { FCancel.Reset(); }
  bool Cancelled() const { return FCancel.Cancelled(); }
  // The former name of Cancel.
  void CancelRun() { Cancel(); }
  // Milliseconds that stopping a cancelled run on the service may take in all (its cancel
  // request and the reads until it has stopped); 3000 unless changed.
  int ServiceStopTimeout() const { return FServiceStopTimeout; }
  void SetServiceStopTimeout(int aValue) { FServiceStopTimeout = aValue; }
  std::unique_ptr<TozkOpenAIClass_Run> GetRun(const std::u16string& aThreadId,
                                              const std::u16string& aRunId);
  // The thread's messages, filtered to aRunId when it is not empty. With the Responses and
  // Chat Completions APIs they come from the transcript of the current thread (no request).
  std::unique_ptr<TozkOpenAIClass_Response_List_Messages>
  GetMessages(const std::u16string& aThreadId, const std::u16string& aRunId, int32_t aLimit,
              const std::u16string& aOrder, const std::u16string& aAfter,
              const std::u16string& aBefore);

  // A message as the user should read it: decoded, file citations as [1], [2] with the cited
  // files named (asked of the service once per file when the citation does not name it).
  TozkAI_OpenAI_Answer Answer(const TozkOpenAIClass_Message& aMessage);

  // The 20 newest files of the newest store of that name among the 20 newest stores; none when
  // there is no such store (nothing is created), and none without a request where there are no
  // vector stores. A server that answers the store endpoints with 404 lowers the capability.
  std::unique_ptr<TozkOpenAIClass_Response_List_VectorStoreFiles>
  GetVectorStoreFiles(const std::u16string& aVectorStoreName);
  // Finds the store (creating it when missing), uploads the local file aFilename with purpose
  // "assistants" unless the store already holds a file of that name and size, attaches it to
  // the store and points the current assistant's file search at the store. The modify request
  // sends only the tool resources, so the assistant's other settings (its temperature and top-p
  // among them) stay as they are. Raises EozkAI_OpenAI_Assistant before anything is sent when
  // there is no current assistant, and when there are no vector stores.
  bool UploadVectorStoreFile(const std::u16string& aVectorStoreName,
                             const std::u16string& aFilename);

  // --- Conversations, models and stored files (ozkAI_OpenAI_Audio_Assistant_Conversations.cpp)

  // Continues a thread that this component, or an earlier run of the program, held, and makes
  // it the current one: a thread or conversation that the service keeps is fetched (GetThread);
  // one that only the component kept (a chain of responses, a chat history) is made again from
  // aHistory, a chain continuing after the response aLastResponseId.
  TozkOpenAIClass_Thread* ResumeThread(const std::u16string& aThreadId,
                                       const std::vector<TozkAI_OpenAI_HistoryMessage>& aHistory,
                                       const std::u16string& aLastResponseId);
  // The messages of a thread as the service keeps them, oldest first (at most 100), each
  // decoded as Answer gives it; false (and none) where the service keeps no such thread (a
  // chain, a chat history, a server without conversations).
  bool ServiceHistory(const std::u16string& aThreadId,
                      std::vector<TozkAI_OpenAI_HistoryMessage>& aHistory);
  // The newest response of the current thread where it is a chain of responses; empty
  // otherwise.
  std::u16string ChainResponseId() const;
  // Deletes a thread or conversation of the API aAPI that the service keeps (a 404 counts as
  // deleted); nothing for one that only the component kept. The current API and thread stay.
  void DeleteServiceThread(TozkAI_OpenAI_API aAPI, const std::u16string& aThreadId);
  // The ids of the server's models, sorted; none when it lists none or has no model list (404).
  std::vector<std::u16string> ListModels();
  // The name of an uploaded file (asked of the service once per file; its id when the service
  // does not say).
  std::u16string FileNameOf(const std::u16string& aFileId) { return CitedFileName(aFileId, u""); }
  // Removes the file aFileId from the store aVectorStoreName and deletes the uploaded file (a
  // file already gone counts as removed). Raises EozkAI_OpenAI_Assistant when there is no such
  // store.
  void RemoveVectorStoreFile(const std::u16string& aVectorStoreName, const std::u16string& aFileId);

  // Why a run that the wait returned gave no answer: empty for a "completed" run; otherwise its
  // status, followed by ": " and its last error's message when it carries one (for example
  // "failed: Rate limit reached", "in_progress", or "" status shown as "(no status)").
  static std::u16string RunProblem(TozkOpenAIClass_Run& aRun);

  // The exception being handled, in plain words that say what failed and where (see
  // DescribeCurrentError); call it only inside a catch block.
  std::u16string DescribeCurrentError() const;

 protected:
  virtual TozkOpenAIClass_Assistant* DoCreateAssistant();
  virtual TozkOpenAIClass_Assistant* DoGetAssistant(const std::u16string& aAssistantId);
  virtual TozkOpenAIClass_Thread* DoCreateThread();
  virtual TozkOpenAIClass_Thread* DoGetThread(const std::u16string& aThreadId);
  virtual std::unique_ptr<TozkOpenAIClass_VectorStore>
  DoFindOrCreateVectorStore(const std::u16string& aVectorStoreName);
  virtual std::unique_ptr<TozkOpenAIClass_VectorStore>
  DoFindVectorStore(const std::u16string& aVectorStoreName);
  // The pause between two status polls of CreateRunAndWait; tests replace it to record the
  // pauses instead of sleeping. The component's own ends early on a cancel.
  virtual void DoPollPause(uint32_t aMilliseconds);
  // A client whose requests honour the cancel flag (TozkAI_OpenAI_CancellableClient).
  std::unique_ptr<TozkHTTP_API_OpenAI> DoCreateOpenAI() override;
  // The pause to make before the next status poll, given the one the schedule would make (50,
  // then doubling up to 1000 milliseconds): what the last answer (the run's creation or its
  // last status read) asks for in its "openai-poll-after-ms" header, as the service's own
  // clients do, from 1 to 60000 milliseconds; the schedule's pause where no such hint came.
  // The wait still never pauses past its time-out.
  virtual uint32_t DoNextPollPause(uint32_t aScheduled);

 private:
  // IozkAI_OpenAI_BackendHost
  TozkHTTP_API_OpenAI& Client() override { return *GetOpenAI(); }
  const TozkAI_OpenAI_Assistant_Options& Options() const override { return *FAssistantOptions; }
  void PollPause(uint32_t aMilliseconds) override { DoPollPause(aMilliseconds); }
  uint32_t NextPollPause(uint32_t aScheduled) override { return DoNextPollPause(aScheduled); }
  void StopOnService(const std::function<void()>& aStop) override;
  bool ServiceStopExpired() const override;

  // The id of FAssistant; raises EozkAI_OpenAI_Assistant when there is none.
  const std::u16string& CurrentAssistantId(const char16_t* aOperation) const;
  // Raises EozkAI_OpenAI_Assistant when there are no vector stores.
  void NeedVectorStores(const char16_t* aOperation) const;
  // The id of a file of the store aVectorStoreId with the name and size of the local file
  // aFilename; empty when there is none.
  std::u16string StoredCopyOf(const std::u16string& aVectorStoreId,
                              const std::u16string& aFilename);
  // The name of a cited file (see Answer).
  std::u16string CitedFileName(const std::u16string& aFileId, const std::u16string& aHint);

  std::unique_ptr<TozkAI_OpenAI_Assistant_Options> FAssistantOptions;
  std::unique_ptr<TozkAI_OpenAI_Backend> FBackend;
  std::unique_ptr<TozkOpenAIClass_Assistant> FAssistant;
  std::unique_ptr<TozkOpenAIClass_Thread> FThread;
  std::u16string FVectorStoreName;
  std::vector<std::u16string> FNextMessageAttachments;
  TozkAI_OpenAI_CancelFlag FCancel;
  int FServiceStopTimeout = 3000;
  // When the running StopOnService must end (monotonic milliseconds).
  uint64_t FServiceStopEnd = 0;
  // File names of cited files, by id, as the service gave them.
  std::map<std::u16string, std::u16string> FFileNames;
};
