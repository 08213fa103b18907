// The tool loop over responses: rounds of requests, function calls answered by the caller's
// callables.
#include "openai/ozkHTTP_API_OpenAI_ResponsesToolLoop.h"

#include "base/ozkText.h"
#include "openai/ozkHTTP_API_OpenAI_ResponsesItems.h"

TozkOpenAIClass_ResponseTool_Function& TozkOpenAIResponseToolLoop::AddFunction(
    const std::u16string& aName, const std::u16string& aDescription,
    const std::u16string& aParameters, TozkOpenAIFunctionCallable aCallable) {
  // The tool is held on the heap, so the reference returned stays valid when later calls grow
  // FFunctions.
  auto lTool = std::make_unique<TozkOpenAIClass_ResponseTool_Function>();
  lTool->Set_Name(aName);
  lTool->SetDescription(aDescription);
  lTool->SetParameters(aParameters);
  FFunctions.push_back({std::move(lTool), std::move(aCallable)});
  return *FFunctions.back().Tool;
}

const TozkOpenAIResponseToolLoop::TFunction*
TozkOpenAIResponseToolLoop::Find(const std::u16string& aName) const {
  // The first function with the name wins; a second function added under the same name is never
  // found.
  for (const TFunction& lFunction : FFunctions)
    if (lFunction.Tool->_Name() == aName) return &lFunction;
  return nullptr;
}

void TozkOpenAIResponseToolLoop::OfferTools(TozkOpenAIClass_Request_Response& aRequest) const {
  for (const TFunction& lFunction : FFunctions) {
    bool lOffered = false;
    for (const auto& lTool : aRequest.Tools()) {
      auto* lOther = dynamic_cast<TozkOpenAIClass_ResponseTool_Function*>(lTool.get());
      lOffered = lOffered || (lOther && lOther->_Name() == lFunction.Tool->_Name());
    }
    // A function tool of the same name already on the request stays and is not replaced, so the
    // caller's own definition is the one sent.
    if (lOffered) continue;
    // A copy: the request owns its tools.
    auto lCopy = std::make_unique<TozkOpenAIClass_ResponseTool_Function>();
    lCopy->Set_Name(lFunction.Tool->_Name());
    lCopy->SetDescription(lFunction.Tool->Description());
    lCopy->SetParameters(lFunction.Tool->Parameters());
    // Strict is copied at Run time, so a setting made on the returned tool after AddFunction is
    // offered.
    lCopy->SetStrict(lFunction.Tool->Strict());
    aRequest.Tools().push_back(std::move(lCopy));
  }
}

std::unique_ptr<TozkOpenAIClass_Response>
TozkOpenAIResponseToolLoop::Run(TozkOpenAIClass_Request_Response& aRequest) {
  FRounds = 0;
  // Offered once; the tools stay on the request through every later round.
  OfferTools(aRequest);
  for (;;) {
    ++FRounds;
    std::unique_ptr<TozkOpenAIClass_Response> lResponse = FClient.CreateResponse(aRequest);
    // OnResponse sees each response before its calls are answered.
    if (OnResponse) OnResponse(*lResponse);
    TozkOpenAIArray_ResponseItems lOutputs;
    for (const auto& lItem : lResponse->Output()) {
      auto* lCall = dynamic_cast<TozkOpenAIClass_ResponseItem_FunctionCall*>(lItem.get());
      if (!lCall) continue;
      // The limit is checked only for a response that calls a function: with MaxRounds 1, such a
      // first response raises, while one without calls is returned.
      if (FRounds >= FMaxRounds)
        throw EozkOpenAIToolLoopError(u"The tool loop stopped after " + IntToStr(FRounds) +
                                      u" rounds: the model still calls the function \"" +
                                      lCall->_Name() + u"\".");
      const TFunction* lFunction = Find(lCall->_Name());
      if (!lFunction)
        throw EozkOpenAIToolLoopError(u"The model called the function \"" + lCall->_Name() +
                                      u"\", which the tool loop does not have.");
      auto lOutput = std::make_unique<TozkOpenAIClass_ResponseItem_FunctionCallOutput>();
      lOutput->SetCallId(lCall->CallId());
      // The callable gives plain text; it is escaped here because the output is stored as escaped
      // JSON text.
      lOutput->SetOutput(JSONEscape(lFunction->Callable(lCall->Arguments())));
      lOutputs.push_back(std::move(lOutput));
    }
    // A response with no function call ends the loop; items of other kinds do not keep it going.
    if (lOutputs.empty()) return lResponse;
    NextRound(aRequest, *lResponse, std::move(lOutputs));
  }
}

void TozkOpenAIResponseToolLoop::NextRound(TozkOpenAIClass_Request_Response& aRequest,
                                           TozkOpenAIClass_Response& aResponse,
                                           TozkOpenAIArray_ResponseItems aOutputs) {
  // The document is written anew, so that members first set in this round (the response id)
  // take their place in the request's order instead of following the members written before.
  aRequest.GetJSON()->Clear();
  const std::u16string& lChoice = aRequest.ToolChoice();
  // A choice starting with '{' is taken as a named function; both forced choices become "auto" so
  // that later rounds can answer without a call.
  if (lChoice == u"required" || (!lChoice.empty() && lChoice.front() == u'{'))
    aRequest.SetToolChoice(u"auto");
  TozkOpenAIArray_ResponseItems& lInput = aRequest.Input();
  // The service keeps the context when a conversation is set or Store is unset or true.
  if (!aRequest.Conversation().empty() || !aRequest.StoreSet() || aRequest.Store()) {
    // With a conversation no previous response id is set; the conversation carries the context.
    if (aRequest.Conversation().empty()) aRequest.SetPreviousResponseId(aResponse.Id());
    aRequest.SetInputText(u"");
    // Only the outputs are sent, replacing the earlier input items.
    lInput = std::move(aOutputs);
    return;
  }
  if (!aRequest.InputText().empty()) {
    auto lMessage = std::make_unique<TozkOpenAIClass_ResponseItem_Message>();
    lMessage->SetRole(u"user");
    lMessage->SetContentText(aRequest.InputText());
    // The text input becomes a user message at the front, so that the transcript keeps its order
    // once it is sent as items.
    lInput.insert(lInput.begin(), std::move(lMessage));
    aRequest.SetInputText(u"");
  }
  // The output items as they were read: the classes write decoded text as stored, so they are
  // carried as items of the base class, which write their JSON back unchanged.
  for (const auto& lItem : aResponse.Output())
    if (lItem)
      lInput.push_back(std::make_unique<TozkOpenAIClass_ResponseItem>(lItem->GetJSON()->Text()));
  // The outputs follow the response's items, so each function call precedes its answer.
  for (auto& lOutput : aOutputs) lInput.push_back(std::move(lOutput));
}
