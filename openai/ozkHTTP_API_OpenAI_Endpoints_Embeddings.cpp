// OpenAI object model, embeddings: reading and writing.
#include "openai/ozkHTTP_API_OpenAI_Endpoints_Embeddings.h"

#include "base/ozkText.h"
#include "openai/ozkHTTP_API_OpenAI_Values.h"

// --- Embeddings ----------------------------------------------------------------------------------

void TozkOpenAIClass_Request_Embeddings::DoWriteJSON() {
  TozkJSON* lDoc = GetJSON();
  // Each member is written only when set, so an empty model or input yields a document without
  // that pair.
  if (!FModel.empty()) lDoc->AddPair(u"model", FModel);
  if (!FInput.empty()) lDoc->AddPair(u"input", FInput);
  if (!FUser.empty()) lDoc->AddPair(u"user", FUser);
  // Only a positive length is written; 0, the default, and negative values leave it out.
  if (FDimensions > 0) lDoc->AddPair(u"dimensions", FDimensions);
  if (!FEncodingFormat.empty()) lDoc->AddPair(u"encoding_format", FEncodingFormat)->SetQuoted(true);
}

void TozkOpenAIClass_Response_Embeddings_Data::DoReadJSON() {
  // Cleared first, so reading again never appends to an older vector. A missing "embedding", or
  // one that is neither text nor nested JSON, leaves the vector empty.
  FEmbedding.clear();
  // Read before the vector because the base64 decode error text names this index, for example "The
  // embedding at index 3".
  F_Index = ReadInteger(u"index");
  TozkObjectJSON* lMember = FindMember(u"embedding");
  // A string value means the vector came as base64; a list of numbers takes the branch below.
  if (lMember && lMember->JSONType() == ozkJSONString) {
    // Asked for as base64: the vector's float32 bytes, little-endian.
    FEmbedding = OpenAIBase64Floats(ReadString(u"embedding"),
                                    u"The embedding at index " + IntToStr(F_Index));
  } else if (TozkJSON* lValues = lMember ? lMember->NestedJSON() : nullptr) {
    FEmbedding.reserve(static_cast<size_t>(lValues->Count()));
    for (const auto& lValue : lValues->Members())
      FEmbedding.push_back(OpenAITextToDouble(ValueText(*lValue)));
  }
  F_Object = ReadString(u"object");
}

// For example, {0.5, -2} becomes "[", the JSONFloatToStr text for 0.5, ",", the text for -2, then
// "]". An empty vector gives "[]".
std::u16string TozkOpenAIClass_Response_Embeddings_Data::EmbeddingAsString() const {
  std::u16string lText = u"[";
  for (size_t i = 0; i < FEmbedding.size(); ++i) {
    if (i > 0) lText += u',';
    lText += JSONFloatToStr(FEmbedding[i]);
  }
  lText += u']';
  return lText;
}

void TozkOpenAIClass_Response_Embeddings_Usage::DoReadJSON() {
  FPromptTokens = ReadInteger(u"prompt_tokens");
  FTotalTokens = ReadInteger(u"total_tokens");
}

TozkOpenAIClass_Response_Embeddings_Usage* TozkOpenAIClass_Response_Embeddings::Usage() {
  return Lazy(FUsage);
}

void TozkOpenAIClass_Response_Embeddings::DoReadJSON() {
  ReadObjectArray<TozkOpenAIClass_Response_Embeddings_Data>(u"data", FData);
  FModel = ReadString(u"model");
  F_Object = ReadString(u"object");
  // Reads "usage" into the same holder that Usage() creates on demand.
  ReadLazyChild(u"usage", FUsage);
}
