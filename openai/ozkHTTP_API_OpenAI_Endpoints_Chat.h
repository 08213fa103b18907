// OpenAI object model, chat completions: the request (with the deprecated function definitions
// beside today's tools) and the completion, and their JSON form.
#pragma once

#include "openai/ozkHTTP_API_OpenAI_ChatParts.h"
#include "openai/ozkHTTP_API_OpenAI_Endpoints_Completions.h"
#include "openai/ozkHTTP_API_OpenAI_Files.h"
#include "openai/ozkHTTP_API_OpenAI_ModelBase.h"

// --- Chat completions ----------------------------------------------------------------------------

enum TozkOpenAIFunctionParameterType : uint8_t {
  // oafptString is the type a parameter keeps when Set_Type is never called, since F_Type starts
  // with it; oafptObject is the one the object parameter's constructor sets.
  oafptString,
  oafptInteger,
  oafptNumber,
  oafptBoolean,
  oafptObject,
};

// One parameter of a function definition; its Name is written only as the member name that the
// enclosing object parameter gives it.
class TozkOpenAIClass_Request_ChatCompletion_Function_Parameter : public TozkOpenAIClass {
 public:
  TozkOpenAIClass_Request_ChatCompletion_Function_Parameter() = default;
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_Request_ChatCompletion_Function_Parameter,
                          TozkOpenAIClass)

  const std::u16string& Name() const { return FName; }
  // Takes the text by value and moves it in, so a caller passing std::move(text) avoids a copy.
  void SetName(std::u16string aValue) { FName = std::move(aValue); }
  const std::u16string& Description() const { return FDescription; }
  void SetDescription(std::u16string aValue) { FDescription = std::move(aValue); }
  TozkOpenAIFunctionParameterType _Type() const { return F_Type; }
  void Set_Type(TozkOpenAIFunctionParameterType aValue) { F_Type = aValue; }

 protected:
  void DoWriteJSON() override;

 private:
  std::u16string FName;
  std::u16string FDescription;
  TozkOpenAIFunctionParameterType F_Type = oafptString;
};

using TozkOpenAIArray_Request_ChatCompletion_Functions_Parameters =
    std::vector<std::unique_ptr<TozkOpenAIClass_Request_ChatCompletion_Function_Parameter>>;

// An object-typed parameter whose properties are themselves parameters, owned through unique_ptr.
// Because a property may be another object parameter, a definition can nest objects to any depth,
// forming a tree with one owner per node.
class TozkOpenAIClass_Request_ChatCompletion_Function_Parameter_Object
    : public TozkOpenAIClass_Request_ChatCompletion_Function_Parameter {
 public:
  // The type is set in the body, after the base is default-built with oafptString, so a new object
  // parameter reports oafptObject from the start. The public Set_Type can still replace it later.
  TozkOpenAIClass_Request_ChatCompletion_Function_Parameter_Object() { Set_Type(oafptObject); }
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_Request_ChatCompletion_Function_Parameter_Object,
                          TozkOpenAIClass_Request_ChatCompletion_Function_Parameter)

  const TozkOpenAIArray_Request_ChatCompletion_Functions_Parameters& Properties() const {
    return FProperties;
  }
  // The mutable overload lets callers push_back properties in place. The vector owns each one, so
  // a raw pointer taken from an element stays valid only while that element stays in the vector.
  TozkOpenAIArray_Request_ChatCompletion_Functions_Parameters& Properties() { return FProperties; }
  // Takes the vector by value. Since unique_ptr cannot be copied, callers pass it with std::move,
  // and the properties held before are destroyed here.
  void SetProperties(TozkOpenAIArray_Request_ChatCompletion_Functions_Parameters aValue) {
    FProperties = std::move(aValue);
  }

 protected:
  void DoWriteJSON() override;

 private:
  TozkOpenAIArray_Request_ChatCompletion_Functions_Parameters FProperties;
};

// A function definition; the chat request writes it.
class TozkOpenAIClass_Request_ChatCompletion_Function : public TozkOpenAIClass {
 public:
  TozkOpenAIClass_Request_ChatCompletion_Function() = default;
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_Request_ChatCompletion_Function, TozkOpenAIClass)

  const std::u16string& Name() const { return FName; }
  void SetName(std::u16string aValue) { FName = std::move(aValue); }
  const std::u16string& Description() const { return FDescription; }
  void SetDescription(std::u16string aValue) { FDescription = std::move(aValue); }
  // Created on first read.
  TozkOpenAIClass_Request_ChatCompletion_Function_Parameter_Object* Parameters();

 private:
  std::u16string FName;
  std::u16string FDescription;
  // Null until Parameters() is called, so a function whose parameters are never asked for owns no
  // parameter object. Once made, it lives as long as the function does.
  std::unique_ptr<TozkOpenAIClass_Request_ChatCompletion_Function_Parameter_Object> FParameters;
};

using TozkOpenAIArray_Request_ChatCompletion_Functions =
    std::vector<std::unique_ptr<TozkOpenAIClass_Request_ChatCompletion_Function>>;

// Each optional member carries its own rule for being left out: an empty string, a 0 or -1
// sentinel, or a null pointer. Seed, ParallelToolCalls, StreamIncludeUsage and Store instead use a
// separate ...Set flag, because every value of those counts, 0 and false included.
class TozkOpenAIClass_Request_ChatCompletion : public TozkOpenAIClass {
 public:
  // Temperature and Top_p 1.0, N 1.
  TozkOpenAIClass_Request_ChatCompletion();
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_Request_ChatCompletion, TozkOpenAIClass)

  double Frequency_penalty() const { return FFrequency_penalty; }
  void SetFrequency_penalty(double aValue) { FFrequency_penalty = aValue; }
  const std::u16string& Logit_bias() const { return FLogit_bias; }
  void SetLogit_bias(std::u16string aValue) { FLogit_bias = std::move(aValue); }
  // MaxTokens and MaxCompletionTokens are separate fields; setting one leaves the other untouched.
  int32_t MaxTokens() const { return FMaxTokens; }
  void SetMaxTokens(int32_t aValue) { FMaxTokens = aValue; }
  // Always written.
  const std::u16string& Model() const { return FModel; }
  void SetModel(std::u16string aValue) { FModel = std::move(aValue); }
  const TozkOpenAIArray_Request_Completion_Messages& Messages() const { return FMessages; }
  // Mutable access so messages can be appended in place; each element is owned by the vector.
  TozkOpenAIArray_Request_Completion_Messages& Messages() { return FMessages; }
  void SetMessages(TozkOpenAIArray_Request_Completion_Messages aValue) {
    FMessages = std::move(aValue);
  }
  const TozkOpenAIArray_Request_ChatCompletion_Functions& Functions() const { return FFunctions; }
  // Holds the deprecated function definitions. Each element owns its Parameters tree, so erasing
  // one destroys its whole parameter set.
  TozkOpenAIArray_Request_ChatCompletion_Functions& Functions() { return FFunctions; }
  void SetFunctions(TozkOpenAIArray_Request_ChatCompletion_Functions aValue) {
    FFunctions = std::move(aValue);
  }
  const std::u16string& FunctionCall() const { return FFunctionCall; }
  void SetFunctionCall(std::u16string aValue) { FFunctionCall = std::move(aValue); }
  int32_t N() const { return FN; }
  void SetN(int32_t aValue) { FN = aValue; }
  double Presence_penalty() const { return FPresence_penalty; }
  void SetPresence_penalty(double aValue) { FPresence_penalty = aValue; }
  const TozkArrayOfString& Stop() const { return FStop; }
  TozkArrayOfString& Stop() { return FStop; }
  void SetStop(TozkArrayOfString aValue) { FStop = std::move(aValue); }
  bool Stream() const { return FStream; }
  void SetStream(bool aValue) { FStream = aValue; }
  double Temperature() const { return FTemperature; }
  void SetTemperature(double aValue) { FTemperature = aValue; }
  double Top_p() const { return FTop_p; }
  void SetTop_p(double aValue) { FTop_p = aValue; }
  const std::u16string& User() const { return FUser; }
  void SetUser(std::u16string aValue) { FUser = std::move(aValue); }

  // The members of today's API, written after "user" in this order, each only when set:
  // "max_completion_tokens" (greater than 0), "reasoning_effort", "seed", "logprobs" (true),
  // "top_logprobs" (0 or more; -1 leaves it out), "response_format", "tools", "tool_choice",
  // "parallel_tool_calls", "stream_options" (only with "stream"), "metadata", "store",
  // "safety_identifier", "prompt_cache_key", "service_tier", "modalities".
  int32_t MaxCompletionTokens() const { return FMaxCompletionTokens; }
  void SetMaxCompletionTokens(int32_t aValue) { FMaxCompletionTokens = aValue; }
  // "none", "minimal", "low", "medium", "high".
  const std::u16string& ReasoningEffort() const { return FReasoningEffort; }
  void SetReasoningEffort(std::u16string aValue) { FReasoningEffort = std::move(aValue); }
  int64_t Seed() const { return FSeed; }
  // Also raises FSeedSet, so SetSeed(0) is told apart from never calling it; the flag, not the
  // value, marks the seed as set.
  void SetSeed(int64_t aValue) {
    FSeed = aValue;
    FSeedSet = true;
  }
  bool Logprobs() const { return FLogprobs; }
  void SetLogprobs(bool aValue) { FLogprobs = aValue; }
  int32_t TopLogprobs() const { return FTopLogprobs; }
  // 0 counts as set. Passing -1 again takes back an earlier value, because -1 is the sentinel that
  // FTopLogprobs starts with.
  void SetTopLogprobs(int32_t aValue) { FTopLogprobs = aValue; }
  // Created on first read; written once created.
  TozkOpenAIClass_ChatCompletion_ResponseFormat* ResponseFormat();
  // Tests for the object without calling ResponseFormat(), which would create one on first read
  // and so make it be written.
  bool HasResponseFormat() const { return FResponseFormat != nullptr; }
  // Destroys the object, so any pointer obtained earlier from ResponseFormat() dangles.
  void ClearResponseFormat() { FResponseFormat.reset(); }
  // Structured output: the answer is JSON valid against aSchema (JSON text) named aName.
  void SetResponseFormatJSONSchema(const std::u16string& aName, const std::u16string& aSchema,
                                   bool aStrict = true);
  const TozkOpenAIArray_ChatCompletion_Tools& Tools() const { return FTools; }
  TozkOpenAIArray_ChatCompletion_Tools& Tools() { return FTools; }
  void SetTools(TozkOpenAIArray_ChatCompletion_Tools aValue) { FTools = std::move(aValue); }
  // "none", "auto", "required", or JSON text (a named function, allowed tools), embedded.
  const std::u16string& ToolChoice() const { return FToolChoice; }
  void SetToolChoice(std::u16string aValue) { FToolChoice = std::move(aValue); }
  // The choice that the model must call the function aName (written as stored, as every name).
  void SetToolChoiceFunction(const std::u16string& aName);
  bool ParallelToolCalls() const { return FParallelToolCalls; }
  // Raises FParallelToolCallsSet even when passing true, the value the field already starts with,
  // so that choice is still marked as set.
  void SetParallelToolCalls(bool aValue) {
    FParallelToolCalls = aValue;
    FParallelToolCallsSet = true;
  }
  // "stream_options" {"include_usage": ...}: a last chunk with the usage of the whole answer.
  bool StreamIncludeUsage() const { return FStreamIncludeUsage; }
  // Raises the flag whatever the value, so SetStreamIncludeUsage(false) still records an explicit
  // choice.
  void SetStreamIncludeUsage(bool aValue) {
    FStreamIncludeUsage = aValue;
    FStreamIncludeUsageSet = true;
  }
  // Exposes the flag, since StreamIncludeUsage() alone returns false both when the value is unset
  // and when it was set to false.
  bool StreamIncludeUsageSet() const { return FStreamIncludeUsageSet; }
  // name=value entries.
  TStringList* MetaData();
  bool Store() const { return FStore; }
  // As with SetSeed, the flag makes an explicit Store of false distinct from Store never being
  // set.
  void SetStore(bool aValue) {
    FStore = aValue;
    FStoreSet = true;
  }
  const std::u16string& SafetyIdentifier() const { return FSafetyIdentifier; }
  void SetSafetyIdentifier(std::u16string aValue) { FSafetyIdentifier = std::move(aValue); }
  const std::u16string& PromptCacheKey() const { return FPromptCacheKey; }
  void SetPromptCacheKey(std::u16string aValue) { FPromptCacheKey = std::move(aValue); }
  const std::u16string& ServiceTier() const { return FServiceTier; }
  void SetServiceTier(std::u16string aValue) { FServiceTier = std::move(aValue); }
  // "text", "audio".
  TStringList* Modalities();

 protected:
  void DoWriteJSON() override;

 private:
  void WriteToday(TozkJSON& aDoc);

  double FFrequency_penalty = 0;
  std::u16string FLogit_bias;
  int32_t FMaxTokens = 0;
  std::u16string FModel;
  TozkOpenAIArray_Request_Completion_Messages FMessages;
  TozkOpenAIArray_Request_ChatCompletion_Functions FFunctions;
  std::u16string FFunctionCall;
  int32_t FN = 0;
  double FPresence_penalty = 0;
  TozkArrayOfString FStop;
  bool FStream = false;
  double FTemperature = 0;
  double FTop_p = 0;
  std::u16string FUser;
  int32_t FMaxCompletionTokens = 0;
  std::u16string FReasoningEffort;
  int64_t FSeed = 0;
  bool FSeedSet = false;
  bool FLogprobs = false;
  // -1 serves as the unset sentinel because 0 is a meaningful top_logprobs count.
  int32_t FTopLogprobs = -1;
  std::unique_ptr<TozkOpenAIClass_ChatCompletion_ResponseFormat> FResponseFormat;
  TozkOpenAIArray_ChatCompletion_Tools FTools;
  std::u16string FToolChoice;
  // Starts true, so the getter reports true before any setter call even though
  // FParallelToolCallsSet is still false.
  bool FParallelToolCalls = true;
  bool FParallelToolCallsSet = false;
  bool FStreamIncludeUsage = false;
  bool FStreamIncludeUsageSet = false;
  std::unique_ptr<TStringList> FMetaData;
  bool FStore = false;
  bool FStoreSet = false;
  std::u16string FSafetyIdentifier;
  std::u16string FPromptCacheKey;
  std::u16string FServiceTier;
  std::unique_ptr<TStringList> FModalities;
};

// The message of a choice. "content" and "refusal" that hold null read as empty text.
class TozkOpenAIClass_Response_ChatCompletion_Choices_Message : public TozkOpenAIClass_Chat {
 public:
  TozkOpenAIClass_Response_ChatCompletion_Choices_Message() = default;
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_Response_ChatCompletion_Choices_Message,
                          TozkOpenAIClass_Chat)

  const std::u16string& Role() const { return FRole; }
  // The class has readers only; its fields are filled by DoReadJSON from the response JSON.
  const std::u16string& Content() const { return FContent; }
  const std::u16string& Refusal() const { return FRefusal; }
  const TozkOpenAIArray_ChatCompletion_ToolCalls& ToolCalls() const { return FToolCalls; }
  const TozkOpenAIArray_ChatCompletion_Annotations& Annotations() const { return FAnnotations; }
  // The deprecated "function_call"; empty when absent.
  const std::u16string& FunctionCallName() const { return FFunctionCallName; }
  const std::u16string& FunctionCallArguments() const { return FFunctionCallArguments; }
  // The spoken answer ("audio"), when audio was asked for; empty when absent.
  const std::u16string& AudioId() const { return FAudioId; }
  const std::u16string& AudioData() const { return FAudioData; }
  const std::u16string& AudioTranscript() const { return FAudioTranscript; }
  int32_t AudioExpiresAt() const { return FAudioExpiresAt; }

 protected:
  void DoReadJSON() override;

 private:
  std::u16string FRole;
  std::u16string FContent;
  std::u16string FRefusal;
  TozkOpenAIArray_ChatCompletion_ToolCalls FToolCalls;
  TozkOpenAIArray_ChatCompletion_Annotations FAnnotations;
  std::u16string FFunctionCallName;
  std::u16string FFunctionCallArguments;
  std::u16string FAudioId;
  std::u16string FAudioData;
  std::u16string FAudioTranscript;
  int32_t FAudioExpiresAt = 0;
};

// One element of "choices". It owns its message and logprobs objects, so the pointers that
// _Message() and Logprobs() return stay valid only while the choice itself does.
class TozkOpenAIClass_Response_ChatCompletion_Choices : public TozkOpenAIClass_Chat {
 public:
  TozkOpenAIClass_Response_ChatCompletion_Choices() = default;
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_Response_ChatCompletion_Choices, TozkOpenAIClass_Chat)

  int32_t _Index() const { return F_Index; }
  // "stop", "length", "tool_calls", "content_filter", "function_call".
  const std::u16string& FinishReason() const { return FFinishReason; }
  // None when the choice has no "message".
  TozkOpenAIClass_Response_ChatCompletion_Choices_Message* _Message() const {
    // Returns a mutable pointer from a const method, since the unique_ptr's constness does not
    // reach the message it owns.
    return F_Message.get();
  }
  // None when "logprobs" is absent or null.
  TozkOpenAIClass_ChatCompletion_Logprobs* Logprobs() const { return FLogprobs.get(); }

 protected:
  void DoReadJSON() override;

 private:
  int32_t F_Index = 0;
  std::u16string FFinishReason;
  std::unique_ptr<TozkOpenAIClass_Response_ChatCompletion_Choices_Message> F_Message;
  std::unique_ptr<TozkOpenAIClass_ChatCompletion_Logprobs> FLogprobs;
};

using TozkOpenAIArray_Response_ChatCompletion_Choices =
    std::vector<std::unique_ptr<TozkOpenAIClass_Response_ChatCompletion_Choices>>;

// The top of a read completion: FChoices owns each choice and each choice owns its message. A
// pointer from FirstMessage() therefore holds only while the choices vector keeps that element and
// the response lives.
class TozkOpenAIClass_Response_ChatCompletion : public TozkOpenAIClass_Chat {
 public:
  TozkOpenAIClass_Response_ChatCompletion() = default;
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_Response_ChatCompletion, TozkOpenAIClass_Chat)

  const TozkOpenAIArray_Response_ChatCompletion_Choices& Choices() const { return FChoices; }
  // Mutable access; removing or replacing an element destroys that choice together with its
  // message and logprobs.
  TozkOpenAIArray_Response_ChatCompletion_Choices& Choices() { return FChoices; }
  int32_t Created() const { return FCreated; }
  const std::u16string& Id() const { return FId; }
  const std::u16string& _Object() const { return F_Object; }
  const std::u16string& Model() const { return FModel; }
  const std::u16string& SystemFingerprint() const { return FSystemFingerprint; }
  const std::u16string& ServiceTier() const { return FServiceTier; }
  // Created on first read.
  TozkOpenAIClass_ChatCompletion_Usage* Usage();

  // The message of the first choice; none when there is no choice or it has no message.
  TozkOpenAIClass_Response_ChatCompletion_Choices_Message* FirstMessage() const;

 protected:
  void DoReadJSON() override;

 private:
  TozkOpenAIArray_Response_ChatCompletion_Choices FChoices;
  int32_t FCreated = 0;
  std::u16string FId;
  std::u16string F_Object;
  std::u16string FModel;
  std::u16string FSystemFingerprint;
  std::u16string FServiceTier;
  std::unique_ptr<TozkOpenAIClass_ChatCompletion_Usage> FUsage;
};
