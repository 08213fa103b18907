/*
 * Typed client for the service. Each method turns its request into text, calls the endpoint method
 * of the same name on TozkHTTP_API_OpenAI_Base_Methods, and hands the answer text to Make with the
 * response type it returns. JSON requests go out through AsString, and file uploads as form fields
 * from FormFields, with the local path escaped. A chat request that asks for a stream is sent to
 * CreateChatCompletionStream. The recording variants of transcription and translation first set
 * the request's file to a recording and then upload it. CheckTypedAnswer checks the text of a
 * successful answer that has a body.
 */
#include "openai/ozkHTTP_API_OpenAI_Client.h"

#include "openai/ozkHTTP_API_OpenAI_Errors.h"
#include "json/ozkJSON.h"

namespace {

using TEndpoints = TozkHTTP_API_OpenAI_Base_Methods;

// The form fields of an upload request: its JSON members, with the local file path in aName
// written escaped so that the form builder, which decodes every string value, gets it back
// exactly, whatever characters it holds. The request object itself is not changed.
std::u16string FormFields(TozkOpenAIClass& aRequest, std::u16string_view aName,
                          const std::u16string& aPath) {
  // The text is dropped; AsString runs first so that the JSON read through GetJSON below is taken
  // after the request has been written out from its current members.
  aRequest.AsString();
  TozkJSON lFields;
  // A copy of the tree, so the member changed below is changed in the copy only.
  lFields.Assign(*aRequest.GetJSON());
  // When the member is absent or the path is empty, the fields go out exactly as the request wrote
  // them.
  if (TozkObjectJSON* lMember = lFields.GetNode(aName); lMember && !aPath.empty()) {
    // The member is forced to a quoted string whatever type it held before. The value is the
    // escaped path, since the form builder decodes every string value. For example, a backslash in
    // a Windows path goes in doubled and comes out single.
    lMember->SetJSONType(ozkJSONString);
    lMember->SetValue(EscapeJSONString(aPath));
    lMember->SetQuoted(true);
  }
  // The fields as JSON text, which the upload endpoints take in place of a JSON body.
  return lFields.Text();
}

} // namespace

void TozkHTTP_API_OpenAI::CheckTypedAnswer(const std::u16string& aText) {
  // No answer came (a failure that OnHTTPAPIException took), or one without a body.
  if (LastResponseCode() / 100 != 2 || LastResponseCode() == 204) return;
  CheckJSONAnswer(aText, LastResponseHeaders());
}

TozkHTTP_API_OpenAI::TozkHTTP_API_OpenAI(TComponent* AOwner)
    : TozkHTTP_API_OpenAI_Base_Methods_Basic(AOwner) {}

TozkHTTP_API_OpenAI::~TozkHTTP_API_OpenAI() = default;

// Endpoints without a body pass only their ids or paging values; the answer text goes straight to
// Make.
std::unique_ptr<TozkOpenAIClass_Response_Models> TozkHTTP_API_OpenAI::GetModels() {
  return Make<TozkOpenAIClass_Response_Models>(TEndpoints::GetModels());
}
std::unique_ptr<TozkOpenAI_Response_Model_Class>
TozkHTTP_API_OpenAI::GetModel(const std::u16string& aModel) {
  return Make<TozkOpenAI_Response_Model_Class>(TEndpoints::GetModel(aModel));
}
std::unique_ptr<TozkOpenAIClass_Response_Completion>
TozkHTTP_API_OpenAI::CreateCompletion(TozkOpenAIClass_Request_Completion& aRequest) {
  // The request is written out as its JSON text; the same pattern serves every JSON request below.
  return Make<TozkOpenAIClass_Response_Completion>(
      TEndpoints::CreateCompletion(aRequest.AsString()));
}
std::unique_ptr<TozkOpenAIClass_Response_ChatCompletion>
TozkHTTP_API_OpenAI::CreateChatCompletion(TozkOpenAIClass_Request_ChatCompletion& aRequest) {
  // An event stream read as one JSON object would give an empty object and no error.
  if (aRequest.Stream()) return CreateChatCompletionStream(aRequest);
  // Only requests that do not ask for a stream reach this line.
  return Make<TozkOpenAIClass_Response_ChatCompletion>(
      TEndpoints::CreateChatCompletion(aRequest.AsString()));
}
std::unique_ptr<TozkOpenAIClass_Response_Edit>
TozkHTTP_API_OpenAI::CreateEdit(TozkOpenAIClass_Request_Edit& aRequest) {
  return Make<TozkOpenAIClass_Response_Edit>(TEndpoints::CreateEdit(aRequest.AsString()));
}
std::unique_ptr<TozkOpenAIClass_Response_Image>
TozkHTTP_API_OpenAI::CreateImage(TozkOpenAIClass_Request_Image& aRequest) {
  return Make<TozkOpenAIClass_Response_Image>(TEndpoints::CreateImage(aRequest.AsString()));
}
std::unique_ptr<TozkOpenAIClass_Response_Image_Edit>
TozkHTTP_API_OpenAI::CreateImageEdit(TozkOpenAIClass_Request_Image_Edit& aRequest) {
  // The image member holds a local path, which FormFields writes escaped for the form builder.
  return Make<TozkOpenAIClass_Response_Image_Edit>(
      TEndpoints::CreateImageEdit(FormFields(aRequest, u"image", aRequest.Image())));
}
std::unique_ptr<TozkOpenAIClass_Response_Image_Variation>
TozkHTTP_API_OpenAI::CreateImageVariation(TozkOpenAIClass_Request_Image_Variation& aRequest) {
  // Same form path as the image edit: only the "image" member is rewritten, in a copy.
  return Make<TozkOpenAIClass_Response_Image_Variation>(
      TEndpoints::CreateImageVariation(FormFields(aRequest, u"image", aRequest.Image())));
}
std::unique_ptr<TozkOpenAIClass_Response_Embeddings>
TozkHTTP_API_OpenAI::CreateEmbeddings(TozkOpenAIClass_Request_Embeddings& aRequest) {
  return Make<TozkOpenAIClass_Response_Embeddings>(
      TEndpoints::CreateEmbeddings(aRequest.AsString()));
}
std::unique_ptr<TozkOpenAIClass_Response_Transcription>
TozkHTTP_API_OpenAI::CreateTranscriptionFromFile(TozkOpenAIClass_Request_Transcription& aRequest) {
  // The "file" member carries the local path of the audio to upload.
  return Make<TozkOpenAIClass_Response_Transcription>(
      TEndpoints::CreateTranscriptionFromFile(FormFields(aRequest, u"file", aRequest.File())));
}
std::unique_ptr<TozkOpenAIClass_Response_Transcription>
TozkHTTP_API_OpenAI::CreateTranscription(TozkOpenAIClass_Request_Transcription& aRequest,
                                         uint32_t aTime) {
  // Unlike FormFields, this changes the request: its File becomes what RecordAudioFile returns for
  // the current File, the default name and aTime. It stays set after the call, so a second call
  // starts from the recording's file.
  aRequest.SetFile(RecordAudioFile(aRequest.File(), u"ozkTranscription.wav", aTime));
  // The upload then goes through the same path as a file the caller already had.
  return CreateTranscriptionFromFile(aRequest);
}
std::unique_ptr<TozkOpenAIClass_Response_Translation>
TozkHTTP_API_OpenAI::CreateTranslationFromFile(TozkOpenAIClass_Request_Translation& aRequest) {
  // The translation upload has the same form as the transcription upload, with the path in "file".
  return Make<TozkOpenAIClass_Response_Translation>(
      TEndpoints::CreateTranslationFromFile(FormFields(aRequest, u"file", aRequest.File())));
}
std::unique_ptr<TozkOpenAIClass_Response_Translation>
TozkHTTP_API_OpenAI::CreateTranslation(TozkOpenAIClass_Request_Translation& aRequest,
                                       uint32_t aTime) {
  // Same steps as CreateTranscription, with its own default file name.
  aRequest.SetFile(RecordAudioFile(aRequest.File(), u"ozkTranslation.wav", aTime));
  return CreateTranslationFromFile(aRequest);
}
std::unique_ptr<TozkOpenAIClass_Response_Files> TozkHTTP_API_OpenAI::ListFiles() {
  return Make<TozkOpenAIClass_Response_Files>(TEndpoints::ListFiles());
}
std::unique_ptr<TozkOpenAIClass_Response_File>
TozkHTTP_API_OpenAI::UploadFile(TozkOpenAIClass_Request_UploadFile& aRequest) {
  // A general upload: the path in "file" is escaped, and the other request members go out as form
  // fields unchanged.
  return Make<TozkOpenAIClass_Response_File>(
      TEndpoints::UploadFile(FormFields(aRequest, u"file", aRequest.File())));
}
std::unique_ptr<TozkOpenAIClass_Response_Delete>
TozkHTTP_API_OpenAI::DeleteFile(const std::u16string& aFileId) {
  // Files are deleted with the Delete response type; assistants, threads, messages and vector
  // stores further down use Delete_Status.
  return Make<TozkOpenAIClass_Response_Delete>(TEndpoints::DeleteFile(aFileId));
}
std::unique_ptr<TozkOpenAIClass_Response_File>
TozkHTTP_API_OpenAI::RetrieveFile(const std::u16string& aFileId) {
  return Make<TozkOpenAIClass_Response_File>(TEndpoints::RetrieveFile(aFileId));
}
std::u16string TozkHTTP_API_OpenAI::RetrieveFileContent(const std::u16string& aFileId) {
  // Not passed through Make: the file's content is returned as the text the endpoint gave, with no
  // typed object.
  return TEndpoints::RetrieveFileContent(aFileId);
}
std::unique_ptr<TozkOpenAIClass_Response_FineTune>
TozkHTTP_API_OpenAI::CreateFineTune(TozkOpenAIClass_Request_FineTune& aRequest) {
  // The new fine-tune job comes back as the same type that RetrieveFineTune and CancelFineTune
  // return.
  return Make<TozkOpenAIClass_Response_FineTune>(TEndpoints::CreateFineTune(aRequest.AsString()));
}
std::unique_ptr<TozkOpenAIClass_Response_FineTunes> TozkHTTP_API_OpenAI::ListFineTunes() {
  return Make<TozkOpenAIClass_Response_FineTunes>(TEndpoints::ListFineTunes());
}
std::unique_ptr<TozkOpenAIClass_Response_FineTune>
TozkHTTP_API_OpenAI::RetrieveFineTune(const std::u16string& aFineTuneId) {
  // The id goes to the endpoint unchanged; no check is made here that it is non-empty.
  return Make<TozkOpenAIClass_Response_FineTune>(TEndpoints::RetrieveFineTune(aFineTuneId));
}
std::unique_ptr<TozkOpenAIClass_Response_FineTune>
TozkHTTP_API_OpenAI::CancelFineTune(const std::u16string& aFineTuneId) {
  // Cancelling returns the job object itself, in the state the service reports.
  return Make<TozkOpenAIClass_Response_FineTune>(TEndpoints::CancelFineTune(aFineTuneId));
}
std::unique_ptr<TozkOpenAIClass_Response_FineTune_Events>
TozkHTTP_API_OpenAI::ListFineTuneEvents(const std::u16string& aFineTuneId) {
  // The job's events come back as one list object.
  return Make<TozkOpenAIClass_Response_FineTune_Events>(
      TEndpoints::ListFineTuneEvents(aFineTuneId));
}
std::unique_ptr<TozkOpenAIClass_Response_Delete>
TozkHTTP_API_OpenAI::DeleteFineTuneModel(const std::u16string& aModel) {
  // The model name, not a job id, selects what is deleted.
  return Make<TozkOpenAIClass_Response_Delete>(TEndpoints::DeleteFineTuneModel(aModel));
}
std::unique_ptr<TozkOpenAIClass_Response_Moderation>
TozkHTTP_API_OpenAI::CreateModeration(TozkOpenAIClass_Request_Moderation& aRequest) {
  // Moderation takes a JSON body like the other create methods.
  return Make<TozkOpenAIClass_Response_Moderation>(
      TEndpoints::CreateModeration(aRequest.AsString()));
}

std::unique_ptr<TozkOpenAIClass_Assistant>
TozkHTTP_API_OpenAI::CreateAssistant(TozkOpenAIClass_Request_Assistant& aRequest) {
  // Create and Modify take the same request type; Modify adds the assistant id.
  return Make<TozkOpenAIClass_Assistant>(TEndpoints::CreateAssistant(aRequest.AsString()));
}
std::unique_ptr<TozkOpenAIClass_Response_List_Assistants>
TozkHTTP_API_OpenAI::ListAssistants(int aLimit, const std::u16string& aOrder,
                                    const std::u16string& aAfter, const std::u16string& aBefore) {
  // The paging values go through unchanged: aLimit, aOrder, and the aAfter and aBefore cursors.
  return Make<TozkOpenAIClass_Response_List_Assistants>(
      TEndpoints::ListAssistants(aLimit, aOrder, aAfter, aBefore));
}
std::unique_ptr<TozkOpenAIClass_Assistant>
TozkHTTP_API_OpenAI::RetrieveAssistant(const std::u16string& aAssistantId) {
  return Make<TozkOpenAIClass_Assistant>(TEndpoints::RetrieveAssistant(aAssistantId));
}
std::unique_ptr<TozkOpenAIClass_Assistant>
TozkHTTP_API_OpenAI::ModifyAssistant(const std::u16string& aAssistantId,
                                     TozkOpenAIClass_Request_Assistant& aRequest) {
  // The id selects the assistant; the body carries the members to change.
  return Make<TozkOpenAIClass_Assistant>(
      TEndpoints::ModifyAssistant(aAssistantId, aRequest.AsString()));
}
std::unique_ptr<TozkOpenAIClass_Response_Delete_Status>
TozkHTTP_API_OpenAI::DeleteAssistant(const std::u16string& aAssistantId) {
  // Deleting an assistant returns a status object rather than the deleted assistant.
  return Make<TozkOpenAIClass_Response_Delete_Status>(TEndpoints::DeleteAssistant(aAssistantId));
}

std::unique_ptr<TozkOpenAIClass_Thread>
TozkHTTP_API_OpenAI::CreateThread(TozkOpenAIClass_Request_Thread& aRequest) {
  // A thread is created from a request body that may carry its first messages and metadata.
  return Make<TozkOpenAIClass_Thread>(TEndpoints::CreateThread(aRequest.AsString()));
}
std::unique_ptr<TozkOpenAIClass_Thread>
TozkHTTP_API_OpenAI::RetrieveThread(const std::u16string& aThreadId) {
  return Make<TozkOpenAIClass_Thread>(TEndpoints::RetrieveThread(aThreadId));
}
std::unique_ptr<TozkOpenAIClass_Thread>
TozkHTTP_API_OpenAI::ModifyThread(const std::u16string& aThreadId,
                                  TozkOpenAIClass_Request_Thread& aRequest) {
  // Modify takes the same request type as Create, with the thread id added.
  return Make<TozkOpenAIClass_Thread>(TEndpoints::ModifyThread(aThreadId, aRequest.AsString()));
}
std::unique_ptr<TozkOpenAIClass_Response_Delete_Status>
TozkHTTP_API_OpenAI::DeleteThread(const std::u16string& aThreadId) {
  return Make<TozkOpenAIClass_Response_Delete_Status>(TEndpoints::DeleteThread(aThreadId));
}

std::unique_ptr<TozkOpenAIClass_Message>
TozkHTTP_API_OpenAI::CreateMessage(const std::u16string& aThreadId,
                                   TozkOpenAIClass_Request_Message& aRequest) {
  // The message is created inside the thread that aThreadId names.
  return Make<TozkOpenAIClass_Message>(TEndpoints::CreateMessage(aThreadId, aRequest.AsString()));
}
std::unique_ptr<TozkOpenAIClass_Response_List_Messages>
TozkHTTP_API_OpenAI::ListMessages(const std::u16string& aThreadId, int aLimit,
                                  const std::u16string& aOrder, const std::u16string& aAfter,
                                  const std::u16string& aBefore, const std::u16string& aRunId) {
  // aRunId narrows the list to messages of that run, alongside the usual paging values.
  return Make<TozkOpenAIClass_Response_List_Messages>(
      TEndpoints::ListMessages(aThreadId, aLimit, aOrder, aAfter, aBefore, aRunId));
}
std::unique_ptr<TozkOpenAIClass_Message>
TozkHTTP_API_OpenAI::RetrieveMessage(const std::u16string& aThreadId,
                                     const std::u16string& aMessageId) {
  return Make<TozkOpenAIClass_Message>(TEndpoints::RetrieveMessage(aThreadId, aMessageId));
}
std::unique_ptr<TozkOpenAIClass_Message>
TozkHTTP_API_OpenAI::ModifyMessage(const std::u16string& aThreadId,
                                   const std::u16string& aMessageId,
                                   TozkOpenAIClass_Request_Message& aMessage) {
  // Both ids locate the message; the request gives its new members.
  return Make<TozkOpenAIClass_Message>(
      TEndpoints::ModifyMessage(aThreadId, aMessageId, aMessage.AsString()));
}
std::unique_ptr<TozkOpenAIClass_Response_Delete_Status>
TozkHTTP_API_OpenAI::DeleteMessage(const std::u16string& aThreadId,
                                   const std::u16string& aMessageId) {
  // Status of the deletion of one message of a thread.
  return Make<TozkOpenAIClass_Response_Delete_Status>(
      TEndpoints::DeleteMessage(aThreadId, aMessageId));
}

std::unique_ptr<TozkOpenAIClass_Run>
TozkHTTP_API_OpenAI::CreateRun(const std::u16string& aThreadId, TozkOpenAIClass_Request_Run& aRun) {
  // The run is created on the thread; aRun carries the assistant and run options.
  return Make<TozkOpenAIClass_Run>(TEndpoints::CreateRun(aThreadId, aRun.AsString()));
}
std::unique_ptr<TozkOpenAIClass_Response_List_Runs>
TozkHTTP_API_OpenAI::ListRuns(const std::u16string& aThreadId, int aLimit,
                              const std::u16string& aOrder, const std::u16string& aAfter,
                              const std::u16string& aBefore) {
  // Same paging values as the other list methods, scoped to one thread.
  return Make<TozkOpenAIClass_Response_List_Runs>(
      TEndpoints::ListRuns(aThreadId, aLimit, aOrder, aAfter, aBefore));
}
std::unique_ptr<TozkOpenAIClass_Run>
TozkHTTP_API_OpenAI::RetrieveRun(const std::u16string& aThreadId, const std::u16string& aRunId) {
  return Make<TozkOpenAIClass_Run>(TEndpoints::RetrieveRun(aThreadId, aRunId));
}
std::unique_ptr<TozkOpenAIClass_Run> TozkHTTP_API_OpenAI::CancelRun(const std::u16string& aThreadId,
                                                                    const std::u16string& aRunId) {
  // Cancel sends no body; the run comes back in the state the service reports.
  return Make<TozkOpenAIClass_Run>(TEndpoints::CancelRun(aThreadId, aRunId));
}
std::unique_ptr<TozkOpenAIClass_Run>
TozkHTTP_API_OpenAI::ModifyRun(const std::u16string& aThreadId, const std::u16string& aRunId,
                               TozkOpenAIClass_Request_Run& aRun) {
  // Thread and run ids locate the run; aRun gives its new members.
  return Make<TozkOpenAIClass_Run>(TEndpoints::ModifyRun(aThreadId, aRunId, aRun.AsString()));
}
std::unique_ptr<TozkOpenAIClass_Run>
TozkHTTP_API_OpenAI::SubmitToolOutputsToRun(const std::u16string& aThreadId,
                                            const std::u16string& aRunId,
                                            TozkOpenAIClass_Request_ToolOutputs& aToolOutputs) {
  // The outputs go out as one JSON body; the run comes back in its new state.
  return Make<TozkOpenAIClass_Run>(
      TEndpoints::SubmitToolOutputsToRun(aThreadId, aRunId, aToolOutputs.AsString()));
}
std::unique_ptr<TozkOpenAIClass_Response_List_RunSteps>
TozkHTTP_API_OpenAI::ListRunSteps(const std::u16string& aThreadId, const std::u16string& aRunId,
                                  int aLimit, const std::u16string& aOrder,
                                  const std::u16string& aAfter, const std::u16string& aBefore) {
  // Steps are listed for one run of one thread, with the usual paging values.
  return Make<TozkOpenAIClass_Response_List_RunSteps>(
      TEndpoints::ListRunSteps(aThreadId, aRunId, aLimit, aOrder, aAfter, aBefore));
}
std::unique_ptr<TozkOpenAIClass_RunSteps>
TozkHTTP_API_OpenAI::RetrieveRunSteps(const std::u16string& aThreadId, const std::u16string& aRunId,
                                      const std::u16string& aStepId) {
  // Three ids locate a single step.
  return Make<TozkOpenAIClass_RunSteps>(TEndpoints::RetrieveRunSteps(aThreadId, aRunId, aStepId));
}

std::unique_ptr<TozkOpenAIClass_VectorStore>
TozkHTTP_API_OpenAI::CreateVectorStore(TozkOpenAIClass_Request_VectorStore& aRequest) {
  // Vector store methods follow the same shape as the assistant ones.
  return Make<TozkOpenAIClass_VectorStore>(TEndpoints::CreateVectorStore(aRequest.AsString()));
}
std::unique_ptr<TozkOpenAIClass_Response_List_VectorStores>
TozkHTTP_API_OpenAI::ListVectorStores(int aLimit, const std::u16string& aOrder,
                                      const std::u16string& aAfter, const std::u16string& aBefore) {
  // The paging values go through unchanged.
  return Make<TozkOpenAIClass_Response_List_VectorStores>(
      TEndpoints::ListVectorStores(aLimit, aOrder, aAfter, aBefore));
}
std::unique_ptr<TozkOpenAIClass_VectorStore>
TozkHTTP_API_OpenAI::RetrieveVectorStore(const std::u16string& aVectorStoreId) {
  return Make<TozkOpenAIClass_VectorStore>(TEndpoints::RetrieveVectorStore(aVectorStoreId));
}
std::unique_ptr<TozkOpenAIClass_VectorStore>
TozkHTTP_API_OpenAI::ModifyVectorStore(const std::u16string& aVectorStoreId,
                                       TozkOpenAIClass_Request_VectorStore& aVectorStore) {
  // The id locates the store; the request body gives its new members.
  return Make<TozkOpenAIClass_VectorStore>(
      TEndpoints::ModifyVectorStore(aVectorStoreId, aVectorStore.AsString()));
}
std::unique_ptr<TozkOpenAIClass_Response_Delete_Status>
TozkHTTP_API_OpenAI::DeleteVectorStore(const std::u16string& aVectorStoreId) {
  return Make<TozkOpenAIClass_Response_Delete_Status>(
      TEndpoints::DeleteVectorStore(aVectorStoreId));
}
std::unique_ptr<TozkOpenAIClass_VectorStoreFile>
TozkHTTP_API_OpenAI::CreateVectorStoreFile(const std::u16string& aVectorStoreId,
                                           const std::u16string& aFileId) {
  // Attaches an already uploaded file, by id, to the store; no body is built here.
  return Make<TozkOpenAIClass_VectorStoreFile>(
      TEndpoints::CreateVectorStoreFile(aVectorStoreId, aFileId));
}
std::unique_ptr<TozkOpenAIClass_Response_List_VectorStoreFiles>
TozkHTTP_API_OpenAI::ListVectorStoreFiles(const std::u16string& aVectorStoreId, int aLimit,
                                          const std::u16string& aOrder,
                                          const std::u16string& aAfter,
                                          const std::u16string& aBefore,
                                          const std::u16string& aFilter) {
  // aFilter is passed to the endpoint beside the paging values.
  return Make<TozkOpenAIClass_Response_List_VectorStoreFiles>(
      TEndpoints::ListVectorStoreFiles(aVectorStoreId, aLimit, aOrder, aAfter, aBefore, aFilter));
}
std::unique_ptr<TozkOpenAIClass_VectorStoreFile>
TozkHTTP_API_OpenAI::RetrieveVectorStoreFile(const std::u16string& aVectorStoreId,
                                             const std::u16string& aFileId) {
  return Make<TozkOpenAIClass_VectorStoreFile>(
      TEndpoints::RetrieveVectorStoreFile(aVectorStoreId, aFileId));
}
std::unique_ptr<TozkOpenAIClass_Response_Delete_Status>
TozkHTTP_API_OpenAI::DeleteVectorStoreFile(const std::u16string& aVectorStoreId,
                                           const std::u16string& aFileId) {
  // Status of the removal of one file from the store.
  return Make<TozkOpenAIClass_Response_Delete_Status>(
      TEndpoints::DeleteVectorStoreFile(aVectorStoreId, aFileId));
}
std::unique_ptr<TozkOpenAIClass_VectorStoreFileBatch>
TozkHTTP_API_OpenAI::CreateVectorStoreFileBatch(const std::u16string& aVectorStoreId,
                                                const std::u16string& aFileIds) {
  // aFileIds is one string, passed on as given.
  return Make<TozkOpenAIClass_VectorStoreFileBatch>(
      TEndpoints::CreateVectorStoreFileBatch(aVectorStoreId, aFileIds));
}
std::unique_ptr<TozkOpenAIClass_VectorStoreFileBatch>
TozkHTTP_API_OpenAI::RetrieveVectorStoreFileBatch(const std::u16string& aVectorStoreId,
                                                  const std::u16string& aBatchId) {
  return Make<TozkOpenAIClass_VectorStoreFileBatch>(
      TEndpoints::RetrieveVectorStoreFileBatch(aVectorStoreId, aBatchId));
}
std::unique_ptr<TozkOpenAIClass_VectorStoreFileBatch>
TozkHTTP_API_OpenAI::CancelVectorStoreFileBatch(const std::u16string& aVectorStoreId,
                                                const std::u16string& aBatchId) {
  // Cancel sends the two ids only; the batch comes back in its new state.
  return Make<TozkOpenAIClass_VectorStoreFileBatch>(
      TEndpoints::CancelVectorStoreFileBatch(aVectorStoreId, aBatchId));
}
std::unique_ptr<TozkOpenAIClass_Response_List_VectorStoreFilesBatch>
TozkHTTP_API_OpenAI::ListVectorStoreFilesBatch(const std::u16string& aVectorStoreId,
                                               const std::u16string& aBatchId, int aLimit,
                                               const std::u16string& aOrder,
                                               const std::u16string& aAfter,
                                               const std::u16string& aBefore,
                                               const std::u16string& aFilter) {
  // Lists the files of one batch, with the same paging values and filter as ListVectorStoreFiles.
  return Make<TozkOpenAIClass_Response_List_VectorStoreFilesBatch>(
      TEndpoints::ListVectorStoreFilesBatch(aVectorStoreId, aBatchId, aLimit, aOrder, aAfter,
                                            aBefore, aFilter));
}
