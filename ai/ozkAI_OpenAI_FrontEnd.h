// What the window and ozk-chat, the two front-ends of the assistant component, ask of the
// request road, kept in one place so that both recover and give up alike: the retry policy of
// the service's own clients, one kept connection, bounded connects and requests, and a traffic
// log that rotates instead of growing without end.
#pragma once

#include <cstdint>

#include "openai/ozkHTTP_API_OpenAI_Options.h"

// Milliseconds a connect may take before the server counts as unreachable.
constexpr int cFrontEndConnectTimeout = 10000;
// Milliseconds one request may take with its retries and their pauses (600 s, the deadline of
// the service's own clients); a streamed answer gets it as its own deadline.
constexpr int cFrontEndRequestTimeout = 600000;
// The traffic log: at most this many files of this many bytes.
constexpr int64_t cFrontEndLogFileSize = int64_t(10) << 20;
constexpr int cFrontEndLogFiles = 3;

// Sets those values on aOptions; everything else (the key, the base URL, whether the log is on
// and its file) stays as it is.
void UseFrontEndDefaults(TozkHTTPOpenAI_Options& aOptions);
