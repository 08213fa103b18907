// The endpoint catalogue of the OpenAI REST client: one protected operation per endpoint that
// fills the path (ids verbatim), appends the listing query and calls the matching dispatch
// operation with the finished JSON body (or the JSON object of a multipart form). Also the
// audio recording the two recording methods use (ALSA capture into a WAVE file).
//
// The endpoint operations are plain (not virtual) members: the typed methods of
// TozkHTTP_API_OpenAI share their names with other return types and hide them there.
#pragma once

#include <cstdint>
#include <string>

#include "openai/ozkHTTP_API_OpenAI_Base.h"

class TozkJSON;
class TStream;

class TozkHTTP_API_OpenAI_Base_Methods : public TozkHTTP_API_OpenAI_Base {
 public:
  explicit TozkHTTP_API_OpenAI_Base_Methods(TComponent* AOwner = nullptr);
  ~TozkHTTP_API_OpenAI_Base_Methods() override;

  // The ALSA capture device the recording methods read ("default" unless set).
  const std::u16string& CaptureDevice() const { return FCaptureDevice; }
  void SetCaptureDevice(const std::u16string& aValue) { FCaptureDevice = aValue; }

  // The query of a listing: "limit" unless 20, "order" unless "desc", then the cursors and
  // run_id or filter when not empty, each value PercentEncoded, joined by "&" after "?";
  // empty when nothing was collected. aExtraName is "run_id", "filter" or empty.
  static std::u16string ListingQuery(int aLimit, const std::u16string& aOrder,
                                     const std::u16string& aAfter, const std::u16string& aBefore,
                                     std::u16string_view aExtraName = std::u16string_view(),
                                     const std::u16string& aExtraValue = std::u16string());

  // Adds aValue as a JSON string member: escaped with EscapeJSONString and quoted even when
  // it begins with "{" or "[".
  static void AddTextMember(TozkJSON& aDoc, std::u16string_view aName, std::u16string_view aValue);

 protected:
  // The inherited URL, followed by "/v1" for the OpenAI provider.
  std::u16string GetBaseURL() override;

  // Records aTime milliseconds from CaptureDevice as a PCM WAVE file (16-bit mono, 16000 Hz)
  // at aFileName. Raises "MCI error" when the device cannot be opened or the file cannot be
  // saved, "MCI error. No microphone connected to the computer?" when the recording fails.
  // A failed recording leaves no partial file (a file already at aFileName stays as it was).
  virtual void DoRecordAudio(const std::u16string& aFileName, uint32_t aTime);

  // The file the recording methods record into when none is given: $TEMP (else $TMPDIR, else
  // "/tmp") with a trailing separator, then aName.
  static std::u16string TempRecordingFile(const std::u16string& aName);
  // The recording steps of both recording pairs: DoRecordAudio into aFile (into
  // TempRecordingFile(aDefaultName) when aFile is empty), then "The audio file has not been
  // created." when no file is there. Gives the path recorded into.
  std::u16string RecordAudioFile(const std::u16string& aFile, const std::u16string& aDefaultName,
                                 uint32_t aTime);

  std::u16string GetModels();
  std::u16string GetModel(const std::u16string& aModel);
  std::u16string CreateCompletion(const std::u16string& aBody);
  std::u16string CreateEdit(const std::u16string& aBody);
  std::u16string CreateImage(const std::u16string& aBody);
  std::u16string CreateImageEdit(const std::u16string& aFields);
  std::u16string CreateImageVariation(const std::u16string& aFields);
  std::u16string CreateEmbeddings(const std::u16string& aBody);
  std::u16string CreateTranscriptionFromFile(const std::u16string& aFields);
  std::u16string CreateTranslationFromFile(const std::u16string& aFields);
  std::u16string ListFiles();
  std::u16string UploadFile(const std::u16string& aFields);
  std::u16string DeleteFile(const std::u16string& aFileId);
  std::u16string RetrieveFile(const std::u16string& aFileId);
  std::u16string RetrieveFileContent(const std::u16string& aFileId);
  std::u16string CreateFineTune(const std::u16string& aBody);
  std::u16string ListFineTunes();
  std::u16string RetrieveFineTune(const std::u16string& aFineTuneId);
  std::u16string CancelFineTune(const std::u16string& aFineTuneId);
  std::u16string ListFineTuneEvents(const std::u16string& aFineTuneId);
  std::u16string DeleteFineTuneModel(const std::u16string& aModel);
  std::u16string CreateModeration(const std::u16string& aBody);
  std::u16string CreateAssistant(const std::u16string& aBody);
  std::u16string ListAssistants(int aLimit, const std::u16string& aOrder,
                                const std::u16string& aAfter, const std::u16string& aBefore);
  std::u16string RetrieveAssistant(const std::u16string& aAssistantId);
  std::u16string ModifyAssistant(const std::u16string& aAssistantId, const std::u16string& aBody);
  std::u16string DeleteAssistant(const std::u16string& aAssistantId);
  std::u16string CreateThread(const std::u16string& aBody);
  std::u16string RetrieveThread(const std::u16string& aThreadId);
  std::u16string ModifyThread(const std::u16string& aThreadId, const std::u16string& aBody);
  std::u16string DeleteThread(const std::u16string& aThreadId);
  std::u16string CreateMessage(const std::u16string& aThreadId, const std::u16string& aBody);
  std::u16string ListMessages(const std::u16string& aThreadId, int aLimit,
                              const std::u16string& aOrder, const std::u16string& aAfter,
                              const std::u16string& aBefore, const std::u16string& aRunId);
  std::u16string RetrieveMessage(const std::u16string& aThreadId, const std::u16string& aMessageId);
  std::u16string DeleteMessage(const std::u16string& aThreadId, const std::u16string& aMessageId);
  std::u16string CreateRun(const std::u16string& aThreadId, const std::u16string& aBody);
  std::u16string ListRuns(const std::u16string& aThreadId, int aLimit, const std::u16string& aOrder,
                          const std::u16string& aAfter, const std::u16string& aBefore);
  std::u16string RetrieveRun(const std::u16string& aThreadId, const std::u16string& aRunId);
  std::u16string ModifyRun(const std::u16string& aThreadId, const std::u16string& aRunId,
                           const std::u16string& aBody);
  std::u16string SubmitToolOutputsToRun(const std::u16string& aThreadId,
                                        const std::u16string& aRunId, const std::u16string& aBody);
  std::u16string CancelRun(const std::u16string& aThreadId, const std::u16string& aRunId);
  std::u16string ListRunSteps(const std::u16string& aThreadId, const std::u16string& aRunId,
                              int aLimit, const std::u16string& aOrder,
                              const std::u16string& aAfter, const std::u16string& aBefore);
  std::u16string RetrieveRunSteps(const std::u16string& aThreadId, const std::u16string& aRunId,
                                  const std::u16string& aStepId);
  std::u16string CreateVectorStore(const std::u16string& aBody);
  std::u16string ListVectorStores(int aLimit, const std::u16string& aOrder,
                                  const std::u16string& aAfter, const std::u16string& aBefore);
  std::u16string RetrieveVectorStore(const std::u16string& aVectorStoreId);
  std::u16string ModifyVectorStore(const std::u16string& aVectorStoreId,
                                   const std::u16string& aBody);
  std::u16string DeleteVectorStore(const std::u16string& aVectorStoreId);
  // Body {"file_id":"<aFileId>"}, the id escaped.
  std::u16string CreateVectorStoreFile(const std::u16string& aVectorStoreId,
                                       const std::u16string& aFileId);
  std::u16string ListVectorStoreFiles(const std::u16string& aVectorStoreId, int aLimit,
                                      const std::u16string& aOrder, const std::u16string& aAfter,
                                      const std::u16string& aBefore, const std::u16string& aFilter);
  std::u16string RetrieveVectorStoreFile(const std::u16string& aVectorStoreId,
                                         const std::u16string& aFileId);
  std::u16string DeleteVectorStoreFile(const std::u16string& aVectorStoreId,
                                       const std::u16string& aFileId);
  // Body {"file_ids":<aFileIds>}: aFileIds is the JSON text of an array of ids.
  std::u16string CreateVectorStoreFileBatch(const std::u16string& aVectorStoreId,
                                            const std::u16string& aFileIds);
  std::u16string
  ListVectorStoreFilesBatch(const std::u16string& aVectorStoreId, const std::u16string& aBatchId,
                            int aLimit, const std::u16string& aOrder, const std::u16string& aAfter,
                            const std::u16string& aBefore, const std::u16string& aFilter);
  std::u16string RetrieveVectorStoreFileBatch(const std::u16string& aVectorStoreId,
                                              const std::u16string& aBatchId);
  std::u16string CancelVectorStoreFileBatch(const std::u16string& aVectorStoreId,
                                            const std::u16string& aBatchId);
  std::u16string CreateChatCompletion(const std::u16string& aBody);
  std::u16string ModifyMessage(const std::u16string& aThreadId, const std::u16string& aMessageId,
                               const std::u16string& aBody);

  // --- The families beside the catalogue (ozkHTTP_API_OpenAI_Methods_Families.cpp) ----------
  // Ids in paths are percent-encoded. The lists of these families take "after" and "limit"
  // only: an empty cursor and a limit of 0 or less send nothing (the service's own default).

  // "purpose", "limit" (above 0), "order" and "after", each when set.
  std::u16string ListFiles(const std::u16string& aPurpose, int aLimit, const std::u16string& aOrder,
                           const std::u16string& aAfter);
  std::u16string CreateUpload(const std::u16string& aBody);
  // A multipart body with one file part "data" that reads aData from its current position to
  // its end (aData must outlive the call; each attempt rewinds the form, not aData's start).
  std::u16string AddUploadPart(const std::u16string& aUploadId, TStream& aData);
  std::u16string CompleteUpload(const std::u16string& aUploadId, const std::u16string& aBody);
  std::u16string CancelUpload(const std::u16string& aUploadId);
  std::u16string CreateBatch(const std::u16string& aBody);
  std::u16string RetrieveBatch(const std::u16string& aBatchId);
  std::u16string CancelBatch(const std::u16string& aBatchId);
  std::u16string ListBatches(const std::u16string& aAfter, int aLimit);
  std::u16string CreateFineTuningJob(const std::u16string& aBody);
  std::u16string ListFineTuningJobs(const std::u16string& aAfter, int aLimit);
  std::u16string RetrieveFineTuningJob(const std::u16string& aJobId);
  std::u16string CancelFineTuningJob(const std::u16string& aJobId);
  std::u16string PauseFineTuningJob(const std::u16string& aJobId);
  std::u16string ResumeFineTuningJob(const std::u16string& aJobId);
  std::u16string ListFineTuningJobEvents(const std::u16string& aJobId, const std::u16string& aAfter,
                                         int aLimit);
  std::u16string ListFineTuningJobCheckpoints(const std::u16string& aJobId,
                                              const std::u16string& aAfter, int aLimit);
  // The audio of aBody written to aAudio as it arrives; the answer's content type is given.
  std::u16string CreateSpeech(const std::u16string& aBody, TStream& aAudio);
  std::u16string SearchVectorStore(const std::u16string& aVectorStoreId,
                                   const std::u16string& aBody);
  // "create vector store file" with a body of the caller's (attributes, chunking strategy).
  std::u16string CreateVectorStoreFileFromBody(const std::u16string& aVectorStoreId,
                                               const std::u16string& aBody);
  std::u16string UpdateVectorStoreFileAttributes(const std::u16string& aVectorStoreId,
                                                 const std::u16string& aFileId,
                                                 const std::u16string& aBody);
  std::u16string RetrieveVectorStoreFileContent(const std::u16string& aVectorStoreId,
                                                const std::u16string& aFileId);

  // A multipart POST of aForm with the authentication lines and the retry rules of DoExecute.
  std::u16string DoPostForm(const std::u16string& aPath, TIdMultiPartFormDataStream& aForm);
  // The form of a request object's JSON: aFileMember (when not empty) a file part naming the
  // local file aFile; a list member one field "name[]" per entry; an object member its JSON
  // text; every other member a field holding PercentEncode of its (decoded) text, as
  // DoPostMultipart writes them. A member named aSkip is left out.
  static void FillForm(TIdMultiPartFormDataStream& aForm, const TozkJSON& aFields,
                       std::u16string_view aFileMember, const std::u16string& aFile,
                       std::u16string_view aSkip = std::u16string_view());
  // A multipart POST whose answer is read as server-sent events (see PostEvents): aOnEvent
  // gets each event and says which is the last. Error answers are repeated by the fixed rule
  // when retrying is on (nothing of the stream has come then); the stream's own bounds are the
  // executor's StreamTimeout and StreamReadTimeout, and Cancel ends it. Returns whether the
  // final event came (false when OnHTTPAPIException took a failure).
  bool DoPostFormEvents(const std::u16string& aPath, TIdMultiPartFormDataStream& aForm,
                        const TozkSSEEventHandler& aOnEvent);
  // A JSON POST whose successful answer's body is written to aSink as it arrives, not kept
  // in memory; the retry rules are those of DoExecute. Gives the answer's content type.
  std::u16string DoPostBinary(const std::u16string& aPath, const std::u16string& aBody,
                              TStream& aSink);
  // Serves DoPostBinary: while FBinarySink is set, a POST's successful body goes there.
  std::u16string ExecutePost(const std::u16string& aURL, const std::u16string& aBody,
                             const TStringList* aHeaders,
                             TIdMultiPartFormDataStream* aMultipartFormData,
                             bool aForceHTTP1) override;

 private:
  std::u16string FCaptureDevice = u"default";
  TStream* FBinarySink = nullptr;
};
