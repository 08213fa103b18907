// The chat completions tool loop: the bound functions, the rounds, and the messages each round
// adds to the conversation.
#include "openai/ozkHTTP_API_OpenAI_ChatToolLoop.h"

#include "base/ozkFormat.h"

// The binding is built before the search so it can be moved either over an earlier binding of the
// same name or onto the end. A name bound again keeps its first place in FFunctions, so the order
// in which Run adds tools to a request stays the order of first binding.
void TozkOpenAIChatToolLoop::AddFunction(const std::u16string& aName,
                                         const std::u16string& aDescription,
                                         const std::u16string& aParameters,
                                         TozkOpenAIChatToolFunction aFunction, bool aStrict) {
  TBinding lBinding{aName, aDescription, aParameters, aStrict, std::move(aFunction)};
  for (TBinding& lOld : FFunctions)
    if (lOld.Name == aName) {
      lOld = std::move(lBinding);
      return;
    }
  FFunctions.push_back(std::move(lBinding));
}

// Linear search by exact name. AddFunction keeps names unique, so the first match is the only one.
// The pointer goes into FFunctions and holds only until the next AddFunction.
const TozkOpenAIChatToolLoop::TBinding*
TozkOpenAIChatToolLoop::Find(const std::u16string& aName) const {
  for (const TBinding& lBinding : FFunctions)
    if (lBinding.Name == aName) return &lBinding;
  return nullptr;
}

namespace {

// Only tools of type "function" count, and null entries are skipped. A listed tool of another type
// with the same name does not count, so the binding is still added.
bool Lists(const TozkOpenAIClass_Request_ChatCompletion& aRequest, const std::u16string& aName) {
  for (const auto& lTool : aRequest.Tools())
    if (lTool && lTool->_Type() == u"function" && lTool->Name() == aName) return true;
  return false;
}

// The assistant message that gives the model's calls back: what was read is decoded, and goes
// out escaped again.
std::unique_ptr<TozkOpenAIClass_Request_ChatCompletion_Message>
AssistantTurn(const TozkOpenAIClass_Response_ChatCompletion_Choices_Message& aAnswer) {
  auto lTurn = std::make_unique<TozkOpenAIClass_Request_ChatCompletion_Message>(
      u"assistant", EscapeJSONString(aAnswer.Content()));
  for (const auto& lCall : aAnswer.ToolCalls()) {
    if (!lCall) continue;
    auto lCopy = std::make_unique<TozkOpenAIClass_ChatCompletion_ToolCall>();
    lCopy->SetId(EscapeJSONString(lCall->Id()));
    // An empty type falls back to the plain literal "function", which needs no escaping.
    lCopy->Set_Type(lCall->_Type().empty() ? u"function" : EscapeJSONString(lCall->_Type()));
    lCopy->SetName(EscapeJSONString(lCall->Name()));
    lCopy->SetArguments(EscapeJSONString(lCall->Arguments()));
    lTurn->ToolCalls().push_back(std::move(lCopy));
  }
  return lTurn;
}

} // namespace

std::unique_ptr<TozkOpenAIClass_Response_ChatCompletion>
TozkOpenAIChatToolLoop::Run(TozkHTTP_API_OpenAI& aClient,
                            TozkOpenAIClass_Request_ChatCompletion& aRequest) {
  // Tools already in the request are left as they are. A second Run on the same request adds no
  // duplicates, because Lists then finds the tools the first Run added.
  for (const TBinding& lBinding : FFunctions) {
    if (Lists(aRequest, lBinding.Name)) continue;
    auto lTool = std::make_unique<TozkOpenAIClass_ChatCompletion_Tool>();
    lTool->SetName(lBinding.Name);
    lTool->SetDescription(lBinding.Description);
    lTool->SetParameters(lBinding.Parameters);
    if (lBinding.Strict) lTool->SetStrict(true);
    aRequest.Tools().push_back(std::move(lTool));
  }
  // Reset so that Rounds() reports this Run alone. The counter goes up before the completion is
  // asked for, so a round whose request raises is still counted.
  FRounds = 0;
  while (FRounds < FMaxRounds) {
    ++FRounds;
    // Any callback, or a request that asks for a stream, sends the round through the stream path
    // with the callbacks. Otherwise the plain call is used.
    std::unique_ptr<TozkOpenAIClass_Response_ChatCompletion> lCompletion =
        OnChunk || OnContent || aRequest.Stream()
            ? aClient.CreateChatCompletionStream(aRequest, OnChunk, OnContent)
            : aClient.CreateChatCompletion(aRequest);
    const TozkOpenAIClass_Response_ChatCompletion_Choices_Message* lAnswer =
        lCompletion->FirstMessage();
    // No message, or a message without tool calls, is the final answer and ends the loop. The
    // request then holds the messages of the earlier rounds only.
    if (!lAnswer || lAnswer->ToolCalls().empty()) return lCompletion;
    // The assistant turn goes in before its tool replies, so each tool message follows the message
    // that carries its call id.
    aRequest.Messages().push_back(AssistantTurn(*lAnswer));
    for (const auto& lCall : lAnswer->ToolCalls()) {
      if (!lCall) continue;
      if (OnToolCall) OnToolCall(lCall->Name(), lCall->Arguments());
      // Only calls of type "function" are looked up. Any other type gets the same "not available"
      // output as an unknown name.
      const TBinding* lBinding = lCall->_Type() == u"function" ? Find(lCall->Name()) : nullptr;
      // The model hears of a call it got wrong and may correct it in the next round.
      const std::u16string lOutput =
          lBinding ? lBinding->Function(lCall->Arguments())
                   : Format(u"No function named \"%s\" is available.", lCall->Name());
      auto lReply = std::make_unique<TozkOpenAIClass_Request_ChatCompletion_Message>(
          u"tool", EscapeJSONString(lOutput));
      // The call's id ties this output to its call in the assistant turn appended above.
      lReply->SetToolCallId(EscapeJSONString(lCall->Id()));
      aRequest.Messages().push_back(std::move(lReply));
    }
  }
  // Reached only when every round's completion still called tools. For example, with the default
  // of 10, the tenth completion with calls ends here, and the request keeps ten assistant turns
  // and their tool replies.
  throw EozkOpenAIChatToolLoopError(
      Format(u"The model still called tools after %d rounds of the tool loop.", FMaxRounds));
}
