// Typed methods of uploads, and the upload of a local file in parts.
#include "openai/ozkHTTP_API_OpenAI_Client.h"

#include <algorithm>

#include "base/ozkStream.h"
#include "base/ozkText.h"

namespace {

using TEndpoints = TozkHTTP_API_OpenAI_Base_Methods;

// A window of a file: reads aCount bytes from aOffset on, so that a part goes out straight
// from the file and no part is ever held in memory whole.
class TFileSliceStream : public TStream {
 public:
  TFileSliceStream(TStream& aFile, int64_t aOffset, int64_t aCount)
      : FFile(aFile), FOffset(aOffset), FCount(aCount) {}
  int64_t Read(void* aBuffer, int64_t aCount) override {
    const int64_t lCount = std::min(aCount, FCount - FPosition);
    if (lCount <= 0) return 0;
    FFile.SetPosition(FOffset + FPosition);
    const int64_t lRead = FFile.Read(aBuffer, lCount);
    FPosition += lRead;
    return lRead;
  }
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t aOffset, TSeekOrigin aOrigin) override {
    int64_t lTarget = aOffset;
    if (aOrigin == TSeekOrigin::soCurrent) lTarget += FPosition;
    if (aOrigin == TSeekOrigin::soEnd) lTarget += FCount;
    FPosition = std::clamp<int64_t>(lTarget, 0, FCount);
    return FPosition;
  }
  int64_t Size() override { return FCount; }
  void SetSize(int64_t) override {}

 private:
  TStream& FFile;
  int64_t FOffset;
  int64_t FCount;
  int64_t FPosition = 0;
};

std::u16string BaseName(const std::u16string& aPath) {
  const size_t lSlash = aPath.find_last_of(u"/\\");
  return lSlash == std::u16string::npos ? aPath : aPath.substr(lSlash + 1);
}

} // namespace

std::unique_ptr<TozkOpenAIClass_Upload>
TozkHTTP_API_OpenAI::CreateUpload(TozkOpenAIClass_Request_Upload& aRequest) {
  return Make<TozkOpenAIClass_Upload>(TEndpoints::CreateUpload(aRequest.AsString()));
}

std::unique_ptr<TozkOpenAIClass_UploadPart>
TozkHTTP_API_OpenAI::AddUploadPart(const std::u16string& aUploadId, TStream& aData) {
  return Make<TozkOpenAIClass_UploadPart>(TEndpoints::AddUploadPart(aUploadId, aData));
}

std::unique_ptr<TozkOpenAIClass_UploadPart>
TozkHTTP_API_OpenAI::AddUploadPart(const std::u16string& aUploadId, const TIdBytes& aData) {
  TMemoryStream lData;
  if (!aData.empty()) lData.WriteBuffer(aData.data(), static_cast<int64_t>(aData.size()));
  lData.SetPosition(0);
  return AddUploadPart(aUploadId, lData);
}

std::unique_ptr<TozkOpenAIClass_Upload>
TozkHTTP_API_OpenAI::CompleteUpload(const std::u16string& aUploadId,
                                    TozkOpenAIClass_Request_CompleteUpload& aRequest) {
  return Make<TozkOpenAIClass_Upload>(TEndpoints::CompleteUpload(aUploadId, aRequest.AsString()));
}

std::unique_ptr<TozkOpenAIClass_Upload>
TozkHTTP_API_OpenAI::CancelUpload(const std::u16string& aUploadId) {
  return Make<TozkOpenAIClass_Upload>(TEndpoints::CancelUpload(aUploadId));
}

std::unique_ptr<TozkOpenAIClass_Upload>
TozkHTTP_API_OpenAI::UploadFileInParts(const std::u16string& aPath, const std::u16string& aPurpose,
                                       const std::u16string& aMimeType, int64_t aPartSize) {
  if (aPartSize <= 0)
    throw EArgumentException(u"The part size of an upload must be above 0 bytes.");
  // Opened first: a file that cannot be read fails before anything is created.
  TFileStream lFile(aPath, fmOpenRead | fmShareDenyWrite);
  const int64_t lSize = lFile.Size();
  TozkOpenAIClass_Request_Upload lRequest;
  lRequest.SetFileName(EscapeJSONString(BaseName(aPath)));
  lRequest.SetPurpose(aPurpose);
  lRequest.SetBytes(lSize);
  lRequest.SetMimeType(aMimeType);
  std::unique_ptr<TozkOpenAIClass_Upload> lUpload = CreateUpload(lRequest);
  // A failure that OnHTTPAPIException took leaves no upload to go on with.
  if (lUpload->Id().empty()) return lUpload;
  try {
    TozkOpenAIClass_Request_CompleteUpload lComplete;
    // An empty file is one empty part: the upload must name at least one.
    for (int64_t lOffset = 0; lOffset < lSize || lOffset == 0; lOffset += aPartSize) {
      TFileSliceStream lSlice(lFile, lOffset, std::min(aPartSize, lSize - lOffset));
      std::unique_ptr<TozkOpenAIClass_UploadPart> lPart = AddUploadPart(lUpload->Id(), lSlice);
      if (lPart->Id().empty())
        throw EozkOpenAIValueError(u"The service named no id for part " +
                                   IntToStr(lComplete.PartIds()->Count() + 1) + u" of upload " +
                                   lUpload->Id() + u".");
      lComplete.PartIds()->Add(EscapeJSONString(lPart->Id()));
      if (lSize == 0) break;
    }
    return CompleteUpload(lUpload->Id(), lComplete);
  } catch (...) {
    try {
      CancelUpload(lUpload->Id());
    } catch (const Exception&) {
      // The failure that brought us here is the one to report.
    }
    throw;
  }
}
