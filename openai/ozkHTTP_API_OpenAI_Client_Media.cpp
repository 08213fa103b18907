// Typed methods of today's media and file members: the files listing with its parameters, and
// transcriptions sent with list members and read as server-sent events.
#include "openai/ozkHTTP_API_OpenAI_Client.h"

namespace {

using TEndpoints = TozkHTTP_API_OpenAI_Base_Methods;

// What the events of a streamed transcription leave behind: the final text, or the failure.
struct TTranscriptionStream {
  std::unique_ptr<TozkOpenAIClass_Response_Transcription> Final;
  bool Failed = false;
  std::u16string Code;
  std::u16string Message;

  // Takes one event; true when it ends the stream.
  bool Take(const TozkSSEEvent& aEvent, const TozkOpenAITranscriptionEventHandler& aOnEvent) {
    TozkOpenAIClass_TranscriptionStreamEvent lEvent(aEvent.Data);
    const std::u16string& lType = lEvent._Type().empty() ? aEvent.Event : lEvent._Type();
    if (lType == u"error") {
      TozkOpenAIClass_Last_Error lError(aEvent.Data);
      // The error may stand at the top or inside an "error" member.
      TozkObjectJSON* lInner = lError.GetJSON()->GetNode(u"error");
      Failed = true;
      Code = lInner ? lError.ReadString(u"code", lInner) : lError.Code();
      Message = lInner ? lError.ReadString(u"message", lInner) : lError._Message();
      return true;
    }
    if (aOnEvent) aOnEvent(lEvent);
    if (lType == u"transcript.text.done") {
      Final = std::make_unique<TozkOpenAIClass_Response_Transcription>(aEvent.Data);
      return true;
    }
    return false;
  }
};

} // namespace

EozkOpenAITranscriptionError::EozkOpenAITranscriptionError(const std::u16string& aCode,
                                                           const std::u16string& aMessage)
    : Exception(u"The transcription failed: " + (aMessage.empty() ? u"no reason given" : aMessage) +
                (aCode.empty() ? u"" : u" (" + aCode + u")")),
      FCode(aCode) {}

std::unique_ptr<TozkOpenAIClass_Response_Files>
TozkHTTP_API_OpenAI::ListFiles(const std::u16string& aPurpose, int aLimit,
                               const std::u16string& aOrder, const std::u16string& aAfter) {
  return Make<TozkOpenAIClass_Response_Files>(
      TEndpoints::ListFiles(aPurpose, aLimit, aOrder, aAfter));
}

void TozkHTTP_API_OpenAI::TranscriptionForm(TozkOpenAIClass_Request_Transcription& aRequest,
                                            bool aStream, TIdMultiPartFormDataStream& aForm) {
  const bool lWasStream = aRequest.Stream();
  aRequest.SetStream(aStream);
  aRequest.AsString();
  aRequest.SetStream(lWasStream);
  // A "stream" member that an earlier streamed write left in the document stays out.
  FillForm(aForm, *aRequest.GetJSON(), u"file", aRequest.File(),
           aStream ? std::u16string_view() : std::u16string_view(u"stream"));
}

std::unique_ptr<TozkOpenAIClass_Response_Transcription>
TozkHTTP_API_OpenAI::CreateTranscriptionStream(
    TozkOpenAIClass_Request_Transcription& aRequest,
    const TozkOpenAITranscriptionEventHandler& aOnEvent) {
  TIdMultiPartFormDataStream lForm;
  TranscriptionForm(aRequest, true, lForm);
  TTranscriptionStream lStream;
  const bool lDone =
      DoPostFormEvents(u"/audio/transcriptions", lForm,
                       [&](const TozkSSEEvent& aEvent) { return lStream.Take(aEvent, aOnEvent); });
  if (lStream.Failed) throw EozkOpenAITranscriptionError(lStream.Code, lStream.Message);
  // A failure that OnHTTPAPIException took gives an empty object, never a partial text.
  if (!lDone || !lStream.Final) return std::make_unique<TozkOpenAIClass_Response_Transcription>();
  return std::move(lStream.Final);
}
