/*
 * Deep copies for the OpenAI client's option classes, plus the Azure origin actually used. Each
 * Assign copies fields only from a source of its own class and passes any other source to
 * TPersistent::Assign. The top-level Assign copies each owned sub-object through that sub-object's
 * own Assign.
 */
#include "openai/ozkHTTP_API_OpenAI_Options.h"

void TozkHTTPOpenAIAzure_Options::Assign(const TPersistent& aSource) {
  const auto* lSource = dynamic_cast<const TozkHTTPOpenAIAzure_Options*>(&aSource);
  // A source of another class goes to the base Assign; the fields stay unchanged.
  if (!lSource) {
    TPersistent::Assign(aSource);
    return;
  }
  FResourceName = lSource->FResourceName;
  FDeploymentId = lSource->FDeploymentId;
  FAPIVersion = lSource->FAPIVersion;
  FEndpoint = lSource->FEndpoint;
}

std::u16string TozkHTTPOpenAIAzure_Options::EffectiveEndpoint() const {
  std::u16string lOrigin =
      FEndpoint.empty() ? u"https://" + FResourceName + u".openai.azure.com" : FEndpoint;
  if (!lOrigin.empty() && lOrigin.back() == u'/') lOrigin.pop_back();
  return lOrigin;
}

void TozkHTTPOpenAIHttp_Options::Assign(const TPersistent& aSource) {
  const auto* lSource = dynamic_cast<const TozkHTTPOpenAIHttp_Options*>(&aSource);
  if (!lSource) {
    TPersistent::Assign(aSource);
    return;
  }
  FReadTimeout = lSource->FReadTimeout;
  FRequestTimeout = lSource->FRequestTimeout;
  FConnectTimeout = lSource->FConnectTimeout;
  FMaxResponseSize = lSource->FMaxResponseSize;
  FKeepAlive = lSource->FKeepAlive;
}

void TozkHTTPOpenAILog_Options::Assign(const TPersistent& aSource) {
  const auto* lSource = dynamic_cast<const TozkHTTPOpenAILog_Options*>(&aSource);
  if (!lSource) {
    TPersistent::Assign(aSource);
    return;
  }
  FEnabled = lSource->FEnabled;
  FFileName = lSource->FFileName;
  FMaxFileSize = lSource->FMaxFileSize;
  FMaxFiles = lSource->FMaxFiles;
}

void TozkHTTPOpenAIRetry_Options::Assign(const TPersistent& aSource) {
  const auto* lSource = dynamic_cast<const TozkHTTPOpenAIRetry_Options*>(&aSource);
  if (!lSource) {
    TPersistent::Assign(aSource);
    return;
  }
  FEnabled = lSource->FEnabled;
  FRetries = lSource->FRetries;
  FWait = lSource->FWait;
  FPolicy = lSource->FPolicy;
  FBackoffInitial = lSource->FBackoffInitial;
  FBackoffMax = lSource->FBackoffMax;
  FJitter = lSource->FJitter;
  FRetryAfterMax = lSource->FRetryAfterMax;
}

// All four sub-objects are created here, so the accessors that dereference them always find an
// object.
TozkHTTPOpenAI_Options::TozkHTTPOpenAI_Options()
    : FLogOptions(std::make_unique<TozkHTTPOpenAILog_Options>()),
      FRetryOptions(std::make_unique<TozkHTTPOpenAIRetry_Options>()),
      FAzureOptions(std::make_unique<TozkHTTPOpenAIAzure_Options>()),
      FHttpOptions(std::make_unique<TozkHTTPOpenAIHttp_Options>()) {}

TozkHTTPOpenAI_Options::~TozkHTTPOpenAI_Options() = default;

void TozkHTTPOpenAI_Options::Assign(const TPersistent& aSource) {
  const auto* lSource = dynamic_cast<const TozkHTTPOpenAI_Options*>(&aSource);
  if (!lSource) {
    TPersistent::Assign(aSource);
    return;
  }
  // Assigning an object to itself returns at once, since every field would only be copied onto
  // itself.
  if (lSource == this) return;
  FApiKey = lSource->FApiKey;
  FOrganization = lSource->FOrganization;
  // The sub-objects are assigned into, not replaced, so references from LogOptions(),
  // RetryOptions() and the others stay valid.
  FLogOptions->Assign(*lSource->FLogOptions);
  FRetryOptions->Assign(*lSource->FRetryOptions);
  FProvider = lSource->FProvider;
  FAzureOptions->Assign(*lSource->FAzureOptions);
  FHttpOptions->Assign(*lSource->FHttpOptions);
  FBaseURL = lSource->FBaseURL;
}
