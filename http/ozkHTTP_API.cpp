#include "http/ozkHTTP_API.h"

#include <algorithm>

#include "base/ozkFormat.h"
#include "base/ozkText.h"
#include "http/ozkHTTPSecrets.h"
#include "net/ozkIdGlobal.h"

namespace {

std::u16string UTF8Text(const TMemoryStream& AStream) {
  return UTF8ToUTF16(AStream.Bytes().data(), AStream.Bytes().size());
}

// The body decoded with the response's charset: each byte one character when it names none
// or one this system does not know.
std::u16string CharsetText(const TMemoryStream& AStream, const std::u16string& ACharSet) {
  if (AStream.Bytes().empty()) return std::u16string();
  return TextEncodingOfCharset(ACharSet)->GetString(AStream.Bytes().data(),
                                                    static_cast<int>(AStream.Bytes().size()));
}

void WriteText(TMemoryStream& AStream, const std::u16string& AText,
               const IIdTextEncodingPtr& AEncoding) {
  TIdBytes bytes = TextToBytes(AText, AEncoding);
  if (!bytes.empty()) AStream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  AStream.SetPosition(0);
}

// A memory stream that refuses to grow past a limit: the body of an answer that would not
// end (or ends far too late) fails the call instead of filling the memory.
class TBoundedMemoryStream : public TMemoryStream {
 public:
  explicit TBoundedMemoryStream(int64_t AMax) : FMax(AMax) {}
  int64_t Write(const void* ABuffer, int64_t ACount) override {
    if (FMax > 0 && ACount > 0 && Position() + ACount > FMax)
      throw EIdResponseTooLarge(
          Format(u"The answer's body is larger than the limit of %d bytes.", FMax));
    return TMemoryStream::Write(ABuffer, ACount);
  }
  // The reader sizes the stream ahead of each piece; never reserve past the limit.
  void SetSize(int64_t ANewSize) override {
    if (FMax > 0 && ANewSize > FMax) return;
    TMemoryStream::SetSize(ANewSize);
  }

 private:
  int64_t FMax;
};

// Closes the traffic log's file when a call ends, however it ends: the file is locked while it
// is open, and another process (a second window) writes the same log between our calls.
class TLogFileScope {
 public:
  explicit TLogFileScope(std::unique_ptr<TozkIdLogFileBase>& AWriter) : FWriter(AWriter) {}
  ~TLogFileScope() {
    if (FWriter) FWriter->SetActive(false);
  }
  TLogFileScope(const TLogFileScope&) = delete;
  TLogFileScope& operator=(const TLogFileScope&) = delete;

 private:
  std::unique_ptr<TozkIdLogFileBase>& FWriter; // the executor's, which may change in the call
};

// The failures of a connection that the server closed or reset under a request.
bool IsConnectionLost(const Exception& E) {
  if (dynamic_cast<const EIdConnClosedGracefully*>(&E)) return true;
  if (const auto* socket = dynamic_cast<const EIdSocketError*>(&E)) {
    const int err = socket->LastError();
    return err == Id_WSAECONNRESET || err == Id_WSAECONNABORTED || err == Id_WSAESHUTDOWN;
  }
  return false;
}

} // namespace

TozkHTTPAPI_client::TozkHTTPAPI_client(TComponent* AOwner) : TozkHTTPComponentClient_Base(AOwner) {
  // TLS 1.3 where the server has it (a shorter handshake, and sessions that resume), TLS 1.2
  // where it has not.
  TLSOptions().SetVersion(tls1_3);
  TLSOptions().OpenSSL_Options().SetVersionMin(tls1_2);
  // The API key goes to whoever answers: the server must prove who it is.
  TLSOptions().SetVerifyCertificate(true);
  TLSOptions().SetVerifyDepth(10);
}

TozkHTTPAPI_client::~TozkHTTPAPI_client() {
  DropKept();
}

TozkIdHTTPTLS_Options& TozkHTTPAPI_client::TLSOptions() {
  if (!FTLSOptions) FTLSOptions = std::make_unique<TozkIdHTTPTLS_Options>();
  return *FTLSOptions;
}

void TozkHTTPAPI_client::SetKeepAlive(bool aValue) {
  FKeepAlive = aValue;
  if (!aValue) DropKept();
}

void TozkHTTPAPI_client::DropKept() {
  if (!FKept) return;
  // The kept connection's close belongs in the log like every other one, though no call runs.
  if (FLogWriter && FKept->Connected()) {
    try {
      FLogWriter->SetActive(true);
    } catch (const Exception&) {
      // The record of the close is lost; the connection closes all the same.
    }
  }
  FKept.reset();
  if (FLogWriter) FLogWriter->SetActive(false);
}

TozkHTTPAPI_client::TRequestScope::TRequestScope(TozkHTTPAPI_client& aClient, int aTimeout)
    : FClient(aClient) {
  if (FClient.FScopeDepth++ == 0)
    FClient.FAbort.Arm(aTimeout >= 0 ? aTimeout : FClient.FRequestTimeout);
}

TozkHTTPAPI_client::TRequestScope::~TRequestScope() {
  if (--FClient.FScopeDepth == 0) FClient.FAbort.Disarm();
}

std::u16string TozkHTTPAPI_client::Get(const std::u16string& aURL, const TStringList* aHeaders) {
  return ExecuteGet(aURL, aHeaders);
}
std::u16string TozkHTTPAPI_client::Post(const std::u16string& aURL, const std::u16string& aBody,
                                        const TStringList* aHeaders,
                                        TIdMultiPartFormDataStream* aMultipartFormData,
                                        bool aForceHTTP1) {
  return ExecutePost(aURL, aBody, aHeaders, aMultipartFormData, aForceHTTP1);
}
std::u16string TozkHTTPAPI_client::Delete(const std::u16string& aURL, const TStringList* aHeader,
                                          const std::u16string& aBody) {
  return ExecuteDelete(aURL, aHeader, aBody);
}
std::u16string TozkHTTPAPI_client::Patch(const std::u16string& aURL, const std::u16string& aBody,
                                         const TStringList* aHeaders) {
  return ExecutePatch(aURL, aBody, aHeaders);
}
std::u16string TozkHTTPAPI_client::Put(const std::u16string& aURL, const std::u16string& aBody,
                                       const TStringList* aHeaders) {
  return ExecutePut(aURL, aBody, aHeaders);
}

std::unique_ptr<TozkIdHTTP> TozkHTTPAPI_client::MakeClient(const TStringList* aHeaders) {
  auto http = std::make_unique<TozkIdHTTP>();
  if (FDefaultAccept.empty()) FDefaultAccept = http->Request().Accept();
  http->SetHandleRedirects(true);
  http->SetTLSOptions(TLSOptions());
  http->SetAbortSignal(&FAbort);
  // The answer's head decides whether a body this large may come at all.
  http->OnHeadersAvailable = [this](TIdCustomHTTP* ASender, TIdHeaderList&, bool&) {
    TIdHTTPResponse& response = ASender->Response();
    if (FMaxResponseSize > 0 && response.ResponseCode() / 100 == 2 && response.HasContentLength() &&
        response.ContentLength() > FMaxResponseSize)
      throw EIdResponseTooLarge(
          Format(u"The answer announces a body of %d bytes, more than the limit of %d bytes.",
                 response.ContentLength(), FMaxResponseSize));
  };
  Configure(*http, aHeaders);
  return http;
}

void TozkHTTPAPI_client::Configure(TozkIdHTTP& aHTTP, const TStringList* aHeaders) {
  aHTTP.SetReadTimeout(FReadTimeout);
  aHTTP.SetConnectTimeout(FConnectTimeout);
  AttachLog(aHTTP);
  TIdHTTPRequest& request = aHTTP.Request();
  request.CustomHeaders().SetText(aHeaders ? aHeaders->Text() : std::u16string());
  // A kept client still holds what the previous call set on its request.
  request.SetAccept(FDefaultAccept);
  request.SetContentType(u"");
  aHTTP.SetKeepConnection(FKeepAlive);
  if (FKeepAlive) {
    // HTTP/1.1 for every verb: a POST as HTTP/1.0 would go out on a new connection.
    aHTTP.SetProtocolVersion(pv1_1);
    aHTTP.SetHTTPOptions(aHTTP.HTTPOptions().Include(hoKeepOrigProtocol));
  }
  // No status line yet: the failure of this call can tell whether an answer had begun.
  aHTTP.Response().SetResponseText(u"");
}

void TozkHTTPAPI_client::AttachLog(TozkIdHTTP& aHTTP) {
  // The client's own writer stays off: a writer per client (a fresh client per call) would
  // start its rotation count anew with every call.
  aHTTP.SetLog(false);
  if (FLogWriter && (!FLog || FLogWriter->Filename() != FLogFileName)) {
    // Every client that holds the writer lets go of it before it goes.
    if (FKept) FKept->SetIntercept(nullptr);
    aHTTP.SetIntercept(nullptr);
    FLogWriter.reset();
  }
  if (!FLog) return;
  if (!FLogWriter) {
    FLogWriter = std::make_unique<TozkIdLogFileBase>();
    FLogWriter->SetFilename(FLogFileName);
    FLogWriter->SetReplaceCRLF(false);
  }
  // A file that cannot be opened fails this call; the next call tries again.
  if (!FLogWriter->Active()) FLogWriter->SetActive(true);
  FLogWriter->SetMaxFileSize(FLogMaxFileSize);
  FLogWriter->SetMaxFiles(FLogMaxFiles);
  aHTTP.SetIntercept(FLogWriter.get());
}

void TozkHTTPAPI_client::RecordAnswer(TozkIdHTTP& aHTTP) {
  FLastResponseHeaders.Clear();
  FLastResponseCode = -1;
  TIdHTTPResponse& response = aHTTP.Response();
  if (response.ResponseText().empty()) return;
  FLastResponseCode = response.ResponseCode();
  const TIdHeaderList& raw = response.RawHeaders();
  for (int i = 0; i < raw.Count(); ++i) FLastResponseHeaders.Add(raw[i]);
}

void TozkHTTPAPI_client::DoProtocolError(const EIdHTTPProtocolException& aError) {
  throw aError;
}

std::u16string
TozkHTTPAPI_client::Attempt(const TStringList* aHeaders,
                            const std::function<std::u16string(TozkIdHTTP&, TStream&)>& ARequest) {
  for (int pass = 0;; ++pass) {
    std::unique_ptr<TozkIdHTTP> fresh;
    TozkIdHTTP* http;
    bool reused = false;
    if (FKeepAlive) {
      if (!FKept) FKept = MakeClient(aHeaders);
      http = FKept.get();
      Configure(*http, aHeaders);
      reused = http->Connected();
    } else {
      fresh = MakeClient(aHeaders);
      http = fresh.get();
    }
    FLastAnswerBegan = false;
    try {
      FAbort.Check();
      TBoundedMemoryStream response(FMaxResponseSize);
      std::u16string result = ARequest(*http, response);
      RecordAnswer(*http);
      FLastAnswerBegan = true;
      return result;
    } catch (const EIdHTTPProtocolException&) {
      RecordAnswer(*http);
      FLastAnswerBegan = true;
      throw;
    } catch (const Exception& e) {
      RecordAnswer(*http);
      FLastAnswerBegan = FLastResponseCode != -1;
      if (FAbort.Aborted()) {
        // The shut-down socket made the call fail somewhere; that is not what the caller
        // needs to hear, and the connection is of no further use.
        if (http->Connected()) http->Disconnect();
        FAbort.Raise();
      }
      // A kept connection that the server closed just as the request went out: the server saw
      // no request it answered, so the request goes once more, on a new connection.
      if (reused && pass == 0 && !FLastAnswerBegan && IsConnectionLost(e)) continue;
      throw;
    }
  }
}

std::u16string
TozkHTTPAPI_client::Run(const TStringList* aHeaders,
                        const std::function<std::u16string(TozkIdHTTP&, TStream&)>& ARequest) {
  TRequestScope scope(*this);
  TLogFileScope logFile(FLogWriter);
  try {
    try {
      return Attempt(aHeaders, ARequest);
    } catch (EIdHTTPProtocolException& e) {
      // A server that echoes the key or the token in its error puts it into a message that
      // people read; the request's own credential lines say what to hide.
      TozkHTTPSecrets secrets;
      if (aHeaders) secrets.AddFromHeaders(*aHeaders);
      const std::u16string body = secrets.Mask(e.ErrorMessage());
      EIdHTTPProtocolException masked(e.ErrorCode(), secrets.Mask(e.Message()) + u". " + body,
                                      body);
      DoProtocolError(masked);
    }
  } catch (Exception& e) {
    if (!OnHTTPAPIException) throw;
    OnHTTPAPIException(this, e);
  }
  return std::u16string();
}

std::u16string TozkHTTPAPI_client::ExecuteGet(const std::u16string& aURL,
                                              const TStringList* aHeaders) {
  return Run(aHeaders, [&](TozkIdHTTP& AHTTP, TStream& AResponse) {
    AHTTP.Get(aURL, &AResponse);
    return UTF8Text(static_cast<TMemoryStream&>(AResponse));
  });
}

std::u16string TozkHTTPAPI_client::ExecutePost(const std::u16string& aURL,
                                               const std::u16string& aBody,
                                               const TStringList* aHeaders,
                                               TIdMultiPartFormDataStream* aMultipartFormData,
                                               bool aForceHTTP1) {
  return Run(aHeaders, [&](TozkIdHTTP& AHTTP, TStream& AResponse) {
    auto& response = static_cast<TMemoryStream&>(AResponse);
    if (aForceHTTP1) {
      AHTTP.SetProtocolVersion(pv1_1);
      AHTTP.SetHTTPOptions(AHTTP.HTTPOptions().Include(hoKeepOrigProtocol));
    }
    if (aMultipartFormData) {
      AHTTP.Request().SetContentType(aMultipartFormData->RequestContentType());
      AHTTP.Post(aURL, aMultipartFormData, &response);
      return CharsetText(response, AHTTP.Response().CharSet());
    }
    TMemoryStream body;
    WriteText(body, aBody, TextEncodingOfKind(tekUTF8));
    AHTTP.Post(aURL, body, &response);
    return UTF8Text(response);
  });
}

std::u16string TozkHTTPAPI_client::ExecuteDelete(const std::u16string& aURL,
                                                 const TStringList* aHeader,
                                                 const std::u16string& aBody) {
  if (aBody.empty()) {
    return Run(aHeader, [&](TozkIdHTTP& AHTTP, TStream& AResponse) {
      AHTTP.Delete(aURL, &AResponse);
      return CharsetText(static_cast<TMemoryStream&>(AResponse), AHTTP.Response().CharSet());
    });
  }
  return SendTextBody(aBody, aHeader, [&](TozkIdHTTP& AHTTP, TStream& ABody, TStream& AResponse) {
    static_cast<TIdHTTP&>(AHTTP).PerformRequest(u"DELETE", aURL, &ABody, &AResponse, {});
  });
}

std::u16string TozkHTTPAPI_client::ExecutePatch(const std::u16string& aURL,
                                                const std::u16string& aBody,
                                                const TStringList* aHeaders) {
  return SendTextBody(aBody, aHeaders, [&](TozkIdHTTP& AHTTP, TStream& ABody, TStream& AResponse) {
    AHTTP.Patch(aURL, ABody, &AResponse);
  });
}

std::u16string TozkHTTPAPI_client::ExecutePut(const std::u16string& aURL,
                                              const std::u16string& aBody,
                                              const TStringList* aHeaders) {
  return SendTextBody(aBody, aHeaders, [&](TozkIdHTTP& AHTTP, TStream& ABody, TStream& AResponse) {
    AHTTP.Put(aURL, ABody, &AResponse);
  });
}

std::u16string TozkHTTPAPI_client::SendTextBody(
    const std::u16string& aBody, const TStringList* aHeaders,
    const std::function<void(TozkIdHTTP&, TStream&, TStream&)>& ASend) {
  return Run(aHeaders, [&](TozkIdHTTP& AHTTP, TStream& AResponse) {
    TMemoryStream body;
    // Unlike POST (UTF-8), these bodies go out in the system's ANSI code page, code page 0,
    // which is Windows-1252 here (the euro sign is the byte 0x80): the executor keeps the
    // platform's convention for the text forms of PUT, PATCH and DELETE. The REST layer sends
    // its JSON only through GET, POST and DELETE without a body, so no JSON meets this limit;
    // a character outside the code page cannot travel in these bodies.
    WriteText(body, aBody, TextEncodingOfKind(tekOSDefault));
    ASend(AHTTP, body, AResponse);
    return CharsetText(static_cast<TMemoryStream&>(AResponse), AHTTP.Response().CharSet());
  });
}
