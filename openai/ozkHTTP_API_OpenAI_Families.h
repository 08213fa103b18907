// OpenAI object model, the families beside the catalogue: uploads, batches, fine-tuning jobs,
// speech, vector-store search and file attributes, and the values they share.
#pragma once

#include "openai/ozkHTTP_API_OpenAI_Batches.h"
#include "openai/ozkHTTP_API_OpenAI_FineTuning.h"
#include "openai/ozkHTTP_API_OpenAI_Speech.h"
#include "openai/ozkHTTP_API_OpenAI_Uploads.h"
#include "openai/ozkHTTP_API_OpenAI_Values.h"
#include "openai/ozkHTTP_API_OpenAI_VectorStoreFiles.h"
#include "openai/ozkHTTP_API_OpenAI_VectorStoreSearch.h"
