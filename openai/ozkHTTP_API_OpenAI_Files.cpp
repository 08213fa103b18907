// OpenAI object model, files family: reading and writing of files, delete answers, vector
// stores, vector store files and file batches.
#include "openai/ozkHTTP_API_OpenAI_Files.h"

// --- Files ---------------------------------------------------------------------------------------

void TozkOpenAIClass_Response_File::DoReadJSON() {
  // Bytes and expires_at go through OpenAIReadInt64 into 64-bit fields, while created_at is read
  // as a 32-bit integer.
  FBytes = OpenAIReadInt64(*this, u"bytes");
  FCreatedAt = ReadInteger(u"created_at");
  FFileName = ReadString(u"filename");
  FId = ReadString(u"id");
  F_Object = ReadString(u"object");
  FPurpose = ReadString(u"purpose");
  FStatus = ReadString(u"status");
  FExpiresAt = OpenAIReadInt64(*this, u"expires_at");
}

void TozkOpenAIClass_Response_Files::DoReadJSON() {
  // Each element of "data" becomes a TozkOpenAIClass_Response_File owned by FData.
  ReadObjectArray<TozkOpenAIClass_Response_File>(u"data", FData);
  F_Object = ReadString(u"object");
}

void TozkOpenAIClass_Request_UploadFile::DoWriteJSON() {
  TozkJSON* lDoc = GetJSON();
  // Empty members are left out, so a request with only a path sends just "file"; the path is
  // written as a plain string, backslashes and all.
  if (!FFileName.empty()) lDoc->AddPair(u"file", FFileName);
  if (!FPurpose.empty()) lDoc->AddPair(u"purpose", FPurpose);
}

void TozkOpenAIClass_Response_Delete::DoReadJSON() {
  FId = ReadString(u"id");
  F_Object = ReadString(u"object");
  FDeleted = ReadBoolean(u"deleted");
}

// --- Vector stores -------------------------------------------------------------------------------

void TozkOpenAIClass_FileCounts::DoReadJSON() {
  FInProgress = ReadInteger(u"in_progress");
  FCompleted = ReadInteger(u"completed");
  FFailed = ReadInteger(u"failed");
  FCancelled = ReadInteger(u"cancelled");
  FTotal = ReadInteger(u"total");
}

void TozkOpenAIClass_FileCounts::WriteTo(TozkJSON& aOwnerDoc) const {
  // The counts go into the owner's document as a nested "file_counts" object, with all five
  // members written even when they are zero.
  TozkJSON* lCounts = aOwnerDoc.AddObject(u"file_counts", u"")->JSONObject();
  lCounts->AddPair(u"in_progress", FInProgress);
  lCounts->AddPair(u"completed", FCompleted);
  lCounts->AddPair(u"failed", FFailed);
  lCounts->AddPair(u"cancelled", FCancelled);
  lCounts->AddPair(u"total", FTotal);
}

void TozkOpenAI_ExpiresAfter::DoReadJSON() {
  FAnchor = ReadString(u"anchor");
  FDays = ReadInteger(u"days");
}

TozkOpenAIClass_FileCounts* TozkOpenAIClass_VectorStore_Base::FileCounts() {
  // Lazy creates the child on the first call, and DoWriteJSON writes file counts whenever the
  // child exists, so calling this getter alone makes them part of the next write.
  return Lazy(FFileCounts);
}

TozkOpenAI_ExpiresAfter* TozkOpenAIClass_VectorStore_Base::ExpiresAfter() {
  return Lazy(FExpiresAfter);
}

TStringList* TozkOpenAIClass_VectorStore_Base::MetaData() {
  return Lazy(FMetaData);
}

void TozkOpenAIClass_VectorStore_Base::DoReadJSON() {
  FId = ReadString(u"id");
  F_Object = ReadString(u"object");
  FCreatedAt = ReadInteger(u"created_at");
  FName = ReadString(u"name");
  FUsageBytes = OpenAIReadInt64(*this, u"usage_bytes");
  ReadLazyChild(u"file_counts", FFileCounts);
  FStatus = ReadString(u"status");
  ReadLazyChild(u"expires_after", FExpiresAfter);
  FExpiresAt = ReadInteger(u"expires_at");
  FLastActiveAt = ReadInteger(u"last_active_at");
  // Clearing first drops keys left from an earlier answer; the MetaData() call also creates the
  // list if it did not exist yet.
  MetaData()->Clear();
  ReadMetaData(u"metadata", MetaData());
}

// Zero numbers and empty strings count as absent and are left out; the children are written only
// when they exist.
void TozkOpenAIClass_VectorStore_Base::DoWriteJSON() {
  TozkJSON* lDoc = GetJSON();
  if (!FId.empty()) lDoc->AddPair(u"id", FId);
  if (!F_Object.empty()) lDoc->AddPair(u"object", F_Object);
  if (FCreatedAt != 0) lDoc->AddPair(u"created_at", FCreatedAt);
  if (!FName.empty()) lDoc->AddPair(u"name", FName);
  if (FUsageBytes != 0) lDoc->AddPair(u"usage_bytes", FUsageBytes);
  if (FFileCounts) FFileCounts->WriteTo(*lDoc);
  if (!FStatus.empty()) lDoc->AddPair(u"status", FStatus);
  if (FExpiresAfter) {
    // The expires_after object is built here from the child's two values, and days is written even
    // when it is 0.
    TozkJSON* lExpires = lDoc->AddObject(u"expires_after", u"")->JSONObject();
    lExpires->AddPair(u"anchor", FExpiresAfter->Anchor());
    lExpires->AddPair(u"days", FExpiresAfter->Days());
  }
  if (FExpiresAt != 0) lDoc->AddPair(u"expires_at", FExpiresAt);
  if (FLastActiveAt != 0) lDoc->AddPair(u"last_active_at", FLastActiveAt);
  WriteMetaData(*lDoc, FMetaData.get());
}

TStringList* TozkOpenAIClass_Request_VectorStore::FileIds() {
  return Lazy(FFileIds);
}

void TozkOpenAIClass_Request_VectorStore::DoWriteJSON() {
  // The shared members are written first, and "file_ids" follows after them.
  TozkOpenAIClass_VectorStore_Base::DoWriteJSON();
  if (FFileIds) WriteStringList(*GetJSON(), u"file_ids", *FFileIds);
}

// --- Vector store files and batches --------------------------------------------------------------

void TozkOpenAIClass_VectorStoreFile::DoReadJSON() {
  FId = ReadString(u"id");
  F_Object = ReadString(u"object");
  FUsageBytes = OpenAIReadInt64(*this, u"usage_bytes");
  FCreatedAt = ReadInteger(u"created_at");
  FVectorStoreId = ReadString(u"vector_store_id");
  FStatus = ReadString(u"status");
  FLastError = ReadString(u"last_error");
  // Attributes are read only from an object member; a missing or non-object member resets the
  // child, so HasAttributes turns false after such a read.
  TozkObjectJSON* lAttributes = FindMember(u"attributes");
  if (lAttributes && lAttributes->JSONType() == ozkJSONObject)
    ReadChildMember(*this, *Attributes(), *lAttributes);
  else
    FAttributes.reset();
  TozkObjectJSON* lChunking = FindMember(u"chunking_strategy");
  // Any kind of value is kept as its text, so an object arrives as JSON text; an absent member
  // gives an empty string.
  FChunkingStrategy = lChunking ? ValueText(*lChunking) : std::u16string();
}

void TozkOpenAIClass_VectorStoreFile::DoWriteJSON() {
  TozkJSON* lDoc = GetJSON();
  if (!FId.empty()) lDoc->AddPair(u"id", FId);
  if (!F_Object.empty()) lDoc->AddPair(u"object", F_Object);
  if (FUsageBytes != 0) lDoc->AddPair(u"usage_bytes", FUsageBytes);
  if (FCreatedAt != 0) lDoc->AddPair(u"created_at", FCreatedAt);
  if (!FVectorStoreId.empty()) lDoc->AddPair(u"vector_store_id", FVectorStoreId);
  if (!FStatus.empty()) lDoc->AddPair(u"status", FStatus);
  if (!FLastError.empty()) lDoc->AddPair(u"last_error", FLastError);
  // The attributes child writes itself under the name given; the chunking strategy is not written
  // back.
  if (FAttributes) FAttributes->WriteTo(*lDoc, u"attributes");
}

TozkOpenAIClass_FileCounts* TozkOpenAIClass_VectorStoreFileBatch::FileCounts() {
  return Lazy(FFileCounts);
}

void TozkOpenAIClass_VectorStoreFileBatch::DoReadJSON() {
  FId = ReadString(u"id");
  F_Object = ReadString(u"object");
  FCreatedAt = ReadInteger(u"created_at");
  FVectorStoreId = ReadString(u"vector_store_id");
  FStatus = ReadString(u"status");
  // The batch writes file counts only after a read or a FileCounts() call has created the child.
  ReadLazyChild(u"file_counts", FFileCounts);
}

void TozkOpenAIClass_VectorStoreFileBatch::DoWriteJSON() {
  TozkJSON* lDoc = GetJSON();
  if (!FId.empty()) lDoc->AddPair(u"id", FId);
  if (!F_Object.empty()) lDoc->AddPair(u"object", F_Object);
  if (FCreatedAt != 0) lDoc->AddPair(u"created_at", FCreatedAt);
  if (!FVectorStoreId.empty()) lDoc->AddPair(u"vector_store_id", FVectorStoreId);
  if (!FStatus.empty()) lDoc->AddPair(u"status", FStatus);
  if (FFileCounts) FFileCounts->WriteTo(*lDoc);
}
