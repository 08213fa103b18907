// OpenAI object model, vector-store file attributes: attaching a file with attributes and a
// chunking strategy, updating the attributes, and the page of a file's parsed content. The
// file itself is TozkOpenAIClass_VectorStoreFile (ozkHTTP_API_OpenAI_Files.h).
#pragma once

#include "openai/ozkHTTP_API_OpenAI_ModelBase.h"
#include "openai/ozkHTTP_API_OpenAI_Values.h"
#include "openai/ozkHTTP_API_OpenAI_VectorStoreSearch.h"

// How a file is split into chunks: empty writes nothing (the service's default), "auto", or
// "static" with its two sizes in tokens.
class TozkOpenAIClass_ChunkingStrategy {
 public:
  const std::u16string& _Type() const { return F_Type; }
  void Set_Type(std::u16string aValue) { F_Type = std::move(aValue); }
  int32_t MaxChunkSizeTokens() const { return FMaxChunkSizeTokens; }
  void SetMaxChunkSizeTokens(int32_t aValue) { FMaxChunkSizeTokens = aValue; }
  int32_t ChunkOverlapTokens() const { return FChunkOverlapTokens; }
  void SetChunkOverlapTokens(int32_t aValue) { FChunkOverlapTokens = aValue; }
  // The member "chunking_strategy" of aDoc, when a type is set.
  void WriteTo(TozkJSON& aDoc) const;

 private:
  std::u16string F_Type;
  int32_t FMaxChunkSizeTokens = 800;
  int32_t FChunkOverlapTokens = 400;
};

// The body of "create vector store file": "file_id" always, then "chunking_strategy" and
// "attributes" when set.
class TozkOpenAIClass_Request_VectorStoreFile : public TozkOpenAIClass {
 public:
  TozkOpenAIClass_Request_VectorStoreFile() = default;
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_Request_VectorStoreFile, TozkOpenAIClass)

  const std::u16string& FileId() const { return FFileId; }
  void SetFileId(std::u16string aValue) { FFileId = std::move(aValue); }
  TozkOpenAIClass_ChunkingStrategy& ChunkingStrategy() { return FChunkingStrategy; }
  // Created on first read; written once it exists.
  TozkOpenAIClass_Attributes* Attributes() { return Lazy(FAttributes); }

 protected:
  void DoWriteJSON() override;

 private:
  std::u16string FFileId;
  TozkOpenAIClass_ChunkingStrategy FChunkingStrategy;
  std::unique_ptr<TozkOpenAIClass_Attributes> FAttributes;
};

// The body of "update vector store file attributes": the attributes that replace the file's
// (an empty set clears them).
class TozkOpenAIClass_Request_VectorStoreFileAttributes : public TozkOpenAIClass {
 public:
  TozkOpenAIClass_Request_VectorStoreFileAttributes() = default;
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_Request_VectorStoreFileAttributes, TozkOpenAIClass)

  TozkOpenAIClass_Attributes* Attributes() { return Lazy(FAttributes); }

 protected:
  void DoWriteJSON() override;

 private:
  std::unique_ptr<TozkOpenAIClass_Attributes> FAttributes;
};

// A page of a vector-store file's parsed content.
class TozkOpenAIClass_VectorStoreFileContent : public TozkOpenAIClass {
 public:
  TozkOpenAIClass_VectorStoreFileContent() = default;
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_VectorStoreFileContent, TozkOpenAIClass)

  const std::u16string& _Object() const { return F_Object; }
  const TozkOpenAIArray_VectorStoreContent& Data() const { return FData; }
  // The content's texts one after the other.
  std::u16string Text() const;
  bool HasMore() const { return FHasMore; }
  const std::u16string& NextPage() const { return FNextPage; }

 protected:
  void DoReadJSON() override;

 private:
  std::u16string F_Object;
  TozkOpenAIArray_VectorStoreContent FData;
  bool FHasMore = false;
  std::u16string FNextPage;
};
