// OpenAI object model, responses family: the items of function calls and their outputs, of
// reasoning, web searches and custom tool calls, and the image and file parts of input messages.
//
// Free text follows the rest of the model: read text is decoded, written text goes out as
// stored, so a caller escapes it (EscapeJSONString) before storing it. That holds for the
// arguments of a call too: Arguments() is the decoded JSON text, ready to parse.
#pragma once

#include "openai/ozkHTTP_API_OpenAI_Responses.h"

// --- Content parts -------------------------------------------------------------------------------

// An image given to the model: by URL (a web address or a "data:image/...;base64," URL) or by
// the id of an uploaded file. "detail" is always written (the service requires it; the plain
// constructor sets "auto"); "image_url" and "file_id" when not empty.
class TozkOpenAIClass_ResponseContent_Image : public TozkOpenAIClass_ResponseContent {
 public:
  TozkOpenAIClass_ResponseContent_Image() {
    Set_Type(u"input_image");
    FDetail = u"auto";
  }
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_ResponseContent_Image, TozkOpenAIClass_ResponseContent)

  const std::u16string& ImageUrl() const { return FImageUrl; }
  void SetImageUrl(std::u16string aValue) { FImageUrl = std::move(aValue); }
  const std::u16string& FileId() const { return FFileId; }
  void SetFileId(std::u16string aValue) { FFileId = std::move(aValue); }
  // "low", "high", "auto" or "original".
  const std::u16string& Detail() const { return FDetail; }
  void SetDetail(std::u16string aValue) { FDetail = std::move(aValue); }

 protected:
  void DoReadJSON() override;
  void DoWriteJSON() override;

 private:
  std::u16string FImageUrl;
  std::u16string FFileId;
  std::u16string FDetail;
};

// A file given to the model: by the id of an uploaded file, by URL, or inline as FileData (a
// "data:...;base64," URL) with its Filename. Each member is written when not empty.
class TozkOpenAIClass_ResponseContent_File : public TozkOpenAIClass_ResponseContent {
 public:
  TozkOpenAIClass_ResponseContent_File() { Set_Type(u"input_file"); }
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_ResponseContent_File, TozkOpenAIClass_ResponseContent)

  const std::u16string& FileId() const { return FFileId; }
  void SetFileId(std::u16string aValue) { FFileId = std::move(aValue); }
  const std::u16string& FileUrl() const { return FFileUrl; }
  void SetFileUrl(std::u16string aValue) { FFileUrl = std::move(aValue); }
  const std::u16string& FileData() const { return FFileData; }
  void SetFileData(std::u16string aValue) { FFileData = std::move(aValue); }
  // Free text, written as a JSON string.
  const std::u16string& Filename() const { return FFilename; }
  void SetFilename(std::u16string aValue) { FFilename = std::move(aValue); }

 protected:
  void DoReadJSON() override;
  void DoWriteJSON() override;

 private:
  std::u16string FFileId;
  std::u16string FFileUrl;
  std::u16string FFileData;
  std::u16string FFilename;
};

// --- Items ---------------------------------------------------------------------------------------

// A call of one of the caller's functions. "call_id", "name" and "arguments" are always written.
class TozkOpenAIClass_ResponseItem_FunctionCall : public TozkOpenAIClass_ResponseItem {
 public:
  TozkOpenAIClass_ResponseItem_FunctionCall() { Set_Type(u"function_call"); }
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_ResponseItem_FunctionCall, TozkOpenAIClass_ResponseItem)

  // What the output of this call names to answer it.
  const std::u16string& CallId() const { return FCallId; }
  void SetCallId(std::u16string aValue) { FCallId = std::move(aValue); }
  const std::u16string& _Name() const { return F_Name; }
  void Set_Name(std::u16string aValue) { F_Name = std::move(aValue); }
  // The arguments as JSON text (decoded); written as a JSON string, as stored.
  const std::u16string& Arguments() const { return FArguments; }
  void SetArguments(std::u16string aValue) { FArguments = std::move(aValue); }

 protected:
  void DoReadJSON() override;
  void DoWriteJSON() override;

 private:
  std::u16string FCallId;
  std::u16string F_Name;
  std::u16string FArguments;
};

// What a function call gave back: Output as text, or OutputParts (text, image and file parts)
// when it is a list. "call_id" and "output" are always written; the parts when Output is empty
// and there are parts.
class TozkOpenAIClass_ResponseItem_FunctionCallOutput : public TozkOpenAIClass_ResponseItem {
 public:
  TozkOpenAIClass_ResponseItem_FunctionCallOutput() { Set_Type(u"function_call_output"); }
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_ResponseItem_FunctionCallOutput,
                          TozkOpenAIClass_ResponseItem)

  const std::u16string& CallId() const { return FCallId; }
  void SetCallId(std::u16string aValue) { FCallId = std::move(aValue); }
  // Free text, written as a JSON string.
  const std::u16string& Output() const { return FOutput; }
  void SetOutput(std::u16string aValue) { FOutput = std::move(aValue); }
  TozkOpenAIArray_ResponseContent& OutputParts() { return FOutputParts; }
  const TozkOpenAIArray_ResponseContent& OutputParts() const { return FOutputParts; }

 protected:
  void DoReadJSON() override;
  void DoWriteJSON() override;

 private:
  std::u16string FCallId;
  std::u16string FOutput;
  TozkOpenAIArray_ResponseContent FOutputParts;
};

// The model's reasoning: its summary parts ("summary_text"), its reasoning text parts
// ("reasoning_text") and the encrypted form that a later request may carry back. "summary" is
// always written; "content" and "encrypted_content" when there is something to write.
class TozkOpenAIClass_ResponseItem_Reasoning : public TozkOpenAIClass_ResponseItem {
 public:
  TozkOpenAIClass_ResponseItem_Reasoning() { Set_Type(u"reasoning"); }
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_ResponseItem_Reasoning, TozkOpenAIClass_ResponseItem)

  TozkOpenAIArray_ResponseContent& Summary() { return FSummary; }
  const TozkOpenAIArray_ResponseContent& Summary() const { return FSummary; }
  TozkOpenAIArray_ResponseContent& Content() { return FContent; }
  const TozkOpenAIArray_ResponseContent& Content() const { return FContent; }
  const std::u16string& EncryptedContent() const { return FEncryptedContent; }
  void SetEncryptedContent(std::u16string aValue) { FEncryptedContent = std::move(aValue); }

  // The summary parts' text, one part per line.
  std::u16string SummaryText() const;

 protected:
  void DoReadJSON() override;
  void DoWriteJSON() override;

 private:
  TozkOpenAIArray_ResponseContent FSummary;
  TozkOpenAIArray_ResponseContent FContent;
  std::u16string FEncryptedContent;
};

// A web search the model made (read only): what it did ("search", "open_page", "find") and the
// query or page; Action is the whole action as JSON text.
class TozkOpenAIClass_ResponseItem_WebSearchCall : public TozkOpenAIClass_ResponseItem {
 public:
  TozkOpenAIClass_ResponseItem_WebSearchCall() { Set_Type(u"web_search_call"); }
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_ResponseItem_WebSearchCall, TozkOpenAIClass_ResponseItem)

  const std::u16string& ActionType() const { return FActionType; }
  const std::u16string& Query() const { return FQuery; }
  const std::u16string& Url() const { return FUrl; }
  const std::u16string& Action() const { return FAction; }

 protected:
  void DoReadJSON() override;

 private:
  std::u16string FActionType;
  std::u16string FQuery;
  std::u16string FUrl;
  std::u16string FAction;
};

// A call of a custom tool with free-form input. "call_id", "name" and "input" are always
// written.
class TozkOpenAIClass_ResponseItem_CustomToolCall : public TozkOpenAIClass_ResponseItem {
 public:
  TozkOpenAIClass_ResponseItem_CustomToolCall() { Set_Type(u"custom_tool_call"); }
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_ResponseItem_CustomToolCall, TozkOpenAIClass_ResponseItem)

  const std::u16string& CallId() const { return FCallId; }
  void SetCallId(std::u16string aValue) { FCallId = std::move(aValue); }
  const std::u16string& _Name() const { return F_Name; }
  void Set_Name(std::u16string aValue) { F_Name = std::move(aValue); }
  // Free text, written as a JSON string.
  const std::u16string& Input() const { return FInput; }
  void SetInput(std::u16string aValue) { FInput = std::move(aValue); }

 protected:
  void DoReadJSON() override;
  void DoWriteJSON() override;

 private:
  std::u16string FCallId;
  std::u16string F_Name;
  std::u16string FInput;
};
