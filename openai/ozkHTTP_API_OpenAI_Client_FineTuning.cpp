// Typed methods of fine-tuning jobs.
#include "openai/ozkHTTP_API_OpenAI_Client.h"

namespace {
using TEndpoints = TozkHTTP_API_OpenAI_Base_Methods;
} // namespace

// Writes the request to JSON with AsString and passes that text to the endpoint; Make builds the
// typed job from the endpoint's answer.
std::unique_ptr<TozkOpenAIClass_FineTuningJob>
TozkHTTP_API_OpenAI::CreateFineTuningJob(TozkOpenAIClass_Request_FineTuningJob& aRequest) {
  return Make<TozkOpenAIClass_FineTuningJob>(TEndpoints::CreateFineTuningJob(aRequest.AsString()));
}

// aAfter and aLimit go to the endpoint unchanged; neither the paging cursor nor the page size is
// checked here, so an empty aAfter or any aLimit is passed on as given.
std::unique_ptr<TozkOpenAIClass_Response_List_FineTuningJobs>
TozkHTTP_API_OpenAI::ListFineTuningJobs(const std::u16string& aAfter, int aLimit) {
  return Make<TozkOpenAIClass_Response_List_FineTuningJobs>(
      TEndpoints::ListFineTuningJobs(aAfter, aLimit));
}

std::unique_ptr<TozkOpenAIClass_FineTuningJob>
TozkHTTP_API_OpenAI::RetrieveFineTuningJob(const std::u16string& aJobId) {
  return Make<TozkOpenAIClass_FineTuningJob>(TEndpoints::RetrieveFineTuningJob(aJobId));
}

// Cancel, pause and resume answer with a TozkOpenAIClass_FineTuningJob, as retrieve does, so the
// caller reads the job's state after the change from the returned object.
std::unique_ptr<TozkOpenAIClass_FineTuningJob>
TozkHTTP_API_OpenAI::CancelFineTuningJob(const std::u16string& aJobId) {
  return Make<TozkOpenAIClass_FineTuningJob>(TEndpoints::CancelFineTuningJob(aJobId));
}

std::unique_ptr<TozkOpenAIClass_FineTuningJob>
TozkHTTP_API_OpenAI::PauseFineTuningJob(const std::u16string& aJobId) {
  return Make<TozkOpenAIClass_FineTuningJob>(TEndpoints::PauseFineTuningJob(aJobId));
}

std::unique_ptr<TozkOpenAIClass_FineTuningJob>
TozkHTTP_API_OpenAI::ResumeFineTuningJob(const std::u16string& aJobId) {
  return Make<TozkOpenAIClass_FineTuningJob>(TEndpoints::ResumeFineTuningJob(aJobId));
}

// Events and checkpoints belong to one job: aJobId comes first, then the same cursor and limit
// pair that ListFineTuningJobs takes.
std::unique_ptr<TozkOpenAIClass_Response_List_FineTuningJobEvents>
TozkHTTP_API_OpenAI::ListFineTuningJobEvents(const std::u16string& aJobId,
                                             const std::u16string& aAfter, int aLimit) {
  return Make<TozkOpenAIClass_Response_List_FineTuningJobEvents>(
      TEndpoints::ListFineTuningJobEvents(aJobId, aAfter, aLimit));
}

std::unique_ptr<TozkOpenAIClass_Response_List_FineTuningJobCheckpoints>
TozkHTTP_API_OpenAI::ListFineTuningJobCheckpoints(const std::u16string& aJobId,
                                                  const std::u16string& aAfter, int aLimit) {
  return Make<TozkOpenAIClass_Response_List_FineTuningJobCheckpoints>(
      TEndpoints::ListFineTuningJobCheckpoints(aJobId, aAfter, aLimit));
}
