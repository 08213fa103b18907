// A tool loop for chat completions: function tools bound to C++ callables. The loop asks for a
// completion, runs every function the model called with the arguments it gave, sends each
// output back as a tool message, and asks again, until the model answers without calling
// anything or the bound on rounds is reached.
//
// The conversation lives in the request: each round appends the assistant message with its
// tool calls and one tool message per call (with the call's id), so after Run the request holds
// the whole exchange and can be sent on. Only the first choice of a completion is followed.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/ozkException.h"
#include "openai/ozkHTTP_API_OpenAI_Client.h"

// A function the model may call. aArguments is the JSON text of the arguments as the model gave
// them (decoded; it may not even be JSON). The result is the output sent back to the model, as
// plain text: the loop escapes it. What the function raises ends the loop and reaches the
// caller of Run.
using TozkOpenAIChatToolFunction = std::function<std::u16string(const std::u16string& aArguments)>;

// The model still called tools when the loop reached its bound.
class EozkOpenAIChatToolLoopError : public Exception {
 public:
  using Exception::Exception;
};

class TozkOpenAIChatToolLoop {
 public:
  static constexpr int DefaultMaxRounds = 10;

  // Binds a function tool: aDescription is free text (escaped by the caller, as every text the
  // model writes out), aParameters the JSON schema of its arguments as JSON text (empty: none).
  // A name bound again replaces the earlier binding.
  void AddFunction(const std::u16string& aName, const std::u16string& aDescription,
                   const std::u16string& aParameters, TozkOpenAIChatToolFunction aFunction,
                   bool aStrict = false);
  int FunctionCount() const { return static_cast<int>(FFunctions.size()); }

  // Completions one Run asks for at most (at least 1).
  int MaxRounds() const { return FMaxRounds; }
  void SetMaxRounds(int aValue) { FMaxRounds = aValue < 1 ? 1 : aValue; }
  // Completions the last Run asked for.
  int Rounds() const { return FRounds; }

  // Set to read every completion as a stream (CreateChatCompletionStream) with these callbacks;
  // a request whose Stream() is on streams too.
  TozkOpenAIChatChunkEvent OnChunk;
  TozkOpenAIChatContentEvent OnContent;
  // Told of each call before its function runs (aName and aArguments decoded).
  std::function<void(const std::u16string& aName, const std::u16string& aArguments)> OnToolCall;

  // Adds the bound functions that aRequest does not list yet to its tools, then runs the loop
  // and returns the completion that called no tool. A call of a function that is not bound is
  // answered with a tool message that says so, and the loop goes on. Raises
  // EozkOpenAIChatToolLoopError when the completion of the last round still calls tools; the
  // errors of the client and of the functions pass through. In every case aRequest keeps the
  // messages of the rounds that were made.
  std::unique_ptr<TozkOpenAIClass_Response_ChatCompletion>
  Run(TozkHTTP_API_OpenAI& aClient, TozkOpenAIClass_Request_ChatCompletion& aRequest);

 private:
  struct TBinding {
    std::u16string Name;
    std::u16string Description;
    std::u16string Parameters;
    bool Strict = false;
    TozkOpenAIChatToolFunction Function;
  };
  const TBinding* Find(const std::u16string& aName) const;

  std::vector<TBinding> FFunctions;
  int FMaxRounds = DefaultMaxRounds;
  int FRounds = 0;
};
