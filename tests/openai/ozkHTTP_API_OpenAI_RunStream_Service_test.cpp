// Streamed runs end to end against the bundled assistants service: an answer that arrives in
// pieces and equals the message the thread then lists; a file-search run created with its
// thread whose message carries its file citation; a run cancelled on the service, after which
// the thread takes a streamed run again.
#include "openai/ozkHTTP_API_OpenAI_Client.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/ozkText.h"
#include "support/ozkTestService.h"

namespace {

// Sets no retry policy, so these runs use the client's default retry behaviour.
void Configure(TozkHTTP_API_OpenAI& aClient, const ozktest::TTestService& aService) {
  aClient.OpenAIOptions().SetApiKey(u"sk-local");
  aClient.OpenAIOptions().SetBaseURL(UTF8ToUTF16(aService.BaseURL()));
  aClient.OpenAIOptions().HttpOptions().SetReadTimeout(10000);
}

// With a vector store id, the assistant also gets the file-search tool and that store in its tool
// resources. Without one, it is a plain assistant.
std::unique_ptr<TozkOpenAIClass_Assistant> NewAssistant(TozkHTTP_API_OpenAI& aClient,
                                                        const std::u16string& aVectorStore = {}) {
  TozkOpenAIClass_Request_Assistant lRequest;
  lRequest.SetModel(u"gpt-4o");
  lRequest.SetName(u"Helper");
  if (!aVectorStore.empty()) {
    lRequest.Tools().push_back(std::make_unique<TozkOpenAIClass_Assistant_Tool_FileSearch>());
    lRequest.SetToolResources(std::make_unique<TozkOpenAIClass_Assistant_Resources>());
    lRequest.ToolResources()->FileSearch()->VectorStoreIds()->Add(aVectorStore);
  }
  return aClient.CreateAssistant(lRequest);
}

// Returns the first content part if it is text, and a shared empty text part otherwise. A missing
// part then compares as empty text instead of crashing.
const TozkOpenAIClass_MessageContent_Text& TextPart(const TozkOpenAIClass_Message& aMessage) {
  static const TozkOpenAIClass_MessageContent_Text kNone;
  const auto* lPart =
      aMessage.Content().empty()
          ? nullptr
          : dynamic_cast<const TozkOpenAIClass_MessageContent_Text*>(aMessage.Content()[0].get());
  return lPart ? *lPart : kNone;
}

} // namespace

TEST(RunStreamService, TextArrivesInPiecesAndEqualsTheListedMessage) {
  ozktest::TTestService lService;
  TozkHTTP_API_OpenAI lClient;
  Configure(lClient, lService);
  auto lAssistant = NewAssistant(lClient);
  TozkOpenAIClass_Request_Thread lThreadRequest;
  auto lThread = lClient.CreateThread(lThreadRequest);
  TozkOpenAIClass_Request_Message lQuestion;
  lQuestion.SetRole(u"user");
  lQuestion.SetContentText(
      EscapeJSONString(u"Tell me about \"quotes\", caf\u00e9s and enough words to need pieces"));
  lClient.CreateMessage(lThread->Id(), lQuestion);

  // A run that waits is cancelled on the service; the thread then takes the streamed run.
  TozkOpenAIClass_Request_Run lRunRequest;
  lRunRequest.SetAssistantId(lAssistant->Id());
  // A non-streamed run. It is cancelled right away so the thread is free for the streamed run
  // below.
  auto lWaiting = lClient.CreateRun(lThread->Id(), lRunRequest);
  EXPECT_EQ(lClient.CancelRun(lThread->Id(), lWaiting->Id())->Status(), u"cancelling");
  EXPECT_EQ(lClient.RetrieveRun(lThread->Id(), lWaiting->Id())->Status(), u"cancelled");

  TozkOpenAIRunStream lStream;
  std::vector<std::u16string> lPieces;
  std::u16string lStatuses;
  lStream.OnTextDelta = [&](const std::u16string& aDelta, const auto&) {
    lPieces.push_back(aDelta);
    return oraContinue;
  };
  lStream.OnRunStatus = [&](const TozkOpenAIClass_Run& aRun) {
    lStatuses += aRun.Status() + u" ";
    return oraContinue;
  };
  // What the deltas built, before the message's final form replaces it.
  std::u16string lBuilt;
  lStream.OnEvent = [&](TozkOpenAIClass_RunStreamEvent& e) {
    // Each message delta overwrites lBuilt with the message as accumulated so far. After the
    // stream ends, it holds the last state the deltas produced.
    if (e.MessageDelta()) lBuilt = TextPart(*lStream.FindMessage(e.MessageDelta()->Id())).Value();
    return oraContinue;
  };
  auto lRun = lClient.CreateRunStream(lThread->Id(), lRunRequest, lStream);
  EXPECT_EQ(lRun->Status(), u"completed");
  // Each run status event appends its status. The order must be queued, then in_progress, then
  // completed.
  EXPECT_EQ(lStatuses, u"queued in_progress completed ");
  EXPECT_EQ(lStream.End(), oreDone);
  // More than two deltas shows the answer really arrived in pieces.
  EXPECT_GT(lPieces.size(), 2u);
  std::u16string lJoined;
  for (const auto& p : lPieces) lJoined += p;
  EXPECT_NE(lJoined.find(u"\"quotes\", caf\u00e9s"), std::u16string::npos) << UTF16ToUTF8(lJoined);

  ASSERT_EQ(lStream.Messages().size(), 1u);
  const TozkOpenAIClass_Message& lStreamed = *lStream.Messages()[0];
  EXPECT_EQ(TextPart(lStreamed).Value(), lJoined);
  EXPECT_EQ(lBuilt, lJoined);
  // Newest first, up to 20, filtered to this run's messages.
  auto lListed = lClient.ListMessages(lThread->Id(), 20, u"desc", u"", u"", lRun->Id());
  ASSERT_EQ(lListed->Messages().size(), 1u);
  const TozkOpenAIClass_Message& lStored = *lListed->Messages()[0];
  EXPECT_EQ(lStored.Id(), lStreamed.Id());
  EXPECT_EQ(lStored.Status(), lStreamed.Status());
  EXPECT_EQ(TextPart(lStored).Value(), lJoined);
  // Both content texts are unescaped before comparing, so the check is on the text itself rather
  // than its escaped form.
  EXPECT_EQ(JSONUnescape(lStreamed.ContentText()), JSONUnescape(lStored.ContentText()));
  // A single step here. The file-search run below has two, and the first of those is a tool call.
  EXPECT_EQ(lStream.Steps().size(), 1u);
}

TEST(RunStreamService, FileSearchRunCarriesItsCitation) {
  ozktest::TTestService lService;
  TozkHTTP_API_OpenAI lClient;
  Configure(lClient, lService);
  // The service port is part of the file name, so runs of this test side by side do not share a
  // temp file.
  const std::string lPath = (std::filesystem::temp_directory_path() /
                             ("ozk-run-manual-" + std::to_string(lService.Port()) + ".txt"))
                                .string();
  // The temporary stream is flushed and closed at the end of this statement, before the upload
  // reads the file.
  std::ofstream(lPath) << "Intro.\nThe ReadTimeout option bounds every read in milliseconds.\n";
  TozkOpenAIClass_Request_UploadFile lUpload;
  lUpload.SetFile(UTF8ToUTF16(lPath));
  lUpload.SetPurpose(u"assistants");
  auto lFile = lClient.UploadFile(lUpload);
  std::filesystem::remove(lPath);
  TozkOpenAIClass_Request_VectorStore lStoreRequest;
  lStoreRequest.SetName(u"manuals");
  lStoreRequest.FileIds()->Add(lFile->Id());
  auto lStore = lClient.CreateVectorStore(lStoreRequest);
  auto lAssistant = NewAssistant(lClient, lStore->Id());

  TozkOpenAIClass_Request_ThreadAndRun lRequest;
  lRequest.SetAssistantId(lAssistant->Id());
  auto lQuestion = std::make_unique<TozkOpenAIClass_Message>();
  lQuestion->SetRole(u"user");
  lQuestion->SetContentText(u"What does the ReadTimeout option bound?");
  // The question goes into the thread that the request itself creates, not into an existing
  // thread.
  lRequest.Thread()->Messages().push_back(std::move(lQuestion));
  TozkOpenAIRunStream lStream;
  std::u16string lJoined, lBuilt;
  lStream.OnTextDelta = [&](const std::u16string& aDelta, const auto&) {
    lJoined += aDelta;
    return oraContinue;
  };
  // What the deltas built (text and citation), before the final form replaces it.
  lStream.OnEvent = [&](TozkOpenAIClass_RunStreamEvent& e) {
    if (!e.MessageDelta()) return oraContinue;
    const auto& lPart = TextPart(*lStream.FindMessage(e.MessageDelta()->Id()));
    lBuilt = lPart.Value();
    for (const auto& a : lPart.Annotations()) {
      const auto* lCite = dynamic_cast<const TozkOpenAIClass_Annotation_FileCitation*>(a.get());
      lBuilt += u"|" + (lCite ? lCite->FileId() + u"@" + IntToStr(lCite->StartIndex()) : u"?");
    }
    return oraContinue;
  };
  auto lRun = lClient.CreateThreadAndRunStream(lRequest, lStream);
  EXPECT_EQ(lRun->Status(), u"completed");
  // Two steps are expected: the file-search tool call, then the message creation.
  ASSERT_EQ(lStream.Steps().size(), 2u);
  EXPECT_EQ(lStream.Steps()[0]->_Type(), u"tool_calls");

  ASSERT_EQ(lStream.Messages().size(), 1u);
  const auto& lPart = TextPart(*lStream.Messages()[0]);
  EXPECT_EQ(lPart.Value(), lJoined);
  EXPECT_NE(lPart.Value().find(u"The ReadTimeout option bounds every read in milliseconds."),
            std::u16string::npos)
      << UTF16ToUTF8(lPart.Value());
  ASSERT_EQ(lPart.Annotations().size(), 1u);
  auto* lCite =
      dynamic_cast<TozkOpenAIClass_Annotation_FileCitation*>(lPart.Annotations()[0].get());
  ASSERT_NE(lCite, nullptr);
  EXPECT_EQ(lCite->FileId(), lFile->Id());
  EXPECT_EQ(lBuilt, lJoined + u"|" + lFile->Id() + u"@" + IntToStr(lCite->StartIndex()));
  // StartIndex and EndIndex form a [start, end) range into the text. That slice must equal the
  // citation's own text.
  EXPECT_EQ(lPart.Value().substr(static_cast<size_t>(lCite->StartIndex()),
                                 static_cast<size_t>(lCite->EndIndex() - lCite->StartIndex())),
            lCite->Text());

  // The thread was created by the request, so its id comes from the run.
  auto lListed = lClient.ListMessages(lRun->ThreadId(), 20, u"desc", u"", u"", lRun->Id());
  ASSERT_EQ(lListed->Messages().size(), 1u);
  const auto& lStored = TextPart(*lListed->Messages()[0]);
  EXPECT_EQ(lStored.Value(), lPart.Value());
  ASSERT_EQ(lStored.Annotations().size(), 1u);
  EXPECT_EQ(lStored.Annotations()[0]->Text(), lCite->Text());
}
