// ozk-chat: the command line, the conversation over the assistant component, and what goes to
// the standard output and error.
#include "chat/ozkChat.h"

#include <fstream>
#include <istream>
#include <ostream>

#include "ai/ozkAI_OpenAI_AnswerFormat.h"
#include "ai/ozkAI_OpenAI_Attachments.h"
#include "ai/ozkAI_OpenAI_FrontEnd.h"
#include "base/ozkText.h"
#include "base/ozkVersion.h"

namespace {

// How long one answer may take on an API whose runs are waited for (Assistants v2).
constexpr int32_t cRunWait = 60000;

// The text that --help writes to the standard output; its exit statuses are the values RunChat
// returns: 0, 1 from its catch-all and 2 for an EozkChatUsage.
const char* const cUsage =
    "Usage: ozk-chat [options] [MESSAGE...]\n"
    "\n"
    "Sends MESSAGE (its words joined by spaces) to an assistant and writes the answer. Without\n"
    "MESSAGE every non-empty line of the standard input is one message of the same conversation.\n"
    "\n"
    "Options:\n"
    "  --base-url URL        the server's origin (default: the public OpenAI service)\n"
    "  --api-key KEY         the API key (default: the environment variable OPENAI_API_KEY)\n"
    "  --api NAME            assistants, responses or chat (default: responses)\n"
    "  --model NAME          the model (default: gpt-4o-mini)\n"
    "  --instructions TEXT   the assistant's instructions\n"
    "  --file PATH           upload PATH into the vector store and search it (repeatable)\n"
    "  --vector-store NAME   the vector store of --file (default: ozkVectorStore)\n"
    "  --image PATH          attach the image PATH (PNG, JPEG, GIF or WebP, at most 20 MiB) to\n"
    "                        the message, or to the first line of the standard input\n"
    "                        (repeatable)\n"
    "  --json-schema FILE    structured output: each answer is a JSON document valid against\n"
    "                        the JSON schema in FILE, written as one line\n"
    "  --ca-file PATH        extra trusted root certificates (PEM)\n"
    "  --timeout SECONDS     each request's deadline, retries included (default: 600)\n"
    "  --retries N           repetitions of a request that failed on a connection, a time-out,\n"
    "                        a conflict, a rate limit or a server error (default: 2)\n"
    "  --verbose             status lines on the standard error\n"
    "  --help                this text\n"
    "  --version             the program's version\n"
    "\n"
    "Exit status: 0 answered, 1 an error (one line on the standard error), 2 a usage error.\n";

std::string UTF8(const std::u16string& aText) {
  return UTF16ToUTF8(aText);
}

bool IsBlank(const std::u16string& aLine) {
  // A line is blank when it holds only spaces, tabs, CRs and LFs. An empty line counts too:
  // find_first_not_of on u"" gives npos, so u"" and u" \t" are both skipped as messages.
  return aLine.find_first_not_of(u" \t\r\n") == std::u16string::npos;
}

// A file that the run will read, checked before anything is sent.
void NeedReadable(const std::u16string& aPath, const char* aWhat) {
  // The file is only opened to prove it can be opened, and is closed again when the stream leaves
  // scope. The plain Exception it throws reaches RunChat's catch-all, so a missing file exits with
  // 1, not with the usage status 2.
  std::ifstream lFile(UTF8(aPath), std::ios::binary);
  if (!lFile)
    throw Exception(UTF8ToUTF16(std::string("cannot read ") + aWhat + " \"") + aPath + u"\"");
}

// The largest JSON schema file read.
constexpr size_t cMaxSchemaBytes = size_t{1024} * 1024;

// The JSON schema in aPath as text; a usage error names the file when it cannot be read or is
// not one JSON object.
std::u16string ReadJSONSchema(const std::u16string& aPath) {
  std::ifstream lFile(UTF8(aPath), std::ios::binary);
  if (!lFile) throw EozkChatUsage(u"--json-schema: cannot read \"" + aPath + u"\"");
  // At most one byte past the bound is read: a device or a huge file is refused, not held.
  std::string lBytes(cMaxSchemaBytes + 1, '\0');
  // A read that stops short sets eof and fail but not bad, so only bad() counts as an error here.
  // gcount() gives the bytes actually read: a file of exactly 1048576 bytes passes, and one of
  // 1048577 is refused.
  lFile.read(lBytes.data(), static_cast<std::streamsize>(lBytes.size()));
  if (lFile.bad()) throw EozkChatUsage(u"--json-schema: cannot read \"" + aPath + u"\"");
  // Drops the unused zero bytes of the preallocated buffer, so the text is exactly the file's
  // bytes.
  lBytes.resize(static_cast<size_t>(lFile.gcount()));
  if (lBytes.size() > cMaxSchemaBytes)
    throw EozkChatUsage(u"--json-schema: \"" + aPath + u"\" is larger than 1 MiB");
  std::u16string lText = UTF8ToUTF16(lBytes);
  std::u16string lProblem = JSONSyntaxProblem(lText);
  // Checked only when the syntax has no problem. The first character that is not whitespace must
  // be '{', so a file holding [1] or "x" is refused as not an object. It uses the same whitespace
  // set as IsBlank.
  if (lProblem.empty() && lText[lText.find_first_not_of(u" \t\r\n")] != u'{')
    lProblem = u"a schema is a JSON object";
  if (!lProblem.empty())
    throw EozkChatUsage(u"--json-schema: \"" + aPath + u"\" is not a JSON schema: " + lProblem);
  return lText;
}

// JSON text on one line: the line breaks between its tokens taken out (a JSON string holds
// none of its own).
std::u16string OneLine(std::u16string aJSON) {
  std::erase_if(aJSON, [](char16_t c) { return c == u'\r' || c == u'\n'; });
  return aJSON;
}

// A whole number from aMin to aMax, or a usage error that names the option.
int WholeNumber(const std::string& aName, const std::u16string& aValue, int aMin, int aMax,
                const char* aWhat) {
  long long lNumber = 0;
  // At most 10 digits keep the value below 10^10, which fits a long long, so the loop cannot
  // overflow before the range check. An empty value, a sign or a decimal point is refused: "-1",
  // "+5" and "1.5" all fail.
  bool lValid = !aValue.empty() && aValue.size() <= 10;
  for (char16_t c : aValue) {
    if (c < u'0' || c > u'9') {
      lValid = false;
      break;
    }
    lNumber = lNumber * 10 + (c - u'0');
  }
  // For example, --timeout 0 gives "--timeout must be a whole number of seconds from 1 to 2000000,
  // not "0"", and --timeout 2000001 fails the same way.
  if (!lValid || lNumber < aMin || lNumber > aMax)
    throw EozkChatUsage(UTF8ToUTF16(aName + " must be " + aWhat + " from " + std::to_string(aMin) +
                                    " to " + std::to_string(aMax) + ", not \"") +
                        aValue + u"\"");
  return static_cast<int>(lNumber);
}

// The longest --timeout: its milliseconds must fit the request deadline's int.
constexpr int cMaxTimeoutSeconds = 2000000;
// The upper bound of --retries, checked by WholeNumber.
constexpr int cMaxRetries = 100;

} // namespace

std::string ChatUsage() {
  return cUsage;
}

// The environment key is set first, so a later --api-key replaces it. Options that repeat
// overwrite each other, except --file and --image, which collect every value in order.
TozkChatOptions ParseChatArguments(const std::vector<std::string>& aArgs,
                                   const char* aEnvironmentKey) {
  TozkChatOptions lOptions;
  if (aEnvironmentKey) lOptions.ApiKey = UTF8ToUTF16(aEnvironmentKey);
  bool lOptionsEnded = false;
  for (size_t i = 0; i < aArgs.size(); ++i) {
    const std::string& lArg = aArgs[i];
    // After "--", and for any argument not starting with "--", the argument becomes a message
    // word. This includes "-" and single-dash words such as "-v".
    if (lOptionsEnded || lArg.rfind("--", 0) != 0 || lArg == "-") {
      lOptions.Message.push_back(UTF8ToUTF16(lArg));
      continue;
    }
    if (lArg == "--") {
      lOptionsEnded = true;
      continue;
    }
    // "--name value" or "--name=value".
    const size_t lEquals = lArg.find('=');
    // With no '=', substr(0, npos) is the whole argument, so "--model" and "--model=x" both yield
    // the name "--model".
    const std::string lName = lArg.substr(0, lEquals);
    // Called only in the branches that take a value, so flags never consume an argument. Without
    // '=' it advances i past the next argument: "--model --verbose" takes "--verbose" as the model
    // name.
    auto lValue = [&]() -> std::u16string {
      if (lEquals != std::string::npos) return UTF8ToUTF16(lArg.substr(lEquals + 1));
      if (i + 1 >= aArgs.size()) throw EozkChatUsage(UTF8ToUTF16(lName + " needs a value"));
      return UTF8ToUTF16(aArgs[++i]);
    };
    if (lName == "--help" || lName == "--version" || lName == "--verbose") {
      // Flags refuse an attached value: "--verbose=1" is a usage error.
      if (lEquals != std::string::npos) throw EozkChatUsage(UTF8ToUTF16(lName + " takes no value"));
      (lName == "--help"      ? lOptions.Help
       : lName == "--version" ? lOptions.Version
                              : lOptions.Verbose) = true;
    } else if (lName == "--base-url") {
      lOptions.BaseURL = lValue();
    } else if (lName == "--api-key") {
      lOptions.ApiKey = lValue();
    } else if (lName == "--api") {
      const std::u16string lAPI = lValue();
      if (lAPI == u"assistants")
        lOptions.API = oaapiAssistants;
      else if (lAPI == u"responses")
        lOptions.API = oaapiResponses;
      else if (lAPI == u"chat")
        lOptions.API = oaapiChatCompletions;
      else
        throw EozkChatUsage(u"--api must be assistants, responses or chat, not \"" + lAPI + u"\"");
    } else if (lName == "--model") {
      lOptions.Model = lValue();
    } else if (lName == "--instructions") {
      lOptions.Instructions = lValue();
    } else if (lName == "--file") {
      lOptions.Files.push_back(lValue());
    } else if (lName == "--image") {
      lOptions.Images.push_back(lValue());
    } else if (lName == "--json-schema") {
      lOptions.JSONSchemaFile = lValue();
    } else if (lName == "--vector-store") {
      lOptions.VectorStore = lValue();
    } else if (lName == "--ca-file") {
      lOptions.CAFile = lValue();
    } else if (lName == "--timeout") {
      lOptions.TimeoutSeconds =
          WholeNumber(lName, lValue(), 1, cMaxTimeoutSeconds, "a whole number of seconds");
    } else if (lName == "--retries") {
      lOptions.Retries = WholeNumber(lName, lValue(), 0, cMaxRetries, "a whole number");
    } else {
      throw EozkChatUsage(UTF8ToUTF16("unknown option " + lName + " (see --help)"));
    }
  }
  return lOptions;
}

int RunChat(const std::vector<std::string>& aArgs, std::istream& aIn, std::ostream& aOut,
            std::ostream& aErr, const char* aEnvironmentKey) {
  // Declared outside the try block because the code after it uses the parsed options and schema.
  TozkChatOptions lOptions;
  std::u16string lSchema;
  try {
    lOptions = ParseChatArguments(aArgs, aEnvironmentKey);
    // --help and --version skip the key, model and schema checks, so they work without an API key.
    // When both are given, the help text wins, since Help is tested first.
    const bool lOnlyPrints = lOptions.Help || lOptions.Version;
    if (!lOnlyPrints && lOptions.ApiKey.empty())
      throw EozkChatUsage(u"no API key: give --api-key KEY or set OPENAI_API_KEY");
    if (!lOnlyPrints && lOptions.Model.empty()) throw EozkChatUsage(u"--model is empty");
    // The schema is read and validated during parsing, so a bad file exits with 2 before any file
    // check or request.
    if (!lOnlyPrints && !lOptions.JSONSchemaFile.empty())
      lSchema = ReadJSONSchema(lOptions.JSONSchemaFile);
  } catch (const EozkChatUsage& e) {
    aErr << "ozk-chat: " << UTF8(e.Message()) << "\n";
    return 2;
  }
  if (lOptions.Help) {
    aOut << ChatUsage();
    return 0;
  }
  if (lOptions.Version) {
    aOut << "ozk-chat " OZK_VERSION_STRING "\n";
    return 0;
  }

  TozkAIOpenAIAssistant lAssistant;
  bool lAnswerOpen = false; // a streamed answer is on the output without its line break
  try {
    // Every local file is checked before any request is made, so a bad path fails without touching
    // the service.
    for (const std::u16string& lFile : lOptions.Files) NeedReadable(lFile, "the file");
    for (const std::u16string& lImage : lOptions.Images) NeedReadable(lImage, "the image");
    // Other files would go as file inputs: --image takes images only.
    for (const TozkAI_OpenAI_Attachment& lImage : InspectAttachments(lOptions.Images))
      if (!lImage.Image)
        throw Exception(u"\"" + lImage.Path + u"\" is not a PNG, JPEG, GIF or WebP image");
    if (!lOptions.CAFile.empty()) NeedReadable(lOptions.CAFile, "the CA file");

    std::vector<std::u16string> lMessages;
    // The words on the command line form one message joined by single spaces: ["hi","there"] gives
    // "hi there". Only without them is the standard input read, one message per non-blank line.
    if (!lOptions.Message.empty()) {
      std::u16string lText;
      for (const std::u16string& lWord : lOptions.Message)
        lText += (lText.empty() ? u"" : u" ") + lWord;
      lMessages.push_back(lText);
    } else {
      for (std::string lLine; std::getline(aIn, lLine);) {
        std::u16string lText = UTF8ToUTF16(lLine);
        // Removes the CR of CRLF line ends that getline leaves behind.
        if (!lText.empty() && lText.back() == u'\r') lText.pop_back();
        if (!IsBlank(lText)) lMessages.push_back(lText);
      }
    }
    // Nothing to send: exits with 0 without creating an assistant or making any request.
    if (lMessages.empty()) return 0;

    TozkHTTPOpenAI_Options& lClient = lAssistant.OpenAIOptions();
    lClient.SetApiKey(lOptions.ApiKey);
    if (!lOptions.BaseURL.empty()) lClient.SetBaseURL(lOptions.BaseURL);
    lClient.LogOptions().SetEnabled(false);
    UseFrontEndDefaults(lClient);
    // Seconds become milliseconds. cMaxTimeoutSeconds keeps 2000000 * 1000 = 2e9 below INT_MAX.
    lClient.HttpOptions().SetRequestTimeout(lOptions.TimeoutSeconds * 1000);
    lClient.RetryOptions().SetRetries(lOptions.Retries);
    // The lambda holds lOptions by reference. This stays valid because lAssistant is declared
    // after lOptions and so is destroyed first.
    if (!lOptions.CAFile.empty())
      lAssistant.OnCreateOpenAI = [&lOptions](TozkHTTP_API_OpenAI& aClient) {
        aClient.TLSOptions().SetRootCertFile(lOptions.CAFile);
      };
    lAssistant.SetAPI(lOptions.API);
    TozkAI_OpenAI_Assistant_Options& lSettings = lAssistant.AssistantOptions();
    lSettings.SetName(u"ozk-chat");
    lSettings.SetModel(lOptions.Model);
    if (!lOptions.Instructions.empty()) lSettings.Instructions().SetText(lOptions.Instructions);
    lSettings.Tools().FileSearch().SetEnabled(!lOptions.Files.empty());
    if (!lOptions.Files.empty()) lAssistant.SetVectorStoreName(lOptions.VectorStore);
    if (!lSchema.empty()) lSettings.SetAnswerSchema(lSchema);

    // With file search an answer's citations are numbered in its whole text, and a JSON answer
    // is written as one line: both are written once complete.
    const bool lStream = lOptions.Files.empty() && lSchema.empty();
    // When lStream is false, pieces are ignored and each answer is written whole from the listed
    // messages. When true, lAnswerOpen tells the loop below that the text is already on the
    // output.
    lAssistant.OnTextDelta = [&](const std::u16string& aPiece) {
      if (!lStream) return;
      aOut << UTF8(aPiece);
      aOut.flush();
      lAnswerOpen = true;
    };
    auto lStatus = [&](const std::u16string& aLine) {
      if (lOptions.Verbose) aErr << "ozk-chat: " << UTF8(aLine) << "\n";
    };

    lStatus(std::u16string(lAssistant.APIName()) + u" at " + lClient.BaseURL());
    lAssistant.CreateAssistant();
    for (const std::u16string& lFile : lOptions.Files) {
      if (!lAssistant.UploadVectorStoreFile(lOptions.VectorStore, lFile))
        throw Exception(u"the upload of \"" + lFile + u"\" gave no file");
      lStatus(u"uploaded \"" + lFile + u"\" into the vector store " + lOptions.VectorStore);
    }
    const TozkOpenAIClass_Thread* lThread = lAssistant.CreateThread();
    const std::u16string lThreadId = lThread->Id();
    lStatus(u"assistant " + lAssistant.Assistant()->Id() + u", thread " + lThreadId);

    for (size_t lIndex = 0; lIndex < lMessages.size(); ++lIndex) {
      // The images go only with the first message, whether that message comes from the command
      // line or from the first input line.
      if (lIndex == 0) lAssistant.SetNextMessageAttachments(lOptions.Images);
      lAssistant.CreateMessageText(lThreadId, lMessages[lIndex], u"user");
      std::unique_ptr<TozkOpenAIClass_Run> lRun = lAssistant.CreateRunAndWait(lThreadId, cRunWait);
      if (!lRun) throw Exception(u"the service started no run");
      lStatus(u"run " + lRun->Id() + u": " + lRun->Status());
      const std::u16string lProblem = TozkAIOpenAIAssistant::RunProblem(*lRun);
      if (!lProblem.empty()) throw Exception(u"no answer: the run ended " + lProblem);
      // Lists up to 20 messages of this run, oldest first, so the answers are written in the order
      // they were given.
      auto lList = lAssistant.GetMessages(lThreadId, lRun->Id(), 20, u"asc", u"", u"");
      std::u16string lFootnotes;
      if (!lList) throw Exception(u"the service listed no answer");
      for (const auto& lMessage : lList->Messages()) {
        if (!lMessage) continue;
        const TozkAI_OpenAI_Answer lAnswer = lAssistant.Answer(*lMessage);
        // A streamed answer is not written twice. If streaming was on but no piece arrived,
        // lAnswerOpen is still false and the whole text is written here.
        if (!lAnswerOpen)
          aOut << UTF8(lSchema.empty() ? lAnswer.Text : OneLine(lAnswer.Text)) << "\n";
        lFootnotes += lAnswer.Footnotes();
      }
      // Closes the streamed line before the footnotes. The reset makes the next message start
      // fresh.
      if (lAnswerOpen) aOut << "\n";
      lAnswerOpen = false;
      aOut << UTF8(lFootnotes);
      aOut.flush();
    }
  } catch (...) {
    // Ends a half-written streamed line so that the error appears on a line of its own. The
    // message is taken from the assistant's current error, and the run exits with 1.
    if (lAnswerOpen) aOut << "\n";
    aOut.flush();
    aErr << "ozk-chat: " << UTF8(lAssistant.DescribeCurrentError()) << "\n";
    return 1;
  }
  return 0;
}
