// OpenAI object model, vector-store file attributes: writing the requests, reading the content.
#include "openai/ozkHTTP_API_OpenAI_VectorStoreFiles.h"

void TozkOpenAIClass_ChunkingStrategy::WriteTo(TozkJSON& aDoc) const {
  if (F_Type.empty()) return;
  TozkJSON* lStrategy = aDoc.AddObject(u"chunking_strategy", u"")->JSONObject();
  lStrategy->AddPair(u"type", F_Type)->SetQuoted(true);
  // Any type but "static", such as "auto", is written alone; the two sizes (800 and 400 unless
  // set) go only under "static".
  if (F_Type != u"static") return;
  TozkJSON* lStatic = lStrategy->AddObject(u"static", u"")->JSONObject();
  lStatic->AddPair(u"max_chunk_size_tokens", FMaxChunkSizeTokens);
  lStatic->AddPair(u"chunk_overlap_tokens", FChunkOverlapTokens);
}

void TozkOpenAIClass_Request_VectorStoreFile::DoWriteJSON() {
  TozkJSON* lDoc = GetJSON();
  WriteQuotedText(*lDoc, u"file_id", FFileId);
  FChunkingStrategy.WriteTo(*lDoc);
  // Written once Attributes() has been called, even if the set was emptied afterwards.
  if (FAttributes) FAttributes->WriteTo(*lDoc, u"attributes");
}

void TozkOpenAIClass_Request_VectorStoreFileAttributes::DoWriteJSON() {
  // Attributes() creates the set, so "attributes" is always written here, even when empty.
  Attributes()->WriteTo(*GetJSON(), u"attributes");
}

std::u16string TozkOpenAIClass_VectorStoreFileContent::Text() const {
  std::u16string lText;
  for (const auto& lPiece : FData)
    if (lPiece) lText += lPiece->Text();
  return lText;
}

void TozkOpenAIClass_VectorStoreFileContent::DoReadJSON() {
  F_Object = ReadString(u"object");
  ReadObjectArray<TozkOpenAIClass_VectorStoreContent>(u"data", FData);
  FHasMore = ReadBoolean(u"has_more");
  FNextPage = ReadString(u"next_page");
  // A "null" read as text becomes empty, so an empty NextPage means no further page.
  if (FNextPage == u"null") FNextPage.clear();
}
