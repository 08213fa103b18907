// OpenAI object model, batches: the creation request, the batch with its counts, errors and
// usage, the list of batches, and the JSONL lines of a batch's files: the requests of its input
// file (written here) and the answers and errors of its output and error files (read here).
#pragma once

#include <vector>

#include "openai/ozkHTTP_API_OpenAI_ModelBase.h"

// The body of "create batch". "completion_window" defaults to "24h", the one window the API
// has; metadata entries are name=value lines.
class TozkOpenAIClass_Request_Batch : public TozkOpenAIClass {
 public:
  TozkOpenAIClass_Request_Batch();
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_Request_Batch, TozkOpenAIClass)

  const std::u16string& InputFileId() const { return FInputFileId; }
  void SetInputFileId(std::u16string aValue) { FInputFileId = std::move(aValue); }
  // The path every line of the input file posts to, such as "/v1/chat/completions".
  const std::u16string& Endpoint() const { return FEndpoint; }
  void SetEndpoint(std::u16string aValue) { FEndpoint = std::move(aValue); }
  const std::u16string& CompletionWindow() const { return FCompletionWindow; }
  void SetCompletionWindow(std::u16string aValue) { FCompletionWindow = std::move(aValue); }
  TStringList* MetaData() { return Lazy(FMetaData); }
  // Seconds after their creation that the output and error files expire; 0 writes nothing.
  int64_t OutputExpiresAfterSeconds() const { return FOutputExpiresAfterSeconds; }
  void SetOutputExpiresAfterSeconds(int64_t aValue) { FOutputExpiresAfterSeconds = aValue; }

 protected:
  void DoWriteJSON() override;

 private:
  std::u16string FInputFileId;
  std::u16string FEndpoint;
  std::u16string FCompletionWindow;
  std::unique_ptr<TStringList> FMetaData;
  int64_t FOutputExpiresAfterSeconds = 0;
};

class TozkOpenAIClass_BatchRequestCounts : public TozkOpenAIClass {
 public:
  TozkOpenAIClass_BatchRequestCounts() = default;
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_BatchRequestCounts, TozkOpenAIClass)

  int64_t Total() const { return FTotal; }
  int64_t Completed() const { return FCompleted; }
  int64_t Failed() const { return FFailed; }

 protected:
  void DoReadJSON() override;

 private:
  int64_t FTotal = 0;
  int64_t FCompleted = 0;
  int64_t FFailed = 0;
};

// One fault of a batch that failed its validation; Line is the input line (0 when none).
class TozkOpenAIClass_BatchError : public TozkOpenAIClass {
 public:
  TozkOpenAIClass_BatchError() = default;
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_BatchError, TozkOpenAIClass)

  const std::u16string& Code() const { return FCode; }
  const std::u16string& _Message() const { return F_Message; }
  const std::u16string& Param() const { return FParam; }
  int64_t Line() const { return FLine; }

 protected:
  void DoReadJSON() override;

 private:
  std::u16string FCode;
  std::u16string F_Message;
  std::u16string FParam;
  int64_t FLine = 0;
};

using TozkOpenAIArray_BatchErrors = std::vector<std::unique_ptr<TozkOpenAIClass_BatchError>>;

class TozkOpenAIClass_BatchUsage : public TozkOpenAIClass {
 public:
  TozkOpenAIClass_BatchUsage() = default;
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_BatchUsage, TozkOpenAIClass)

  int64_t InputTokens() const { return FInputTokens; }
  int64_t CachedTokens() const { return FCachedTokens; }
  int64_t OutputTokens() const { return FOutputTokens; }
  int64_t ReasoningTokens() const { return FReasoningTokens; }
  int64_t TotalTokens() const { return FTotalTokens; }

 protected:
  void DoReadJSON() override;

 private:
  int64_t FInputTokens = 0;
  int64_t FCachedTokens = 0;
  int64_t FOutputTokens = 0;
  int64_t FReasoningTokens = 0;
  int64_t FTotalTokens = 0;
};

class TozkOpenAIClass_Batch : public TozkOpenAIClass {
 public:
  TozkOpenAIClass_Batch() = default;
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_Batch, TozkOpenAIClass)

  const std::u16string& Id() const { return FId; }
  const std::u16string& _Object() const { return F_Object; }
  const std::u16string& Endpoint() const { return FEndpoint; }
  const std::u16string& Model() const { return FModel; }
  // The faults of a batch that failed before it ran (the member "errors" and its "data").
  const TozkOpenAIArray_BatchErrors& Errors() const { return FErrors; }
  const std::u16string& InputFileId() const { return FInputFileId; }
  const std::u16string& CompletionWindow() const { return FCompletionWindow; }
  // "validating", "failed", "in_progress", "finalizing", "completed", "expired", "cancelling"
  // or "cancelled".
  const std::u16string& Status() const { return FStatus; }
  const std::u16string& OutputFileId() const { return FOutputFileId; }
  const std::u16string& ErrorFileId() const { return FErrorFileId; }
  int64_t CreatedAt() const { return FCreatedAt; }
  int64_t InProgressAt() const { return FInProgressAt; }
  int64_t ExpiresAt() const { return FExpiresAt; }
  int64_t FinalizingAt() const { return FFinalizingAt; }
  int64_t CompletedAt() const { return FCompletedAt; }
  int64_t FailedAt() const { return FFailedAt; }
  int64_t ExpiredAt() const { return FExpiredAt; }
  int64_t CancellingAt() const { return FCancellingAt; }
  int64_t CancelledAt() const { return FCancelledAt; }
  // Created on first read.
  TozkOpenAIClass_BatchRequestCounts* RequestCounts() { return Lazy(FRequestCounts); }
  // Created on first read.
  TozkOpenAIClass_BatchUsage* Usage() { return Lazy(FUsage); }
  TStringList* MetaData() { return Lazy(FMetaData); }

 protected:
  void DoReadJSON() override;

 private:
  std::u16string FId;
  std::u16string F_Object;
  std::u16string FEndpoint;
  std::u16string FModel;
  TozkOpenAIArray_BatchErrors FErrors;
  std::u16string FInputFileId;
  std::u16string FCompletionWindow;
  std::u16string FStatus;
  std::u16string FOutputFileId;
  std::u16string FErrorFileId;
  int64_t FCreatedAt = 0;
  int64_t FInProgressAt = 0;
  int64_t FExpiresAt = 0;
  int64_t FFinalizingAt = 0;
  int64_t FCompletedAt = 0;
  int64_t FFailedAt = 0;
  int64_t FExpiredAt = 0;
  int64_t FCancellingAt = 0;
  int64_t FCancelledAt = 0;
  std::unique_ptr<TozkOpenAIClass_BatchRequestCounts> FRequestCounts;
  std::unique_ptr<TozkOpenAIClass_BatchUsage> FUsage;
  std::unique_ptr<TStringList> FMetaData;
};

using TozkOpenAIArray_Batches = std::vector<std::unique_ptr<TozkOpenAIClass_Batch>>;

class TozkOpenAIClass_Response_List_Batches
    : public TozkOpenAIClass_Response_ListOf<TozkOpenAIClass_Batch> {
 public:
  TozkOpenAIClass_Response_List_Batches() = default;
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_Response_List_Batches,
                          TozkOpenAIClass_Response_ListOf<TozkOpenAIClass_Batch>)

  TozkOpenAIArray_Batches& Data() { return FItems; }
  const TozkOpenAIArray_Batches& Data() const { return FItems; }
};

// --- The lines of a batch's files ------------------------------------------------------------

// One request of an input file: {"custom_id":..,"method":"POST","url":..,"body":{..}}. Body is
// the JSON text of the request object (AsString of a chat completion request, for example).
class TozkOpenAIClass_BatchInputLine : public TozkOpenAIClass {
 public:
  TozkOpenAIClass_BatchInputLine();
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_BatchInputLine, TozkOpenAIClass)

  const std::u16string& CustomId() const { return FCustomId; }
  void SetCustomId(std::u16string aValue) { FCustomId = std::move(aValue); }
  const std::u16string& Method() const { return FMethod; }
  void SetMethod(std::u16string aValue) { FMethod = std::move(aValue); }
  const std::u16string& Url() const { return FUrl; }
  void SetUrl(std::u16string aValue) { FUrl = std::move(aValue); }
  const std::u16string& Body() const { return FBody; }
  void SetBody(std::u16string aValue) { FBody = std::move(aValue); }

 protected:
  void DoReadJSON() override;
  void DoWriteJSON() override;

 private:
  std::u16string FCustomId;
  std::u16string FMethod;
  std::u16string FUrl;
  std::u16string FBody;
};

using TozkOpenAIArray_BatchInputLines =
    std::vector<std::unique_ptr<TozkOpenAIClass_BatchInputLine>>;

// One line of an output or an error file: the answer to the request CustomId, with its status
// and body, or the error that kept it from one.
class TozkOpenAIClass_BatchOutputLine : public TozkOpenAIClass {
 public:
  TozkOpenAIClass_BatchOutputLine() = default;
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_BatchOutputLine, TozkOpenAIClass)

  const std::u16string& Id() const { return FId; }
  const std::u16string& CustomId() const { return FCustomId; }
  // 0 when the line carries no response.
  int32_t StatusCode() const { return FStatusCode; }
  const std::u16string& RequestId() const { return FRequestId; }
  // The JSON text of the response's body; empty when the line carries no response.
  const std::u16string& Body() const { return FBody; }
  // Empty when the request was answered.
  const std::u16string& ErrorCode() const { return FErrorCode; }
  const std::u16string& ErrorMessage() const { return FErrorMessage; }

 protected:
  void DoReadJSON() override;

 private:
  std::u16string FId;
  std::u16string FCustomId;
  int32_t FStatusCode = 0;
  std::u16string FRequestId;
  std::u16string FBody;
  std::u16string FErrorCode;
  std::u16string FErrorMessage;
};

using TozkOpenAIArray_BatchOutputLines =
    std::vector<std::unique_ptr<TozkOpenAIClass_BatchOutputLine>>;

// The text of an input file: each line's JSON followed by LF. A line without a custom id, a
// URL or a body that is a JSON object raises EozkOpenAIValueError naming the line (from 1).
std::u16string OpenAIBatchInputText(const TozkOpenAIArray_BatchInputLines& aLines);
// The lines of an output or an error file (LF or CR LF between lines, blank lines skipped).
// A line that is not a JSON object raises EozkOpenAIValueError naming the line (from 1).
TozkOpenAIArray_BatchOutputLines OpenAIBatchOutputLines(std::u16string_view aText);
