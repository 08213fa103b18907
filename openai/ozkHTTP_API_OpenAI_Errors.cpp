/*
 * Turns HTTP answers the client cannot use into typed errors, and works out the pause before a
 * retry. The API error constructor first takes the request id from the header lines. Then, only
 * when IsCompleteJSON accepts the body, it parses it and copies four members of its "error" object
 * through MemberText. CheckJSONAnswer applies the same structural check to a success body and
 * throws with a printable excerpt when it fails. HeaderLineValue is the single header lookup
 * shared by the constructor, CheckJSONAnswer and RetryAfterMilliseconds.
 */
#include "openai/ozkHTTP_API_OpenAI_Errors.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "base/ozkFormat.h"
#include "base/ozkText.h"
#include "http/ozkIdGlobalProtocols.h"
#include "json/ozkJSON.h"

namespace {

// A member of an error object as text: strings as they are, other kinds as their JSON text,
// null as empty.
std::u16string MemberText(TozkJSON& aObject, std::u16string_view aName) {
  TozkObjectJSON* lMember = aObject.GetNode(aName);
  if (!lMember || lMember->JSONType() == ozkJSONNull) return std::u16string();
  if (lMember->JSONType() != ozkJSONString) return lMember->Value().AsString();
  std::u16string lStored = lMember->StoredValue().AsString();
  // The stored form keeps the body's escapes; if they do not decode, the raw stored text is
  // returned rather than losing the member.
  try {
    return JSONUnescape(lStored);
  } catch (const EozkJSONError&) {
    return lStored;
  }
}

bool IsJSONBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

} // namespace

EozkOpenAIAPIError::EozkOpenAIAPIError(const EIdHTTPProtocolException& aError,
                                       const TStringList& aHeaders)
    : EIdHTTPProtocolException(aError) {
  FRequestId = HeaderLineValue(aHeaders, u"x-request-id");
  // A body that is not a complete object or array leaves the four members empty; the request id,
  // set above, is kept either way.
  if (!IsCompleteJSON(ErrorMessage())) return;
  TozkJSON lBody;
  lBody.Read(ErrorMessage());
  TozkObjectJSON* lError = lBody.GetNode(u"error");
  // An "error" member that is missing, null or not an object also leaves them empty.
  if (!lError || lError->JSONType() != ozkJSONObject || !lError->JSONObject()) return;
  TozkJSON& lObject = *lError->JSONObject();
  FErrorType = MemberText(lObject, u"type");
  FCode = MemberText(lObject, u"code");
  FParam = MemberText(lObject, u"param");
  FAPIMessage = MemberText(lObject, u"message");
}

bool IsCompleteJSON(std::u16string_view aText) {
  size_t i = 0;
  while (i < aText.size() && IsJSONBlank(aText[i])) ++i;
  // The first non-blank character must open an object or array, so a bare string, a number or an
  // empty text fails.
  if (i >= aText.size() || (aText[i] != u'{' && aText[i] != u'[')) return false;
  std::vector<char16_t> lOpen;
  for (; i < aText.size(); ++i) {
    const char16_t c = aText[i];
    if (c == u'"') {
      // A backslash skips the character after it, so an escaped quote does not end the string; a
      // raw control character below 0x20 inside a string makes the text fail.
      for (++i; i < aText.size() && aText[i] != u'"'; ++i) {
        if (aText[i] == u'\\')
          ++i;
        else if (aText[i] < 0x20)
          return false;
      }
      if (i >= aText.size()) return false;
    } else if (c == u'{' || c == u'[') {
      // The stack holds the closer each opener expects, so "{[}" fails at "}" because "]" is on
      // top.
      lOpen.push_back(c == u'{' ? u'}' : u']');
    } else if (c == u'}' || c == u']') {
      if (lOpen.empty() || lOpen.back() != c) return false;
      lOpen.pop_back();
      // Closing the outermost bracket ends the value; only blanks may follow, so "{} {}" or "{}x"
      // fails.
      if (lOpen.empty()) {
        for (++i; i < aText.size(); ++i)
          if (!IsJSONBlank(aText[i])) return false;
        return true;
      }
    }
  }
  // Reached when the text ends with brackets still open.
  return false;
}

void CheckJSONAnswer(std::u16string_view aText, const TStringList& aHeaders) {
  if (IsCompleteJSON(aText)) return;
  constexpr size_t MaxShown = 80;
  std::u16string lShown;
  // Control characters and DEL show as dots, which keeps the excerpt on one line.
  for (char16_t c : aText.substr(0, MaxShown)) lShown += c < 0x20 || c == 0x7F ? u'.' : c;
  if (aText.size() > MaxShown) lShown += u"...";
  std::u16string lType = HeaderLineValue(aHeaders, u"Content-Type");
  if (lType.empty()) lType = u"no content type";
  const std::u16string lWhat = aText.empty()
                                   ? std::u16string(u"an empty body")
                                   : Format(u"%d characters", static_cast<int64_t>(aText.size()));
  throw EozkOpenAIUnexpectedAnswer(Format(
      u"The service answered with %s (%s), not the JSON expected: \"%s\"", lType, lWhat, lShown));
}

std::u16string HeaderLineValue(const TStringList& aHeaders, std::u16string_view aName) {
  for (int i = 0; i < aHeaders.Count(); ++i) {
    std::u16string_view lLine = aHeaders[i];
    const size_t lColon = lLine.find(u':');
    if (lColon == std::u16string_view::npos) continue;
    // The first matching line wins; the value is everything after the first colon, trimmed, so a
    // value that contains colons stays whole.
    if (SameText(Trim(lLine.substr(0, lColon)), aName)) return Trim(lLine.substr(lColon + 1));
  }
  return std::u16string();
}

int RetryAfterMilliseconds(const TStringList& aHeaders, double aNowUTC) {
  auto number = [](const std::u16string& aText, double& aValue) {
    if (aText.empty()) return false;
    const std::string lText = UTF16ToUTF8(aText);
    char* lEnd = nullptr;
    aValue = std::strtod(lText.c_str(), &lEnd);
    // The whole text must parse as a finite number of at least 0: "1.5" passes, while "1.5s",
    // "-1", "inf" and "nan" fail.
    return lEnd && *lEnd == '\0' && std::isfinite(aValue) && aValue >= 0;
  };
  double lValue;
  // The bounds keep each cast to int in range: 2e6 seconds times 1000 is 2e9 milliseconds, below
  // 2^31.
  if (number(HeaderLineValue(aHeaders, u"retry-after-ms"), lValue) && lValue < 2e9)
    return static_cast<int>(lValue);
  const std::u16string lAfter = HeaderLineValue(aHeaders, u"Retry-After");
  if (number(lAfter, lValue) && lValue < 2e6) return static_cast<int>(lValue * 1000);
  TDateTime lWhen;
  if (!lAfter.empty() && TryStrInternetToDateTime(lAfter, lWhen)) {
    // TDateTime counts days, so the difference times seconds per day times 1000 is milliseconds; a
    // date already past gives 0, never a negative pause.
    const double lMs = (lWhen - aNowUTC) * IdSecondsPerDay * 1000;
    if (lMs < 2e9) return lMs > 0 ? static_cast<int>(lMs) : 0;
  }
  return -1;
}
