/*
 * Turns an API path into a request to the REST service and runs it with retries. RequestURL builds
 * the address, AddAuthenticationHeaders adds the credential, and DoRequest or DoPostMultipart pass
 * method, URL, headers and body to DoExecute. DoExecute applies the HTTP options, then loops over
 * Get, Post or Delete. Whether a caught protocol or connection error leads to a pause and another
 * attempt depends on the retry options. Helpers escape text for JSON strings and URL components.
 */
#include "openai/ozkHTTP_API_OpenAI_Base.h"

#include "base/ozkException.h"
#include "base/ozkText.h"
#include "base/ozkTime.h"
#include "http/ozkIdHTTP.h"
#include "openai/ozkHTTP_API_OpenAI_Errors.h"
#include "json/ozkJSON.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>

#include "http/ozkIdGlobalProtocols.h"

std::u16string EscapeJSONString(std::u16string_view aText) {
  std::u16string lResult;
  lResult.reserve(aText.size() + 8);
  for (char16_t c : aText) {
    switch (c) {
    case 8:
      lResult += u"\\b";
      break;
    case 9:
      lResult += u"\\t";
      break;
    case 10:
      lResult += u"\\n";
      break;
    case 12:
      lResult += u"\\f";
      break;
    case 13:
      lResult += u"\\r";
      break;
    case u'"':
      lResult += u"\\\"";
      break;
    case u'/':
      lResult += u"\\/";
      break;
    case u'\\':
      lResult += u"\\\\";
      break;
    default:
      if (c < 32 || c > 126) {
        lResult += u"\\u";
        lResult += IntToHex(c, 4);
      } else {
        lResult += c;
      }
    }
  }
  return lResult;
}

// Keeps only A-Z, a-z, 0-9, '-', '.', '_' and '~'; any other code unit becomes '%' plus
// IntToHex(c, 2), so a space (32) becomes %20 and '&' (38) becomes %26.
std::u16string PercentEncode(std::u16string_view aText) {
  std::u16string lResult;
  lResult.reserve(aText.size());
  for (char16_t c : aText) {
    if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
        c == u'-' || c == u'.' || c == u'_' || c == u'~') {
      lResult += c;
    } else {
      lResult += u'%';
      lResult += IntToHex(c, 2);
    }
  }
  return lResult;
}

namespace {

std::u16string WithoutTrailingSlash(std::u16string aText) {
  // Drops one trailing slash only: a base ending in '/v1/' yields '/v1'.
  if (!aText.empty() && aText.back() == u'/') aText.pop_back();
  return aText;
}

// A member's value as the form field carries it: string values decoded (the caller wrote them
// with EscapeJSONString), text that is not a valid escape sequence taken as it stands, and every
// other kind as its JSON text.
std::u16string FieldText(TozkObjectJSON& aMember) {
  if (aMember.JSONType() != ozkJSONString) return aMember.Value().AsString();
  std::u16string lStored = aMember.StoredValue().AsString(); // not const: moved on return
  try {
    return JSONUnescape(lStored);
  } catch (const EozkJSONError&) {
    return lStored;
  }
}

// A credential as a header value. A line break inside it would end the header line and let the
// rest become header lines of its own, so it is refused; line breaks at its end (a pasted key)
// are dropped, as the header list dropped them before.
std::u16string HeaderValue(std::u16string aValue) {
  while (!aValue.empty() && (aValue.back() == u'\r' || aValue.back() == u'\n')) aValue.pop_back();
  // Trailing breaks are already gone, so only a break inside the value reaches this check:
  // 'key\r\n' passes as 'key', 'a\nb' throws.
  if (aValue.find_first_of(u"\r\n") != std::u16string::npos)
    throw EArgumentException(u"The API key or the organization contains a line break.");
  return aValue;
}

// A substring test anywhere in the path, so '/threads/abc/runs' matches and gets the beta header
// in DoRequest.
bool IsAssistantsPath(const std::u16string& aPath) {
  return aPath.find(u"/assistants") != std::u16string::npos ||
         aPath.find(u"/threads") != std::u16string::npos ||
         aPath.find(u"/vector_stores") != std::u16string::npos;
}

} // namespace

TozkHTTP_API_OpenAI_Base::TozkHTTP_API_OpenAI_Base(TComponent* AOwner)
    : TozkHTTPAPI_client(AOwner), FOpenAIOptions(std::make_unique<TozkHTTPOpenAI_Options>()) {}

TozkHTTP_API_OpenAI_Base::~TozkHTTP_API_OpenAI_Base() = default;

std::u16string TozkHTTP_API_OpenAI_Base::GetBaseURL() {
  const TozkHTTPOpenAI_Options& lOptions = OpenAIOptions();
  // For oapvAzure the deployment is part of the base, so the configured BaseURL is not used.
  if (lOptions.Provider() == oapvAzure)
    return lOptions.AzureOptions().EffectiveEndpoint() + u"/openai/deployments/" +
           lOptions.AzureOptions().DeploymentId();
  return WithoutTrailingSlash(lOptions.BaseURL());
}

void TozkHTTP_API_OpenAI_Base::SyncLogOptions() {
  const TozkHTTPOpenAILog_Options& lLog = OpenAIOptions().LogOptions();
  // The file name is copied only when the enabled flag changes, so renaming the log while it stays
  // enabled takes effect at the next flip; the size and file-count limits are applied on every
  // call.
  if (FLog != lLog.Enabled()) {
    FLogFileName = lLog.FileName();
    FLog = lLog.Enabled();
  }
  SetLogMaxFileSize(lLog.MaxFileSize());
  SetLogMaxFiles(lLog.MaxFiles());
}

std::u16string TozkHTTP_API_OpenAI_Base::RequestURL(const std::u16string& aPath,
                                                    bool aImageSpecialCase) {
  const TozkHTTPOpenAI_Options& lOptions = OpenAIOptions();
  if (lOptions.Provider() != oapvAzure) return GetBaseURL() + aPath;
  std::u16string lURL;
  // The special case needs oapvAzure, the caller's flag and the exact path '/images/generations';
  // DoPostMultipart passes false.
  if (aImageSpecialCase && aPath == u"/images/generations")
    lURL = lOptions.AzureOptions().EffectiveEndpoint() + u"/openai/images/generations:submit";
  else
    lURL = GetBaseURL() + aPath;
  // The api-version follows '?' or '&' depending on whether the path already has a query:
  // '/files?limit=2' ends in '&api-version=' plus the configured version.
  lURL += aPath.find(u'?') == std::u16string::npos ? u"?" : u"&";
  return lURL + u"api-version=" + lOptions.AzureOptions().APIVersion();
}

void TozkHTTP_API_OpenAI_Base::AddAuthenticationHeaders(TStringList& aHeaders) const {
  const TozkHTTPOpenAI_Options& lOptions = OpenAIOptions();
  // oapvAzure sends the api-key header alone; the organization header goes only to other providers
  // and only when set.
  if (lOptions.Provider() == oapvAzure) {
    aHeaders.Add(u"api-key: " + HeaderValue(lOptions.ApiKey()));
    return;
  }
  aHeaders.Add(u"Authorization: Bearer " + HeaderValue(lOptions.ApiKey()));
  if (!lOptions.Organization().empty())
    aHeaders.Add(u"OpenAI-Organization: " + HeaderValue(lOptions.Organization()));
}

std::u16string TozkHTTP_API_OpenAI_Base::DoRequest(const std::u16string& aMethod,
                                                   const std::u16string& aPath,
                                                   const std::u16string& aBody) {
  SyncLogOptions();
  const std::u16string lURL = RequestURL(aPath, true);
  TStringList lHeaders;
  AddAuthenticationHeaders(lHeaders);
  if (IsAssistantsPath(aPath)) lHeaders.Add(u"OpenAI-Beta: assistants=v2");
  // Content-Type is announced only when there is a body, so GET and DELETE go out without it.
  if (!aBody.empty()) lHeaders.Add(u"Content-Type: application/json");
  return DoExecute(aMethod, lURL, lHeaders, aBody, nullptr);
}

std::u16string TozkHTTP_API_OpenAI_Base::DoGet(const std::u16string& aPath) {
  return DoRequest(u"GET", aPath, std::u16string());
}

std::u16string TozkHTTP_API_OpenAI_Base::DoPost(const std::u16string& aPath,
                                                const std::u16string& aBody) {
  return DoRequest(u"POST", aPath, aBody);
}

std::u16string TozkHTTP_API_OpenAI_Base::DoDelete(const std::u16string& aPath) {
  return DoRequest(u"DELETE", aPath, std::u16string());
}

std::u16string TozkHTTP_API_OpenAI_Base::DoPostMultipart(const std::u16string& aPath,
                                                         const std::u16string& aFields) {
  SyncLogOptions();
  const std::u16string lURL = RequestURL(aPath, false);
  TStringList lHeaders;
  AddAuthenticationHeaders(lHeaders);
  TozkJSON lFields;
  lFields.Read(aFields);
  TIdMultiPartFormDataStream lForm;
  for (const auto& lMember : lFields.Members()) {
    const std::u16string& lName = lMember->Name();
    const std::u16string lValue = FieldText(*lMember);
    // Members named 'file' or 'image' become file parts built from their value; every other member
    // becomes a text field.
    if (lName == u"file" || lName == u"image")
      lForm.AddFile(lName, lValue);
    else
      lForm.AddFormField(lName, lValue);
  }
  return DoExecute(u"POST", lURL, lHeaders, std::u16string(), &lForm);
}

void TozkHTTP_API_OpenAI_Base::DoRetryWait(int aMilliseconds) {
  // A zero or negative wait returns at once; when the signal's Wait reports false the abort is
  // raised instead of the retry going ahead.
  if (aMilliseconds > 0 && !AbortSignal().Wait(aMilliseconds)) AbortSignal().Raise();
}

void TozkHTTP_API_OpenAI_Base::DoProtocolError(const EIdHTTPProtocolException& aError) {
  throw EozkOpenAIAPIError(aError, LastResponseHeaders());
}

namespace {

// Status codes that the service's own clients repeat: a time-out, a conflict with a request
// still running, too many requests, and every server error.
bool RetryableStatus(int aCode) {
  // 400, 401 and 404 fail at once; 408, 409, 429 and any status of 500 or more qualify.
  return aCode == 408 || aCode == 409 || aCode == 429 || aCode >= 500;
}

// A connection that failed before the service could answer: nothing of the request was acted
// upon, so repeating it is safe.
bool RetryableConnectionFailure(const EIdException& aError, bool aAnswerBegan) {
  // Once an answer began, the request may have been acted upon, so no connection error is retried.
  if (aAnswerBegan) return false;
  if (dynamic_cast<const EIdConnClosedGracefully*>(&aError)) return true;
  if (const auto* lSocket = dynamic_cast<const EIdSocketError*>(&aError)) {
    const int lErr = lSocket->LastError();
    return lErr == Id_WSAECONNREFUSED || lErr == Id_WSAECONNRESET || lErr == Id_WSAECONNABORTED ||
           lErr == Id_WSAESHUTDOWN;
  }
  return false;
}

} // namespace

int TozkHTTP_API_OpenAI_Base::BackoffDelay(int aRetry, const TStringList* aHeaders) {
  const TozkHTTPOpenAIRetry_Options& lRetry = OpenAIOptions().RetryOptions();
  if (aHeaders) {
    // A Retry-After the server sent is used when it lies between 0 and RetryAfterMax milliseconds;
    // a negative or larger result falls back to the computed backoff.
    const int lAsked = RetryAfterMilliseconds(*aHeaders, LocalToUTC(DateTimeNow()));
    if (lAsked >= 0 && lAsked <= lRetry.RetryAfterMax()) return lAsked;
  }
  // Doubles per retry from BackoffInitial, capped at BackoffMax; the exponent stops at 30 so pow
  // stays finite. Example: initial 500, retry 2 gives 2000; with Jitter 25 the factor lies in
  // (0.75, 1], giving a pause between 1500 and 2000.
  double lDelay = lRetry.BackoffInitial() * std::pow(2.0, std::min(aRetry, 30));
  lDelay = std::min(lDelay, static_cast<double>(lRetry.BackoffMax()));
  static thread_local std::mt19937 lRandom{std::random_device{}()};
  // Jitter is a percentage clamped to 0..100; 0 gives a fixed pause, 100 can shrink it to near
  // zero.
  const double lJitter = std::clamp(lRetry.Jitter(), 0, 100) / 100.0;
  lDelay *= 1.0 - std::uniform_real_distribution<double>(0.0, lJitter)(lRandom);
  return static_cast<int>(lDelay);
}

void TozkHTTP_API_OpenAI_Base::ApplyHttpOptions() {
  const TozkHTTPOpenAIHttp_Options& lHttp = OpenAIOptions().HttpOptions();
  FReadTimeout = lHttp.ReadTimeout();
  SetRequestTimeout(lHttp.RequestTimeout());
  // RequestTimeout sets both the request and the stream time-out.
  SetStreamTimeout(lHttp.RequestTimeout());
  SetConnectTimeout(lHttp.ConnectTimeout());
  SetMaxResponseSize(lHttp.MaxResponseSize());
  if (KeepAlive() != lHttp.KeepAlive()) SetKeepAlive(lHttp.KeepAlive());
}

std::u16string TozkHTTP_API_OpenAI_Base::DoExecute(const std::u16string& aMethod,
                                                   const std::u16string& aURL,
                                                   const TStringList& aHeaders,
                                                   const std::u16string& aBody,
                                                   TIdMultiPartFormDataStream* aMultipart) {
  const TozkHTTPOpenAIRetry_Options& lRetry = OpenAIOptions().RetryOptions();
  const bool lRetryEnabled = lRetry.Enabled();
  const bool lBackoff = lRetry.Policy() == rpBackoff;
  ApplyHttpOptions();
  // Held across the whole loop, so every attempt runs inside the same request scope.
  TRequestScope lScope(*this);
  int lRetries = 0;
  // The pause before the next attempt; false when none may follow: the retries are used up,
  // or the pause would end past the request's deadline, where the last failure says more
  // than a deadline error would.
  auto lPause = [&](int aMilliseconds) {
    if (lRetries >= lRetry.Retries()) return false;
    const auto lDeadline = AbortSignal().Deadline();
    // A default time_point means no deadline. Example: with 1 s left, a 2000 ms pause is refused
    // and the last failure is rethrown.
    if (lDeadline != std::chrono::steady_clock::time_point{} &&
        std::chrono::steady_clock::now() + std::chrono::milliseconds(aMilliseconds) >= lDeadline)
      return false;
    DoRetryWait(aMilliseconds);
    // Checked after the pause so an abort arriving during it stops the loop before the retry is
    // counted.
    AbortSignal().Check();
    ++lRetries;
    return true;
  };
  for (;;) {
    try {
      if (aMethod == u"GET") return Get(aURL, &aHeaders);
      if (aMethod == u"POST") {
        // The previous attempt read the body to its end; each attempt sends all of it.
        if (aMultipart) aMultipart->SetPosition(0);
        return Post(aURL, aBody, &aHeaders, aMultipart, false);
      }
      if (aMethod == u"DELETE") return Delete(aURL, &aHeaders, std::u16string());
      // Any other method sends nothing and returns an empty string.
      return std::u16string();
    } catch (const EIdHTTPProtocolException& e) {
      if (!lRetryEnabled) throw;
      // The non-backoff policy repeats any protocol error up to Retries times, pausing Wait ms
      // only after a 429, and never retries connection failures.
      if (!lBackoff) {
        if (e.ErrorCode() == 429) DoRetryWait(lRetry.Wait());
        if (lRetries >= lRetry.Retries()) throw;
        ++lRetries;
        continue;
      }
      const std::u16string lShould = HeaderLineValue(LastResponseHeaders(), u"x-should-retry");
      // An explicit x-should-retry header overrides the status: a 503 with 'false' fails at once,
      // a 400 with 'true' is repeated.
      const bool lRetryable = SameText(lShould, u"true")    ? true
                              : SameText(lShould, u"false") ? false
                                                            : RetryableStatus(e.ErrorCode());
      if (!lRetryable || !lPause(BackoffDelay(lRetries, &LastResponseHeaders()))) throw;
    } catch (const EIdRequestAborted&) {
      throw;
    } catch (const EIdException& e) {
      // Connection failures are retried only under the backoff policy, and their pause consults no
      // Retry-After header.
      if (!lRetryEnabled || !lBackoff || !RetryableConnectionFailure(e, LastAnswerBegan()) ||
          !lPause(BackoffDelay(lRetries, nullptr)))
        throw;
    }
  }
}
