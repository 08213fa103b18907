// What the Responses and Chat Completions backends share: the assistant is the local
// configuration (no request), and the component keeps the current thread's messages and runs in
// a transcript, handed out in the assistants shapes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ai/ozkAI_OpenAI_Audio_Assistant_Transcript.h"
#include "ai/ozkAI_OpenAI_Backend.h"

class TozkAI_OpenAI_Backend_Local : public TozkAI_OpenAI_Backend {
 public:
  ~TozkAI_OpenAI_Backend_Local() override;

  // The assistant made from the options, with the tools that this backend offers.
  std::unique_ptr<TozkOpenAIClass_Assistant> CreateAssistant() override;
  // Any id gives the local assistant: it is the only one there is.
  std::unique_ptr<TozkOpenAIClass_Assistant> GetAssistant(const std::u16string&) override;
  // The current thread again; another thread that only the component kept is gone.
  std::unique_ptr<TozkOpenAIClass_Thread> GetThread(const std::u16string& aThreadId) override;
  // A thread that only the component kept is made again from aHistory (marked as sent, a chain
  // continuing after aLastResponseId); any other is fetched.
  std::unique_ptr<TozkOpenAIClass_Thread>
  ResumeThread(const std::u16string& aThreadId,
               const std::vector<TozkAI_OpenAI_HistoryMessage>& aHistory,
               const std::u16string& aLastResponseId) override;
  bool ServiceKeeps(const std::u16string& aThreadId) const override;
  std::u16string ChainResponseId() const override;
  // Kept in the transcript with its attachments, sent with the next request.
  std::unique_ptr<TozkOpenAIClass_Message>
  AddMessage(const std::u16string& aThreadId, const std::u16string& aText,
             const std::u16string& aRole,
             const std::vector<TozkAI_OpenAI_Attachment>& aAttachments) override;
  // The last run of the current thread, without a request; an older one is asked of the
  // service where it keeps runs (DoRetrieveRun).
  std::unique_ptr<TozkOpenAIClass_Run> GetRun(const std::u16string& aThreadId,
                                              const std::u16string& aRunId) override;
  std::unique_ptr<TozkOpenAIClass_Response_List_Messages>
  ListMessages(const std::u16string& aThreadId, const std::u16string& aRunId, int32_t aLimit,
               const std::u16string& aOrder, const std::u16string& aAfter,
               const std::u16string& aBefore) override;

 protected:
  using TozkAI_OpenAI_Backend::TozkAI_OpenAI_Backend;

  // Whether aThreadId names a thread that only the component keeps.
  static bool IsLocalThreadId(const std::u16string& aThreadId);
  // Makes aTranscript the current thread's and returns its thread object.
  std::unique_ptr<TozkOpenAIClass_Thread>
  StartThread(std::unique_ptr<TozkAI_OpenAI_Transcript> aTranscript, int64_t aCreatedAt);
  // A thread id that only the component knows, numbered from 1 with aPrefix.
  std::u16string NextLocalThreadId(const char16_t* aPrefix);
  // The transcript of aThreadId, which must be the current thread.
  TozkAI_OpenAI_Transcript& CurrentTranscript(const std::u16string& aThreadId,
                                              const char16_t* aOperation);
  // A thread that is not the current one and is kept by the service; none by default.
  virtual std::unique_ptr<TozkOpenAIClass_Thread> DoFetchThread(const std::u16string& aThreadId);
  // A run that is not the last one; none by default.
  virtual std::unique_ptr<TozkOpenAIClass_Run> DoRetrieveRun(TozkAI_OpenAI_Transcript& aThread,
                                                             const std::u16string& aRunId);

 private:
  std::unique_ptr<TozkOpenAIClass_Thread> ThreadObject() const;

  std::unique_ptr<TozkAI_OpenAI_Transcript> FTranscript;
  int64_t FThreadCreatedAt = 0;
  int64_t FLocalThreads = 0;
};
