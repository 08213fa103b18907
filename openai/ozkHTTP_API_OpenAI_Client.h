// TozkHTTP_API_OpenAI: the typed OpenAI REST client. One public method per endpoint: request
// objects and ids in, a new response object out.
//
// Ownership: every typed method returns a new object that the caller owns; a method that
// raises returns nothing. The request object stays the caller's and is only read, except by
// the recording pair, which puts the path of the recording into its File. An answer with a
// success status always gives an object, whatever it holds: empty or unparsable text gives an
// object whose members keep their initial values (this is also what comes back when the
// executor's OnHTTPAPIException swallowed a failure).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "openai/ozkHTTP_API_OpenAI_Basic.h"
#include "openai/ozkHTTP_API_OpenAI_ChatStream.h"
#include "openai/ozkHTTP_API_OpenAI_FamiliesClient.h"
#include "openai/ozkHTTP_API_OpenAI_Model.h"
#include "openai/ozkHTTP_API_OpenAI_ResponsesClient.h"
#include "openai/ozkHTTP_API_OpenAI_RunClient.h"

class TozkHTTP_API_OpenAI : public TozkHTTP_API_OpenAI_Base_Methods_Basic {
 public:
  explicit TozkHTTP_API_OpenAI(TComponent* AOwner = nullptr);
  ~TozkHTTP_API_OpenAI() override;

  std::unique_ptr<TozkOpenAIClass_Response_Models> GetModels();
  std::unique_ptr<TozkOpenAI_Response_Model_Class> GetModel(const std::u16string& aModel);
  std::unique_ptr<TozkOpenAIClass_Response_Completion>
  CreateCompletion(TozkOpenAIClass_Request_Completion& aRequest);
  // With aRequest.Stream() the answer is read as a stream (CreateChatCompletionStream).
  std::unique_ptr<TozkOpenAIClass_Response_ChatCompletion>
  CreateChatCompletion(TozkOpenAIClass_Request_ChatCompletion& aRequest);
  std::unique_ptr<TozkOpenAIClass_Response_Edit> CreateEdit(TozkOpenAIClass_Request_Edit& aRequest);
  std::unique_ptr<TozkOpenAIClass_Response_Image>
  CreateImage(TozkOpenAIClass_Request_Image& aRequest);
  std::unique_ptr<TozkOpenAIClass_Response_Image_Edit>
  CreateImageEdit(TozkOpenAIClass_Request_Image_Edit& aRequest);
  std::unique_ptr<TozkOpenAIClass_Response_Image_Variation>
  CreateImageVariation(TozkOpenAIClass_Request_Image_Variation& aRequest);
  std::unique_ptr<TozkOpenAIClass_Response_Embeddings>
  CreateEmbeddings(TozkOpenAIClass_Request_Embeddings& aRequest);
  std::unique_ptr<TozkOpenAIClass_Response_Transcription>
  CreateTranscriptionFromFile(TozkOpenAIClass_Request_Transcription& aRequest);
  // Records aTime milliseconds into aRequest.File (the temporary folder's
  // "ozkTranscription.wav" when empty), leaves that path in aRequest.File and uploads it.
  std::unique_ptr<TozkOpenAIClass_Response_Transcription>
  CreateTranscription(TozkOpenAIClass_Request_Transcription& aRequest, uint32_t aTime);
  std::unique_ptr<TozkOpenAIClass_Response_Translation>
  CreateTranslationFromFile(TozkOpenAIClass_Request_Translation& aRequest);
  // As CreateTranscription, with "ozkTranslation.wav".
  std::unique_ptr<TozkOpenAIClass_Response_Translation>
  CreateTranslation(TozkOpenAIClass_Request_Translation& aRequest, uint32_t aTime);
  std::unique_ptr<TozkOpenAIClass_Response_Files> ListFiles();
  std::unique_ptr<TozkOpenAIClass_Response_File>
  UploadFile(TozkOpenAIClass_Request_UploadFile& aRequest);
  std::unique_ptr<TozkOpenAIClass_Response_Delete> DeleteFile(const std::u16string& aFileId);
  std::unique_ptr<TozkOpenAIClass_Response_File> RetrieveFile(const std::u16string& aFileId);
  // The raw response body.
  std::u16string RetrieveFileContent(const std::u16string& aFileId);
  std::unique_ptr<TozkOpenAIClass_Response_FineTune>
  CreateFineTune(TozkOpenAIClass_Request_FineTune& aRequest);
  std::unique_ptr<TozkOpenAIClass_Response_FineTunes> ListFineTunes();
  std::unique_ptr<TozkOpenAIClass_Response_FineTune>
  RetrieveFineTune(const std::u16string& aFineTuneId);
  std::unique_ptr<TozkOpenAIClass_Response_FineTune>
  CancelFineTune(const std::u16string& aFineTuneId);
  std::unique_ptr<TozkOpenAIClass_Response_FineTune_Events>
  ListFineTuneEvents(const std::u16string& aFineTuneId);
  std::unique_ptr<TozkOpenAIClass_Response_Delete>
  DeleteFineTuneModel(const std::u16string& aModel);
  std::unique_ptr<TozkOpenAIClass_Response_Moderation>
  CreateModeration(TozkOpenAIClass_Request_Moderation& aRequest);

  std::unique_ptr<TozkOpenAIClass_Assistant>
  CreateAssistant(TozkOpenAIClass_Request_Assistant& aRequest);
  std::unique_ptr<TozkOpenAIClass_Response_List_Assistants>
  ListAssistants(int aLimit = 20, const std::u16string& aOrder = u"desc",
                 const std::u16string& aAfter = std::u16string(),
                 const std::u16string& aBefore = std::u16string());
  std::unique_ptr<TozkOpenAIClass_Assistant> RetrieveAssistant(const std::u16string& aAssistantId);
  std::unique_ptr<TozkOpenAIClass_Assistant>
  ModifyAssistant(const std::u16string& aAssistantId, TozkOpenAIClass_Request_Assistant& aRequest);
  std::unique_ptr<TozkOpenAIClass_Response_Delete_Status>
  DeleteAssistant(const std::u16string& aAssistantId);

  std::unique_ptr<TozkOpenAIClass_Thread> CreateThread(TozkOpenAIClass_Request_Thread& aRequest);
  std::unique_ptr<TozkOpenAIClass_Thread> RetrieveThread(const std::u16string& aThreadId);
  std::unique_ptr<TozkOpenAIClass_Thread> ModifyThread(const std::u16string& aThreadId,
                                                       TozkOpenAIClass_Request_Thread& aRequest);
  std::unique_ptr<TozkOpenAIClass_Response_Delete_Status>
  DeleteThread(const std::u16string& aThreadId);

  std::unique_ptr<TozkOpenAIClass_Message> CreateMessage(const std::u16string& aThreadId,
                                                         TozkOpenAIClass_Request_Message& aRequest);
  std::unique_ptr<TozkOpenAIClass_Response_List_Messages>
  ListMessages(const std::u16string& aThreadId, int aLimit = 20,
               const std::u16string& aOrder = u"desc",
               const std::u16string& aAfter = std::u16string(),
               const std::u16string& aBefore = std::u16string(),
               const std::u16string& aRunId = std::u16string());
  std::unique_ptr<TozkOpenAIClass_Message> RetrieveMessage(const std::u16string& aThreadId,
                                                           const std::u16string& aMessageId);
  std::unique_ptr<TozkOpenAIClass_Message> ModifyMessage(const std::u16string& aThreadId,
                                                         const std::u16string& aMessageId,
                                                         TozkOpenAIClass_Request_Message& aMessage);
  std::unique_ptr<TozkOpenAIClass_Response_Delete_Status>
  DeleteMessage(const std::u16string& aThreadId, const std::u16string& aMessageId);

  std::unique_ptr<TozkOpenAIClass_Run> CreateRun(const std::u16string& aThreadId,
                                                 TozkOpenAIClass_Request_Run& aRun);
  std::unique_ptr<TozkOpenAIClass_Response_List_Runs>
  ListRuns(const std::u16string& aThreadId, int aLimit = 20, const std::u16string& aOrder = u"desc",
           const std::u16string& aAfter = std::u16string(),
           const std::u16string& aBefore = std::u16string());
  std::unique_ptr<TozkOpenAIClass_Run> RetrieveRun(const std::u16string& aThreadId,
                                                   const std::u16string& aRunId);
  std::unique_ptr<TozkOpenAIClass_Run> CancelRun(const std::u16string& aThreadId,
                                                 const std::u16string& aRunId);
  std::unique_ptr<TozkOpenAIClass_Run> ModifyRun(const std::u16string& aThreadId,
                                                 const std::u16string& aRunId,
                                                 TozkOpenAIClass_Request_Run& aRun);
  std::unique_ptr<TozkOpenAIClass_Run>
  SubmitToolOutputsToRun(const std::u16string& aThreadId, const std::u16string& aRunId,
                         TozkOpenAIClass_Request_ToolOutputs& aToolOutputs);
  std::unique_ptr<TozkOpenAIClass_Response_List_RunSteps>
  ListRunSteps(const std::u16string& aThreadId, const std::u16string& aRunId, int aLimit = 20,
               const std::u16string& aOrder = u"desc",
               const std::u16string& aAfter = std::u16string(),
               const std::u16string& aBefore = std::u16string());
  std::unique_ptr<TozkOpenAIClass_RunSteps> RetrieveRunSteps(const std::u16string& aThreadId,
                                                             const std::u16string& aRunId,
                                                             const std::u16string& aStepId);

  std::unique_ptr<TozkOpenAIClass_VectorStore>
  CreateVectorStore(TozkOpenAIClass_Request_VectorStore& aRequest);
  std::unique_ptr<TozkOpenAIClass_Response_List_VectorStores>
  ListVectorStores(int aLimit = 20, const std::u16string& aOrder = u"desc",
                   const std::u16string& aAfter = std::u16string(),
                   const std::u16string& aBefore = std::u16string());
  std::unique_ptr<TozkOpenAIClass_VectorStore>
  RetrieveVectorStore(const std::u16string& aVectorStoreId);
  std::unique_ptr<TozkOpenAIClass_VectorStore>
  ModifyVectorStore(const std::u16string& aVectorStoreId,
                    TozkOpenAIClass_Request_VectorStore& aVectorStore);
  std::unique_ptr<TozkOpenAIClass_Response_Delete_Status>
  DeleteVectorStore(const std::u16string& aVectorStoreId);
  std::unique_ptr<TozkOpenAIClass_VectorStoreFile>
  CreateVectorStoreFile(const std::u16string& aVectorStoreId, const std::u16string& aFileId);
  std::unique_ptr<TozkOpenAIClass_Response_List_VectorStoreFiles>
  ListVectorStoreFiles(const std::u16string& aVectorStoreId, int aLimit = 20,
                       const std::u16string& aOrder = u"desc",
                       const std::u16string& aAfter = std::u16string(),
                       const std::u16string& aBefore = std::u16string(),
                       const std::u16string& aFilter = std::u16string());
  std::unique_ptr<TozkOpenAIClass_VectorStoreFile>
  RetrieveVectorStoreFile(const std::u16string& aVectorStoreId, const std::u16string& aFileId);
  std::unique_ptr<TozkOpenAIClass_Response_Delete_Status>
  DeleteVectorStoreFile(const std::u16string& aVectorStoreId, const std::u16string& aFileId);
  // aFileIds is the JSON text of an array of file ids ("[\"file-1\",\"file-2\"]").
  std::unique_ptr<TozkOpenAIClass_VectorStoreFileBatch>
  CreateVectorStoreFileBatch(const std::u16string& aVectorStoreId, const std::u16string& aFileIds);
  std::unique_ptr<TozkOpenAIClass_VectorStoreFileBatch>
  RetrieveVectorStoreFileBatch(const std::u16string& aVectorStoreId,
                               const std::u16string& aBatchId);
  std::unique_ptr<TozkOpenAIClass_VectorStoreFileBatch>
  CancelVectorStoreFileBatch(const std::u16string& aVectorStoreId, const std::u16string& aBatchId);
  std::unique_ptr<TozkOpenAIClass_Response_List_VectorStoreFilesBatch>
  ListVectorStoreFilesBatch(const std::u16string& aVectorStoreId, const std::u16string& aBatchId,
                            int aLimit = 20, const std::u16string& aOrder = u"desc",
                            const std::u16string& aAfter = std::u16string(),
                            const std::u16string& aBefore = std::u16string(),
                            const std::u16string& aFilter = std::u16string());

  // Responses and conversations (implemented in ozkHTTP_API_OpenAI_ResponsesClient.cpp): the
  // v1 paths of both providers ("/v1/..." for OpenAI, "/openai/v1/..." on the Azure resource,
  // without "api-version"), without the assistants beta marker; ids are percent-encoded.
  // With aRequest.Stream() the answer is read as server-sent events: each text delta goes to
  // aOnDelta as it arrives, and the object returned is the one of "response.completed" (or of
  // "response.incomplete"); "response.failed" or an "error" event raises
  // EozkOpenAIResponseError, a stream without its final event EIdSSEError (EIdReadTimeout when
  // the server falls silent); the text that came before is handed over all the same.
  std::unique_ptr<TozkOpenAIClass_Response>
  CreateResponse(TozkOpenAIClass_Request_Response& aRequest,
                 const TozkOpenAITextDeltaEvent& aOnDelta = nullptr);
  std::unique_ptr<TozkOpenAIClass_Response> RetrieveResponse(const std::u16string& aResponseId);
  // Typed streams (implemented in ozkHTTP_API_OpenAI_ResponsesClient.cpp). StreamResponse sends
  // aRequest with "stream" on (the request itself is left as it was) and reads the answer's
  // events into aStream, which hands each to its callbacks and assembles the response;
  // ResumeResponseStream reads the stream of a stored (background) response again, after the
  // event aStartingAfter (-1: from the start). Both
  // return the response of "response.completed" or "response.incomplete", or the one assembled
  // so far when a callback stopped the stream. "response.failed" and "error" raise
  // EozkOpenAIResponseError, a cut stream EIdSSEError (EIdReadTimeout when the server falls
  // silent); aStream keeps what was assembled until then, to be read or resumed.
  std::unique_ptr<TozkOpenAIClass_Response>
  StreamResponse(TozkOpenAIClass_Request_Response& aRequest, TozkOpenAIResponseStream& aStream);
  std::unique_ptr<TozkOpenAIClass_Response> ResumeResponseStream(const std::u16string& aResponseId,
                                                                 int32_t aStartingAfter,
                                                                 TozkOpenAIResponseStream& aStream);
  std::unique_ptr<TozkOpenAIClass_Response_Delete>
  DeleteResponse(const std::u16string& aResponseId);
  std::unique_ptr<TozkOpenAIClass_Response> CancelResponse(const std::u16string& aResponseId);
  std::unique_ptr<TozkOpenAIClass_Response_List_Items>
  ListResponseInputItems(const std::u16string& aResponseId, int aLimit = 20,
                         const std::u16string& aOrder = u"desc",
                         const std::u16string& aAfter = std::u16string());
  std::unique_ptr<TozkOpenAIClass_Conversation>
  CreateConversation(TozkOpenAIClass_Request_Conversation& aRequest);
  std::unique_ptr<TozkOpenAIClass_Conversation>
  RetrieveConversation(const std::u16string& aConversationId);
  std::unique_ptr<TozkOpenAIClass_Conversation>
  UpdateConversation(const std::u16string& aConversationId,
                     TozkOpenAIClass_Request_ConversationUpdate& aRequest);
  std::unique_ptr<TozkOpenAIClass_Response_Delete>
  DeleteConversation(const std::u16string& aConversationId);
  std::unique_ptr<TozkOpenAIClass_Response_List_Items>
  ListConversationItems(const std::u16string& aConversationId, int aLimit = 20,
                        const std::u16string& aOrder = u"desc",
                        const std::u16string& aAfter = std::u16string());
  std::unique_ptr<TozkOpenAIClass_Response_List_Items>
  CreateConversationItems(const std::u16string& aConversationId,
                          TozkOpenAIClass_Request_ConversationItems& aRequest);
  // An item of a type the model does not know comes as a TozkOpenAIClass_ResponseItem.
  std::unique_ptr<TozkOpenAIClass_ResponseItem>
  RetrieveConversationItem(const std::u16string& aConversationId, const std::u16string& aItemId);
  std::unique_ptr<TozkOpenAIClass_Conversation>
  DeleteConversationItem(const std::u16string& aConversationId, const std::u16string& aItemId);

  // Streamed chat completions (implemented in ozkHTTP_API_OpenAI_ChatClient.cpp). Sends
  // aRequest with "stream": true whatever its Stream() says (the request object is not
  // changed) and reads the answer's chunks as they arrive: each goes to aOnChunk, each piece of
  // content to aOnContent, until "data: [DONE]" or until a callback says ocsaStop. Returns the
  // completion the chunks make. A stream that breaks off before "[DONE]" (cut, silent past the
  // stream's limits, a chunk that is not JSON, an error reported in the stream) raises
  // EozkOpenAIChatStreamError, whose Partial() holds what arrived; a Cancel raises
  // EIdRequestCancelled; failures before the answer began (connect, error status) are those of
  // every request, retried by the same rules. With OnHTTPAPIException set, the failure goes
  // there and the completion returned is what arrived before it. The chunks gathered are
  // bounded by HttpOptions' MaxResponseSize.
  std::unique_ptr<TozkOpenAIClass_Response_ChatCompletion>
  CreateChatCompletionStream(TozkOpenAIClass_Request_ChatCompletion& aRequest,
                             const TozkOpenAIChatChunkEvent& aOnChunk = nullptr,
                             const TozkOpenAIChatContentEvent& aOnContent = nullptr);

  // Streamed runs (implemented in ozkHTTP_API_OpenAI_RunClient.cpp). Each sends its request
  // with "stream": true whatever the request's Stream() says (the request is left as it was),
  // with the headers of the other run methods, and reads the events into aStream, which hands
  // each to its callbacks and assembles the run, its steps and its messages. The run returned
  // is the one of the last run event (taken from aStream): completed, incomplete, failed,
  // cancelled, expired or requires_action (read its tool calls with
  // TozkOpenAIClass_RunRequiredAction::Of and answer them with SubmitToolOutputsToRunStream on
  // the same stream object), or as far as it came when a callback stopped the stream. An
  // "error" event raises EozkOpenAIRunStreamError; a stream that ends before "done" and before
  // a run event that ends the run raises EIdSSEError (EIdReadTimeout when the server falls
  // silent), and aStream keeps what arrived. Cancel and the stream's deadline raise their
  // errors; failures before the answer began are those of every request, retried by the same
  // rules. With OnHTTPAPIException set, a failure goes there and an empty run is returned.
  std::unique_ptr<TozkOpenAIClass_Run> CreateRunStream(const std::u16string& aThreadId,
                                                       TozkOpenAIClass_Request_Run& aRequest,
                                                       TozkOpenAIRunStream& aStream);
  std::unique_ptr<TozkOpenAIClass_Run>
  CreateThreadAndRunStream(TozkOpenAIClass_Request_ThreadAndRun& aRequest,
                           TozkOpenAIRunStream& aStream);
  std::unique_ptr<TozkOpenAIClass_Run>
  SubmitToolOutputsToRunStream(const std::u16string& aThreadId, const std::u16string& aRunId,
                               TozkOpenAIClass_Request_SubmitToolOutputs& aOutputs,
                               TozkOpenAIRunStream& aStream);

  // --- The families beside the catalogue -------------------------------------------------
  // Implemented one family per file (ozkHTTP_API_OpenAI_Client_<Family>.cpp). Ids in paths are
  // percent-encoded; the lists page with "after" and "limit" only, where an empty cursor and a
  // limit of 0 send nothing (see ozkHTTP_API_OpenAI_Paging.h to walk every page).

  // Files listed by purpose, limit (above 0), order and cursor, each when set.
  std::unique_ptr<TozkOpenAIClass_Response_Files>
  ListFiles(const std::u16string& aPurpose, int aLimit = 0,
            const std::u16string& aOrder = std::u16string(),
            const std::u16string& aAfter = std::u16string());

  std::unique_ptr<TozkOpenAIClass_Upload> CreateUpload(TozkOpenAIClass_Request_Upload& aRequest);
  // Sends aData from its position to its end as the next part (at most 64 MB a part).
  std::unique_ptr<TozkOpenAIClass_UploadPart> AddUploadPart(const std::u16string& aUploadId,
                                                            TStream& aData);
  std::unique_ptr<TozkOpenAIClass_UploadPart> AddUploadPart(const std::u16string& aUploadId,
                                                            const TIdBytes& aData);
  std::unique_ptr<TozkOpenAIClass_Upload>
  CompleteUpload(const std::u16string& aUploadId, TozkOpenAIClass_Request_CompleteUpload& aRequest);
  std::unique_ptr<TozkOpenAIClass_Upload> CancelUpload(const std::u16string& aUploadId);
  // The local file aPath as an upload: created with the file's size, sent in parts of
  // aPartSize bytes read one at a time, completed in order. A failure after the creation
  // cancels the upload (what the cancel itself raises is dropped) and passes on. The upload
  // returned holds the new file in File.
  std::unique_ptr<TozkOpenAIClass_Upload> UploadFileInParts(const std::u16string& aPath,
                                                            const std::u16string& aPurpose,
                                                            const std::u16string& aMimeType,
                                                            int64_t aPartSize = int64_t(64) << 20);

  std::unique_ptr<TozkOpenAIClass_Batch> CreateBatch(TozkOpenAIClass_Request_Batch& aRequest);
  std::unique_ptr<TozkOpenAIClass_Batch> RetrieveBatch(const std::u16string& aBatchId);
  std::unique_ptr<TozkOpenAIClass_Batch> CancelBatch(const std::u16string& aBatchId);
  std::unique_ptr<TozkOpenAIClass_Response_List_Batches>
  ListBatches(const std::u16string& aAfter = std::u16string(), int aLimit = 0);
  // The lines as a batch input file (purpose "batch") named aFileName: written to a temporary
  // file that is removed again whatever happens, and uploaded.
  std::unique_ptr<TozkOpenAIClass_Response_File>
  UploadBatchInput(const TozkOpenAIArray_BatchInputLines& aLines, const std::u16string& aFileName);
  // The lines of a batch's output or error file.
  TozkOpenAIArray_BatchOutputLines RetrieveBatchLines(const std::u16string& aFileId);

  std::unique_ptr<TozkOpenAIClass_FineTuningJob>
  CreateFineTuningJob(TozkOpenAIClass_Request_FineTuningJob& aRequest);
  std::unique_ptr<TozkOpenAIClass_Response_List_FineTuningJobs>
  ListFineTuningJobs(const std::u16string& aAfter = std::u16string(), int aLimit = 0);
  std::unique_ptr<TozkOpenAIClass_FineTuningJob>
  RetrieveFineTuningJob(const std::u16string& aJobId);
  std::unique_ptr<TozkOpenAIClass_FineTuningJob> CancelFineTuningJob(const std::u16string& aJobId);
  std::unique_ptr<TozkOpenAIClass_FineTuningJob> PauseFineTuningJob(const std::u16string& aJobId);
  std::unique_ptr<TozkOpenAIClass_FineTuningJob> ResumeFineTuningJob(const std::u16string& aJobId);
  std::unique_ptr<TozkOpenAIClass_Response_List_FineTuningJobEvents>
  ListFineTuningJobEvents(const std::u16string& aJobId,
                          const std::u16string& aAfter = std::u16string(), int aLimit = 0);
  std::unique_ptr<TozkOpenAIClass_Response_List_FineTuningJobCheckpoints>
  ListFineTuningJobCheckpoints(const std::u16string& aJobId,
                               const std::u16string& aAfter = std::u16string(), int aLimit = 0);

  // The audio written to aAudio as it arrives; gives the answer's content type ("audio/wav").
  // An error answer raises before a byte is written.
  std::u16string CreateSpeech(TozkOpenAIClass_Request_Speech& aRequest, TStream& aAudio);
  // The audio written to aFileName: into a temporary file beside it that takes its name only
  // once the whole answer came, so a failure leaves no file behind (and an older file at
  // aFileName as it was). False when OnHTTPAPIException took a failure.
  bool CreateSpeechToFile(TozkOpenAIClass_Request_Speech& aRequest,
                          const std::u16string& aFileName);

  // The transcription read as server-sent events: each "transcript.text.delta" (and every other
  // event) goes to aOnEvent as it arrives; the object returned is made from
  // "transcript.text.done". An "error" event raises EozkOpenAITranscriptionError, a stream
  // without its final event EIdSSEError; Cancel and the executor's stream bounds end it.
  std::unique_ptr<TozkOpenAIClass_Response_Transcription>
  CreateTranscriptionStream(TozkOpenAIClass_Request_Transcription& aRequest,
                            const TozkOpenAITranscriptionEventHandler& aOnEvent = nullptr);

  std::unique_ptr<TozkOpenAIClass_VectorStoreSearchResults>
  SearchVectorStore(const std::u16string& aVectorStoreId,
                    TozkOpenAIClass_Request_VectorStoreSearch& aRequest);
  // Attaches a file with attributes and a chunking strategy.
  std::unique_ptr<TozkOpenAIClass_VectorStoreFile>
  CreateVectorStoreFile(const std::u16string& aVectorStoreId,
                        TozkOpenAIClass_Request_VectorStoreFile& aRequest);
  std::unique_ptr<TozkOpenAIClass_VectorStoreFile>
  UpdateVectorStoreFileAttributes(const std::u16string& aVectorStoreId,
                                  const std::u16string& aFileId,
                                  TozkOpenAIClass_Request_VectorStoreFileAttributes& aRequest);
  std::unique_ptr<TozkOpenAIClass_VectorStoreFileContent>
  RetrieveVectorStoreFileContent(const std::u16string& aVectorStoreId,
                                 const std::u16string& aFileId);

 protected:
  // The object of class T that the answer aText gives. The body of a successful answer must be
  // JSON (EozkOpenAIUnexpectedAnswer otherwise, never an object of initial values); the empty
  // text of a failure that OnHTTPAPIException took gives an object of initial values.
  template <class T> std::unique_ptr<T> Make(const std::u16string& aText) {
    CheckTypedAnswer(aText);
    return std::make_unique<T>(aText);
  }
  void CheckTypedAnswer(const std::u16string& aText);
  // The URL of aPath below the v1 root of the configured provider.
  std::u16string ResponsesURL(const std::u16string& aPath);
  // One request of these endpoints, with the dispatch's headers and retry rules.
  std::u16string DoResponsesRequest(const std::u16string& aMethod, const std::u16string& aPath,
                                    const std::u16string& aBody = std::u16string());
  // The form of a transcription request (its lists as repeated fields), "stream" as asked.
  void TranscriptionForm(TozkOpenAIClass_Request_Transcription& aRequest, bool aStream,
                         TIdMultiPartFormDataStream& aForm);
  // The events of aURL (a POST of *aBody, a GET when it is null) into aStream, with the retry
  // rules of every request; false when OnHTTPAPIException took a failure.
  bool DoResponseEvents(const std::u16string& aURL, const std::u16string* aBody,
                        TozkOpenAIResponseStream& aStream);
  // The events of a POST of aBody to the run path aPath into aStream, and the run they give.
  std::unique_ptr<TozkOpenAIClass_Run> DoRunStream(const std::u16string& aPath,
                                                   const std::u16string& aBody,
                                                   TozkOpenAIRunStream& aStream);
  // What StreamResponse and ResumeResponseStream give once the events are read.
  std::unique_ptr<TozkOpenAIClass_Response> FinishResponseStream(bool aRead,
                                                                 TozkOpenAIResponseStream& aStream);
};
