// Typed methods of speech: the audio of a text to a stream, or to a file that appears only
// once it is whole.
#include "openai/ozkHTTP_API_OpenAI_Client.h"

#include <atomic>
#include <filesystem>
#include <system_error>
#include <unistd.h>

#include "base/ozkStream.h"
#include "base/ozkText.h"

namespace {
using TEndpoints = TozkHTTP_API_OpenAI_Base_Methods;
} // namespace

std::u16string TozkHTTP_API_OpenAI::CreateSpeech(TozkOpenAIClass_Request_Speech& aRequest,
                                                 TStream& aAudio) {
  return TEndpoints::CreateSpeech(aRequest.AsString(), aAudio);
}

bool TozkHTTP_API_OpenAI::CreateSpeechToFile(TozkOpenAIClass_Request_Speech& aRequest,
                                             const std::u16string& aFileName) {
  static std::atomic<unsigned> lCounter{0};
  // Beside the target, so that taking its name is a rename within one file system.
  const std::u16string lPartial =
      aFileName + u"." + IntToStr(getpid()) + u"-" + IntToStr(lCounter.fetch_add(1)) + u".part";
  const std::string lPartialPath = UTF16ToUTF8(lPartial);
  bool lWhole = false;
  try {
    {
      TFileStream lOut(lPartial, fmCreate);
      CreateSpeech(aRequest, lOut);
    }
    // A failure that OnHTTPAPIException took leaves an empty answer, not audio.
    lWhole = LastResponseCode() / 100 == 2;
    if (lWhole) {
      std::error_code lError;
      std::filesystem::rename(lPartialPath, UTF16ToUTF8(aFileName), lError);
      if (lError)
        throw EozkOpenAIValueError(u"Cannot write the speech to " + aFileName + u": " +
                                   UTF8ToUTF16(lError.message()) + u".");
    }
  } catch (...) {
    std::error_code lIgnored;
    std::filesystem::remove(lPartialPath, lIgnored);
    throw;
  }
  if (!lWhole) {
    std::error_code lIgnored;
    std::filesystem::remove(lPartialPath, lIgnored);
  }
  return lWhole;
}
