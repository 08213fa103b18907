// What the REST client makes of answers it cannot use: an error status as a typed API error
// that carries the service's error object and the request id; a success whose body is not the
// JSON a typed method reads; and the pause that an answer asks for before a retry.
#pragma once

#include <string>
#include <string_view>

#include "base/ozkStringList.h"
#include "http/ozkIdHTTP.h"

// An error answer of the service. It is still the EIdHTTPProtocolException of the executor
// (ErrorCode the status, Message the status line, ". " and the body, ErrorMessage the body),
// with the members of the body's "error" object and the answer's "x-request-id" added; each is
// empty when the answer has none.
class EozkOpenAIAPIError : public EIdHTTPProtocolException {
 public:
  EozkOpenAIAPIError(const EIdHTTPProtocolException& aError, const TStringList& aHeaders);

  const std::u16string& ErrorType() const noexcept { return FErrorType; }
  const std::u16string& Code() const noexcept { return FCode; }
  const std::u16string& Param() const noexcept { return FParam; }
  // The "message" member, the service's own words without the status line.
  const std::u16string& APIMessage() const noexcept { return FAPIMessage; }
  const std::u16string& RequestId() const noexcept { return FRequestId; }

 private:
  std::u16string FErrorType;
  std::u16string FCode;
  std::u16string FParam;
  std::u16string FAPIMessage;
  std::u16string FRequestId;
};

// A successful answer whose body is not the JSON object or array that the method reads.
class EozkOpenAIUnexpectedAnswer : public Exception {
 public:
  using Exception::Exception;
};

// Whether aText is one complete JSON object or array, blanks around it allowed. A structural
// check (brackets, strings and their escapes), not a validation of every value: enough to tell
// a page, cut-off JSON or compressed bytes from an answer.
bool IsCompleteJSON(std::u16string_view aText);
// Raises EozkOpenAIUnexpectedAnswer unless aText is complete JSON; the message names the
// content type from aHeaders and shows the first characters of the body.
void CheckJSONAnswer(std::u16string_view aText, const TStringList& aHeaders);

// The value of header aName in lines "Name: value" (letter case ignored), or empty.
std::u16string HeaderLineValue(const TStringList& aHeaders, std::u16string_view aName);
// The pause an answer asks for: "retry-after-ms" (milliseconds), else "Retry-After" in seconds
// or as an HTTP date, measured from aNowUTC (a TDateTime in UTC). -1 when it asks for none.
int RetryAfterMilliseconds(const TStringList& aHeaders, double aNowUTC);
