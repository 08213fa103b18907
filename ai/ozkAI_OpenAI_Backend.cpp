// What every backend shares: its capabilities, the vector-store calls of the service (with the
// fallback for a server that has none), the instructions as sent, and the choice of a backend.
#include "ai/ozkAI_OpenAI_Backend.h"

#include "ai/ozkAI_OpenAI_Audio_Assistant.h"
#include "ai/ozkAI_OpenAI_Audio_Assistant_Internal.h"

namespace {

// A vector-store call that the server answered with 404 on its collection: it has no such
// endpoints. A 404 naming one store (a store deleted meanwhile) is raised as usual; the
// collection calls below name none.
bool IsMissingEndpoint(const EIdHTTPProtocolException& aError) {
  return aError.ErrorCode() == 404;
}

} // namespace

TozkAI_OpenAI_Backend::TozkAI_OpenAI_Backend(IozkAI_OpenAI_BackendHost& aHost,
                                             TozkAI_OpenAI_API aAPI,
                                             const TozkAI_OpenAI_Capabilities& aCapabilities)
    : FHost(aHost), FAPI(aAPI), FCapabilities(aCapabilities) {}

TozkAI_OpenAI_Backend::~TozkAI_OpenAI_Backend() = default;

const char16_t* TozkAI_OpenAI_Backend::Name() const {
  static constexpr const char16_t* cNames[] = {u"Assistants v2", u"Responses", u"Chat Completions"};
  return cNames[FAPI];
}

std::unique_ptr<TozkOpenAIClass_Run>
TozkAI_OpenAI_Backend::RunAndWait(const std::u16string& aThreadId,
                                  const std::u16string& aAssistantId, uint32_t /*aBudget*/,
                                  const TozkAI_OpenAI_RunContext& aContext) {
  // Answered in the one request: nothing to wait for.
  return StartRun(aThreadId, aAssistantId, aContext);
}

std::unique_ptr<TozkOpenAIClass_Run> TozkAI_OpenAI_Backend::CancelRun(const std::u16string&,
                                                                      const std::u16string&) {
  throw EozkAI_OpenAI_Assistant(std::u16string(u"CancelRun: ") + Name() +
                                u" cannot stop a run on the service");
}

void TozkAI_OpenAI_Backend::AttachVectorStore(const std::u16string&, const std::u16string&) {
  throw EozkAI_OpenAI_Assistant(u"AttachVectorStore: " + NoVectorStoresWhere() +
                                u" has no vector stores and no file search");
}

void TozkAI_OpenAI_Backend::DeleteThread(const std::u16string&) {
  // A thread that only the component kept goes with it.
}

bool TozkAI_OpenAI_Backend::IsStreamRefused(const std::exception_ptr& aError) {
  try {
    std::rethrow_exception(aError);
  } catch (const EIdHTTPProtocolException& e) {
    return e.ErrorCode() == 400 || e.ErrorCode() == 415 || e.ErrorCode() == 501;
  } catch (...) {
    return false;
  }
}

void TozkAI_OpenAI_Backend::LowerVectorStores() {
  FCapabilities.VectorStores = false;
  FCapabilities.FileSearch = false;
  FVectorStoresMissing = true;
}

std::u16string TozkAI_OpenAI_Backend::NoVectorStoresWhere() const {
  if (!FVectorStoresMissing) return Name();
  return u"the server at " + FHost.Client().OpenAIOptions().BaseURL();
}

std::u16string TozkAI_OpenAI_Backend::InstructionsText() const {
  std::u16string lText = FHost.Options().Instructions().Text();
  // The list ends every line, the last one too, with a line break the user did not type.
  if (lText.ends_with(u"\r\n")) lText.resize(lText.size() - 2);
  return lText;
}

std::u16string TozkAI_OpenAI_Backend::UploadAttachment(const TozkAI_OpenAI_Attachment& aAttachment,
                                                       const char16_t* aPurpose) {
  TozkOpenAIClass_Request_UploadFile lUpload;
  lUpload.SetFile(aAttachment.Path);
  lUpload.SetPurpose(aPurpose);
  std::unique_ptr<TozkOpenAIClass_Response_File> lFile = FHost.Client().UploadFile(lUpload);
  if (!lFile || lFile->Id().empty())
    throw EozkAI_OpenAI_Assistant(u"the upload of \"" + aAttachment.Path + u"\" gave no file");
  return lFile->Id();
}

std::unique_ptr<TozkOpenAIClass_VectorStore>
TozkAI_OpenAI_Backend::FindVectorStore(const std::u16string& aName) {
  if (!FCapabilities.VectorStores) return nullptr;
  std::unique_ptr<TozkOpenAIClass_Response_List_VectorStores> lList;
  try {
    lList = FHost.Client().ListVectorStores(20, u"desc", u"", u"");
  } catch (const EIdHTTPProtocolException& e) {
    if (!IsMissingEndpoint(e)) throw;
    LowerVectorStores();
    return nullptr;
  }
  if (!lList) return nullptr;
  // Newest first: among stores of the same name the newest wins.
  for (std::unique_ptr<TozkOpenAIClass_VectorStore>& lStore : lList->VectorStores())
    if (lStore && lStore->Name() == aName) return std::move(lStore);
  return nullptr;
}

std::unique_ptr<TozkOpenAIClass_VectorStore>
TozkAI_OpenAI_Backend::CreateVectorStore(const std::u16string& aName) {
  if (!FCapabilities.VectorStores) return nullptr;
  TozkOpenAIClass_Request_VectorStore lRequest;
  lRequest.SetName(EscapePlainMember(aName));
  try {
    return FHost.Client().CreateVectorStore(lRequest);
  } catch (const EIdHTTPProtocolException& e) {
    if (!IsMissingEndpoint(e)) throw;
    LowerVectorStores();
    return nullptr;
  }
}

std::unique_ptr<TozkOpenAIClass_Response_List_VectorStoreFiles>
TozkAI_OpenAI_Backend::ListVectorStoreFiles(const std::u16string& aVectorStoreId) {
  if (!FCapabilities.VectorStores) return nullptr;
  return FHost.Client().ListVectorStoreFiles(aVectorStoreId, 20, u"desc", u"", u"", u"");
}

std::unique_ptr<TozkAI_OpenAI_Backend> MakeBackend(TozkAI_OpenAI_API aAPI,
                                                   IozkAI_OpenAI_BackendHost& aHost) {
  switch (aAPI) {
  case oaapiResponses:
    return MakeResponsesBackend(aHost);
  case oaapiChatCompletions:
    return MakeChatBackend(aHost);
  case oaapiAssistants:
    break;
  }
  return MakeAssistantsBackend(aHost);
}
