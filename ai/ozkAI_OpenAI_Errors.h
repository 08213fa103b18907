// Errors of the assistant component in plain words for the people who meet them: what failed and
// where (the server's address, the traffic log's file), on one line.
#pragma once

#include <string>

#include "openai/ozkHTTP_API_OpenAI.h"

// The server that aOptions send requests to: the base URL, or the Azure resource's endpoint.
std::u16string ServerOf(const TozkHTTPOpenAI_Options& aOptions);

// The exception being handled, described for a user of a component with aOptions; call it only
// inside a catch block. An error answer names the server that gave it, a connection or TLS
// failure the server that could not be reached, a traffic log that cannot be written its file;
// other errors keep their own message. Line breaks become spaces.
std::u16string DescribeCurrentError(const TozkHTTPOpenAI_Options& aOptions);
