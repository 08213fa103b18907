// OpenAI object model, speech: writing the request.
#include "openai/ozkHTTP_API_OpenAI_Speech.h"

void TozkOpenAIClass_Request_Speech::DoWriteJSON() {
  TozkJSON* lDoc = GetJSON();
  // Written afresh: a member that changes kind (a voice name, then a custom voice) would keep
  // its old form in a document written over.
  lDoc->Clear();
  WriteQuotedText(*lDoc, u"model", FModel);
  WriteQuotedText(*lDoc, u"input", FInput);
  // A custom voice is an object; every other voice a name.
  if (!FVoice.empty() && FVoice.front() == u'{')
    lDoc->AddObject(u"voice", FVoice);
  else
    WriteQuotedText(*lDoc, u"voice", FVoice);
  if (!FInstructions.empty()) WriteQuotedText(*lDoc, u"instructions", FInstructions);
  if (!FResponseFormat.empty()) WriteQuotedText(*lDoc, u"response_format", FResponseFormat);
  if (FSpeed > 0) lDoc->AddPair(u"speed", FSpeed);
}
