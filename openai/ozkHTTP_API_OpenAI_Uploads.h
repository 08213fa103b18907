// OpenAI object model, uploads: a large file sent in parts and completed into an ordinary file.
// The creation request declares the size in bytes (64-bit), the parts travel as multipart
// bodies (see TozkHTTP_API_OpenAI::AddUploadPart), the completion names the parts in order.
#pragma once

#include "openai/ozkHTTP_API_OpenAI_Files.h"
#include "openai/ozkHTTP_API_OpenAI_ModelBase.h"

// The body of "create upload". Every member but ExpiresAfterSeconds is required by the API and
// always written; ExpiresAfterSeconds (of the file made on completion, anchored at its
// creation) only when above 0.
class TozkOpenAIClass_Request_Upload : public TozkOpenAIClass {
 public:
  TozkOpenAIClass_Request_Upload() = default;
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_Request_Upload, TozkOpenAIClass)

  const std::u16string& FileName() const { return FFileName; }
  void SetFileName(std::u16string aValue) { FFileName = std::move(aValue); }
  const std::u16string& Purpose() const { return FPurpose; }
  void SetPurpose(std::u16string aValue) { FPurpose = std::move(aValue); }
  int64_t Bytes() const { return FBytes; }
  void SetBytes(int64_t aValue) { FBytes = aValue; }
  const std::u16string& MimeType() const { return FMimeType; }
  void SetMimeType(std::u16string aValue) { FMimeType = std::move(aValue); }
  int64_t ExpiresAfterSeconds() const { return FExpiresAfterSeconds; }
  void SetExpiresAfterSeconds(int64_t aValue) { FExpiresAfterSeconds = aValue; }

 protected:
  void DoWriteJSON() override;

 private:
  std::u16string FFileName;
  std::u16string FPurpose;
  int64_t FBytes = 0;
  std::u16string FMimeType;
  int64_t FExpiresAfterSeconds = 0;
};

// The body of "complete upload": the part ids in the order their bytes make the file, and the
// MD5 (hexadecimal) of the whole, written when not empty.
class TozkOpenAIClass_Request_CompleteUpload : public TozkOpenAIClass {
 public:
  TozkOpenAIClass_Request_CompleteUpload() = default;
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_Request_CompleteUpload, TozkOpenAIClass)

  // Created on first read; "part_ids" is always written (empty when no part was named).
  TStringList* PartIds() { return Lazy(FPartIds); }
  const std::u16string& Md5() const { return FMd5; }
  void SetMd5(std::u16string aValue) { FMd5 = std::move(aValue); }

 protected:
  void DoWriteJSON() override;

 private:
  std::unique_ptr<TStringList> FPartIds;
  std::u16string FMd5;
};

// An upload as the service reports it; File is the file made on completion (none before).
class TozkOpenAIClass_Upload : public TozkOpenAIClass {
 public:
  TozkOpenAIClass_Upload() = default;
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_Upload, TozkOpenAIClass)

  const std::u16string& Id() const { return FId; }
  const std::u16string& _Object() const { return F_Object; }
  int64_t Bytes() const { return FBytes; }
  int64_t CreatedAt() const { return FCreatedAt; }
  int64_t ExpiresAt() const { return FExpiresAt; }
  const std::u16string& FileName() const { return FFileName; }
  const std::u16string& Purpose() const { return FPurpose; }
  // "pending", "completed", "cancelled" or "expired".
  const std::u16string& Status() const { return FStatus; }
  // None while the member is absent or null.
  const TozkOpenAIClass_Response_File* File() const { return FFile.get(); }

 protected:
  void DoReadJSON() override;

 private:
  std::u16string FId;
  std::u16string F_Object;
  int64_t FBytes = 0;
  int64_t FCreatedAt = 0;
  int64_t FExpiresAt = 0;
  std::u16string FFileName;
  std::u16string FPurpose;
  std::u16string FStatus;
  std::unique_ptr<TozkOpenAIClass_Response_File> FFile;
};

class TozkOpenAIClass_UploadPart : public TozkOpenAIClass {
 public:
  TozkOpenAIClass_UploadPart() = default;
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_UploadPart, TozkOpenAIClass)

  const std::u16string& Id() const { return FId; }
  const std::u16string& _Object() const { return F_Object; }
  int64_t CreatedAt() const { return FCreatedAt; }
  const std::u16string& UploadId() const { return FUploadId; }

 protected:
  void DoReadJSON() override;

 private:
  std::u16string FId;
  std::u16string F_Object;
  int64_t FCreatedAt = 0;
  std::u16string FUploadId;
};
