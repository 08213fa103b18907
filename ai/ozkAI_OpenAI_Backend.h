// The workflow behind the assistant component, one backend per service API: fetch or create the
// assistant, open or continue a thread, add the user's text, run and wait (or stream), list the
// run's answers, find or create a vector store, upload and attach, list its files.
//
// Each backend states what it can do as data (TozkAI_OpenAI_Capabilities). The component, its
// UnavailableTools and the window ask those flags instead of naming the API, and a backend lowers
// a flag when the server lacks a feature (no conversations: a chain of responses; no vector
// stores: no file search), so a missing feature never fails an action that does not need it.
//
// MakeBackend is the one place that maps an API to its backend.
//
// Ownership: the component owns its backend; a backend holds a reference to its host (the
// component), valid for the backend's life. Every object a backend returns is new and owned by
// the caller.
//
// Threads: a backend is used from one thread at a time. Only the run context's cancel flag may be
// set from another thread; a backend that sees it stops at its next request (or the request in
// flight ends), and where Capabilities().ServiceCancel says so it then stops the run on the
// service too, through the host's StopOnService.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ai/ozkAI_OpenAI_Attachments.h"
#include "ai/ozkAI_OpenAI_Cancel.h"
#include "openai/ozkHTTP_API_OpenAI.h"

class TozkAI_OpenAI_Assistant_Options;

// A message of a conversation: "user" or "assistant", and its text as the user reads it.
struct TozkAI_OpenAI_HistoryMessage {
  std::u16string Role;
  std::u16string Text;
};

// The service API that the workflow speaks.
enum TozkAI_OpenAI_API { oaapiAssistants = 0, oaapiResponses = 1, oaapiChatCompletions = 2 };

// What a backend can do with the server it talks to. A flag can go down while the backend
// lives (a feature the server turned out not to have); it never goes up again.
struct TozkAI_OpenAI_Capabilities {
  // The assistant is an object of the service (created, fetched by id); otherwise it is the
  // local configuration and costs no request.
  bool ServiceAssistant = false;
  // Threads or conversations are kept by the service; otherwise the component keeps the
  // conversation (a chain of responses, or a history sent whole with each request).
  bool ServiceThreads = false;
  bool VectorStores = false;
  bool FileSearch = false;
  bool CodeInterpreter = false;
  bool Functions = false;
  // Answers can arrive piece by piece (the run context's OnTextDelta).
  bool Streaming = false;
  // A run can be stopped on the service while it is going.
  bool ServiceCancel = false;
};

// What one run is given besides its thread: where streamed pieces go (none: not streamed), where
// the status of a run that is waited for goes after each read ("queued", "in_progress"; none:
// not reported), and the flag that stops it. Both events are called on the thread of the run.
struct TozkAI_OpenAI_RunContext {
  TozkOpenAITextDeltaEvent OnTextDelta;
  std::function<void(const std::u16string& aStatus)> OnStatus;
  const TozkAI_OpenAI_CancelFlag* Cancel = nullptr;
  bool Cancelled() const { return Cancel && Cancel->Cancelled(); }
};

// What a backend needs of the component that owns it.
class IozkAI_OpenAI_BackendHost {
 public:
  virtual ~IozkAI_OpenAI_BackendHost() = default;
  // The REST client with the component's current options.
  virtual TozkHTTP_API_OpenAI& Client() = 0;
  virtual const TozkAI_OpenAI_Assistant_Options& Options() const = 0;
  // The vector store that file search reads, by name; empty for none.
  virtual const std::u16string& VectorStoreName() const = 0;
  // The pause between two status reads of a run (the component's protected step).
  virtual void PollPause(uint32_t aMilliseconds) = 0;
  // The pause to make before the next status read, given the one the schedule would make.
  virtual uint32_t NextPollPause(uint32_t aScheduled) = 0;
  // Runs aStop, the requests that stop on the service what a cancelled run started: they go
  // through although the action is cancelled, without retries and within a short time in all
  // (ServiceStopExpired); whatever they raise is dropped, the cancel stands in any case. An
  // abandoned action ends them at once.
  virtual void StopOnService(const std::function<void()>& aStop) = 0;
  virtual bool ServiceStopExpired() const = 0;
};

class TozkAI_OpenAI_Backend {
 public:
  virtual ~TozkAI_OpenAI_Backend();
  TozkAI_OpenAI_Backend(const TozkAI_OpenAI_Backend&) = delete;
  TozkAI_OpenAI_Backend& operator=(const TozkAI_OpenAI_Backend&) = delete;

  TozkAI_OpenAI_API API() const { return FAPI; }
  // "Assistants v2", "Responses", "Chat Completions".
  const char16_t* Name() const;
  const TozkAI_OpenAI_Capabilities& Capabilities() const { return FCapabilities; }

  // --- Assistant and thread ---
  virtual std::unique_ptr<TozkOpenAIClass_Assistant> CreateAssistant() = 0;
  virtual std::unique_ptr<TozkOpenAIClass_Assistant>
  GetAssistant(const std::u16string& aAssistantId) = 0;
  virtual std::unique_ptr<TozkOpenAIClass_Thread> CreateThread() = 0;
  virtual std::unique_ptr<TozkOpenAIClass_Thread> GetThread(const std::u16string& aThreadId) = 0;
  // A thread held before: fetched where the service keeps it (GetThread); a backend that keeps
  // threads itself makes it again from aHistory (see the component's ResumeThread).
  virtual std::unique_ptr<TozkOpenAIClass_Thread>
  ResumeThread(const std::u16string& aThreadId,
               const std::vector<TozkAI_OpenAI_HistoryMessage>& /*aHistory*/,
               const std::u16string& /*aLastResponseId*/) {
    return GetThread(aThreadId);
  }
  // Whether the service keeps aThreadId (so that its messages can be listed and it can be
  // deleted there).
  virtual bool ServiceKeeps(const std::u16string& /*aThreadId*/) const {
    return Capabilities().ServiceThreads;
  }
  // The newest response of the current thread where it is a chain of responses.
  virtual std::u16string ChainResponseId() const { return std::u16string(); }
  // Deletes a thread that the service keeps.
  virtual void DeleteThread(const std::u16string& aThreadId);
  // The messages of a thread that the service keeps, oldest first; false where it keeps none.
  virtual bool ListHistory(const std::u16string& /*aThreadId*/,
                           std::vector<TozkAI_OpenAI_HistoryMessage>& /*aHistory*/) {
    return false;
  }

  // --- Messages and runs ---
  // aText is free text, as the user wrote it; aAttachments (checked by InspectAttachments)
  // go with it, images as image inputs and other files as file inputs of the API.
  virtual std::unique_ptr<TozkOpenAIClass_Message>
  AddMessage(const std::u16string& aThreadId, const std::u16string& aText,
             const std::u16string& aRole,
             const std::vector<TozkAI_OpenAI_Attachment>& aAttachments) = 0;
  // Starts a run of the assistant aAssistantId on the thread. Backends that answer in the one
  // request return the answered run.
  virtual std::unique_ptr<TozkOpenAIClass_Run>
  StartRun(const std::u16string& aThreadId, const std::u16string& aAssistantId,
           const TozkAI_OpenAI_RunContext& aContext) = 0;
  // Starts a run and waits while it is queued or in progress, for at most aBudget milliseconds
  // measured after each status read (see the component's CreateRunAndWait).
  virtual std::unique_ptr<TozkOpenAIClass_Run> RunAndWait(const std::u16string& aThreadId,
                                                          const std::u16string& aAssistantId,
                                                          uint32_t aBudget,
                                                          const TozkAI_OpenAI_RunContext& aContext);
  virtual std::unique_ptr<TozkOpenAIClass_Run> GetRun(const std::u16string& aThreadId,
                                                      const std::u16string& aRunId) = 0;
  // Asks the service to stop the run; only with Capabilities().ServiceCancel.
  virtual std::unique_ptr<TozkOpenAIClass_Run> CancelRun(const std::u16string& aThreadId,
                                                         const std::u16string& aRunId);
  virtual std::unique_ptr<TozkOpenAIClass_Response_List_Messages>
  ListMessages(const std::u16string& aThreadId, const std::u16string& aRunId, int32_t aLimit,
               const std::u16string& aOrder, const std::u16string& aAfter,
               const std::u16string& aBefore) = 0;

  // --- Vector stores (none without Capabilities().VectorStores, and no request) ---
  // The newest store of that name among the 20 newest. A server that answers the store
  // endpoints with 404 has none: the capability goes down and nothing is found.
  std::unique_ptr<TozkOpenAIClass_VectorStore> FindVectorStore(const std::u16string& aName);
  std::unique_ptr<TozkOpenAIClass_VectorStore> CreateVectorStore(const std::u16string& aName);
  std::unique_ptr<TozkOpenAIClass_Response_List_VectorStoreFiles>
  ListVectorStoreFiles(const std::u16string& aVectorStoreId);
  // Makes the store the one that file search reads for the assistant aAssistantId; raises
  // EozkAI_OpenAI_Assistant where there are no vector stores.
  virtual void AttachVectorStore(const std::u16string& aVectorStoreId,
                                 const std::u16string& aAssistantId);
  // The component looked the store aName up and found aVectorStoreId (empty: none); a backend
  // that reads the store by name keeps it instead of looking again.
  virtual void NoteVectorStore(const std::u16string& /*aName*/,
                               const std::u16string& /*aVectorStoreId*/) {}
  // Why there are no vector stores here, for an error message ("Chat Completions", "the server
  // at http://...").
  std::u16string NoVectorStoresWhere() const;

 protected:
  TozkAI_OpenAI_Backend(IozkAI_OpenAI_BackendHost& aHost, TozkAI_OpenAI_API aAPI,
                        const TozkAI_OpenAI_Capabilities& aCapabilities);

  // The server turned out to lack conversations, or vector stores (and so file search).
  void LowerServiceThreads() { FCapabilities.ServiceThreads = false; }
  // The server refused a streamed request: answers come whole (polled or in one response).
  void LowerStreaming() { FCapabilities.Streaming = false; }
  // Whether aError, raised by a streamed request before anything arrived, says that the server
  // does not stream that endpoint (400, 415 or 501): the request is then made again unstreamed.
  static bool IsStreamRefused(const std::exception_ptr& aError);
  void LowerVectorStores();
  // The instructions as the user wrote them: the lines joined by CR LF, without a final break.
  std::u16string InstructionsText() const;
  // Uploads an attached file with aPurpose ("user_data", "vision", "assistants") and returns
  // the id of the copy; raises EozkAI_OpenAI_Assistant naming the file when none came back.
  std::u16string UploadAttachment(const TozkAI_OpenAI_Attachment& aAttachment,
                                  const char16_t* aPurpose);

  IozkAI_OpenAI_BackendHost& FHost;

 private:
  TozkAI_OpenAI_API FAPI;
  TozkAI_OpenAI_Capabilities FCapabilities;
  // Lowered by the server (a 404), as opposed to absent from the API.
  bool FVectorStoresMissing = false;
};

// The backend of aAPI; an unknown value gives the Assistants backend.
std::unique_ptr<TozkAI_OpenAI_Backend> MakeBackend(TozkAI_OpenAI_API aAPI,
                                                   IozkAI_OpenAI_BackendHost& aHost);
