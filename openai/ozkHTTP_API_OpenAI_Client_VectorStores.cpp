// Typed methods of vector-store search and of the attributes and content of vector-store files.
#include "openai/ozkHTTP_API_OpenAI_Client.h"

namespace {
using TEndpoints = TozkHTTP_API_OpenAI_Base_Methods;
} // namespace

// Writes the search request to JSON with AsString and sends it for the store aVectorStoreId; the
// answer is read as a results object.
std::unique_ptr<TozkOpenAIClass_VectorStoreSearchResults>
TozkHTTP_API_OpenAI::SearchVectorStore(const std::u16string& aVectorStoreId,
                                       TozkOpenAIClass_Request_VectorStoreSearch& aRequest) {
  return Make<TozkOpenAIClass_VectorStoreSearchResults>(
      TEndpoints::SearchVectorStore(aVectorStoreId, aRequest.AsString()));
}

// Goes through the endpoint variant that takes a whole request body, so every member the request
// writes is sent.
std::unique_ptr<TozkOpenAIClass_VectorStoreFile>
TozkHTTP_API_OpenAI::CreateVectorStoreFile(const std::u16string& aVectorStoreId,
                                           TozkOpenAIClass_Request_VectorStoreFile& aRequest) {
  return Make<TozkOpenAIClass_VectorStoreFile>(
      TEndpoints::CreateVectorStoreFileFromBody(aVectorStoreId, aRequest.AsString()));
}

// Both ids pick out the file within the store; the request supplies only the body.
std::unique_ptr<TozkOpenAIClass_VectorStoreFile>
TozkHTTP_API_OpenAI::UpdateVectorStoreFileAttributes(
    const std::u16string& aVectorStoreId, const std::u16string& aFileId,
    TozkOpenAIClass_Request_VectorStoreFileAttributes& aRequest) {
  return Make<TozkOpenAIClass_VectorStoreFile>(
      TEndpoints::UpdateVectorStoreFileAttributes(aVectorStoreId, aFileId, aRequest.AsString()));
}

// Takes no request body: the content is fetched by the two ids alone.
std::unique_ptr<TozkOpenAIClass_VectorStoreFileContent>
TozkHTTP_API_OpenAI::RetrieveVectorStoreFileContent(const std::u16string& aVectorStoreId,
                                                    const std::u16string& aFileId) {
  return Make<TozkOpenAIClass_VectorStoreFileContent>(
      TEndpoints::RetrieveVectorStoreFileContent(aVectorStoreId, aFileId));
}
