// OpenAI object model, streamed chat completions: the chunks of a streamed answer
// ("chat.completion.chunk", one per server-sent event until "data: [DONE]"), the assembly of
// the completion from them, the callbacks that receive them, and the error of a stream that
// broke off.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "http/ozkHTTP_SSE.h"
#include "openai/ozkHTTP_API_OpenAI_ChatParts.h"
#include "openai/ozkHTTP_API_OpenAI_Endpoints_Chat.h"

// --- Chunks (read only) --------------------------------------------------------------------------

// What a chunk adds to the message of a choice. Content and Refusal are pieces of the text;
// each tool call is a piece of the call at its _Index (the first piece of a call carries its id,
// type and name, the later ones more of its arguments).
class TozkOpenAIClass_ChatCompletion_Delta : public TozkOpenAIClass_Chat {
 public:
  TozkOpenAIClass_ChatCompletion_Delta() = default;
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_ChatCompletion_Delta, TozkOpenAIClass_Chat)

  const std::u16string& Role() const { return FRole; }
  const std::u16string& Content() const { return FContent; }
  const std::u16string& Refusal() const { return FRefusal; }
  const TozkOpenAIArray_ChatCompletion_ToolCalls& ToolCalls() const { return FToolCalls; }
  // Pieces of the deprecated "function_call".
  bool HasFunctionCall() const { return FHasFunctionCall; }
  const std::u16string& FunctionCallName() const { return FFunctionCallName; }
  const std::u16string& FunctionCallArguments() const { return FFunctionCallArguments; }

 protected:
  void DoReadJSON() override;

 private:
  std::u16string FRole;
  std::u16string FContent;
  std::u16string FRefusal;
  TozkOpenAIArray_ChatCompletion_ToolCalls FToolCalls;
  bool FHasFunctionCall = false;
  std::u16string FFunctionCallName;
  std::u16string FFunctionCallArguments;
};

class TozkOpenAIClass_ChatCompletion_ChunkChoice : public TozkOpenAIClass_Chat {
 public:
  TozkOpenAIClass_ChatCompletion_ChunkChoice() = default;
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_ChatCompletion_ChunkChoice, TozkOpenAIClass_Chat)

  int32_t _Index() const { return F_Index; }
  // Empty until the choice's last chunk.
  const std::u16string& FinishReason() const { return FFinishReason; }
  // None when the chunk has no "delta".
  TozkOpenAIClass_ChatCompletion_Delta* Delta() const { return FDelta.get(); }
  // None when "logprobs" is absent or null.
  TozkOpenAIClass_ChatCompletion_Logprobs* Logprobs() const { return FLogprobs.get(); }

 protected:
  void DoReadJSON() override;

 private:
  int32_t F_Index = 0;
  std::u16string FFinishReason;
  std::unique_ptr<TozkOpenAIClass_ChatCompletion_Delta> FDelta;
  std::unique_ptr<TozkOpenAIClass_ChatCompletion_Logprobs> FLogprobs;
};

using TozkOpenAIArray_ChatCompletion_ChunkChoices =
    std::vector<std::unique_ptr<TozkOpenAIClass_ChatCompletion_ChunkChoice>>;

// One chunk of a streamed answer. The usage chunk that "stream_options" asks for has no choices
// and carries Usage; the chunks before it hold null there (none). A chunk that reports an error
// (an "error" object) has ErrorMessage set.
class TozkOpenAIClass_ChatCompletion_Chunk : public TozkOpenAIClass_Chat {
 public:
  TozkOpenAIClass_ChatCompletion_Chunk() = default;
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_ChatCompletion_Chunk, TozkOpenAIClass_Chat)

  const std::u16string& Id() const { return FId; }
  const std::u16string& _Object() const { return F_Object; }
  int32_t Created() const { return FCreated; }
  const std::u16string& Model() const { return FModel; }
  const std::u16string& SystemFingerprint() const { return FSystemFingerprint; }
  const std::u16string& ServiceTier() const { return FServiceTier; }
  const TozkOpenAIArray_ChatCompletion_ChunkChoices& Choices() const { return FChoices; }
  TozkOpenAIClass_ChatCompletion_Usage* Usage() const { return FUsage.get(); }
  bool IsError() const { return FIsError; }
  const std::u16string& ErrorCode() const { return FErrorCode; }
  const std::u16string& ErrorMessage() const { return FErrorMessage; }

 protected:
  void DoReadJSON() override;

 private:
  std::u16string FId;
  std::u16string F_Object;
  int32_t FCreated = 0;
  std::u16string FModel;
  std::u16string FSystemFingerprint;
  std::u16string FServiceTier;
  TozkOpenAIArray_ChatCompletion_ChunkChoices FChoices;
  std::unique_ptr<TozkOpenAIClass_ChatCompletion_Usage> FUsage;
  bool FIsError = false;
  std::u16string FErrorCode;
  std::u16string FErrorMessage;
};

// --- Assembly ------------------------------------------------------------------------------------

// Builds the completion that the chunks of one stream make, as the service's own clients do:
// per choice the role, the content and refusal pieces joined, each tool call gathered by its
// index (its id, type and name taken from the pieces that carry them, its arguments joined),
// the finish reason, and the log probabilities appended; the usage of the usage chunk; the id,
// model and the other members of the completion from the chunks that carry them.
class TozkOpenAIChatCompletionAssembly {
 public:
  // aMaxSize bounds the text gathered (bytes of UTF-16 text, 0 or less: no bound); past it Add
  // raises EIdResponseTooLarge, so a server that never ends a stream cannot take all memory.
  explicit TozkOpenAIChatCompletionAssembly(int64_t aMaxSize = 0) : FMaxSize(aMaxSize) {}

  void Add(const TozkOpenAIClass_ChatCompletion_Chunk& aChunk);
  int ChunkCount() const { return FChunkCount; }
  // The completion as far as it has arrived, as the JSON text of a "chat.completion".
  std::u16string Text() const;
  // The completion as far as it has arrived.
  std::unique_ptr<TozkOpenAIClass_Response_ChatCompletion> Completion() const;

 private:
  struct TCall {
    std::u16string Id;
    std::u16string Type;
    std::u16string Name;
    std::u16string Arguments;
  };
  struct TChoice {
    std::u16string Role;
    std::u16string Content;
    bool HasContent = false;
    std::u16string Refusal;
    bool HasRefusal = false;
    std::u16string FinishReason;
    std::map<int32_t, TCall> Calls;
    bool HasFunctionCall = false;
    std::u16string FunctionName;
    std::u16string FunctionArguments;
    bool HasLogprobs = false;
    std::vector<std::u16string> LogprobContent;
    std::vector<std::u16string> LogprobRefusal;
  };
  void Grow(size_t aCount);

  std::u16string FId;
  int32_t FCreated = 0;
  std::u16string FModel;
  std::u16string FSystemFingerprint;
  std::u16string FServiceTier;
  std::u16string FUsage;
  std::map<int32_t, TChoice> FChoices;
  int FChunkCount = 0;
  int64_t FSize = 0;
  int64_t FMaxSize;
};

// --- Callbacks -----------------------------------------------------------------------------------

// What a callback of a stream wants next: the following chunks, or the end of the stream. A
// stream that a callback stops ends cleanly: the completion gathered so far is the result.
enum TozkOpenAIChatStreamAction : uint8_t {
  ocsaContinue,
  ocsaStop,
};

// Each chunk as it arrives, typed.
using TozkOpenAIChatChunkEvent =
    std::function<TozkOpenAIChatStreamAction(const TozkOpenAIClass_ChatCompletion_Chunk& aChunk)>;
// Each piece of a choice's content (decoded) as it arrives, with the index of the choice.
using TozkOpenAIChatContentEvent =
    std::function<TozkOpenAIChatStreamAction(const std::u16string& aDelta, int32_t aChoice)>;

// --- Errors --------------------------------------------------------------------------------------

// A chat completion stream that broke off before "data: [DONE]": cut, silent past its limits,
// a chunk that is not JSON, or an error reported inside the stream. Partial holds what arrived
// before (never none). It is an EIdSSEError, as the executor's own stream errors are.
class EozkOpenAIChatStreamError : public EIdSSEError {
 public:
  EozkOpenAIChatStreamError(const std::u16string& aMessage,
                            std::shared_ptr<TozkOpenAIClass_Response_ChatCompletion> aPartial,
                            int aChunkCount, const std::u16string& aCode = std::u16string());

  // The completion as far as it arrived.
  TozkOpenAIClass_Response_ChatCompletion& Partial() const { return *FPartial; }
  int ChunkCount() const { return FChunkCount; }
  // The code of an error the service reported inside the stream; empty otherwise.
  const std::u16string& Code() const { return FCode; }

 private:
  std::shared_ptr<TozkOpenAIClass_Response_ChatCompletion> FPartial;
  int FChunkCount;
  std::u16string FCode;
};

// --- Reading a stream ----------------------------------------------------------------------------

// Takes the events of one stream, in order: each chunk is read, assembled and handed to the
// callbacks; "[DONE]" ends the stream. Take returns true when the stream is over (its end, or a
// callback's stop). It raises EozkOpenAIChatStreamError for a chunk that is not JSON or that
// reports an error, and passes on what the callbacks raise.
class TozkOpenAIChatStreamReader {
 public:
  TozkOpenAIChatStreamReader(TozkOpenAIChatChunkEvent aOnChunk,
                             TozkOpenAIChatContentEvent aOnContent, int64_t aMaxSize = 0);

  bool Take(const TozkSSEEvent& aEvent);
  // Whether "[DONE]" came, and whether a callback stopped the stream.
  bool Finished() const { return FFinished; }
  bool Stopped() const { return FStopped; }
  const TozkOpenAIChatCompletionAssembly& Assembly() const { return FAssembly; }
  // The error of a stream that broke off with aCause, holding what arrived.
  EozkOpenAIChatStreamError BrokeOff(const std::u16string& aCause,
                                     const std::u16string& aCode = std::u16string()) const;

 private:
  TozkOpenAIChatChunkEvent FOnChunk;
  TozkOpenAIChatContentEvent FOnContent;
  TozkOpenAIChatCompletionAssembly FAssembly;
  bool FFinished = false;
  bool FStopped = false;
};
