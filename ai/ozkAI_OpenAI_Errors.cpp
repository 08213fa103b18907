// Describing the component's errors for the people who meet them.
#include "ai/ozkAI_OpenAI_Errors.h"

#include <exception>
#include <filesystem>

#include "base/ozkText.h"
#include "http/ozkIdHTTP.h"
#include "net/ozkIdException.h"

namespace {

std::u16string OneLine(std::u16string aText) {
  aText = ReplaceAll(ReplaceAll(aText, u"\r\n", u" "), u"\n", u" ");
  return ReplaceAll(aText, u"\r", u" ");
}

// The traffic log's file as the process finds it: a relative name is taken from the working
// folder, which is where the failure happened.
std::u16string FullPathOf(const std::u16string& aFileName) {
  std::error_code lError;
  const std::filesystem::path lPath =
      std::filesystem::absolute(std::filesystem::path(UTF16ToUTF8(aFileName)), lError);
  return lError ? aFileName : UTF8ToUTF16(lPath.string());
}

} // namespace

std::u16string ServerOf(const TozkHTTPOpenAI_Options& aOptions) {
  if (aOptions.Provider() == oapvAzure) return aOptions.AzureOptions().EffectiveEndpoint();
  return aOptions.BaseURL();
}

std::u16string DescribeCurrentError(const TozkHTTPOpenAI_Options& aOptions) {
  try {
    throw;
  } catch (const EIdHTTPProtocolException& e) {
    return OneLine(u"The server at " + ServerOf(aOptions) + u" answered: " + e.Message());
  } catch (const EIdException& e) {
    return OneLine(u"No connection to the server at " + ServerOf(aOptions) + u": " + e.Message());
  } catch (const EStreamError& e) {
    // The only file the requests write is the traffic log (a read-only folder, a full disk).
    return OneLine(u"The traffic log \"" + FullPathOf(aOptions.LogOptions().FileName()) +
                   u"\" cannot be written: " + e.Message());
  } catch (const Exception& e) {
    return OneLine(e.Message());
  } catch (const std::exception& e) {
    return OneLine(UTF8ToUTF16(e.what()));
  } catch (...) {
    return u"Unknown error";
  }
}
