// OpenAI object model, fine-tuning jobs: reading and writing.
#include "openai/ozkHTTP_API_OpenAI_FineTuning.h"

#include "openai/ozkHTTP_API_OpenAI_Values.h"

// Writes a "hyperparameters" object holding only the values above 0, and nothing at all when none
// is. Zero or negative values leave the choice to the service. For example, a batch size of 8 with
// the other two at 0 gives {"hyperparameters":{"batch_size":8}}.
void TozkOpenAIClass_Request_FineTuningJob::WriteHyperparameters(TozkJSON& aDoc) const {
  if (FBatchSize <= 0 && FLearningRateMultiplier <= 0 && FNEpochs <= 0) return;
  TozkJSON* lParams = aDoc.AddObject(u"hyperparameters", u"")->JSONObject();
  if (FBatchSize > 0) lParams->AddPair(u"batch_size", FBatchSize);
  if (FLearningRateMultiplier > 0)
    lParams->AddPair(u"learning_rate_multiplier", FLearningRateMultiplier);
  if (FNEpochs > 0) lParams->AddPair(u"n_epochs", FNEpochs);
}

void TozkOpenAIClass_Request_FineTuningJob::DoWriteJSON() {
  TozkJSON* lDoc = GetJSON();
  WriteQuotedText(*lDoc, u"model", FModel);
  WriteQuotedText(*lDoc, u"training_file", FTrainingFile);
  if (!FValidationFile.empty()) WriteQuotedText(*lDoc, u"validation_file", FValidationFile);
  if (!FSuffix.empty()) WriteQuotedText(*lDoc, u"suffix", FSuffix);
  // The default of -1 means unset, so a seed of 0 is still sent.
  if (FSeed >= 0) lDoc->AddPair(u"seed", FSeed);
  if (FMethodType.empty()) {
    // The top-level hyperparameters are the older form; the service takes either.
    WriteHyperparameters(*lDoc);
  } else {
    // With a method type of "supervised" and a batch size of 8, the body gets
    // {"method":{"type":"supervised","supervised":{"hyperparameters":{"batch_size":8}}}}.
    TozkJSON* lMethod = lDoc->AddObject(u"method", u"")->JSONObject();
    WriteQuotedText(*lMethod, u"type", FMethodType);
    // This repeats the check inside WriteHyperparameters so that no empty object named after the
    // method type is added when no value is set.
    if (FBatchSize > 0 || FLearningRateMultiplier > 0 || FNEpochs > 0)
      WriteHyperparameters(*lMethod->AddObject(FMethodType, u"")->JSONObject());
  }
  WriteMetaData(*lDoc, FMetaData.get());
}

void TozkOpenAIClass_FineTuningHyperparameters::DoReadJSON() {
  // Each value is kept as text, so both "auto" and numbers survive unchanged.
  FBatchSize = ReadString(u"batch_size");
  FLearningRateMultiplier = ReadString(u"learning_rate_multiplier");
  FNEpochs = ReadString(u"n_epochs");
}

void TozkOpenAIClass_FineTuningJob::DoReadJSON() {
  FId = ReadString(u"id");
  F_Object = ReadString(u"object");
  FCreatedAt = OpenAIReadInt64(*this, u"created_at");
  // Reset first so that reading again into the same object drops an earlier error. Only an object
  // member creates one; a null or absent member leaves none.
  FError.reset();
  if (TozkObjectJSON* lError = FindMember(u"error"); lError && lError->JSONType() == ozkJSONObject)
    FError = CreateFromMember<TozkOpenAIClass_Last_Error>(*this, *lError);
  FFineTunedModel = ReadString(u"fine_tuned_model");
  // The text "null" is turned into empty, so FineTunedModel stays empty until a model exists.
  if (FFineTunedModel == u"null") FFineTunedModel.clear();
  FFinishedAt = OpenAIReadInt64(*this, u"finished_at");
  ReadLazyChild(u"hyperparameters", FHyperparameters);
  FModel = ReadString(u"model");
  FOrganizationId = ReadString(u"organization_id");
  ReadStringList(u"result_files", *ResultFiles());
  FStatus = ReadString(u"status");
  FTrainedTokens = OpenAIReadInt64(*this, u"trained_tokens");
  FTrainingFile = ReadString(u"training_file");
  FValidationFile = ReadString(u"validation_file");
  if (FValidationFile == u"null") FValidationFile.clear();
  FSeed = OpenAIReadInt64(*this, u"seed");
  FEstimatedFinish = OpenAIReadInt64(*this, u"estimated_finish");
  TozkObjectJSON* lMethod = FindMember(u"method");
  // The type is read from inside the nested "method" object and is empty when that member is
  // absent.
  FMethodType = lMethod ? ReadString(u"type", lMethod) : std::u16string();
  // Cleared first so that a reread job keeps no keys from an earlier reading.
  MetaData()->Clear();
  ReadMetaData(u"metadata", MetaData());
}

void TozkOpenAIClass_FineTuningJobEvent::DoReadJSON() {
  FId = ReadString(u"id");
  F_Object = ReadString(u"object");
  FCreatedAt = OpenAIReadInt64(*this, u"created_at");
  FLevel = ReadString(u"level");
  F_Message = ReadString(u"message");
  F_Type = ReadString(u"type");
  TozkObjectJSON* lData = FindMember(u"data");
  // The data member is kept as its JSON text, whatever its shape.
  FData = lData ? ValueText(*lData) : std::u16string();
}

void TozkOpenAIClass_FineTuningJobCheckpoint::DoReadJSON() {
  FId = ReadString(u"id");
  F_Object = ReadString(u"object");
  FCreatedAt = OpenAIReadInt64(*this, u"created_at");
  FFineTunedModelCheckpoint = ReadString(u"fine_tuned_model_checkpoint");
  FFineTuningJobId = ReadString(u"fine_tuning_job_id");
  FStepNumber = OpenAIReadInt64(*this, u"step_number");
  TozkObjectJSON* lMetrics = FindMember(u"metrics");
  // Without a "metrics" object, every metric below reads as 0.
  auto lMetric = [&](std::u16string_view aName) {
    return lMetrics ? ReadDouble(aName, lMetrics) : 0.0;
  };
  FStep = lMetric(u"step");
  FTrainLoss = lMetric(u"train_loss");
  FTrainMeanTokenAccuracy = lMetric(u"train_mean_token_accuracy");
  FValidLoss = lMetric(u"valid_loss");
  FValidMeanTokenAccuracy = lMetric(u"valid_mean_token_accuracy");
  FFullValidLoss = lMetric(u"full_valid_loss");
  FFullValidMeanTokenAccuracy = lMetric(u"full_valid_mean_token_accuracy");
}
