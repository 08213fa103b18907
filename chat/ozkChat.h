// ozk-chat, the terminal front-end of the assistant component: the same assistant as the window,
// for scripts and terminal users.
//
//   ozk-chat [options] [MESSAGE...]
//
// The words of MESSAGE, joined by spaces, are one message; without them every non-empty line of
// the standard input is one message of the same conversation, in order. Each answer goes to the
// standard output as the user should read it (decoded; streamed as it arrives where the API
// streams and no file search asks for numbered citations), then a line break, then one line
// "[n] FILENAME" per cited file; with --json-schema each answer is the JSON document the service
// returned, on one line. An error is one line "ozk-chat: " and its message on the
// standard error, with exit status 1; a usage error exits with 2. Nothing else goes to the
// standard error unless --verbose asks for the status lines.
//
// Requests go as the window sends them (see UseFrontEndDefaults): one kept connection, retried
// with backoff, bounded by a deadline; --timeout and --retries change the last two.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "ai/ozkAI.h"

struct TozkChatOptions {
  std::u16string BaseURL; // empty: the public service
  std::u16string ApiKey;
  TozkAI_OpenAI_API API = oaapiResponses;
  std::u16string Model = u"gpt-4o-mini";
  std::u16string Instructions;
  std::vector<std::u16string> Files;
  // Images attached to the message (with messages from the standard input, to the first).
  std::vector<std::u16string> Images;
  // A JSON schema file: the answers are JSON documents valid against it (structured output),
  // written as the service returned them, one line each.
  std::u16string JSONSchemaFile;
  std::u16string VectorStore = u"ozkVectorStore";
  std::u16string CAFile;
  // Each request's deadline, its retries and their pauses included.
  int TimeoutSeconds = 600;
  // Repetitions of a request that failed in a way the service's own clients repeat.
  int Retries = 2;
  bool Help = false;
  bool Version = false;
  bool Verbose = false;
  // The words of the message; empty: the messages come from the standard input.
  std::vector<std::u16string> Message;
};

// A command line that cannot be used: its message says what is wrong (exit status 2).
class EozkChatUsage : public Exception {
 public:
  using Exception::Exception;
};

// The options of aArgs (without the program's name). aEnvironmentKey is the value of
// OPENAI_API_KEY, or null when it is not set; --api-key wins over it. Raises EozkChatUsage.
TozkChatOptions ParseChatArguments(const std::vector<std::string>& aArgs,
                                   const char* aEnvironmentKey);

// The text of --help.
std::string ChatUsage();

// One run of ozk-chat: parses aArgs, talks to the service, writes answers to aOut and errors to
// aErr (UTF-8, LF line ends), and returns the exit status (0, 1 for an error, 2 for a usage
// error).
int RunChat(const std::vector<std::string>& aArgs, std::istream& aIn, std::ostream& aOut,
            std::ostream& aErr, const char* aEnvironmentKey);
