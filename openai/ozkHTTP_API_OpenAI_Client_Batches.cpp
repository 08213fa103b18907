// Typed methods of batches, and the files around them: the input lines uploaded as a file, the
// output and error lines read back.
#include "openai/ozkHTTP_API_OpenAI_Client.h"

#include <atomic>
#include <filesystem>
#include <system_error>
#include <unistd.h>

#include "base/ozkStream.h"
#include "base/ozkText.h"
#include "net/ozkIdGlobal.h"

namespace {

using TEndpoints = TozkHTTP_API_OpenAI_Base_Methods;

// A folder of its own, removed with what it holds when it goes out of scope, whatever happened.
struct TTemporaryFolder {
  std::filesystem::path Path;
  ~TTemporaryFolder() {
    std::error_code lIgnored;
    std::filesystem::remove_all(Path, lIgnored);
  }
};

} // namespace

std::unique_ptr<TozkOpenAIClass_Batch>
TozkHTTP_API_OpenAI::CreateBatch(TozkOpenAIClass_Request_Batch& aRequest) {
  return Make<TozkOpenAIClass_Batch>(TEndpoints::CreateBatch(aRequest.AsString()));
}

std::unique_ptr<TozkOpenAIClass_Batch>
TozkHTTP_API_OpenAI::RetrieveBatch(const std::u16string& aBatchId) {
  return Make<TozkOpenAIClass_Batch>(TEndpoints::RetrieveBatch(aBatchId));
}

std::unique_ptr<TozkOpenAIClass_Batch>
TozkHTTP_API_OpenAI::CancelBatch(const std::u16string& aBatchId) {
  return Make<TozkOpenAIClass_Batch>(TEndpoints::CancelBatch(aBatchId));
}

std::unique_ptr<TozkOpenAIClass_Response_List_Batches>
TozkHTTP_API_OpenAI::ListBatches(const std::u16string& aAfter, int aLimit) {
  return Make<TozkOpenAIClass_Response_List_Batches>(TEndpoints::ListBatches(aAfter, aLimit));
}

std::unique_ptr<TozkOpenAIClass_Response_File>
TozkHTTP_API_OpenAI::UploadBatchInput(const TozkOpenAIArray_BatchInputLines& aLines,
                                      const std::u16string& aFileName) {
  if (aFileName.empty() || aFileName.find_first_of(u"/\\") != std::u16string::npos)
    throw EArgumentException(u"The batch input file needs a plain file name, not \"" + aFileName +
                             u"\".");
  // Checked before anything touches the disk: a faulty line names itself here.
  const std::u16string lText = OpenAIBatchInputText(aLines);
  static std::atomic<unsigned> lCounter{0};
  // A folder of its own per call, so the form carries exactly aFileName as the file's name.
  const std::u16string lDir =
      TempRecordingFile(u"ozkBatch-" + IntToStr(getpid()) + u"-" + IntToStr(lCounter.fetch_add(1)));
  std::error_code lError;
  if (!std::filesystem::create_directory(UTF16ToUTF8(lDir), lError))
    throw EozkOpenAIValueError(u"Cannot create the folder " + lDir + u" for the batch input: " +
                               UTF8ToUTF16(lError ? lError.message() : "it exists") + u".");
  TTemporaryFolder lFolder{UTF16ToUTF8(lDir)};
  const std::u16string lPath = lDir + u"/" + aFileName;
  {
    TFileStream lOut(lPath, fmCreate);
    const TIdBytes lBytes = TextToBytes(lText, TextEncodingOfKind(tekUTF8));
    if (!lBytes.empty()) lOut.WriteBuffer(lBytes.data(), static_cast<int64_t>(lBytes.size()));
  }
  TozkOpenAIClass_Request_UploadFile lUpload;
  lUpload.SetFile(lPath);
  lUpload.SetPurpose(u"batch");
  return UploadFile(lUpload);
}

TozkOpenAIArray_BatchOutputLines
TozkHTTP_API_OpenAI::RetrieveBatchLines(const std::u16string& aFileId) {
  return OpenAIBatchOutputLines(RetrieveFileContent(aFileId));
}
