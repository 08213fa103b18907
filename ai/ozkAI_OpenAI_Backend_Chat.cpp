// The Chat Completions backend: the thread is the history that only the component keeps, sent
// whole after the instructions (the system message) with each request; a run is one chat
// completion, streamed when the caller takes its text as it arrives and the server streams. No
// tools and no vector stores.
#include "ai/ozkAI_OpenAI_Audio_Assistant.h"
#include "ai/ozkAI_OpenAI_Audio_Assistant_Internal.h"
#include "ai/ozkAI_OpenAI_Backend_Local.h"

namespace {

// The finish reasons of an answer cut short; any other ends a complete answer.
bool IsCutShort(const std::u16string& aFinishReason) {
  return aFinishReason == u"length" || aFinishReason == u"content_filter";
}

// A member of the answer's message as text, or nothing when it is absent or null: the reader
// gives a null as the four letters "null".
std::u16string TextMember(TozkOpenAIClass_Response_ChatCompletion_Choices_Message& aMessage,
                          std::u16string_view aName) {
  TozkObjectJSON* lMember = aMessage.GetJSON()->GetNode(aName);
  if (!lMember || lMember->JSONType() != ozkJSONString) return std::u16string();
  return aMessage.ReadString(aName);
}

// A message with its files as content parts after its text: images as "image_url" parts, other
// files as "file" parts, both inline as data URLs.
std::unique_ptr<TozkOpenAIClass_Request_Completion_Message>
MessageWithParts(const TozkAI_OpenAI_TranscriptMessage& aMessage) {
  using TPart = TozkOpenAIClass_ChatCompletion_ContentPart;
  auto lMessage = std::make_unique<TozkOpenAIClass_Request_ChatCompletion_Message>();
  lMessage->SetRole(aMessage.Role);
  if (!aMessage.Text.empty())
    lMessage->ContentParts().push_back(TPart::MakeText(EscapeJSONString(aMessage.Text)));
  for (const TozkAI_OpenAI_Attachment& lFile : aMessage.Attachments)
    lMessage->ContentParts().push_back(
        lFile.Image ? TPart::MakeImageURL(lFile.DataURL)
                    : TPart::MakeFileData(EscapeJSONString(lFile.FileName), lFile.DataURL));
  return lMessage;
}

// "response_format" of the options' answer format; nothing for free text.
void SetAnswerFormat(TozkOpenAIClass_Request_ChatCompletion& aRequest,
                     const TozkAI_OpenAI_Assistant_Options& aOptions) {
  switch (aOptions.AnswerFormat()) {
  case oaafJSONObject:
    aRequest.ResponseFormat()->Set_Type(u"json_object");
    break;
  case oaafJSONSchema:
    aRequest.SetResponseFormatJSONSchema(aOptions.AnswerSchemaName(), aOptions.AnswerSchema());
    break;
  case oaafText:
    break;
  }
}

class TozkAI_OpenAI_Backend_Chat : public TozkAI_OpenAI_Backend_Local {
 public:
  explicit TozkAI_OpenAI_Backend_Chat(IozkAI_OpenAI_BackendHost& aHost)
      : TozkAI_OpenAI_Backend_Local(aHost, oaapiChatCompletions, Offered()) {}

  static TozkAI_OpenAI_Capabilities Offered() {
    TozkAI_OpenAI_Capabilities lCan;
    lCan.Streaming = true;
    return lCan;
  }

  std::unique_ptr<TozkOpenAIClass_Thread> CreateThread() override {
    return StartThread(
        std::make_unique<TozkAI_OpenAI_Transcript>(NextLocalThreadId(cChatThreadPrefix), false), 0);
  }

  // The files are read here, before anything is sent: the history carries them inline.
  std::unique_ptr<TozkOpenAIClass_Message>
  AddMessage(const std::u16string& aThreadId, const std::u16string& aText,
             const std::u16string& aRole,
             const std::vector<TozkAI_OpenAI_Attachment>& aAttachments) override {
    std::vector<TozkAI_OpenAI_Attachment> lInline = aAttachments;
    for (TozkAI_OpenAI_Attachment& lFile : lInline)
      lFile.DataURL =
          ReadAttachmentDataURL(lFile, lFile.Image ? cMaxAttachedImageBytes : cMaxInlineFileBytes);
    return TozkAI_OpenAI_Backend_Local::AddMessage(aThreadId, aText, aRole, lInline);
  }

  std::unique_ptr<TozkOpenAIClass_Run> StartRun(const std::u16string& aThreadId,
                                                const std::u16string& aAssistantId,
                                                const TozkAI_OpenAI_RunContext& aContext) override {
    TozkAI_OpenAI_Transcript& lThread = CurrentTranscript(aThreadId, u"CreateRun");
    const TozkAI_OpenAI_Assistant_Options& lOptions = FHost.Options();

    TozkOpenAIClass_Request_ChatCompletion lRequest;
    lRequest.SetModel(EscapePlainMember(lOptions.Model()));
    // The writer places content as it stands: escaped, and a leading bracket kept as text.
    TozkOpenAIArray_Request_Completion_Messages lMessages;
    auto lAdd = [&lMessages](const std::u16string& aRole, const std::u16string& aText) {
      auto lMessage = std::make_unique<TozkOpenAIClass_Request_Completion_Message>();
      lMessage->SetRole(aRole);
      lMessage->SetContent(EscapePlainMember(aText));
      lMessages.push_back(std::move(lMessage));
    };
    const std::u16string lInstructions = InstructionsText();
    if (!lInstructions.empty()) lAdd(u"system", lInstructions);
    for (const TozkAI_OpenAI_TranscriptMessage& lMessage : lThread.Messages()) {
      if (!lMessage.Attachments.empty()) {
        lMessages.push_back(MessageWithParts(lMessage));
        continue;
      }
      // An answer without text (a refusal) is shown to the user but is not a turn that the
      // service wrote: sending it back would put words in its mouth.
      if (!lMessage.Text.empty() && !lMessage.Refusal) lAdd(lMessage.Role, lMessage.Text);
    }
    lRequest.SetMessages(std::move(lMessages));
    SetAnswerFormat(lRequest, lOptions);
    lRequest.SetTemperature(lOptions.Temperature());
    lRequest.SetTop_p(lOptions.TopP());

    std::unique_ptr<TozkOpenAIClass_Response_ChatCompletion> lCompletion =
        Complete(lRequest, aContext);
    if (!lCompletion) return nullptr;

    // The run is the component's own record: a server that repeats a completion id would
    // otherwise make the answers of two runs one.
    TozkAI_OpenAI_TranscriptRun lRun;
    lRun.CreatedAt = lCompletion->Created();
    lRun.Model = lOptions.Model();
    TozkOpenAIClass_Response_ChatCompletion_Choices* lChoice =
        lCompletion->Choices().empty() ? nullptr : lCompletion->Choices().front().get();
    TozkOpenAIClass_Response_ChatCompletion_Choices_Message* lAnswer =
        lChoice ? lChoice->_Message() : nullptr;
    if (!lAnswer) {
      // An empty object (a failure that the client's error event took) is no answer either.
      lRun.Status = u"failed";
      lRun.ErrorMessage = u"the service gave no answer";
    } else {
      lRun.Status = IsCutShort(lChoice->FinishReason()) ? u"incomplete" : u"completed";
      if (lRun.Status == u"incomplete") {
        lRun.IncompleteReason = lChoice->FinishReason();
        lRun.ErrorMessage = u"the answer stopped early (" + lRun.IncompleteReason + u")";
      }
    }
    std::unique_ptr<TozkOpenAIClass_Run> lObject = lThread.RecordRun(std::move(lRun), aAssistantId);
    if (lAnswer) {
      TozkAI_OpenAI_TranscriptMessage lEntry;
      lEntry.Role = u"assistant";
      lEntry.Text = TextMember(*lAnswer, u"content");
      if (lEntry.Text.empty()) {
        lEntry.Text = TextMember(*lAnswer, u"refusal");
        lEntry.Refusal = true;
      }
      lEntry.RunId = lObject->Id();
      lThread.Add(std::move(lEntry));
      lThread.MarkSent();
    }
    return lObject;
  }

 private:
  // The completion of aRequest: streamed into the context's OnTextDelta where the caller takes
  // pieces and the server streams, else in one answer. A server that refuses the stream before
  // anything arrived is asked again without it, and from then on never streamed to. A stream cut
  // off raises after its pieces were handed over; the transcript keeps nothing of that answer.
  std::unique_ptr<TozkOpenAIClass_Response_ChatCompletion>
  Complete(TozkOpenAIClass_Request_ChatCompletion& aRequest,
           const TozkAI_OpenAI_RunContext& aContext) {
    if (aContext.OnTextDelta && Capabilities().Streaming) {
      bool lArrived = false;
      try {
        return FHost.Client().CreateChatCompletionStream(
            aRequest, nullptr, [&](const std::u16string& aDelta, int32_t aChoice) {
              lArrived = true;
              if (aChoice == 0) aContext.OnTextDelta(aDelta);
              return ocsaContinue;
            });
      } catch (...) {
        if (lArrived || aContext.Cancelled() || !IsStreamRefused(std::current_exception())) throw;
      }
      LowerStreaming();
    }
    return FHost.Client().CreateChatCompletion(aRequest);
  }
};

} // namespace

std::unique_ptr<TozkAI_OpenAI_Backend> MakeChatBackend(IozkAI_OpenAI_BackendHost& aHost) {
  return std::make_unique<TozkAI_OpenAI_Backend_Chat>(aHost);
}
