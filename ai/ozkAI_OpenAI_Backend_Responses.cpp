// The Responses backend: the assistant is the local configuration; a thread is a conversation of
// the service or, where the server has no conversations (404), a chain of responses linked by
// previous_response_id; a run is one response, streamed when the run context asks for it. File
// search reads the store named by the component, looked up once per name.
#include "ai/ozkAI_OpenAI_Audio_Assistant.h"
#include "ai/ozkAI_OpenAI_Audio_Assistant_Internal.h"
#include "ai/ozkAI_OpenAI_Backend_Local.h"
#include "base/ozkText.h"

namespace {

// The answer of one output message: its text parts one after the other (a refusal's text when
// there is no other), and their file citations and file paths in the assistants shape, with
// each position moved by the length of the parts before it.
struct TAnswer {
  std::u16string Text;
  std::u16string AnnotationsJSON;
};

TAnswer AnswerOf(const TozkOpenAIClass_ResponseItem_Message& aMessage) {
  TAnswer lAnswer;
  std::u16string lRefusal;
  std::u16string lAnnotations;
  // Each annotation is appended piece by piece (no temporary string per "+"): its type, its
  // text and its position (index, start and end alike), then the caller adds the rest.
  auto lBegin = [&](std::u16string_view aType, const std::u16string& aTextJSON, int64_t aIndex) {
    if (!lAnnotations.empty()) lAnnotations += u',';
    const std::u16string lAt = IntToStr(aIndex);
    lAnnotations += u"{\"type\":\"";
    lAnnotations += aType;
    lAnnotations += u"\",\"text\":";
    lAnnotations += aTextJSON;
    for (const char16_t* lKey : {u",\"index\":", u",\"start_index\":", u",\"end_index\":"}) {
      lAnnotations += lKey;
      lAnnotations += lAt;
    }
  };
  for (const auto& lPart : aMessage.Content()) {
    if (!lPart) continue;
    if (lPart->_Type() == u"refusal") {
      lRefusal += lPart->Text();
      continue;
    }
    const int64_t lOffset = static_cast<int64_t>(lAnswer.Text.size());
    for (const auto& lNote : lPart->Annotations()) {
      if (auto* lCitation =
              dynamic_cast<const TozkOpenAIClass_ResponseAnnotation_FileCitation*>(lNote.get())) {
        lBegin(u"file_citation", JSONStringText(lCitation->Filename()),
               lOffset + lCitation->_Index());
        lAnnotations += u",\"file_citation\":{\"file_id\":";
        lAnnotations += JSONStringText(lCitation->FileId());
        lAnnotations += u",\"quote\":\"\"}}";
      } else if (auto* lPath = dynamic_cast<const TozkOpenAIClass_ResponseAnnotation_FilePath*>(
                     lNote.get())) {
        lBegin(u"file_path", u"\"\"", lOffset + lPath->_Index());
        lAnnotations += u",\"file_path\":{\"file_id\":";
        lAnnotations += JSONStringText(lPath->FileId());
        lAnnotations += u"}}";
      }
    }
    lAnswer.Text += lPart->Text();
  }
  if (!aMessage.ContentText().empty()) lAnswer.Text = aMessage.ContentText();
  if (lAnswer.Text.empty()) lAnswer.Text = lRefusal;
  lAnswer.AnnotationsJSON = u"[" + lAnnotations + u"]";
  return lAnswer;
}

TozkAI_OpenAI_TranscriptRun RunOf(TozkOpenAIClass_Response& aResponse) {
  TozkAI_OpenAI_TranscriptRun lRun;
  lRun.Id = aResponse.Id();
  lRun.Status = aResponse.Status();
  lRun.Model = aResponse.Model();
  lRun.CreatedAt = aResponse.CreatedAt();
  if (const TozkOpenAIClass_Last_Error* lError = aResponse.Error()) {
    lRun.ErrorCode = lError->Code();
    lRun.ErrorMessage = lError->_Message();
  }
  lRun.IncompleteReason = aResponse.IncompleteDetails();
  // An incomplete answer says why in the run's problem line, as a failed one does.
  if (lRun.Status == u"incomplete" && lRun.ErrorMessage.empty() && !lRun.IncompleteReason.empty())
    lRun.ErrorMessage = u"the answer stopped early (" + lRun.IncompleteReason + u")";
  return lRun;
}

// An input message: its text alone, or, with files, an "input_text" part followed by an
// "input_image" part (data URL) per image and an "input_file" part (uploaded file id) per other
// file.
std::unique_ptr<TozkOpenAIClass_ResponseItem_Message>
InputMessage(const std::u16string& aRole, const std::u16string& aText,
             const std::vector<TozkAI_OpenAI_Attachment>& aAttachments) {
  auto lItem = std::make_unique<TozkOpenAIClass_ResponseItem_Message>();
  lItem->SetRole(aRole);
  if (aAttachments.empty()) {
    lItem->SetContentText(EscapeJSONString(aText));
    return lItem;
  }
  if (!aText.empty()) {
    auto lText = std::make_unique<TozkOpenAIClass_ResponseContent>();
    lText->SetText(EscapeJSONString(aText));
    lItem->Content().push_back(std::move(lText));
  }
  for (const TozkAI_OpenAI_Attachment& lFile : aAttachments) {
    if (lFile.Image) {
      auto lImage = std::make_unique<TozkOpenAIClass_ResponseContent_Image>();
      lImage->SetImageUrl(lFile.DataURL);
      lItem->Content().push_back(std::move(lImage));
    } else {
      auto lInput = std::make_unique<TozkOpenAIClass_ResponseContent_File>();
      lInput->SetFileId(lFile.FileId);
      lItem->Content().push_back(std::move(lInput));
    }
  }
  return lItem;
}

// "text.format" of the options' answer format; nothing for free text.
void SetAnswerFormat(TozkOpenAIClass_Request_Response& aRequest,
                     const TozkAI_OpenAI_Assistant_Options& aOptions) {
  switch (aOptions.AnswerFormat()) {
  case oaafJSONObject:
    aRequest.TextFormat()->Set_Type(u"json_object");
    break;
  case oaafJSONSchema: {
    TozkOpenAIClass_ResponseTextFormat* lFormat = aRequest.TextFormat();
    lFormat->Set_Type(u"json_schema");
    lFormat->Set_Name(aOptions.AnswerSchemaName());
    lFormat->SetSchema(aOptions.AnswerSchema());
    lFormat->SetStrict(true);
    break;
  }
  case oaafText:
    break;
  }
}

class TozkAI_OpenAI_Backend_Responses : public TozkAI_OpenAI_Backend_Local {
 public:
  explicit TozkAI_OpenAI_Backend_Responses(IozkAI_OpenAI_BackendHost& aHost)
      : TozkAI_OpenAI_Backend_Local(aHost, oaapiResponses, Offered()) {}

  static TozkAI_OpenAI_Capabilities Offered() {
    TozkAI_OpenAI_Capabilities lCan;
    lCan.ServiceThreads = true;
    lCan.VectorStores = true;
    lCan.FileSearch = true;
    lCan.CodeInterpreter = true;
    lCan.Streaming = true;
    // Neither function definitions to send nor a way to answer a function call.
    lCan.Functions = false;
    // A response in the foreground cannot be stopped on the service, only left.
    lCan.ServiceCancel = false;
    return lCan;
  }

  std::unique_ptr<TozkOpenAIClass_Thread> CreateThread() override {
    std::unique_ptr<TozkOpenAIClass_Conversation> lConversation;
    if (Capabilities().ServiceThreads) {
      TozkOpenAIClass_Request_Conversation lRequest;
      try {
        lConversation = FHost.Client().CreateConversation(lRequest);
      } catch (const EIdHTTPProtocolException& e) {
        // A server without conversations: this thread and the next are chains of responses.
        if (e.ErrorCode() != 404) throw;
        LowerServiceThreads();
      }
    }
    if (!lConversation)
      return StartThread(
          std::make_unique<TozkAI_OpenAI_Transcript>(NextLocalThreadId(cChainThreadPrefix), false),
          0);
    return StartThread(std::make_unique<TozkAI_OpenAI_Transcript>(lConversation->Id(), true),
                       lConversation->CreatedAt());
  }

  std::unique_ptr<TozkOpenAIClass_Message>
  AddMessage(const std::u16string& aThreadId, const std::u16string& aText,
             const std::u16string& aRole,
             const std::vector<TozkAI_OpenAI_Attachment>& aAttachments) override {
    TozkAI_OpenAI_Transcript& lThread = CurrentTranscript(aThreadId, u"CreateMessageText");
    // Images go inline, read before anything is sent; other files are uploaded and named.
    std::vector<TozkAI_OpenAI_Attachment> lFiles = aAttachments;
    for (TozkAI_OpenAI_Attachment& lFile : lFiles)
      if (lFile.Image) lFile.DataURL = ReadAttachmentDataURL(lFile, cMaxAttachedImageBytes);
    for (TozkAI_OpenAI_Attachment& lFile : lFiles)
      if (!lFile.Image) lFile.FileId = UploadAttachment(lFile, u"user_data");
    if (!lThread.Conversation())
      return TozkAI_OpenAI_Backend_Local::AddMessage(aThreadId, aText, aRole, lFiles);
    // Added to the conversation at once, like a message to an assistants thread: it stays
    // there whatever the response does.
    TozkOpenAIClass_Request_ConversationItems lRequest;
    lRequest.Items().push_back(InputMessage(aRole, aText, lFiles));
    std::unique_ptr<TozkOpenAIClass_Response_List_Items> lList =
        FHost.Client().CreateConversationItems(aThreadId, lRequest);
    TozkAI_OpenAI_TranscriptMessage lMessage;
    lMessage.Role = aRole;
    lMessage.Text = aText;
    if (lList && !lList->Items().empty() && lList->Items().front())
      lMessage.Id = lList->Items().front()->Id();
    const TozkAI_OpenAI_TranscriptMessage& lAdded = lThread.Add(std::move(lMessage));
    // The conversation holds it now; the next response reads it from there.
    lThread.MarkSent();
    return lThread.MessageObject(lAdded);
  }

  std::unique_ptr<TozkOpenAIClass_Run> StartRun(const std::u16string& aThreadId,
                                                const std::u16string& aAssistantId,
                                                const TozkAI_OpenAI_RunContext& aContext) override {
    TozkAI_OpenAI_Transcript& lThread = CurrentTranscript(aThreadId, u"CreateRun");
    const TozkAI_OpenAI_Assistant_Options& lOptions = FHost.Options();

    TozkOpenAIClass_Request_Response lRequest;
    lRequest.SetModel(EscapePlainMember(lOptions.Model()));
    // Sent with every response: a chain does not carry the previous response's instructions.
    const std::u16string lInstructions = InstructionsText();
    if (!lInstructions.empty()) lRequest.SetInstructions(EscapeJSONString(lInstructions));
    if (lThread.Conversation()) {
      lRequest.SetConversation(aThreadId);
    } else {
      lRequest.SetPreviousResponseId(lThread.PreviousResponseId());
      TozkOpenAIArray_ResponseItems lInput;
      for (const TozkAI_OpenAI_TranscriptMessage* lMessage : lThread.Unsent())
        lInput.push_back(InputMessage(lMessage->Role, lMessage->Text, lMessage->Attachments));
      lRequest.SetInput(std::move(lInput));
    }

    // The assistants order: code interpreter, then file search.
    TozkOpenAIArray_ResponseTools lTools;
    if (lOptions.Tools().CodeInterpreter().Enabled())
      lTools.push_back(std::make_unique<TozkOpenAIClass_ResponseTool_CodeInterpreter>());
    if (lOptions.Tools().FileSearch().Enabled()) {
      // Without a store there is nothing to search: the tool is left out.
      const std::u16string lStoreId = FileSearchStoreId();
      if (!lStoreId.empty()) {
        auto lFileSearch = std::make_unique<TozkOpenAIClass_ResponseTool_FileSearch>();
        lFileSearch->VectorStoreIds()->Add(lStoreId);
        lTools.push_back(std::move(lFileSearch));
      }
    }
    lRequest.SetTools(std::move(lTools));
    lRequest.SetTemperature(lOptions.Temperature());
    lRequest.SetTopP(lOptions.TopP());
    SetAnswerFormat(lRequest, lOptions);
    if (aContext.OnTextDelta) lRequest.SetStream(true);

    // A stream cut off raises here, after its pieces went to OnTextDelta; the transcript keeps
    // nothing of that answer, and a chain's unsent messages go with the next response.
    std::unique_ptr<TozkOpenAIClass_Response> lResponse =
        FHost.Client().CreateResponse(lRequest, aContext.OnTextDelta);
    if (!lResponse) return nullptr;

    TozkAI_OpenAI_TranscriptRun lRun = RunOf(*lResponse);
    // Only an answer the service finished is kept: an empty object (a failure that the client's
    // error event took) or a failed response leaves the thread as it was.
    const bool lAnswered =
        !lRun.Id.empty() && (lRun.Status == u"completed" || lRun.Status == u"incomplete");
    if (lAnswered) {
      for (const auto& lItem : lResponse->Output()) {
        auto* lMessage = dynamic_cast<const TozkOpenAIClass_ResponseItem_Message*>(lItem.get());
        if (!lMessage || (!lMessage->Role().empty() && lMessage->Role() != u"assistant")) continue;
        TAnswer lAnswer = AnswerOf(*lMessage);
        TozkAI_OpenAI_TranscriptMessage lEntry;
        lEntry.Id = lMessage->Id();
        lEntry.Role = u"assistant";
        lEntry.Text = std::move(lAnswer.Text);
        lEntry.AnnotationsJSON = std::move(lAnswer.AnnotationsJSON);
        lEntry.RunId = lRun.Id;
        lThread.Add(std::move(lEntry));
      }
      lThread.MarkSent();
      if (!lThread.Conversation()) lThread.SetPreviousResponseId(lRun.Id);
    }
    return lThread.RecordRun(std::move(lRun), aAssistantId);
  }

  void DeleteThread(const std::u16string& aThreadId) override {
    FHost.Client().DeleteConversation(aThreadId);
  }

  bool ListHistory(const std::u16string& aThreadId,
                   std::vector<TozkAI_OpenAI_HistoryMessage>& aHistory) override {
    std::unique_ptr<TozkOpenAIClass_Response_List_Items> lItems;
    try {
      lItems = FHost.Client().ListConversationItems(aThreadId, 100, u"asc");
    } catch (const EIdHTTPProtocolException& e) {
      // A server that keeps no items of its conversations: the caller's own copy serves.
      if (e.ErrorCode() != 404) throw;
      return false;
    }
    if (!lItems) return false;
    for (const auto& lItem : lItems->Items()) {
      auto* lMessage = dynamic_cast<const TozkOpenAIClass_ResponseItem_Message*>(lItem.get());
      if (!lMessage || (lMessage->Role() != u"user" && lMessage->Role() != u"assistant")) continue;
      aHistory.push_back({lMessage->Role(), DecodeJSONText(AnswerOf(*lMessage).Text)});
    }
    return true;
  }

  void AttachVectorStore(const std::u16string& aVectorStoreId, const std::u16string&) override {
    // No assistant on the service: the next responses' file search reads this store.
    NoteVectorStore(FHost.VectorStoreName(), aVectorStoreId);
  }

  void NoteVectorStore(const std::u16string& aName, const std::u16string& aVectorStoreId) override {
    FStoreName = aName;
    FStoreId = aVectorStoreId;
    FStoreLooked = true;
  }

 protected:
  std::unique_ptr<TozkOpenAIClass_Thread> DoFetchThread(const std::u16string& aThreadId) override {
    // A conversation on the service; what was said before is there, not in the new transcript.
    std::unique_ptr<TozkOpenAIClass_Conversation> lConversation =
        FHost.Client().RetrieveConversation(aThreadId);
    return StartThread(std::make_unique<TozkAI_OpenAI_Transcript>(lConversation->Id(), true),
                       lConversation->CreatedAt());
  }

  std::unique_ptr<TozkOpenAIClass_Run> DoRetrieveRun(TozkAI_OpenAI_Transcript& aThread,
                                                     const std::u16string& aRunId) override {
    std::unique_ptr<TozkOpenAIClass_Response> lResponse = FHost.Client().RetrieveResponse(aRunId);
    return aThread.RunObject(RunOf(*lResponse), cLocalAssistantId);
  }

 private:
  // The id of the store that the component names, looked up once per name; empty when there
  // is no such store.
  std::u16string FileSearchStoreId() {
    const std::u16string& lName = FHost.VectorStoreName();
    if (lName.empty()) return std::u16string();
    if (!FStoreLooked || FStoreName != lName) {
      std::unique_ptr<TozkOpenAIClass_VectorStore> lStore = FindVectorStore(lName);
      NoteVectorStore(lName, lStore ? lStore->Id() : std::u16string());
    }
    return FStoreId;
  }

  std::u16string FStoreName;
  std::u16string FStoreId;
  bool FStoreLooked = false;
};

} // namespace

std::unique_ptr<TozkAI_OpenAI_Backend> MakeResponsesBackend(IozkAI_OpenAI_BackendHost& aHost) {
  return std::make_unique<TozkAI_OpenAI_Backend_Responses>(aHost);
}
