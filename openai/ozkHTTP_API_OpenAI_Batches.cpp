// OpenAI object model, batches: reading and writing, and the JSONL lines of a batch's files.
#include "openai/ozkHTTP_API_OpenAI_Batches.h"

#include "base/ozkFormat.h"
#include "openai/ozkHTTP_API_OpenAI_Values.h"

TozkOpenAIClass_Request_Batch::TozkOpenAIClass_Request_Batch() : FCompletionWindow(u"24h") {}

// The body of "create batch": the input file id, the endpoint and the window are always written,
// then the metadata, then output_expires_after only when it is positive.
void TozkOpenAIClass_Request_Batch::DoWriteJSON() {
  TozkJSON* lDoc = GetJSON();
  WriteQuotedText(*lDoc, u"input_file_id", FInputFileId);
  WriteQuotedText(*lDoc, u"endpoint", FEndpoint);
  WriteQuotedText(*lDoc, u"completion_window", FCompletionWindow);
  WriteMetaData(*lDoc, FMetaData.get());
  // A positive value, such as 86400, adds {"anchor":"created_at","seconds":86400}; zero or a
  // negative value leaves the member out.
  if (FOutputExpiresAfterSeconds > 0) {
    TozkJSON* lExpires = lDoc->AddObject(u"output_expires_after", u"")->JSONObject();
    lExpires->AddPair(u"anchor", u"created_at")->SetQuoted(true);
    lExpires->AddPair(u"seconds", FOutputExpiresAfterSeconds);
  }
}

void TozkOpenAIClass_BatchRequestCounts::DoReadJSON() {
  FTotal = OpenAIReadInt64(*this, u"total");
  FCompleted = OpenAIReadInt64(*this, u"completed");
  FFailed = OpenAIReadInt64(*this, u"failed");
}

void TozkOpenAIClass_BatchError::DoReadJSON() {
  FCode = ReadString(u"code");
  F_Message = ReadString(u"message");
  FParam = ReadString(u"param");
  // A parameter that reads as the text "null" is cleared, so Param is empty when the error names
  // no parameter.
  if (FParam == u"null") FParam.clear();
  FLine = OpenAIReadInt64(*this, u"line");
}

void TozkOpenAIClass_BatchUsage::DoReadJSON() {
  FInputTokens = OpenAIReadInt64(*this, u"input_tokens");
  FOutputTokens = OpenAIReadInt64(*this, u"output_tokens");
  FTotalTokens = OpenAIReadInt64(*this, u"total_tokens");
  // The details objects are optional: when "input_tokens_details" or "output_tokens_details" is
  // absent, the cached or reasoning count is 0 and is not read from the top level.
  TozkObjectJSON* lInput = FindMember(u"input_tokens_details");
  FCachedTokens = lInput ? OpenAIReadInt64(*this, u"cached_tokens", lInput) : 0;
  TozkObjectJSON* lOutput = FindMember(u"output_tokens_details");
  FReasoningTokens = lOutput ? OpenAIReadInt64(*this, u"reasoning_tokens", lOutput) : 0;
}

void TozkOpenAIClass_Batch::DoReadJSON() {
  FId = ReadString(u"id");
  F_Object = ReadString(u"object");
  FEndpoint = ReadString(u"endpoint");
  FModel = ReadString(u"model");
  // Cleared first, so reading a second answer into the same object does not add its errors to
  // those of the first; errors are read only when "errors" holds nested JSON.
  FErrors.clear();
  if (TozkObjectJSON* lErrors = FindMember(u"errors"); lErrors && lErrors->NestedJSON())
    ReadObjectArray<TozkOpenAIClass_BatchError>(u"data", FErrors, lErrors);
  FInputFileId = ReadString(u"input_file_id");
  FCompletionWindow = ReadString(u"completion_window");
  FStatus = ReadString(u"status");
  FOutputFileId = ReadString(u"output_file_id");
  FErrorFileId = ReadString(u"error_file_id");
  FCreatedAt = OpenAIReadInt64(*this, u"created_at");
  FInProgressAt = OpenAIReadInt64(*this, u"in_progress_at");
  FExpiresAt = OpenAIReadInt64(*this, u"expires_at");
  FFinalizingAt = OpenAIReadInt64(*this, u"finalizing_at");
  FCompletedAt = OpenAIReadInt64(*this, u"completed_at");
  FFailedAt = OpenAIReadInt64(*this, u"failed_at");
  FExpiredAt = OpenAIReadInt64(*this, u"expired_at");
  FCancellingAt = OpenAIReadInt64(*this, u"cancelling_at");
  FCancelledAt = OpenAIReadInt64(*this, u"cancelled_at");
  ReadLazyChild(u"request_counts", FRequestCounts);
  ReadLazyChild(u"usage", FUsage);
  // Cleared before reading, so entries of an earlier read do not survive into this one.
  MetaData()->Clear();
  ReadMetaData(u"metadata", MetaData());
}

// --- File lines ------------------------------------------------------------------------------

TozkOpenAIClass_BatchInputLine::TozkOpenAIClass_BatchInputLine() : FMethod(u"POST") {}

void TozkOpenAIClass_BatchInputLine::DoReadJSON() {
  FCustomId = ReadString(u"custom_id");
  FMethod = ReadString(u"method");
  FUrl = ReadString(u"url");
  TozkObjectJSON* lBody = FindMember(u"body");
  // The body is kept as the JSON text of its value, not decoded; a line without "body" gives an
  // empty body.
  FBody = lBody ? ValueText(*lBody) : std::u16string();
}

void TozkOpenAIClass_BatchInputLine::DoWriteJSON() {
  TozkJSON* lDoc = GetJSON();
  WriteQuotedText(*lDoc, u"custom_id", FCustomId);
  WriteQuotedText(*lDoc, u"method", FMethod);
  WriteQuotedText(*lDoc, u"url", FUrl);
  // The body is passed to AddObject as the stored JSON text rather than through WriteQuotedText,
  // the way the other members go out.
  lDoc->AddObject(u"body", FBody);
}

void TozkOpenAIClass_BatchOutputLine::DoReadJSON() {
  FId = ReadString(u"id");
  FCustomId = ReadString(u"custom_id");
  // Reset before reading, so a line without a response does not keep the status, request id or
  // body of an earlier read.
  FStatusCode = 0;
  FRequestId.clear();
  FBody.clear();
  // The response is read only when it is an object; a null or missing response leaves StatusCode
  // at 0 and the texts empty.
  if (TozkObjectJSON* lResponse = FindMember(u"response");
      lResponse && lResponse->JSONType() == ozkJSONObject) {
    FStatusCode = ReadInteger(u"status_code", lResponse);
    FRequestId = ReadString(u"request_id", lResponse);
    if (TozkObjectJSON* lBody = lResponse->GetNode(u"body")) FBody = ValueText(*lBody);
  }
  FErrorCode.clear();
  FErrorMessage.clear();
  // Same rule as the response: only an object error fills the code and message, and otherwise both
  // stay empty.
  if (TozkObjectJSON* lError = FindMember(u"error");
      lError && lError->JSONType() == ozkJSONObject) {
    FErrorCode = ReadString(u"code", lError);
    FErrorMessage = ReadString(u"message", lError);
  }
}

std::u16string OpenAIBatchInputText(const TozkOpenAIArray_BatchInputLines& aLines) {
  std::u16string lText;
  for (size_t i = 0; i < aLines.size(); ++i) {
    const auto& lLine = aLines[i];
    const int64_t lNumber = static_cast<int64_t>(i) + 1;
    if (!lLine) throw EozkOpenAIValueError(Format(u"Batch input line %d is missing.", lNumber));
    std::u16string lWhat;
    if (lLine->CustomId().empty())
      lWhat = u"has no custom id";
    else if (lLine->Url().empty())
      lWhat = u"has no URL";
    else if (lLine->Body().empty() || lLine->Body().front() != u'{')
      lWhat = u"has no body that is a JSON object";
    if (!lWhat.empty())
      throw EozkOpenAIValueError(Format(u"Batch input line %d %s.", lNumber, lWhat));
    // Every line, the last included, ends with LF; an empty array gives empty text.
    lText += lLine->AsString();
    lText += u'\n';
  }
  return lText;
}

// Splits on LF; with no final LF the last piece ends at the text's end, and lStart then passes the
// size, which ends the loop.
TozkOpenAIArray_BatchOutputLines OpenAIBatchOutputLines(std::u16string_view aText) {
  TozkOpenAIArray_BatchOutputLines lLines;
  int64_t lNumber = 0;
  size_t lStart = 0;
  while (lStart < aText.size()) {
    size_t lEnd = aText.find(u'\n', lStart);
    if (lEnd == std::u16string_view::npos) lEnd = aText.size();
    std::u16string_view lLine = aText.substr(lStart, lEnd - lStart);
    lStart = lEnd + 1;
    // Counted before the blank-line skip, so the number in an error is the line's place in the
    // file, blank lines included.
    ++lNumber;
    // Trailing CR and spaces and leading spaces are removed, so CR LF files read like LF files;
    // tabs are left as they are.
    while (!lLine.empty() && (lLine.back() == u'\r' || lLine.back() == u' '))
      lLine.remove_suffix(1);
    while (!lLine.empty() && lLine.front() == u' ') lLine.remove_prefix(1);
    if (lLine.empty()) continue;
    // Only the first and last characters are checked here; the error quotes at most the first 80
    // UTF-16 units of the trimmed line.
    if (lLine.front() != u'{' || lLine.back() != u'}')
      throw EozkOpenAIValueError(Format(u"Batch output line %d is not a JSON object: %s", lNumber,
                                        std::u16string(lLine.substr(0, 80))));
    lLines.push_back(std::make_unique<TozkOpenAIClass_BatchOutputLine>(std::u16string(lLine)));
  }
  return lLines;
}
