// The recording methods of a build without audio capture (OZK_WITH_AUDIO off): every recording
// raises an error that says so, and no file is written.
#include "base/ozkException.h"
#include "openai/ozkHTTP_API_OpenAI_Methods.h"

void TozkHTTP_API_OpenAI_Base_Methods::DoRecordAudio(const std::u16string& aFileName,
                                                     uint32_t aTime) {
  (void)aTime;
  throw Exception(u"audio recording is not built in (configured with OZK_WITH_AUDIO=OFF); cannot "
                  u"record " +
                  aFileName);
}
