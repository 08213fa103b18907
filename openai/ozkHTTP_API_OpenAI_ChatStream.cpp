// OpenAI object model, streamed chat completions: reading chunks, assembling the completion and
// taking the events of a stream.
#include "openai/ozkHTTP_API_OpenAI_ChatStream.h"

#include "base/ozkFormat.h"
#include "base/ozkText.h"
#include "http/ozkHTTP_API.h"
#include "openai/ozkHTTP_API_OpenAI_Base.h"
#include "openai/ozkHTTP_API_OpenAI_Errors.h"

// --- Chunks --------------------------------------------------------------------------------------

void TozkOpenAIClass_ChatCompletion_Delta::DoReadJSON() {
  // ReadText turns both an absent member and null into empty text. Add treats empty text as
  // "nothing new in this piece", so a delta that carries only a role or only tool calls leaves the
  // assembled content untouched.
  FRole = ReadText(u"role");
  FContent = ReadText(u"content");
  FRefusal = ReadText(u"refusal");
  ReadObjectArray(u"tool_calls", FToolCalls);
  // The name and arguments are read only when "function_call" is an object. When it is null or
  // absent they are cleared, so a delta read again keeps no values from the last read.
  TozkObjectJSON* lCall = FindMember(u"function_call");
  FHasFunctionCall = lCall && lCall->JSONType() == ozkJSONObject;
  FFunctionCallName = FHasFunctionCall ? ReadText(u"name", lCall) : std::u16string();
  FFunctionCallArguments = FHasFunctionCall ? ReadText(u"arguments", lCall) : std::u16string();
}

// One choice of a streamed chunk. Delta and Logprobs are reset when their member is not an object,
// so Delta() or Logprobs() then returns null and Add skips that part.
void TozkOpenAIClass_ChatCompletion_ChunkChoice::DoReadJSON() {
  F_Index = ReadInteger(u"index");
  FFinishReason = ReadText(u"finish_reason");
  TozkObjectJSON* lDelta = FindMember(u"delta");
  if (lDelta && lDelta->JSONType() == ozkJSONObject)
    FDelta = CreateFromMember<TozkOpenAIClass_ChatCompletion_Delta>(*this, *lDelta);
  else
    FDelta.reset();
  TozkObjectJSON* lLogprobs = FindMember(u"logprobs");
  if (lLogprobs && lLogprobs->JSONType() == ozkJSONObject)
    FLogprobs = CreateFromMember<TozkOpenAIClass_ChatCompletion_Logprobs>(*this, *lLogprobs);
  else
    FLogprobs.reset();
}

// Reads the scalar members of a chunk, its choices, and an optional usage object. Usage is reset
// when the member is absent or not an object.
void TozkOpenAIClass_ChatCompletion_Chunk::DoReadJSON() {
  FId = ReadText(u"id");
  F_Object = ReadText(u"object");
  FCreated = ReadInteger(u"created");
  FModel = ReadText(u"model");
  FSystemFingerprint = ReadText(u"system_fingerprint");
  FServiceTier = ReadText(u"service_tier");
  ReadObjectArray(u"choices", FChoices);
  TozkObjectJSON* lUsage = FindMember(u"usage");
  if (lUsage && lUsage->JSONType() == ozkJSONObject)
    FUsage = CreateFromMember<TozkOpenAIClass_ChatCompletion_Usage>(*this, *lUsage);
  else
    FUsage.reset();
  // IsError holds only when "error" is an object. Code and message stay empty otherwise, so Take
  // can test IsError alone.
  TozkObjectJSON* lError = FindMember(u"error");
  FIsError = lError && lError->JSONType() == ozkJSONObject;
  FErrorCode = FIsError ? ReadText(u"code", lError) : std::u16string();
  FErrorMessage = FIsError ? ReadText(u"message", lError) : std::u16string();
}

// --- Assembly ------------------------------------------------------------------------------------

namespace {

// Free text as a JSON string member.
void PutText(TozkJSON& aDoc, std::u16string_view aName, const std::u16string& aText) {
  // Stored text is decoded on reading, so it is escaped here. SetQuoted makes it a JSON string,
  // not embedded JSON.
  aDoc.AddPair(aName, EscapeJSONString(aText))->SetQuoted(true);
}

// Array elements are named by their position as decimal text ("0", "1", …). The new empty object
// is returned for the caller to fill.
TozkJSON* AddIndexed(TozkJSON& aArray, size_t aIndex) {
  return aArray.AddObject(IntToStr(static_cast<int64_t>(aIndex)), u"")->JSONObject();
}

// Each item is already JSON text (from AsString), so it is added unquoted as embedded JSON.
void PutRawArray(TozkJSON& aDoc, std::u16string_view aName,
                 const std::vector<std::u16string>& aItems) {
  TozkJSON* lItems = aDoc.AddArray(aName, u"")->JSONObject();
  for (size_t i = 0; i < aItems.size(); ++i)
    lItems->AddObject(IntToStr(static_cast<int64_t>(i)), aItems[i]);
}

} // namespace

// Counts text in UTF-16 bytes: 10 characters add 20. The limit applies only when FMaxSize is above
// zero. The check runs before Add appends, so text past the limit is never appended and the
// EIdResponseTooLarge exception ends the assembly.
void TozkOpenAIChatCompletionAssembly::Grow(size_t aCount) {
  FSize += static_cast<int64_t>(aCount * sizeof(char16_t));
  if (FMaxSize > 0 && FSize > FMaxSize)
    throw EIdResponseTooLarge(
        Format(u"The streamed chat completion grew past %d bytes.", FMaxSize));
}

// Merges one chunk. Scalar members take the latest non-empty value, and text pieces are appended
// per choice and per call. The chunk count rises first, so it includes a chunk whose growth
// throws.
void TozkOpenAIChatCompletionAssembly::Add(const TozkOpenAIClass_ChatCompletion_Chunk& aChunk) {
  ++FChunkCount;
  if (!aChunk.Id().empty()) FId = aChunk.Id();
  if (aChunk.Created() != 0) FCreated = aChunk.Created();
  if (!aChunk.Model().empty()) FModel = aChunk.Model();
  if (!aChunk.SystemFingerprint().empty()) FSystemFingerprint = aChunk.SystemFingerprint();
  if (!aChunk.ServiceTier().empty()) FServiceTier = aChunk.ServiceTier();
  // Usage is kept as JSON text; a later chunk with usage replaces an earlier one.
  if (aChunk.Usage()) FUsage = aChunk.Usage()->AsString();
  for (const auto& lPiece : aChunk.Choices()) {
    if (!lPiece) continue;
    // Pieces meet by their "index". The first piece with a new index creates its entry.
    TChoice& lChoice = FChoices[lPiece->_Index()];
    if (!lPiece->FinishReason().empty()) lChoice.FinishReason = lPiece->FinishReason();
    if (const TozkOpenAIClass_ChatCompletion_Delta* lDelta = lPiece->Delta()) {
      if (!lDelta->Role().empty()) lChoice.Role = lDelta->Role();
      // HasContent separates "no content piece came" (written as null) from content that was sent.
      if (!lDelta->Content().empty()) {
        Grow(lDelta->Content().size());
        lChoice.Content += lDelta->Content();
        lChoice.HasContent = true;
      }
      if (!lDelta->Refusal().empty()) {
        Grow(lDelta->Refusal().size());
        lChoice.Refusal += lDelta->Refusal();
        lChoice.HasRefusal = true;
      }
      const auto& lCalls = lDelta->ToolCalls();
      for (size_t k = 0; k < lCalls.size(); ++k) {
        if (!lCalls[k]) continue;
        const TozkOpenAIClass_ChatCompletion_ToolCall& lCall = *lCalls[k];
        // A piece without an index is taken for the call at its place in the list.
        TCall& lTo = lChoice.Calls[lCall._Index() >= 0 ? lCall._Index() : static_cast<int32_t>(k)];
        if (!lCall.Id().empty()) lTo.Id = lCall.Id();
        if (!lCall._Type().empty()) lTo.Type = lCall._Type();
        if (!lCall.Name().empty()) lTo.Name = lCall.Name();
        // The name replaces, but the arguments are appended. Pieces with index 0 carrying `{"a"`
        // and then `:1}` give `{"a":1}`. Both lengths count toward the limit.
        Grow(lCall.Name().size() + lCall.Arguments().size());
        lTo.Arguments += lCall.Arguments();
      }
      // Once any delta carries a function_call object, the choice writes one, even if its name and
      // arguments stay empty.
      if (lDelta->HasFunctionCall()) {
        lChoice.HasFunctionCall = true;
        if (!lDelta->FunctionCallName().empty()) lChoice.FunctionName = lDelta->FunctionCallName();
        Grow(lDelta->FunctionCallArguments().size());
        lChoice.FunctionArguments += lDelta->FunctionCallArguments();
      }
    }
    // Each token is stored as its own JSON text. The whole logprobs text counts toward the limit.
    if (TozkOpenAIClass_ChatCompletion_Logprobs* lLogprobs = lPiece->Logprobs()) {
      lChoice.HasLogprobs = true;
      for (const auto& lToken : lLogprobs->Content())
        if (lToken) lChoice.LogprobContent.push_back(lToken->AsString());
      for (const auto& lToken : lLogprobs->Refusal())
        if (lToken) lChoice.LogprobRefusal.push_back(lToken->AsString());
      Grow(lLogprobs->AsString().size());
    }
  }
}

// Builds the text of a complete "chat.completion" from what Add gathered. Text() can run at any
// point, so it can also give a partial completion.
std::u16string TozkOpenAIChatCompletionAssembly::Text() const {
  TozkJSON lDoc;
  PutText(lDoc, u"id", FId);
  lDoc.AddPair(u"object", u"chat.completion");
  lDoc.AddPair(u"created", FCreated);
  PutText(lDoc, u"model", FModel);
  TozkJSON* lChoices = lDoc.AddArray(u"choices", u"")->JSONObject();
  size_t lNext = 0;
  for (const auto& [lIndex, lChoice] : FChoices) {
    // The array position comes from lNext, not from the choice index. Choices with index 0 and 2
    // sit at positions 0 and 1 but keep "index" 0 and 2.
    TozkJSON* lOut = AddIndexed(*lChoices, lNext++);
    lOut->AddPair(u"index", lIndex);
    TozkJSON* lMessage = lOut->AddObject(u"message", u"")->JSONObject();
    // A stream that never sent a role gives "assistant".
    PutText(*lMessage, u"role", lChoice.Role.empty() ? u"assistant" : lChoice.Role);
    if (lChoice.HasContent)
      PutText(*lMessage, u"content", lChoice.Content);
    else
      lMessage->AddPair(u"content");
    if (lChoice.HasRefusal)
      PutText(*lMessage, u"refusal", lChoice.Refusal);
    else
      lMessage->AddPair(u"refusal");
    if (!lChoice.Calls.empty()) {
      TozkJSON* lCalls = lMessage->AddArray(u"tool_calls", u"")->JSONObject();
      size_t lCallIndex = 0;
      for (const auto& lEntry : lChoice.Calls) {
        const TCall& lCall = lEntry.second;
        TozkJSON* lCallOut = AddIndexed(*lCalls, lCallIndex++);
        // The member is named after the type. A "custom" call writes
        // {"type":"custom","custom":{"name":…,"input":…}}, and any other type uses "arguments".
        const std::u16string lKind = lCall.Type.empty() ? u"function" : lCall.Type;
        PutText(*lCallOut, u"id", lCall.Id);
        PutText(*lCallOut, u"type", lKind);
        TozkJSON* lFunction = lCallOut->AddObject(lKind, u"")->JSONObject();
        PutText(*lFunction, u"name", lCall.Name);
        PutText(*lFunction, lKind == u"custom" ? u"input" : u"arguments", lCall.Arguments);
      }
    }
    if (lChoice.HasFunctionCall) {
      TozkJSON* lCall = lMessage->AddObject(u"function_call", u"")->JSONObject();
      PutText(*lCall, u"name", lChoice.FunctionName);
      PutText(*lCall, u"arguments", lChoice.FunctionArguments);
    }
    if (lChoice.HasLogprobs) {
      TozkJSON* lLogprobs = lOut->AddObject(u"logprobs", u"")->JSONObject();
      PutRawArray(*lLogprobs, u"content", lChoice.LogprobContent);
      PutRawArray(*lLogprobs, u"refusal", lChoice.LogprobRefusal);
    } else {
      lOut->AddPair(u"logprobs");
    }
    // finish_reason stays null until some piece gives one, as in a stream that broke off.
    if (lChoice.FinishReason.empty())
      lOut->AddPair(u"finish_reason");
    else
      PutText(*lOut, u"finish_reason", lChoice.FinishReason);
  }
  // FUsage is JSON text, so it is embedded as the object.
  if (!FUsage.empty()) lDoc.AddObject(u"usage", FUsage);
  if (!FSystemFingerprint.empty()) PutText(lDoc, u"system_fingerprint", FSystemFingerprint);
  if (!FServiceTier.empty()) PutText(lDoc, u"service_tier", FServiceTier);
  return lDoc.Text();
}

// Parses the assembled text into a response object on each call.
std::unique_ptr<TozkOpenAIClass_Response_ChatCompletion>
TozkOpenAIChatCompletionAssembly::Completion() const {
  return std::make_unique<TozkOpenAIClass_Response_ChatCompletion>(Text());
}

// --- Errors --------------------------------------------------------------------------------------

EozkOpenAIChatStreamError::EozkOpenAIChatStreamError(
    const std::u16string& aMessage,
    std::shared_ptr<TozkOpenAIClass_Response_ChatCompletion> aPartial, int aChunkCount,
    const std::u16string& aCode)
    : EIdSSEError(aMessage), FPartial(std::move(aPartial)), FChunkCount(aChunkCount), FCode(aCode) {
  // Partial is never null: without a given completion it is an empty one.
  if (!FPartial) FPartial = std::make_shared<TozkOpenAIClass_Response_ChatCompletion>();
}

// --- Reading a stream ----------------------------------------------------------------------------

TozkOpenAIChatStreamReader::TozkOpenAIChatStreamReader(TozkOpenAIChatChunkEvent aOnChunk,
                                                       TozkOpenAIChatContentEvent aOnContent,
                                                       int64_t aMaxSize)
    : FOnChunk(std::move(aOnChunk)), FOnContent(std::move(aOnContent)), FAssembly(aMaxSize) {}

// Builds the error but does not throw it. It carries the completion gathered so far and the chunk
// count: 1 gives "after 1 chunk", 3 "after 3 chunks".
EozkOpenAIChatStreamError TozkOpenAIChatStreamReader::BrokeOff(const std::u16string& aCause,
                                                               const std::u16string& aCode) const {
  const int lCount = FAssembly.ChunkCount();
  return EozkOpenAIChatStreamError(
      Format(u"The chat completion stream broke off after %d chunk%s: %s", lCount,
             lCount == 1 ? u"" : u"s", aCause),
      FAssembly.Completion(), lCount, aCode);
}

// Takes one server-sent event. It returns true when the stream ends ("[DONE]") or a callback asks
// to stop, and false to go on reading. An event with empty data is ignored.
bool TozkOpenAIChatStreamReader::Take(const TozkSSEEvent& aEvent) {
  const std::u16string lData = Trim(aEvent.Data);
  if (lData == u"[DONE]") {
    FFinished = true;
    return true;
  }
  if (lData.empty()) return false;
  // The number of the chunk being read, for messages: after 4 chunks were added this is 5.
  const int lNumber = FAssembly.ChunkCount() + 1;
  // Only the first 80 characters of bad data go into the message.
  if (!IsCompleteJSON(lData))
    throw BrokeOff(Format(u"chunk %d is not JSON: %s", lNumber, lData.substr(0, 80)));
  std::unique_ptr<TozkOpenAIClass_ChatCompletion_Chunk> lChunk;
  try {
    lChunk = std::make_unique<TozkOpenAIClass_ChatCompletion_Chunk>(lData);
  } catch (const Exception& e) {
    throw BrokeOff(Format(u"chunk %d cannot be read: %s", lNumber, e.Message()));
  }
  // An error shows either in the data or in the event name. The failing chunk is not added, so the
  // partial completion holds only the chunks before it.
  if (lChunk->IsError() || aEvent.Event == u"error") {
    const std::u16string& lWhy = lChunk->ErrorMessage();
    const std::u16string& lCode = lChunk->ErrorCode();
    throw BrokeOff(u"the service reported: " + (lWhy.empty() ? u"no reason given" : lWhy) +
                       (lCode.empty() ? u"" : u" (" + lCode + u")"),
                   lCode);
  }
  // The chunk is added before any callback, so a stop still leaves it in the assembly.
  FAssembly.Add(*lChunk);
  if (FOnChunk && FOnChunk(*lChunk) == ocsaStop) {
    FStopped = true;
    return true;
  }
  // The content callback runs for each choice with new content, in the chunk's order. A stop skips
  // the choices after it in this chunk.
  if (FOnContent)
    for (const auto& lChoice : lChunk->Choices()) {
      const TozkOpenAIClass_ChatCompletion_Delta* lDelta = lChoice ? lChoice->Delta() : nullptr;
      if (!lDelta || lDelta->Content().empty()) continue;
      if (FOnContent(lDelta->Content(), lChoice->_Index()) == ocsaStop) {
        FStopped = true;
        return true;
      }
    }
  return false;
}
