// An Assistants run with file search: uploads FILE, puts it in a new vector store, creates an
// assistant that searches that store, asks QUESTION in a new thread, waits for the run and
// writes the answer. Everything it created is deleted again at the end.
//
//   OPENAI_API_KEY=sk-... ozk-example-assistant-file-search [--base-url URL] FILE QUESTION
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <thread>

#include "openai/ozkHTTP_API_OpenAI_Assistants.h"
#include "openai/ozkHTTP_API_OpenAI_Files.h"
#include "openai/ozkHTTP_API_OpenAI_Runs.h"
#include "ozkExampleClient.h"
#include "json/ozkJSON.h"

namespace {

// A run or a file's processing is looked at this often, at most this many times.
constexpr auto cPollPause = std::chrono::milliseconds(500);
constexpr int cMaxPolls = 240;

bool Pending(const std::u16string& aStatus) {
  return aStatus == u"queued" || aStatus == u"in_progress";
}

} // namespace

int main(int argc, char* argv[]) {
  try {
    const TozkExampleArguments lArguments = ParseExampleArguments(argc, argv);
    if (lArguments.Rest.size() != 2) throw Exception(u"give FILE and QUESTION");
    TozkHTTP_API_OpenAI lClient;
    ConfigureExampleClient(lClient, lArguments);

    // The file, in a vector store of its own.
    TozkOpenAIClass_Request_UploadFile lUpload;
    lUpload.SetFile(UTF8ToUTF16(lArguments.Rest[0]));
    lUpload.SetPurpose(u"assistants");
    const auto lFile = lClient.UploadFile(lUpload);
    TozkOpenAIClass_Request_VectorStore lStoreRequest;
    lStoreRequest.SetName(u"ozk example");
    const auto lStore = lClient.CreateVectorStore(lStoreRequest);
    lClient.CreateVectorStoreFile(lStore->Id(), lFile->Id());
    for (int i = 0; i < cMaxPolls; ++i) {
      if (!Pending(lClient.RetrieveVectorStoreFile(lStore->Id(), lFile->Id())->Status())) break;
      std::this_thread::sleep_for(cPollPause);
    }

    // An assistant whose file search reads that store.
    TozkOpenAIClass_Request_Assistant lAssistantRequest;
    lAssistantRequest.SetModel(u"gpt-4o-mini");
    lAssistantRequest.SetName(u"Librarian");
    lAssistantRequest.SetInstructions(u"Answer from the files.");
    TozkOpenAIArray_Assistant_Tools lTools;
    lTools.push_back(std::make_unique<TozkOpenAIClass_Assistant_Tool_FileSearch>());
    lAssistantRequest.SetTools(std::move(lTools));
    auto lResources = std::make_unique<TozkOpenAIClass_Assistant_Resources>();
    lResources->FileSearch()->VectorStoreIds()->Add(lStore->Id());
    lAssistantRequest.SetToolResources(std::move(lResources));
    const auto lAssistant = lClient.CreateAssistant(lAssistantRequest);

    // The question in a new thread, and a run of the assistant on it.
    TozkOpenAIClass_Request_Thread lThreadRequest;
    const auto lThread = lClient.CreateThread(lThreadRequest);
    TozkOpenAIClass_Request_Message lQuestion;
    lQuestion.SetRole(u"user");
    lQuestion.SetContentText(EscapeJSONString(UTF8ToUTF16(lArguments.Rest[1])));
    lClient.CreateMessage(lThread->Id(), lQuestion);
    TozkOpenAIClass_Request_Run lRunRequest;
    lRunRequest.SetAssistantId(lAssistant->Id());
    auto lRun = lClient.CreateRun(lThread->Id(), lRunRequest);
    for (int i = 0; i < cMaxPolls && Pending(lRun->Status()); ++i) {
      std::this_thread::sleep_for(cPollPause);
      lRun = lClient.RetrieveRun(lThread->Id(), lRun->Id());
    }

    int lExit = 0;
    if (lRun->Status() == u"completed") {
      // The newest message of the run is the answer; its text is kept as the JSON string's
      // content, escapes and all.
      const auto lMessages = lClient.ListMessages(lThread->Id(), 1, u"desc", u"", u"", lRun->Id());
      for (const auto& lMessage : lMessages->Messages())
        std::printf("%s\n", UTF16ToUTF8(JSONUnescape(lMessage->ContentText())).c_str());
    } else {
      std::fprintf(stderr, "ozk-example-assistant-file-search: the run ended %s\n",
                   UTF16ToUTF8(lRun->Status()).c_str());
      lExit = 1;
    }

    lClient.DeleteThread(lThread->Id());
    lClient.DeleteAssistant(lAssistant->Id());
    lClient.DeleteVectorStore(lStore->Id());
    lClient.DeleteFile(lFile->Id());
    return lExit;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ozk-example-assistant-file-search: %s\n", e.what());
    return 1;
  }
}
