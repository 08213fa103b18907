// OpenAI object model, fine-tuning jobs (the current "/fine_tuning/jobs" family, beside the
// fine-tunes of the catalogue): the creation request, the job, its events and its checkpoints,
// and their lists.
#pragma once

#include "openai/ozkHTTP_API_OpenAI_ModelBase.h"

// The body of "create fine-tuning job". Model and TrainingFile are always written; the rest
// when set: the hyperparameters when above 0 (the service picks them otherwise), Seed when
// at least 0, the method's type when not empty (its hyperparameters are then written inside
// the method, where the API wants them, instead of at the top).
class TozkOpenAIClass_Request_FineTuningJob : public TozkOpenAIClass {
 public:
  TozkOpenAIClass_Request_FineTuningJob() = default;
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_Request_FineTuningJob, TozkOpenAIClass)

  const std::u16string& Model() const { return FModel; }
  void SetModel(std::u16string aValue) { FModel = std::move(aValue); }
  const std::u16string& TrainingFile() const { return FTrainingFile; }
  void SetTrainingFile(std::u16string aValue) { FTrainingFile = std::move(aValue); }
  const std::u16string& ValidationFile() const { return FValidationFile; }
  void SetValidationFile(std::u16string aValue) { FValidationFile = std::move(aValue); }
  const std::u16string& Suffix() const { return FSuffix; }
  void SetSuffix(std::u16string aValue) { FSuffix = std::move(aValue); }
  int64_t Seed() const { return FSeed; }
  void SetSeed(int64_t aValue) { FSeed = aValue; }
  int32_t BatchSize() const { return FBatchSize; }
  void SetBatchSize(int32_t aValue) { FBatchSize = aValue; }
  double LearningRateMultiplier() const { return FLearningRateMultiplier; }
  void SetLearningRateMultiplier(double aValue) { FLearningRateMultiplier = aValue; }
  int32_t NEpochs() const { return FNEpochs; }
  void SetNEpochs(int32_t aValue) { FNEpochs = aValue; }
  // "supervised", "dpo" or "reinforcement"; empty leaves the method to the service.
  const std::u16string& MethodType() const { return FMethodType; }
  void SetMethodType(std::u16string aValue) { FMethodType = std::move(aValue); }
  TStringList* MetaData() { return Lazy(FMetaData); }

 protected:
  void DoWriteJSON() override;

 private:
  void WriteHyperparameters(TozkJSON& aDoc) const;

  std::u16string FModel;
  std::u16string FTrainingFile;
  std::u16string FValidationFile;
  std::u16string FSuffix;
  int64_t FSeed = -1;
  int32_t FBatchSize = 0;
  double FLearningRateMultiplier = 0;
  int32_t FNEpochs = 0;
  std::u16string FMethodType;
  std::unique_ptr<TStringList> FMetaData;
};

// The hyperparameters a job reports: each a number, or "auto" (read as 0, with the text kept).
class TozkOpenAIClass_FineTuningHyperparameters : public TozkOpenAIClass {
 public:
  TozkOpenAIClass_FineTuningHyperparameters() = default;
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_FineTuningHyperparameters, TozkOpenAIClass)

  // The values as the service wrote them ("auto", "8", "0.5").
  const std::u16string& BatchSize() const { return FBatchSize; }
  const std::u16string& LearningRateMultiplier() const { return FLearningRateMultiplier; }
  const std::u16string& NEpochs() const { return FNEpochs; }

 protected:
  void DoReadJSON() override;

 private:
  std::u16string FBatchSize;
  std::u16string FLearningRateMultiplier;
  std::u16string FNEpochs;
};

class TozkOpenAIClass_FineTuningJob : public TozkOpenAIClass {
 public:
  TozkOpenAIClass_FineTuningJob() = default;
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_FineTuningJob, TozkOpenAIClass)

  const std::u16string& Id() const { return FId; }
  const std::u16string& _Object() const { return F_Object; }
  int64_t CreatedAt() const { return FCreatedAt; }
  // The error of a failed job; none while the member is absent or null.
  const TozkOpenAIClass_Last_Error* Error() const { return FError.get(); }
  // Empty until the job succeeded.
  const std::u16string& FineTunedModel() const { return FFineTunedModel; }
  int64_t FinishedAt() const { return FFinishedAt; }
  // Created on first read.
  TozkOpenAIClass_FineTuningHyperparameters* Hyperparameters() { return Lazy(FHyperparameters); }
  const std::u16string& Model() const { return FModel; }
  const std::u16string& OrganizationId() const { return FOrganizationId; }
  // Ids of the result files.
  TStringList* ResultFiles() { return Lazy(FResultFiles); }
  // "validating_files", "queued", "running", "succeeded", "failed" or "cancelled".
  const std::u16string& Status() const { return FStatus; }
  int64_t TrainedTokens() const { return FTrainedTokens; }
  const std::u16string& TrainingFile() const { return FTrainingFile; }
  const std::u16string& ValidationFile() const { return FValidationFile; }
  int64_t Seed() const { return FSeed; }
  int64_t EstimatedFinish() const { return FEstimatedFinish; }
  // The "type" of the method the job runs.
  const std::u16string& MethodType() const { return FMethodType; }
  TStringList* MetaData() { return Lazy(FMetaData); }

 protected:
  void DoReadJSON() override;

 private:
  std::u16string FId;
  std::u16string F_Object;
  int64_t FCreatedAt = 0;
  std::unique_ptr<TozkOpenAIClass_Last_Error> FError;
  std::u16string FFineTunedModel;
  int64_t FFinishedAt = 0;
  std::unique_ptr<TozkOpenAIClass_FineTuningHyperparameters> FHyperparameters;
  std::u16string FModel;
  std::u16string FOrganizationId;
  std::unique_ptr<TStringList> FResultFiles;
  std::u16string FStatus;
  int64_t FTrainedTokens = 0;
  std::u16string FTrainingFile;
  std::u16string FValidationFile;
  int64_t FSeed = 0;
  int64_t FEstimatedFinish = 0;
  std::u16string FMethodType;
  std::unique_ptr<TStringList> FMetaData;
};

class TozkOpenAIClass_FineTuningJobEvent : public TozkOpenAIClass {
 public:
  TozkOpenAIClass_FineTuningJobEvent() = default;
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_FineTuningJobEvent, TozkOpenAIClass)

  const std::u16string& Id() const { return FId; }
  const std::u16string& _Object() const { return F_Object; }
  int64_t CreatedAt() const { return FCreatedAt; }
  // "info", "warn" or "error".
  const std::u16string& Level() const { return FLevel; }
  const std::u16string& _Message() const { return F_Message; }
  // "message" or "metrics".
  const std::u16string& _Type() const { return F_Type; }
  // The JSON text of the event's data (the metrics of a "metrics" event); empty when none.
  const std::u16string& Data() const { return FData; }

 protected:
  void DoReadJSON() override;

 private:
  std::u16string FId;
  std::u16string F_Object;
  int64_t FCreatedAt = 0;
  std::u16string FLevel;
  std::u16string F_Message;
  std::u16string F_Type;
  std::u16string FData;
};

class TozkOpenAIClass_FineTuningJobCheckpoint : public TozkOpenAIClass {
 public:
  TozkOpenAIClass_FineTuningJobCheckpoint() = default;
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_FineTuningJobCheckpoint, TozkOpenAIClass)

  const std::u16string& Id() const { return FId; }
  const std::u16string& _Object() const { return F_Object; }
  int64_t CreatedAt() const { return FCreatedAt; }
  const std::u16string& FineTunedModelCheckpoint() const { return FFineTunedModelCheckpoint; }
  const std::u16string& FineTuningJobId() const { return FFineTuningJobId; }
  int64_t StepNumber() const { return FStepNumber; }
  // The members of "metrics"; 0 where a metric is absent.
  double Step() const { return FStep; }
  double TrainLoss() const { return FTrainLoss; }
  double TrainMeanTokenAccuracy() const { return FTrainMeanTokenAccuracy; }
  double ValidLoss() const { return FValidLoss; }
  double ValidMeanTokenAccuracy() const { return FValidMeanTokenAccuracy; }
  double FullValidLoss() const { return FFullValidLoss; }
  double FullValidMeanTokenAccuracy() const { return FFullValidMeanTokenAccuracy; }

 protected:
  void DoReadJSON() override;

 private:
  std::u16string FId;
  std::u16string F_Object;
  int64_t FCreatedAt = 0;
  std::u16string FFineTunedModelCheckpoint;
  std::u16string FFineTuningJobId;
  int64_t FStepNumber = 0;
  double FStep = 0;
  double FTrainLoss = 0;
  double FTrainMeanTokenAccuracy = 0;
  double FValidLoss = 0;
  double FValidMeanTokenAccuracy = 0;
  double FFullValidLoss = 0;
  double FFullValidMeanTokenAccuracy = 0;
};

using TozkOpenAIArray_FineTuningJobs = std::vector<std::unique_ptr<TozkOpenAIClass_FineTuningJob>>;
using TozkOpenAIArray_FineTuningJobEvents =
    std::vector<std::unique_ptr<TozkOpenAIClass_FineTuningJobEvent>>;
using TozkOpenAIArray_FineTuningJobCheckpoints =
    std::vector<std::unique_ptr<TozkOpenAIClass_FineTuningJobCheckpoint>>;

class TozkOpenAIClass_Response_List_FineTuningJobs
    : public TozkOpenAIClass_Response_ListOf<TozkOpenAIClass_FineTuningJob> {
 public:
  TozkOpenAIClass_Response_List_FineTuningJobs() = default;
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_Response_List_FineTuningJobs,
                          TozkOpenAIClass_Response_ListOf<TozkOpenAIClass_FineTuningJob>)

  TozkOpenAIArray_FineTuningJobs& Data() { return FItems; }
  const TozkOpenAIArray_FineTuningJobs& Data() const { return FItems; }
};

class TozkOpenAIClass_Response_List_FineTuningJobEvents
    : public TozkOpenAIClass_Response_ListOf<TozkOpenAIClass_FineTuningJobEvent> {
 public:
  TozkOpenAIClass_Response_List_FineTuningJobEvents() = default;
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_Response_List_FineTuningJobEvents,
                          TozkOpenAIClass_Response_ListOf<TozkOpenAIClass_FineTuningJobEvent>)

  TozkOpenAIArray_FineTuningJobEvents& Data() { return FItems; }
  const TozkOpenAIArray_FineTuningJobEvents& Data() const { return FItems; }
};

class TozkOpenAIClass_Response_List_FineTuningJobCheckpoints
    : public TozkOpenAIClass_Response_ListOf<TozkOpenAIClass_FineTuningJobCheckpoint> {
 public:
  TozkOpenAIClass_Response_List_FineTuningJobCheckpoints() = default;
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_Response_List_FineTuningJobCheckpoints,
                          TozkOpenAIClass_Response_ListOf<TozkOpenAIClass_FineTuningJobCheckpoint>)

  TozkOpenAIArray_FineTuningJobCheckpoints& Data() { return FItems; }
  const TozkOpenAIArray_FineTuningJobCheckpoints& Data() const { return FItems; }
};
