// Options of the OpenAI REST client: which provider is called (OpenAI or an Azure OpenAI
// resource), with which credentials and origin, with which read time-out, whether traffic is
// logged (and how the log rotates) and which requests are repeated.
//
// Every class copies deeply through Assign; a source of any other class fails with
// "Cannot assign a %s to a %s". Sub-objects are owned by TozkHTTPOpenAI_Options; their setters
// copy the given object's values and keep no reference to it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/ozkPersistent.h"

enum TozkOpenAIProvider { oapvOpenAI = 0, oapvAzure = 1 };

class TozkHTTPOpenAIAzure_Options : public TPersistent {
 public:
  void Assign(const TPersistent& aSource) override;

  const std::u16string& APIVersion() const { return FAPIVersion; }
  void SetAPIVersion(const std::u16string& aValue) { FAPIVersion = aValue; }
  const std::u16string& DeploymentId() const { return FDeploymentId; }
  void SetDeploymentId(const std::u16string& aValue) { FDeploymentId = aValue; }
  const std::u16string& ResourceName() const { return FResourceName; }
  void SetResourceName(const std::u16string& aValue) { FResourceName = aValue; }
  // The resource's origin ("https://host[:port]", a trailing "/" is ignored). Empty means
  // "https://" + ResourceName + ".openai.azure.com"; EffectiveEndpoint gives the one in use.
  const std::u16string& Endpoint() const { return FEndpoint; }
  void SetEndpoint(const std::u16string& aValue) { FEndpoint = aValue; }
  std::u16string EffectiveEndpoint() const;

 private:
  std::u16string FAPIVersion = u"2024-05-15";
  std::u16string FDeploymentId;
  std::u16string FResourceName;
  std::u16string FEndpoint;
};

class TozkHTTPOpenAIHttp_Options : public TPersistent {
 public:
  void Assign(const TPersistent& aSource) override;

  // Milliseconds, handed to the request executor before every request; 0 waits without limit.
  int ReadTimeout() const { return FReadTimeout; }
  void SetReadTimeout(int aValue) { FReadTimeout = aValue; }
  // The deadline of one request with all its retries and their pauses, in milliseconds; 0:
  // none. Streamed answers take it as their own deadline (their idle limit is the executor's
  // StreamReadTimeout).
  int RequestTimeout() const { return FRequestTimeout; }
  void SetRequestTimeout(int aValue) { FRequestTimeout = aValue; }
  // Milliseconds a connect may take; 0: as long as the system tries.
  int ConnectTimeout() const { return FConnectTimeout; }
  void SetConnectTimeout(int aValue) { FConnectTimeout = aValue; }
  // Bytes of an answer's body kept at most (64 MiB unless set); 0: no limit.
  int64_t MaxResponseSize() const { return FMaxResponseSize; }
  void SetMaxResponseSize(int64_t aValue) { FMaxResponseSize = aValue; }
  // One connection (and TLS session) for the requests of the client, kept open between them.
  bool KeepAlive() const { return FKeepAlive; }
  void SetKeepAlive(bool aValue) { FKeepAlive = aValue; }

 private:
  int FReadTimeout = 0;
  int FRequestTimeout = 0;
  int FConnectTimeout = 0;
  int64_t FMaxResponseSize = int64_t(64) << 20;
  bool FKeepAlive = false;
};

class TozkHTTPOpenAILog_Options : public TPersistent {
 public:
  void Assign(const TPersistent& aSource) override;

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool aValue) { FEnabled = aValue; }
  const std::u16string& FileName() const { return FFileName; }
  void SetFileName(const std::u16string& aValue) { FFileName = aValue; }
  // Rotation of the log: bytes a file may hold before the next one is started (0: a single
  // file that grows without limit), and the number of files kept, the newest under FileName
  // and the older ones numbered ("openai.1.txt", "openai.2.txt"). See TIdLogFile.
  int64_t MaxFileSize() const { return FMaxFileSize; }
  void SetMaxFileSize(int64_t aValue) { FMaxFileSize = aValue; }
  int MaxFiles() const { return FMaxFiles; }
  void SetMaxFiles(int aValue) { FMaxFiles = aValue; }

 private:
  bool FEnabled = false;
  std::u16string FFileName;
  int64_t FMaxFileSize = 0;
  int FMaxFiles = 3;
};

// rpFixed repeats every error status, at once or after Wait for 429, and never a connection
// failure. rpBackoff repeats what the service's own clients repeat: 408, 409, 429 and 5xx
// answers and connections refused, reset or closed before an answer began, never another 4xx;
// it pauses BackoffInitial * 2^n (at most BackoffMax) less up to Jitter percent, or what the
// answer's retry-after-ms or Retry-After (seconds or a date) asks when that is not above
// RetryAfterMax; an answer's "x-should-retry" (true or false) overrides the status rule.
enum TozkRetryPolicy { rpFixed = 0, rpBackoff = 1 };

class TozkHTTPOpenAIRetry_Options : public TPersistent {
 public:
  void Assign(const TPersistent& aSource) override;

  // The policy of the service's own clients: on, rpBackoff, 2 retries.
  void UseBackoffPolicy() {
    FEnabled = true;
    FPolicy = rpBackoff;
    FRetries = 2;
  }
  TozkRetryPolicy Policy() const { return FPolicy; }
  void SetPolicy(TozkRetryPolicy aValue) { FPolicy = aValue; }
  // Milliseconds.
  int BackoffInitial() const { return FBackoffInitial; }
  void SetBackoffInitial(int aValue) { FBackoffInitial = aValue; }
  int BackoffMax() const { return FBackoffMax; }
  void SetBackoffMax(int aValue) { FBackoffMax = aValue; }
  // Percent of a backoff pause that is randomly left out, so that clients spread their retries.
  int Jitter() const { return FJitter; }
  void SetJitter(int aValue) { FJitter = aValue; }
  int RetryAfterMax() const { return FRetryAfterMax; }
  void SetRetryAfterMax(int aValue) { FRetryAfterMax = aValue; }

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool aValue) { FEnabled = aValue; }
  // Repetitions at most, so a request is sent at most 1 + Retries times.
  int Retries() const { return FRetries; }
  void SetRetries(int aValue) { FRetries = aValue; }
  // Milliseconds of pause before the next attempt, made only after status 429.
  int Wait() const { return FWait; }
  void SetWait(int aValue) { FWait = aValue; }

 private:
  bool FEnabled = false;
  int FRetries = 3;
  int FWait = 10000;
  TozkRetryPolicy FPolicy = rpFixed;
  int FBackoffInitial = 500;
  int FBackoffMax = 8000;
  int FJitter = 25;
  int FRetryAfterMax = 60000;
};

class TozkHTTPOpenAI_Options : public TPersistent {
 public:
  TozkHTTPOpenAI_Options();
  ~TozkHTTPOpenAI_Options() override;
  TozkHTTPOpenAI_Options(const TozkHTTPOpenAI_Options&) = delete;
  TozkHTTPOpenAI_Options& operator=(const TozkHTTPOpenAI_Options&) = delete;

  // Copies ApiKey, Organization, LogOptions, RetryOptions, Provider, AzureOptions,
  // HttpOptions, then BaseURL.
  void Assign(const TPersistent& aSource) override;

  const std::u16string& ApiKey() const { return FApiKey; }
  void SetApiKey(const std::u16string& aValue) { FApiKey = aValue; }
  TozkHTTPOpenAIAzure_Options& AzureOptions() const { return *FAzureOptions; }
  void SetAzureOptions(const TozkHTTPOpenAIAzure_Options& aValue) { FAzureOptions->Assign(aValue); }
  TozkHTTPOpenAIHttp_Options& HttpOptions() const { return *FHttpOptions; }
  void SetHttpOptions(const TozkHTTPOpenAIHttp_Options& aValue) { FHttpOptions->Assign(aValue); }
  TozkHTTPOpenAILog_Options& LogOptions() const { return *FLogOptions; }
  void SetLogOptions(const TozkHTTPOpenAILog_Options& aValue) { FLogOptions->Assign(aValue); }
  // Sent only with oapvOpenAI and only when not empty.
  const std::u16string& Organization() const { return FOrganization; }
  void SetOrganization(const std::u16string& aValue) { FOrganization = aValue; }
  TozkOpenAIProvider Provider() const { return FProvider; }
  void SetProvider(TozkOpenAIProvider aValue) { FProvider = aValue; }
  TozkHTTPOpenAIRetry_Options& RetryOptions() const { return *FRetryOptions; }
  void SetRetryOptions(const TozkHTTPOpenAIRetry_Options& aValue) { FRetryOptions->Assign(aValue); }
  // The OpenAI provider's origin ("https://api.openai.com" unless set; a trailing "/" is
  // ignored). The client appends "/v1" and the endpoint's path.
  const std::u16string& BaseURL() const { return FBaseURL; }
  void SetBaseURL(const std::u16string& aValue) { FBaseURL = aValue; }

 private:
  // Declared in the order the constructor creates them: log, retry, Azure, HTTP.
  std::unique_ptr<TozkHTTPOpenAILog_Options> FLogOptions;
  std::unique_ptr<TozkHTTPOpenAIRetry_Options> FRetryOptions;
  std::unique_ptr<TozkHTTPOpenAIAzure_Options> FAzureOptions;
  std::unique_ptr<TozkHTTPOpenAIHttp_Options> FHttpOptions;
  std::u16string FApiKey;
  std::u16string FOrganization;
  TozkOpenAIProvider FProvider = oapvOpenAI;
  std::u16string FBaseURL = u"https://api.openai.com";
};
