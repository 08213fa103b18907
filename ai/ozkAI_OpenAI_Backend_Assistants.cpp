// The Assistants v2 backend: the assistant, its threads, messages and runs are objects of the
// service. A run is streamed when the caller takes its text as it arrives and the server streams
// runs; otherwise it is created and its status read until it leaves "queued" and "in_progress";
// file search reads the vector store that the assistant's tool resources name.
#include <algorithm>

#include "ai/ozkAI_OpenAI_Audio_Assistant.h"
#include "ai/ozkAI_OpenAI_Audio_Assistant_Internal.h"
#include "base/ozkTime.h"
#include "net/ozkIdGlobal.h"

namespace {

// The pause before each status read starts here and doubles up to the ceiling.
constexpr uint32_t cFirstPollPause = 50;
constexpr uint32_t cMaxPollPause = 1000;

bool IsRunPending(const TozkOpenAIClass_Run& aRun) {
  return aRun.Status() == u"queued" || aRun.Status() == u"in_progress";
}

// The tool resources that make file search read the store aVectorStoreId, and nothing else.
std::unique_ptr<TozkOpenAIClass_Assistant_Resources>
FileSearchResources(const std::u16string& aVectorStoreId) {
  auto lResources = std::make_unique<TozkOpenAIClass_Assistant_Resources>();
  lResources->FileSearch()->VectorStoreIds()->Add(aVectorStoreId);
  return lResources;
}

// A text part of a message request: {"type":"text","text":TEXT} (the object model's text part
// has the shape of a message read back).
class TRequestTextPart : public TozkOpenAIClass_MessageContent_Base {
 public:
  explicit TRequestTextPart(std::u16string aEscapedText) : FText(std::move(aEscapedText)) {
    Set_Type(u"text");
  }

 protected:
  void DoWriteJSON() override {
    TozkOpenAIClass_MessageContent_Base::DoWriteJSON();
    WriteQuotedText(*GetJSON(), u"text", FText);
  }

 private:
  std::u16string FText;
};

class TozkAI_OpenAI_Backend_Assistants : public TozkAI_OpenAI_Backend {
 public:
  explicit TozkAI_OpenAI_Backend_Assistants(IozkAI_OpenAI_BackendHost& aHost)
      : TozkAI_OpenAI_Backend(aHost, oaapiAssistants, Offered()) {}

  static TozkAI_OpenAI_Capabilities Offered() {
    TozkAI_OpenAI_Capabilities lCan;
    lCan.ServiceAssistant = true;
    lCan.ServiceThreads = true;
    lCan.VectorStores = true;
    lCan.FileSearch = true;
    lCan.CodeInterpreter = true;
    lCan.Functions = true;
    lCan.Streaming = true;
    lCan.ServiceCancel = true;
    return lCan;
  }

  std::unique_ptr<TozkOpenAIClass_Assistant> CreateAssistant() override {
    const TozkAI_OpenAI_Assistant_Options& lOptions = FHost.Options();
    TozkOpenAIClass_Request_Assistant lRequest;
    // Name and model are escaped like the instructions, so a quote, a backslash or a leading
    // bracket in either still gives a valid body.
    lRequest.SetName(EscapePlainMember(lOptions.Name()));
    lRequest.SetModel(EscapePlainMember(lOptions.Model()));
    lRequest.SetInstructions(EscapeJSONString(InstructionsText()));
    lRequest.SetTemperature(lOptions.Temperature());
    lRequest.SetTopP(lOptions.TopP());

    TozkOpenAIArray_Assistant_Tools lTools;
    if (lOptions.Tools().CodeInterpreter().Enabled())
      lTools.push_back(std::make_unique<TozkOpenAIClass_Assistant_Tool_CodeInterpreter>());
    if (lOptions.Tools().FileSearch().Enabled())
      lTools.push_back(std::make_unique<TozkOpenAIClass_Assistant_Tool_FileSearch>());
    if (lOptions.Tools().Functions().Enabled())
      lTools.push_back(std::make_unique<TozkOpenAIClass_Assistant_Tool_Function>());
    if (!lTools.empty()) lRequest.SetTools(std::move(lTools));
    lRequest.SetResponseFormat(ResponseFormatJSON(
        lOptions.AnswerFormat(), lOptions.AnswerSchemaName(), lOptions.AnswerSchema()));

    // A store filled before this assistant existed is read by it from the start; otherwise
    // only the assistant that was current at the upload would find the files.
    if (lOptions.Tools().FileSearch().Enabled() && !FHost.VectorStoreName().empty())
      if (std::unique_ptr<TozkOpenAIClass_VectorStore> lStore =
              FindVectorStore(FHost.VectorStoreName()))
        lRequest.SetToolResources(FileSearchResources(lStore->Id()));
    return FHost.Client().CreateAssistant(lRequest);
  }

  std::unique_ptr<TozkOpenAIClass_Assistant>
  GetAssistant(const std::u16string& aAssistantId) override {
    return FHost.Client().RetrieveAssistant(aAssistantId);
  }

  std::unique_ptr<TozkOpenAIClass_Thread> CreateThread() override {
    TozkOpenAIClass_Request_Thread lRequest;
    return FHost.Client().CreateThread(lRequest);
  }

  std::unique_ptr<TozkOpenAIClass_Thread> GetThread(const std::u16string& aThreadId) override {
    return FHost.Client().RetrieveThread(aThreadId);
  }

  void DeleteThread(const std::u16string& aThreadId) override {
    FHost.Client().DeleteThread(aThreadId);
  }

  // Images are uploaded for vision and shown as "image_file" parts after the text; other files
  // are uploaded for the assistants and attached with the file-search tool.
  std::unique_ptr<TozkOpenAIClass_Message>
  AddMessage(const std::u16string& aThreadId, const std::u16string& aText,
             const std::u16string& aRole,
             const std::vector<TozkAI_OpenAI_Attachment>& aAttachments) override {
    TozkOpenAIClass_Request_Message lRequest;
    lRequest.SetRole(aRole);
    TozkOpenAIArray_MessageContent lParts;
    for (const TozkAI_OpenAI_Attachment& lFile : aAttachments) {
      if (lFile.Image) {
        auto lImage = std::make_unique<TozkOpenAIClass_MessageContent_ImageFile>();
        lImage->SetFileId(UploadAttachment(lFile, u"vision"));
        lParts.push_back(std::move(lImage));
      } else {
        auto lAttached = std::make_unique<TozkOpenAIClass_Message_Attachment>();
        lAttached->SetFileId(UploadAttachment(lFile, u"assistants"));
        lAttached->Tools().push_back(std::make_unique<TozkOpenAIClass_Assistant_Tool_FileSearch>());
        lRequest.Attachments().push_back(std::move(lAttached));
      }
    }
    if (lParts.empty()) {
      lRequest.SetContentText(EscapeJSONString(aText));
    } else {
      lParts.insert(lParts.begin(), std::make_unique<TRequestTextPart>(EscapeJSONString(aText)));
      lRequest.SetContent(std::move(lParts));
    }
    return FHost.Client().CreateMessage(aThreadId, lRequest);
  }

  std::unique_ptr<TozkOpenAIClass_Run> StartRun(const std::u16string& aThreadId,
                                                const std::u16string& aAssistantId,
                                                const TozkAI_OpenAI_RunContext&) override {
    TozkOpenAIClass_Request_Run lRequest;
    lRequest.SetAssistantId(aAssistantId);
    // The options' answer format holds for this run whatever the assistant was made with.
    const TozkAI_OpenAI_Assistant_Options& lOptions = FHost.Options();
    lRequest.SetResponseFormat(ResponseFormatJSON(
        lOptions.AnswerFormat(), lOptions.AnswerSchemaName(), lOptions.AnswerSchema()));
    return FHost.Client().CreateRun(aThreadId, lRequest);
  }

  std::unique_ptr<TozkOpenAIClass_Run>
  RunAndWait(const std::u16string& aThreadId, const std::u16string& aAssistantId, uint32_t aBudget,
             const TozkAI_OpenAI_RunContext& aContext) override {
    if (aContext.OnTextDelta && Capabilities().Streaming) {
      bool lRefused = false;
      std::unique_ptr<TozkOpenAIClass_Run> lStreamed =
          StreamRun(aThreadId, aAssistantId, aContext, lRefused);
      if (!lRefused) return lStreamed;
      // The server does not stream runs: this run and the next are polled.
      LowerStreaming();
    }
    std::unique_ptr<TozkOpenAIClass_Run> lRun;
    try {
      lRun = StartRun(aThreadId, aAssistantId, aContext);
      if (!lRun) return nullptr;
      const uint64_t lStart = MonotonicMilliseconds();
      uint32_t lPause = cFirstPollPause;
      while (IsRunPending(*lRun)) {
        if (aContext.OnStatus) aContext.OnStatus(lRun->Status());
        if (aContext.Cancelled()) return StopRun(aThreadId, std::move(lRun));
        // Never pause past the budget, so the last read reports the state at the time limit; a
        // budget of 0 (or one already spent) reads at once.
        const uint32_t lElapsed = static_cast<uint32_t>(ElapsedMilliseconds(lStart));
        const uint32_t lLeft = lElapsed >= aBudget ? 0 : aBudget - lElapsed;
        if (uint32_t lWait = std::min(FHost.NextPollPause(lPause), lLeft); lWait > 0)
          FHost.PollPause(lWait);
        lPause = std::min(lPause * 2, cMaxPollPause);
        if (aContext.Cancelled()) return StopRun(aThreadId, std::move(lRun));

        std::unique_ptr<TozkOpenAIClass_Run> lNext = GetRun(aThreadId, lRun->Id());
        lRun = std::move(lNext);
        if (static_cast<uint32_t>(ElapsedMilliseconds(lStart)) >= aBudget) return lRun;
      }
      return lRun;
    } catch (...) {
      // The cancel ended a request: the run goes on on the service unless it is stopped there.
      if (!aContext.Cancelled()) throw;
      StopRun(aThreadId, std::move(lRun));
      throw;
    }
  }
  // A run read as a stream of events: its text pieces go to the context's OnTextDelta as they
  // arrive, and the run is returned as its last event left it. A cancel ends the request and
  // stops the run on the service as far as the stream announced it (the thread's newest run
  // otherwise). aRefused: the server refused a streamed run before any event (nothing was
  // started); none is returned then.
  std::unique_ptr<TozkOpenAIClass_Run> StreamRun(const std::u16string& aThreadId,
                                                 const std::u16string& aAssistantId,
                                                 const TozkAI_OpenAI_RunContext& aContext,
                                                 bool& aRefused) {
    TozkOpenAIRunStream lStream;
    lStream.OnTextDelta = [&aContext](const std::u16string& aDelta,
                                      const TozkOpenAIClass_RunStreamEvent&) {
      aContext.OnTextDelta(aDelta);
      return oraContinue;
    };
    // Before its text, a run waits as a polled one does: its status goes to the caller.
    lStream.OnRunStatus = [&aContext](const TozkOpenAIClass_Run& aRun) {
      if (aContext.OnStatus && IsRunPending(aRun)) aContext.OnStatus(aRun.Status());
      return oraContinue;
    };
    TozkOpenAIClass_Request_Run lRequest;
    lRequest.SetAssistantId(aAssistantId);
    try {
      return FHost.Client().CreateRunStream(aThreadId, lRequest, lStream);
    } catch (...) {
      if (aContext.Cancelled()) {
        StopRun(aThreadId, lStream.TakeRun());
        throw;
      }
      if (lStream.EventCount() == 0 && IsStreamRefused(std::current_exception())) {
        aRefused = true;
        return nullptr;
      }
      throw;
    }
  }

  std::unique_ptr<TozkOpenAIClass_Run> GetRun(const std::u16string& aThreadId,
                                              const std::u16string& aRunId) override {
    return FHost.Client().RetrieveRun(aThreadId, aRunId);
  }

  std::unique_ptr<TozkOpenAIClass_Run> CancelRun(const std::u16string& aThreadId,
                                                 const std::u16string& aRunId) override {
    return FHost.Client().CancelRun(aThreadId, aRunId);
  }

  // Stops a cancelled run on the service and reads it until it has left "cancelling" (a thread
  // takes no new run before), within the host's time for it. aRun: the run as last read, or
  // none when the cancel ended its creation; then the thread's newest run is stopped if it is
  // still going. Returns the run as it then stands (aRun when nothing more was read).
  std::unique_ptr<TozkOpenAIClass_Run> StopRun(const std::u16string& aThreadId,
                                               std::unique_ptr<TozkOpenAIClass_Run> aRun) {
    FHost.StopOnService([&] {
      std::u16string lRunId = aRun ? aRun->Id() : std::u16string();
      if (lRunId.empty()) {
        std::unique_ptr<TozkOpenAIClass_Response_List_Runs> lList =
            FHost.Client().ListRuns(aThreadId, 1, u"desc");
        if (!lList || lList->Runs().empty() || !lList->Runs().front()) return;
        aRun = std::move(lList->Runs().front());
        lRunId = aRun->Id();
      }
      if (!IsRunPending(*aRun) && aRun->Status() != u"requires_action") return;
      aRun = CancelRun(aThreadId, lRunId);
      while (aRun && aRun->Status() == u"cancelling" && !FHost.ServiceStopExpired()) {
        FHost.PollPause(cFirstPollPause);
        aRun = GetRun(aThreadId, lRunId);
      }
    });
    return aRun;
  }

  std::unique_ptr<TozkOpenAIClass_Response_List_Messages>
  ListMessages(const std::u16string& aThreadId, const std::u16string& aRunId, int32_t aLimit,
               const std::u16string& aOrder, const std::u16string& aAfter,
               const std::u16string& aBefore) override {
    // The client takes the run id last.
    return FHost.Client().ListMessages(aThreadId, aLimit, aOrder, aAfter, aBefore, aRunId);
  }

  void AttachVectorStore(const std::u16string& aVectorStoreId,
                         const std::u16string& aAssistantId) override {
    // Only the tool resources: with temperature and top-p below 0 the writer leaves them out,
    // so the modify request does not reset the assistant's own values.
    TozkOpenAIClass_Request_Assistant lModify;
    lModify.SetTemperature(-1);
    lModify.SetTopP(-1);
    lModify.SetToolResources(FileSearchResources(aVectorStoreId));
    FHost.Client().ModifyAssistant(aAssistantId, lModify);
  }
};

} // namespace

std::unique_ptr<TozkAI_OpenAI_Backend> MakeAssistantsBackend(IozkAI_OpenAI_BackendHost& aHost) {
  return std::make_unique<TozkAI_OpenAI_Backend_Assistants>(aHost);
}
