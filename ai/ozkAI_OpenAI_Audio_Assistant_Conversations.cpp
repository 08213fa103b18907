// The component's operations for a window that keeps conversations: resume a thread, list a
// thread's messages as the service keeps them, delete a thread there, list the server's models,
// remove a file from a vector store.
#include <algorithm>

#include "ai/ozkAI_OpenAI_Audio_Assistant.h"
#include "http/ozkIdHTTP.h"

namespace {

// Runs aCall; a 404 (the object is gone already, or the server has no such list) is no error.
template <class TCall> bool UnlessMissing(TCall&& aCall) {
  try {
    aCall();
    return true;
  } catch (const EIdHTTPProtocolException& e) {
    if (e.ErrorCode() != 404) throw;
    return false;
  }
}

} // namespace

TozkOpenAIClass_Thread*
TozkAI_OpenAI_Assistant::ResumeThread(const std::u16string& aThreadId,
                                      const std::vector<TozkAI_OpenAI_HistoryMessage>& aHistory,
                                      const std::u16string& aLastResponseId) {
  FThread = FBackend->ResumeThread(aThreadId, aHistory, aLastResponseId);
  return FThread.get();
}

bool TozkAI_OpenAI_Assistant::ServiceHistory(const std::u16string& aThreadId,
                                             std::vector<TozkAI_OpenAI_HistoryMessage>& aHistory) {
  aHistory.clear();
  if (!FBackend->ServiceKeeps(aThreadId)) return false;
  if (!Capabilities().ServiceAssistant) return FBackend->ListHistory(aThreadId, aHistory);
  std::unique_ptr<TozkOpenAIClass_Response_List_Messages> lList =
      FBackend->ListMessages(aThreadId, u"", 100, u"asc", u"", u"");
  if (!lList) return true;
  for (const auto& lMessage : lList->Messages()) {
    if (!lMessage) continue;
    const TozkAI_OpenAI_Answer lAnswer = Answer(*lMessage);
    std::u16string lText = lAnswer.Text;
    if (!lAnswer.Citations.empty()) lText += u"\n\n" + lAnswer.Footnotes();
    aHistory.push_back({lMessage->Role(), std::move(lText)});
  }
  return true;
}

std::u16string TozkAI_OpenAI_Assistant::ChainResponseId() const {
  return FBackend->ChainResponseId();
}

void TozkAI_OpenAI_Assistant::DeleteServiceThread(TozkAI_OpenAI_API aAPI,
                                                  const std::u16string& aThreadId) {
  // A backend of that API for the one request; the current one keeps its thread.
  std::unique_ptr<TozkAI_OpenAI_Backend> lOther =
      aAPI == API() ? nullptr : MakeBackend(aAPI, *this);
  TozkAI_OpenAI_Backend& lBackend = lOther ? *lOther : *FBackend;
  if (!lBackend.ServiceKeeps(aThreadId)) return;
  UnlessMissing([&] { lBackend.DeleteThread(aThreadId); });
}

std::vector<std::u16string> TozkAI_OpenAI_Assistant::ListModels() {
  std::vector<std::u16string> lIds;
  UnlessMissing([&] {
    if (std::unique_ptr<TozkOpenAIClass_Response_Models> lModels = GetOpenAI()->GetModels())
      for (const auto& lModel : lModels->Data())
        if (lModel && !lModel->Id().empty()) lIds.push_back(lModel->Id());
  });
  std::sort(lIds.begin(), lIds.end());
  lIds.erase(std::unique(lIds.begin(), lIds.end()), lIds.end());
  return lIds;
}

void TozkAI_OpenAI_Assistant::RemoveVectorStoreFile(const std::u16string& aVectorStoreName,
                                                    const std::u16string& aFileId) {
  std::unique_ptr<TozkOpenAIClass_VectorStore> lStore = DoFindVectorStore(aVectorStoreName);
  if (!lStore)
    throw EozkAI_OpenAI_Assistant(u"RemoveVectorStoreFile: there is no vector store named \"" +
                                  aVectorStoreName + u"\"");
  UnlessMissing([&] { GetOpenAI()->DeleteVectorStoreFile(lStore->Id(), aFileId); });
  UnlessMissing([&] { GetOpenAI()->DeleteFile(aFileId); });
  FFileNames.erase(aFileId);
}
