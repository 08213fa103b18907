// The endpoint operations of the families beside the catalogue (uploads, batches, fine-tuning
// jobs, speech, vector-store search and file attributes, the files listing with parameters),
// and the three ways of sending they need beyond DoRequest: a multipart form built here (file
// parts from streams, lists as repeated fields), a multipart form answered with server-sent
// events, and a POST whose answer is bytes written to a stream instead of text.
#include "openai/ozkHTTP_API_OpenAI_Methods.h"

#include "base/ozkText.h"
#include "http/ozkHTTP_Client.h"
#include "http/ozkHTTP_SSE.h"
#include "net/ozkIdException.h"
#include "json/ozkJSON.h"

namespace {

using TMethods = TozkHTTP_API_OpenAI_Base_Methods;

std::u16string Id(const std::u16string& aId) {
  return PercentEncode(aId);
}

// "?after=..&limit=.." of the lists that page with a cursor only; empty when neither is set.
std::u16string CursorQuery(const std::u16string& aAfter, int aLimit) {
  std::u16string lQuery;
  if (!aAfter.empty()) lQuery += u"?after=" + PercentEncode(aAfter);
  if (aLimit > 0) lQuery += (lQuery.empty() ? u"?limit=" : u"&limit=") + IntToStr(aLimit);
  return lQuery;
}

// A member's text as a form field carries it: strings decoded (a text that is no valid escape
// sequence as it stands), other kinds as their JSON text.
std::u16string FieldText(const TozkObjectJSON& aMember) {
  std::u16string lStored = aMember.StoredValue().AsString();
  if (aMember.JSONType() != ozkJSONString) return lStored;
  try {
    return JSONUnescape(lStored);
  } catch (const EozkJSONError&) {
    return lStored;
  }
}

bool Successful(TIdHTTP& aHTTP) {
  const int lCode = aHTTP.Response().ResponseCode();
  return lCode >= 200 && lCode < 300;
}

// Passes what the engine writes on to aTarget while aAccept says so (the body of the answer
// itself, not that of a redirect on the way), and takes the engine's resizes and seeks
// without touching aTarget, which may be a file that cannot seek back.
class TForwardStream : public TStream {
 public:
  TForwardStream(TStream& aTarget, std::function<bool()> aAccept)
      : FTarget(aTarget), FAccept(std::move(aAccept)) {}
  int64_t Read(void*, int64_t) override { return 0; }
  int64_t Write(const void* aBuffer, int64_t aCount) override {
    if (aCount <= 0) return 0;
    if (FAccept()) FTarget.WriteBuffer(aBuffer, aCount);
    FPosition += aCount;
    return aCount;
  }
  int64_t Seek(int64_t aOffset, TSeekOrigin aOrigin) override {
    if (aOrigin == TSeekOrigin::soBeginning) FPosition = aOffset;
    if (aOrigin == TSeekOrigin::soCurrent) FPosition += aOffset;
    return FPosition;
  }
  int64_t Size() override { return FPosition; }
  void SetSize(int64_t) override {}

 private:
  TStream& FTarget;
  std::function<bool()> FAccept;
  int64_t FPosition = 0;
};

} // namespace

// --- Sending -------------------------------------------------------------------------------------

void TMethods::FillForm(TIdMultiPartFormDataStream& aForm, const TozkJSON& aFields,
                        std::u16string_view aFileMember, const std::u16string& aFile,
                        std::u16string_view aSkip) {
  for (const auto& lMember : aFields.Members()) {
    const std::u16string& lName = lMember->Name();
    if (!aSkip.empty() && lName == aSkip) continue;
    if (!aFileMember.empty() && lName == aFileMember) {
      aForm.AddFile(lName, aFile);
    } else if (lMember->JSONType() == ozkJSONList) {
      // The form's way of a list: the field once per entry, named with "[]".
      if (const TozkJSON* lItems = lMember->NestedJSON())
        for (const auto& lItem : lItems->Members())
          aForm.AddFormField(lName + u"[]", FieldText(*lItem));
    } else if (lMember->JSONType() == ozkJSONObject) {
      aForm.AddFormField(lName, lMember->Value().AsString());
    } else {
      aForm.AddFormField(lName, FieldText(*lMember));
    }
  }
}

std::u16string TMethods::DoPostForm(const std::u16string& aPath,
                                    TIdMultiPartFormDataStream& aForm) {
  SyncLogOptions();
  TStringList lHeaders;
  AddAuthenticationHeaders(lHeaders);
  return DoExecute(u"POST", RequestURL(aPath, false), lHeaders, std::u16string(), &aForm);
}

bool TMethods::DoPostFormEvents(const std::u16string& aPath, TIdMultiPartFormDataStream& aForm,
                                const TozkSSEEventHandler& aOnEvent) {
  SyncLogOptions();
  TStringList lHeaders;
  AddAuthenticationHeaders(lHeaders);
  const std::u16string lURL = RequestURL(aPath, false);
  const TozkHTTPOpenAIRetry_Options& lRetry = OpenAIOptions().RetryOptions();
  ApplyHttpOptions();
  bool lDone = false;
  for (int lRetries = 0;; ++lRetries) {
    try {
      // A stream may rightly run long: StreamTimeout bounds it as a whole, and the idle limit
      // between two complete events keeps a server that drips bytes from holding it forever.
      TRequestScope lScope(*this, FStreamTimeout);
      const auto lLatest = AbortSignal().Deadline();
      const int lIdle = FStreamReadTimeout;
      AbortSignal().Postpone(lIdle, lLatest);
      TozkSSEEventHandler lOnEvent = [&](const TozkSSEEvent& aEvent) {
        AbortSignal().Postpone(lIdle, lLatest);
        return aOnEvent(aEvent);
      };
      Run(&lHeaders, [&](TozkIdHTTP& aHTTP, TStream&) {
        if (FReadTimeout <= 0 && FStreamReadTimeout > 0) aHTTP.SetReadTimeout(FStreamReadTimeout);
        aHTTP.Request().SetAccept(u"text/event-stream");
        aHTTP.Request().SetContentType(aForm.RequestContentType());
        // HTTP/1.1, so the server may send the events as chunks on a connection it keeps open.
        aHTTP.SetProtocolVersion(pv1_1);
        aHTTP.SetHTTPOptions(aHTTP.HTTPOptions().Include(hoKeepOrigProtocol));
        aForm.SetPosition(0);
        TozkSSEReader lReader(lOnEvent);
        TozkSSEStream lEvents(lReader, [&] { return Successful(aHTTP); });
        const std::u16string lEnded = u"The event stream ended before its final event.";
        try {
          aHTTP.Post(lURL, &aForm, &lEvents);
        } catch (const TozkSSEFinished&) {
          // Read up to the final event; the rest of the body is of no interest.
        } catch (const EIdConnClosedGracefully&) {
          // The server closed inside the body: the same as a body that ends too early.
        } catch (const EIdReadTimeout&) {
          throw;
        } catch (const EIdSSEError&) {
          throw;
        } catch (const EIdException& e) {
          if (!Successful(aHTTP) || lReader.Done() || AbortSignal().Aborted()) throw;
          throw EIdSSEError(lEnded + u" (" + e.Message() + u")");
        }
        if (!lReader.Done()) {
          const std::u16string lType = aHTTP.Response().ContentType();
          std::u16string lDetail;
          if (!lType.empty() && LowerCase(lType).find(u"text/event-stream") == std::u16string::npos)
            lDetail = u" The answer was " + lType + u", not an event stream.";
          throw EIdSSEError(lEnded + lDetail);
        }
        lDone = true;
        return std::u16string();
      });
      return lDone;
    } catch (const EIdHTTPProtocolException& e) {
      // An error status comes before any event: repeating the request repeats nothing that
      // the caller has seen.
      if (!lRetry.Enabled()) throw;
      if (e.ErrorCode() == 429) DoRetryWait(lRetry.Wait());
      if (lRetries >= lRetry.Retries()) throw;
    }
  }
}

std::u16string TMethods::DoPostBinary(const std::u16string& aPath, const std::u16string& aBody,
                                      TStream& aSink) {
  SyncLogOptions();
  TStringList lHeaders;
  AddAuthenticationHeaders(lHeaders);
  if (!aBody.empty()) lHeaders.Add(u"Content-Type: application/json");
  struct TSinkScope {
    TStream*& FSlot;
    TSinkScope(TStream*& aSlot, TStream& aSink) : FSlot(aSlot) { FSlot = &aSink; }
    ~TSinkScope() { FSlot = nullptr; }
    TSinkScope(const TSinkScope&) = delete;
    TSinkScope& operator=(const TSinkScope&) = delete;
  } lScope(FBinarySink, aSink);
  return DoExecute(u"POST", RequestURL(aPath, false), lHeaders, aBody, nullptr);
}

std::u16string TMethods::ExecutePost(const std::u16string& aURL, const std::u16string& aBody,
                                     const TStringList* aHeaders,
                                     TIdMultiPartFormDataStream* aMultipartFormData,
                                     bool aForceHTTP1) {
  if (!FBinarySink || aMultipartFormData)
    return TozkHTTPAPI_client::ExecutePost(aURL, aBody, aHeaders, aMultipartFormData, aForceHTTP1);
  TStream& lSink = *FBinarySink;
  return Run(aHeaders, [&](TozkIdHTTP& aHTTP, TStream&) {
    TMemoryStream lBody;
    const TIdBytes lBytes = TextToBytes(aBody, TextEncodingOfKind(tekUTF8));
    if (!lBytes.empty()) lBody.WriteBuffer(lBytes.data(), static_cast<int64_t>(lBytes.size()));
    lBody.SetPosition(0);
    TForwardStream lOut(lSink, [&] { return Successful(aHTTP); });
    aHTTP.Post(aURL, lBody, &lOut);
    return aHTTP.Response().ContentType();
  });
}

// --- Endpoints -----------------------------------------------------------------------------------

std::u16string TMethods::ListFiles(const std::u16string& aPurpose, int aLimit,
                                   const std::u16string& aOrder, const std::u16string& aAfter) {
  std::u16string lQuery;
  auto lAdd = [&lQuery](std::u16string_view aName, const std::u16string& aValue) {
    lQuery += lQuery.empty() ? u"?" : u"&";
    lQuery += aName;
    lQuery += u'=';
    lQuery += PercentEncode(aValue);
  };
  if (!aPurpose.empty()) lAdd(u"purpose", aPurpose);
  if (aLimit > 0) lAdd(u"limit", IntToStr(aLimit));
  if (!aOrder.empty()) lAdd(u"order", aOrder);
  if (!aAfter.empty()) lAdd(u"after", aAfter);
  return DoGet(u"/files" + lQuery);
}

std::u16string TMethods::CreateUpload(const std::u16string& aBody) {
  return DoPost(u"/uploads", aBody);
}
std::u16string TMethods::AddUploadPart(const std::u16string& aUploadId, TStream& aData) {
  TIdMultiPartFormDataStream lForm;
  // A file part (a file name is what makes it one), its bytes as they are.
  lForm.AddObject(u"data", u"application/octet-stream", u"", &aData, u"part");
  return DoPostForm(u"/uploads/" + Id(aUploadId) + u"/parts", lForm);
}
std::u16string TMethods::CompleteUpload(const std::u16string& aUploadId,
                                        const std::u16string& aBody) {
  return DoPost(u"/uploads/" + Id(aUploadId) + u"/complete", aBody);
}
std::u16string TMethods::CancelUpload(const std::u16string& aUploadId) {
  return DoPost(u"/uploads/" + Id(aUploadId) + u"/cancel", std::u16string());
}

std::u16string TMethods::CreateBatch(const std::u16string& aBody) {
  return DoPost(u"/batches", aBody);
}
std::u16string TMethods::RetrieveBatch(const std::u16string& aBatchId) {
  return DoGet(u"/batches/" + Id(aBatchId));
}
std::u16string TMethods::CancelBatch(const std::u16string& aBatchId) {
  return DoPost(u"/batches/" + Id(aBatchId) + u"/cancel", std::u16string());
}
std::u16string TMethods::ListBatches(const std::u16string& aAfter, int aLimit) {
  return DoGet(u"/batches" + CursorQuery(aAfter, aLimit));
}

std::u16string TMethods::CreateFineTuningJob(const std::u16string& aBody) {
  return DoPost(u"/fine_tuning/jobs", aBody);
}
std::u16string TMethods::ListFineTuningJobs(const std::u16string& aAfter, int aLimit) {
  return DoGet(u"/fine_tuning/jobs" + CursorQuery(aAfter, aLimit));
}
std::u16string TMethods::RetrieveFineTuningJob(const std::u16string& aJobId) {
  return DoGet(u"/fine_tuning/jobs/" + Id(aJobId));
}
std::u16string TMethods::CancelFineTuningJob(const std::u16string& aJobId) {
  return DoPost(u"/fine_tuning/jobs/" + Id(aJobId) + u"/cancel", std::u16string());
}
std::u16string TMethods::PauseFineTuningJob(const std::u16string& aJobId) {
  return DoPost(u"/fine_tuning/jobs/" + Id(aJobId) + u"/pause", std::u16string());
}
std::u16string TMethods::ResumeFineTuningJob(const std::u16string& aJobId) {
  return DoPost(u"/fine_tuning/jobs/" + Id(aJobId) + u"/resume", std::u16string());
}
std::u16string TMethods::ListFineTuningJobEvents(const std::u16string& aJobId,
                                                 const std::u16string& aAfter, int aLimit) {
  return DoGet(u"/fine_tuning/jobs/" + Id(aJobId) + u"/events" + CursorQuery(aAfter, aLimit));
}
std::u16string TMethods::ListFineTuningJobCheckpoints(const std::u16string& aJobId,
                                                      const std::u16string& aAfter, int aLimit) {
  return DoGet(u"/fine_tuning/jobs/" + Id(aJobId) + u"/checkpoints" + CursorQuery(aAfter, aLimit));
}

std::u16string TMethods::CreateSpeech(const std::u16string& aBody, TStream& aAudio) {
  return DoPostBinary(u"/audio/speech", aBody, aAudio);
}

std::u16string TMethods::SearchVectorStore(const std::u16string& aVectorStoreId,
                                           const std::u16string& aBody) {
  return DoPost(u"/vector_stores/" + Id(aVectorStoreId) + u"/search", aBody);
}
std::u16string TMethods::CreateVectorStoreFileFromBody(const std::u16string& aVectorStoreId,
                                                       const std::u16string& aBody) {
  return DoPost(u"/vector_stores/" + Id(aVectorStoreId) + u"/files", aBody);
}
std::u16string TMethods::UpdateVectorStoreFileAttributes(const std::u16string& aVectorStoreId,
                                                         const std::u16string& aFileId,
                                                         const std::u16string& aBody) {
  return DoPost(u"/vector_stores/" + Id(aVectorStoreId) + u"/files/" + Id(aFileId), aBody);
}
std::u16string TMethods::RetrieveVectorStoreFileContent(const std::u16string& aVectorStoreId,
                                                        const std::u16string& aFileId) {
  return DoGet(u"/vector_stores/" + Id(aVectorStoreId) + u"/files/" + Id(aFileId) + u"/content");
}
