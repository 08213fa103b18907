// OpenAI object model, chat completions: the pieces that requests, answers and streamed chunks
// share. Tools and the calls the model makes of them, the parts of a message's content, the
// format asked of the answer, log probabilities, annotations, token usage with its details, and
// the message of a conversation in all its roles.
//
// Text follows the rest of the model: read text is decoded, written text goes out as stored, so
// callers escape free text (EscapeJSONString) before they store it, text read from an answer
// included. JSON given as text (a schema, a tool's parameters) is written as embedded JSON. A
// member that holds null reads as empty text, never as the text "null". A part, call, tool or
// annotation of a type this unit does not know keeps the JSON it was read from: AsString writes
// it back unchanged.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "openai/ozkHTTP_API_OpenAI_Endpoints_Completions.h"
#include "openai/ozkHTTP_API_OpenAI_ModelBase.h"

// --- Family base ---------------------------------------------------------------------------------

class TozkOpenAIClass_Chat : public TozkOpenAIClass {
 public:
  TozkOpenAIClass_Chat() = default;
  explicit TozkOpenAIClass_Chat(TozkOpenAINoDefaults a) : TozkOpenAIClass(a) {}

 protected:
  // ReadString, with null giving empty text.
  std::u16string ReadText(std::u16string_view aName, TozkObjectJSON* aMember = nullptr);
  // Whether the member is there and holds something other than null.
  bool Holds(std::u16string_view aName, TozkObjectJSON* aMember = nullptr);
};

// --- Tool calls ----------------------------------------------------------------------------------

// A call the model made of a tool: in an answer's message, as a piece of a streamed delta
// (_Index says which call a piece belongs to; -1 where the member is absent), or in an
// assistant message sent back. "function" calls hold Name and Arguments (the JSON text of the
// arguments) in the member "function", "custom" calls their name and input in "custom".
class TozkOpenAIClass_ChatCompletion_ToolCall : public TozkOpenAIClass_Chat {
 public:
  TozkOpenAIClass_ChatCompletion_ToolCall() { F_Type = u"function"; }
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_ChatCompletion_ToolCall, TozkOpenAIClass_Chat)

  int32_t _Index() const { return F_Index; }
  void Set_Index(int32_t aValue) { F_Index = aValue; }
  const std::u16string& Id() const { return FId; }
  void SetId(std::u16string aValue) { FId = std::move(aValue); }
  const std::u16string& _Type() const { return F_Type; }
  void Set_Type(std::u16string aValue) { F_Type = std::move(aValue); }
  const std::u16string& Name() const { return FName; }
  void SetName(std::u16string aValue) { FName = std::move(aValue); }
  // Free text: written as a JSON string, always.
  const std::u16string& Arguments() const { return FArguments; }
  void SetArguments(std::u16string aValue) { FArguments = std::move(aValue); }

 protected:
  void DoReadJSON() override;
  // "id" when not empty, "type", then "function" (or "custom") with the name and arguments.
  // The index of a streamed piece is not written.
  void DoWriteJSON() override;

 private:
  int32_t F_Index = -1;
  std::u16string FId;
  std::u16string F_Type;
  std::u16string FName;
  std::u16string FArguments;
};

using TozkOpenAIArray_ChatCompletion_ToolCalls =
    std::vector<std::unique_ptr<TozkOpenAIClass_ChatCompletion_ToolCall>>;

// --- Tools ---------------------------------------------------------------------------------------

// A tool the model may call. A function tool: Name, Description (free text), Parameters (the
// JSON schema of its arguments, as JSON text; not written when empty) and Strict (written only
// once set). A tool of another type is made from its JSON text (Create(aJSON)) and written back
// as it is.
class TozkOpenAIClass_ChatCompletion_Tool : public TozkOpenAIClass_Chat {
 public:
  TozkOpenAIClass_ChatCompletion_Tool() { F_Type = u"function"; }
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_ChatCompletion_Tool, TozkOpenAIClass_Chat)

  const std::u16string& _Type() const { return F_Type; }
  void Set_Type(std::u16string aValue) { F_Type = std::move(aValue); }
  const std::u16string& Name() const { return FName; }
  void SetName(std::u16string aValue) { FName = std::move(aValue); }
  const std::u16string& Description() const { return FDescription; }
  void SetDescription(std::u16string aValue) { FDescription = std::move(aValue); }
  const std::u16string& Parameters() const { return FParameters; }
  void SetParameters(std::u16string aValue) { FParameters = std::move(aValue); }
  bool Strict() const { return FStrict; }
  void SetStrict(bool aValue) {
    FStrict = aValue;
    FStrictSet = true;
  }

 protected:
  void DoReadJSON() override;
  void DoWriteJSON() override;

 private:
  std::u16string F_Type;
  std::u16string FName;
  std::u16string FDescription;
  std::u16string FParameters;
  bool FStrict = false;
  bool FStrictSet = false;
};

using TozkOpenAIArray_ChatCompletion_Tools =
    std::vector<std::unique_ptr<TozkOpenAIClass_ChatCompletion_Tool>>;

// --- Content parts -------------------------------------------------------------------------------

// One part of a message's content, by _Type:
//   "text" and "refusal": Text;
//   "image_url": ImageURL (a web address or a base64 data URL), ImageDetail ("auto", "low",
//   "high"; not written when empty);
//   "input_audio": AudioData (base64) and AudioFormat ("wav", "mp3");
//   "file": FileId, or FileName with FileData (a base64 data URL).
// Every text is free text, written as a JSON string.
class TozkOpenAIClass_ChatCompletion_ContentPart : public TozkOpenAIClass_Chat {
 public:
  TozkOpenAIClass_ChatCompletion_ContentPart() { F_Type = u"text"; }
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_ChatCompletion_ContentPart, TozkOpenAIClass_Chat)

  static std::unique_ptr<TozkOpenAIClass_ChatCompletion_ContentPart>
  MakeText(const std::u16string& aText);
  static std::unique_ptr<TozkOpenAIClass_ChatCompletion_ContentPart>
  MakeImageURL(const std::u16string& aURL, const std::u16string& aDetail = std::u16string());
  static std::unique_ptr<TozkOpenAIClass_ChatCompletion_ContentPart>
  MakeInputAudio(const std::u16string& aData, const std::u16string& aFormat);
  static std::unique_ptr<TozkOpenAIClass_ChatCompletion_ContentPart>
  MakeFile(const std::u16string& aFileId);
  static std::unique_ptr<TozkOpenAIClass_ChatCompletion_ContentPart>
  MakeFileData(const std::u16string& aFileName, const std::u16string& aData);

  const std::u16string& _Type() const { return F_Type; }
  void Set_Type(std::u16string aValue) { F_Type = std::move(aValue); }
  const std::u16string& Text() const { return FText; }
  void SetText(std::u16string aValue) { FText = std::move(aValue); }
  const std::u16string& ImageURL() const { return FImageURL; }
  void SetImageURL(std::u16string aValue) { FImageURL = std::move(aValue); }
  const std::u16string& ImageDetail() const { return FImageDetail; }
  void SetImageDetail(std::u16string aValue) { FImageDetail = std::move(aValue); }
  const std::u16string& AudioData() const { return FAudioData; }
  void SetAudioData(std::u16string aValue) { FAudioData = std::move(aValue); }
  const std::u16string& AudioFormat() const { return FAudioFormat; }
  void SetAudioFormat(std::u16string aValue) { FAudioFormat = std::move(aValue); }
  const std::u16string& FileId() const { return FFileId; }
  void SetFileId(std::u16string aValue) { FFileId = std::move(aValue); }
  const std::u16string& FileName() const { return FFileName; }
  void SetFileName(std::u16string aValue) { FFileName = std::move(aValue); }
  const std::u16string& FileData() const { return FFileData; }
  void SetFileData(std::u16string aValue) { FFileData = std::move(aValue); }

 protected:
  void DoReadJSON() override;
  void DoWriteJSON() override;

 private:
  std::u16string F_Type;
  std::u16string FText;
  std::u16string FImageURL;
  std::u16string FImageDetail;
  std::u16string FAudioData;
  std::u16string FAudioFormat;
  std::u16string FFileId;
  std::u16string FFileName;
  std::u16string FFileData;
};

using TozkOpenAIArray_ChatCompletion_ContentParts =
    std::vector<std::unique_ptr<TozkOpenAIClass_ChatCompletion_ContentPart>>;

// --- The format of the answer --------------------------------------------------------------------

// "text", "json_object", or "json_schema" with Name, Description (free text), Schema (the JSON
// schema as JSON text) and Strict (written only once set).
class TozkOpenAIClass_ChatCompletion_ResponseFormat : public TozkOpenAIClass_Chat {
 public:
  TozkOpenAIClass_ChatCompletion_ResponseFormat() { F_Type = u"text"; }
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_ChatCompletion_ResponseFormat, TozkOpenAIClass_Chat)

  const std::u16string& _Type() const { return F_Type; }
  void Set_Type(std::u16string aValue) { F_Type = std::move(aValue); }
  const std::u16string& Name() const { return FName; }
  void SetName(std::u16string aValue) { FName = std::move(aValue); }
  const std::u16string& Description() const { return FDescription; }
  void SetDescription(std::u16string aValue) { FDescription = std::move(aValue); }
  const std::u16string& Schema() const { return FSchema; }
  void SetSchema(std::u16string aValue) { FSchema = std::move(aValue); }
  bool Strict() const { return FStrict; }
  void SetStrict(bool aValue) {
    FStrict = aValue;
    FStrictSet = true;
  }

 protected:
  void DoWriteJSON() override;

 private:
  std::u16string F_Type;
  std::u16string FName;
  std::u16string FDescription;
  std::u16string FSchema;
  bool FStrict = false;
  bool FStrictSet = false;
};

// --- Log probabilities (read only) ---------------------------------------------------------------

// One of the most likely tokens at a position.
class TozkOpenAIClass_ChatCompletion_TopLogprob : public TozkOpenAIClass_Chat {
 public:
  TozkOpenAIClass_ChatCompletion_TopLogprob() = default;
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_ChatCompletion_TopLogprob, TozkOpenAIClass_Chat)

  const std::u16string& Token() const { return FToken; }
  double Logprob() const { return FLogprob; }
  // The token's UTF-8 bytes; empty when "bytes" is null.
  const std::vector<int32_t>& Bytes() const { return FBytes; }

 protected:
  void DoReadJSON() override;

 private:
  std::u16string FToken;
  double FLogprob = 0;
  std::vector<int32_t> FBytes;
};

using TozkOpenAIArray_ChatCompletion_TopLogprobs =
    std::vector<std::unique_ptr<TozkOpenAIClass_ChatCompletion_TopLogprob>>;

// A token of the answer with its log probability and the most likely alternatives.
class TozkOpenAIClass_ChatCompletion_TokenLogprob
    : public TozkOpenAIClass_ChatCompletion_TopLogprob {
 public:
  TozkOpenAIClass_ChatCompletion_TokenLogprob() = default;
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_ChatCompletion_TokenLogprob,
                          TozkOpenAIClass_ChatCompletion_TopLogprob)

  const TozkOpenAIArray_ChatCompletion_TopLogprobs& TopLogprobs() const { return FTopLogprobs; }

 protected:
  void DoReadJSON() override;

 private:
  TozkOpenAIArray_ChatCompletion_TopLogprobs FTopLogprobs;
};

using TozkOpenAIArray_ChatCompletion_TokenLogprobs =
    std::vector<std::unique_ptr<TozkOpenAIClass_ChatCompletion_TokenLogprob>>;

// The log probabilities of a choice: of its content tokens and of its refusal tokens.
class TozkOpenAIClass_ChatCompletion_Logprobs : public TozkOpenAIClass_Chat {
 public:
  TozkOpenAIClass_ChatCompletion_Logprobs() = default;
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_ChatCompletion_Logprobs, TozkOpenAIClass_Chat)

  const TozkOpenAIArray_ChatCompletion_TokenLogprobs& Content() const { return FContent; }
  const TozkOpenAIArray_ChatCompletion_TokenLogprobs& Refusal() const { return FRefusal; }

 protected:
  void DoReadJSON() override;

 private:
  TozkOpenAIArray_ChatCompletion_TokenLogprobs FContent;
  TozkOpenAIArray_ChatCompletion_TokenLogprobs FRefusal;
};

// --- Annotations (read only) ---------------------------------------------------------------------

// A web page that the answer cites ("url_citation": Url, Title, and the characters StartIndex
// to EndIndex of the content). Another type keeps only its _Type and its JSON.
class TozkOpenAIClass_ChatCompletion_Annotation : public TozkOpenAIClass_Chat {
 public:
  TozkOpenAIClass_ChatCompletion_Annotation() = default;
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_ChatCompletion_Annotation, TozkOpenAIClass_Chat)

  const std::u16string& _Type() const { return F_Type; }
  const std::u16string& Url() const { return FUrl; }
  const std::u16string& Title() const { return FTitle; }
  int32_t StartIndex() const { return FStartIndex; }
  int32_t EndIndex() const { return FEndIndex; }

 protected:
  void DoReadJSON() override;

 private:
  std::u16string F_Type;
  std::u16string FUrl;
  std::u16string FTitle;
  int32_t FStartIndex = 0;
  int32_t FEndIndex = 0;
};

using TozkOpenAIArray_ChatCompletion_Annotations =
    std::vector<std::unique_ptr<TozkOpenAIClass_ChatCompletion_Annotation>>;

// --- Usage ---------------------------------------------------------------------------------------

// The token counts of a chat completion, with the details of the prompt ("prompt_tokens_details")
// and of the completion ("completion_tokens_details"). Read only.
class TozkOpenAIClass_ChatCompletion_Usage : public TozkOpenAIClass_Usage {
 public:
  TozkOpenAIClass_ChatCompletion_Usage() = default;
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_ChatCompletion_Usage, TozkOpenAIClass_Usage)

  int32_t CachedTokens() const { return FCachedTokens; }
  int32_t PromptAudioTokens() const { return FPromptAudioTokens; }
  int32_t ReasoningTokens() const { return FReasoningTokens; }
  int32_t CompletionAudioTokens() const { return FCompletionAudioTokens; }
  int32_t AcceptedPredictionTokens() const { return FAcceptedPredictionTokens; }
  int32_t RejectedPredictionTokens() const { return FRejectedPredictionTokens; }

 protected:
  void DoReadJSON() override;

 private:
  int32_t FCachedTokens = 0;
  int32_t FPromptAudioTokens = 0;
  int32_t FReasoningTokens = 0;
  int32_t FCompletionAudioTokens = 0;
  int32_t FAcceptedPredictionTokens = 0;
  int32_t FRejectedPredictionTokens = 0;
};

// --- Messages of the conversation ----------------------------------------------------------------

// A message of any role: "system", "developer", "user", "assistant", "tool" (or the deprecated
// "function"). Content is free text, written as a JSON string; ContentParts, when there are any,
// take its place. An assistant message carries the ToolCalls it made (its content is then
// written as null when it has none) or the deprecated function call; a tool message the
// ToolCallId of the call it answers. Members in this order: "role", "name", "content",
// "refusal", "tool_calls", "tool_call_id", "function_call", each when set.
class TozkOpenAIClass_Request_ChatCompletion_Message
    : public TozkOpenAIClass_Request_Completion_Message {
 public:
  TozkOpenAIClass_Request_ChatCompletion_Message() = default;
  TozkOpenAIClass_Request_ChatCompletion_Message(const std::u16string& aRole,
                                                 const std::u16string& aContent);
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_Request_ChatCompletion_Message,
                          TozkOpenAIClass_Request_Completion_Message)

  TozkOpenAIArray_ChatCompletion_ContentParts& ContentParts() { return FContentParts; }
  const TozkOpenAIArray_ChatCompletion_ContentParts& ContentParts() const { return FContentParts; }
  TozkOpenAIArray_ChatCompletion_ToolCalls& ToolCalls() { return FToolCalls; }
  const TozkOpenAIArray_ChatCompletion_ToolCalls& ToolCalls() const { return FToolCalls; }
  const std::u16string& ToolCallId() const { return FToolCallId; }
  void SetToolCallId(std::u16string aValue) { FToolCallId = std::move(aValue); }
  // Free text.
  const std::u16string& Refusal() const { return FRefusal; }
  void SetRefusal(std::u16string aValue) { FRefusal = std::move(aValue); }
  // The deprecated "function_call" of an assistant message: written when the name is set.
  const std::u16string& FunctionCallName() const { return FFunctionCallName; }
  void SetFunctionCallName(std::u16string aValue) { FFunctionCallName = std::move(aValue); }
  const std::u16string& FunctionCallArguments() const { return FFunctionCallArguments; }
  void SetFunctionCallArguments(std::u16string aValue) {
    FFunctionCallArguments = std::move(aValue);
  }

 protected:
  void DoWriteJSON() override;

 private:
  TozkOpenAIArray_ChatCompletion_ContentParts FContentParts;
  TozkOpenAIArray_ChatCompletion_ToolCalls FToolCalls;
  std::u16string FToolCallId;
  std::u16string FRefusal;
  std::u16string FFunctionCallName;
  std::u16string FFunctionCallArguments;
};
