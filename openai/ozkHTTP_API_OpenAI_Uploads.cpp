// OpenAI object model, uploads: reading and writing.
#include "openai/ozkHTTP_API_OpenAI_Uploads.h"

#include "openai/ozkHTTP_API_OpenAI_Values.h"

void TozkOpenAIClass_Request_Upload::DoWriteJSON() {
  TozkJSON* lDoc = GetJSON();
  WriteQuotedText(*lDoc, u"filename", FFileName);
  WriteQuotedText(*lDoc, u"purpose", FPurpose);
  lDoc->AddPair(u"bytes", FBytes);
  WriteQuotedText(*lDoc, u"mime_type", FMimeType);
  // Left out when 0 or negative; otherwise an "expires_after" object with the fixed anchor
  // "created_at" and the seconds counted from it.
  if (FExpiresAfterSeconds > 0) {
    TozkJSON* lExpires = lDoc->AddObject(u"expires_after", u"")->JSONObject();
    lExpires->AddPair(u"anchor", u"created_at")->SetQuoted(true);
    lExpires->AddPair(u"seconds", FExpiresAfterSeconds);
  }
}

void TozkOpenAIClass_Request_CompleteUpload::DoWriteJSON() {
  TozkJSON* lDoc = GetJSON();
  // The array is added before the null check, so "part_ids" appears even when PartIds was never
  // touched; each id becomes a quoted element named by its index, in list order.
  TozkJSON* lIds = lDoc->AddArray(u"part_ids", u"")->JSONObject();
  if (FPartIds)
    for (int i = 0; i < FPartIds->Count(); ++i)
      lIds->AddPair(IndexName(static_cast<size_t>(i)), (*FPartIds)[i])->SetQuoted(true);
  if (!FMd5.empty()) WriteQuotedText(*lDoc, u"md5", FMd5);
}

void TozkOpenAIClass_Upload::DoReadJSON() {
  FId = ReadString(u"id");
  F_Object = ReadString(u"object");
  // Bytes and times go through the 64-bit reader, so a size past the 32-bit range survives;
  // unreadable text gives 0.
  FBytes = OpenAIReadInt64(*this, u"bytes");
  FCreatedAt = OpenAIReadInt64(*this, u"created_at");
  FExpiresAt = OpenAIReadInt64(*this, u"expires_at");
  FFileName = ReadString(u"filename");
  FPurpose = ReadString(u"purpose");
  FStatus = ReadString(u"status");
  // Reset first so that a re-read whose document lacks "file", or holds null there, does not keep
  // the file of an earlier read.
  FFile.reset();
  if (TozkObjectJSON* lFile = FindMember(u"file"); lFile && lFile->JSONType() == ozkJSONObject)
    FFile = CreateFromMember<TozkOpenAIClass_Response_File>(*this, *lFile);
}

void TozkOpenAIClass_UploadPart::DoReadJSON() {
  FId = ReadString(u"id");
  F_Object = ReadString(u"object");
  FCreatedAt = OpenAIReadInt64(*this, u"created_at");
  FUploadId = ReadString(u"upload_id");
}
