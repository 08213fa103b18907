/*
 * Keeps one REST client per component, made on first use by the virtual DoCreateOpenAI and handed
 * once to OnCreateOpenAI before it is stored. Every GetOpenAI call then copies the component's
 * options into that client, so option changes reach the next operation. CancelRequest takes the
 * same mutex that guards storing the client, so a cancel from another thread sees either no client
 * or a whole one.
 */
#include "ai/ozkAI_OpenAI.h"

TozkAI_OpenAI_Base::TozkAI_OpenAI_Base(TComponent* aOwner)
    : TozkComponent_Base(aOwner), FOpenAIOptions(std::make_unique<TozkHTTPOpenAI_Options>()) {}

TozkAI_OpenAI_Base::~TozkAI_OpenAI_Base() = default;

void TozkAI_OpenAI_Base::SetOpenAIOptions(const TozkHTTPOpenAI_Options& aValue) {
  FOpenAIOptions->Assign(aValue);
}

std::unique_ptr<TozkHTTP_API_OpenAI> TozkAI_OpenAI_Base::DoCreateOpenAI() {
  return std::make_unique<TozkHTTP_API_OpenAI>(nullptr);
}

TozkHTTP_API_OpenAI* TozkAI_OpenAI_Base::GetOpenAI() {
  if (!FOpenAI) {
    std::unique_ptr<TozkHTTP_API_OpenAI> lClient = DoCreateOpenAI();
    if (OnCreateOpenAI) OnCreateOpenAI(*lClient);
    const std::lock_guard<std::mutex> lLock(FOpenAILock);
    FOpenAI = std::move(lClient);
  }
  // Runs on every call, not only after creation; the copy replaces the client's options wholesale
  // before the base URL is adjusted below.
  FOpenAI->SetOpenAIOptions(*FOpenAIOptions);
  if (FOpenAIOptions->Provider() == oapvOpenAI)
    FOpenAI->OpenAIOptions().SetBaseURL(OriginOfBaseURL(FOpenAIOptions->BaseURL()));
  return FOpenAI.get();
}

void TozkAI_OpenAI_Base::CancelRequest() {
  const std::lock_guard<std::mutex> lLock(FOpenAILock);
  if (FOpenAI) FOpenAI->Cancel();
}

// Trailing slashes go first, then one "/v1": "host/v1//" becomes "host/v1" and then "host", and
// "host/" becomes "host".
std::u16string OriginOfBaseURL(const std::u16string& aBaseURL) {
  std::u16string_view lURL = aBaseURL;
  while (!lURL.empty() && lURL.back() == u'/') lURL.remove_suffix(1);
  if (lURL.ends_with(u"/v1")) lURL.remove_suffix(3);
  return std::u16string(lURL);
}
