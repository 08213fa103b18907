// A tool loop over responses: functions of the caller, bound to C++ callables, offered to the
// model as function tools. Run sends the request, answers every function call of the response
// with the callable's output (a "function_call_output" item naming the call's "call_id"), and
// sends again, until a response calls no function or the round limit is reached.
//
// How the rounds carry the conversation: with a conversation set, each round sends only the
// outputs (the conversation holds the rest); with the service storing responses (Store not set
// to false) each round names the last response as "previous_response_id" and sends the outputs;
// with Store false each round sends the whole transcript: the input so far, the response's
// output items as they were read, and the outputs. A tool_choice that forces a call ("required"
// or a named function) holds for the first round only; later rounds use "auto", so that the
// model can answer.
//
// Ownership: the loop keeps a reference to the client, which must outlive it. The request
// passed to Run is changed: it gets the loop's function tools, and ends as the last request
// sent; from the second round on its document is written anew from its fields, so members of a
// request read from text that no field holds are not sent again.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/ozkException.h"
#include "openai/ozkHTTP_API_OpenAI_Client.h"
#include "openai/ozkHTTP_API_OpenAI_ResponsesTools.h"

// Answers one call: given its arguments (decoded JSON text), gives the output as plain text (the
// loop escapes it). What it raises ends the loop and reaches Run's caller.
using TozkOpenAIFunctionCallable = std::function<std::u16string(const std::u16string& aArguments)>;

// The loop cannot go on: the model called a function the loop does not have, or it still calls
// functions after the last round.
class EozkOpenAIToolLoopError : public Exception {
 public:
  using Exception::Exception;
};

class TozkOpenAIResponseToolLoop {
 public:
  static constexpr int DefaultMaxRounds = 8;

  explicit TozkOpenAIResponseToolLoop(TozkHTTP_API_OpenAI& aClient) : FClient(aClient) {}
  TozkOpenAIResponseToolLoop(const TozkOpenAIResponseToolLoop&) = delete;
  TozkOpenAIResponseToolLoop& operator=(const TozkOpenAIResponseToolLoop&) = delete;

  // Adds a function. aDescription is free text (escaped by the caller, as the model's text
  // fields are), aParameters the JSON schema of its arguments. The tool returned (owned by the
  // loop) takes further settings, such as Strict.
  TozkOpenAIClass_ResponseTool_Function& AddFunction(const std::u16string& aName,
                                                     const std::u16string& aDescription,
                                                     const std::u16string& aParameters,
                                                     TozkOpenAIFunctionCallable aCallable);

  // The number of requests Run may send at most; at least 1.
  int MaxRounds() const { return FMaxRounds; }
  void SetMaxRounds(int aValue) { FMaxRounds = aValue < 1 ? 1 : aValue; }

  // Each response as it comes, the last one included (for a caller that shows progress).
  std::function<void(TozkOpenAIClass_Response& aResponse)> OnResponse;

  // Runs the loop and returns the first response that calls no function. Raises
  // EozkOpenAIToolLoopError when the model calls an unknown function or still calls functions
  // in the response of the last round; the client's errors and the callables' pass through.
  std::unique_ptr<TozkOpenAIClass_Response> Run(TozkOpenAIClass_Request_Response& aRequest);
  // The requests that the last Run sent.
  int Rounds() const { return FRounds; }

 private:
  struct TFunction {
    std::unique_ptr<TozkOpenAIClass_ResponseTool_Function> Tool;
    TozkOpenAIFunctionCallable Callable;
  };

  const TFunction* Find(const std::u16string& aName) const;
  void OfferTools(TozkOpenAIClass_Request_Response& aRequest) const;
  // The next round's request, answering aCalls of aResponse with aOutputs.
  static void NextRound(TozkOpenAIClass_Request_Response& aRequest,
                        TozkOpenAIClass_Response& aResponse,
                        TozkOpenAIArray_ResponseItems aOutputs);

  TozkHTTP_API_OpenAI& FClient;
  std::vector<TFunction> FFunctions;
  int FMaxRounds = DefaultMaxRounds;
  int FRounds = 0;
};
