/*
 * Applies the shared front-end request settings to an options object: backoff retries, a kept
 * connection, bounded connects and requests, and a rotating traffic log.
 */
#include "ai/ozkAI_OpenAI_FrontEnd.h"

void UseFrontEndDefaults(TozkHTTPOpenAI_Options& aOptions) {
  aOptions.RetryOptions().UseBackoffPolicy();
  TozkHTTPOpenAIHttp_Options& lHttp = aOptions.HttpOptions();
  lHttp.SetKeepAlive(true);
  lHttp.SetConnectTimeout(cFrontEndConnectTimeout);
  lHttp.SetRequestTimeout(cFrontEndRequestTimeout);
  TozkHTTPOpenAILog_Options& lLog = aOptions.LogOptions();
  lLog.SetMaxFileSize(cFrontEndLogFileSize);
  lLog.SetMaxFiles(cFrontEndLogFiles);
}
