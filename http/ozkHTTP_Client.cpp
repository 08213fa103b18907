/*
 * Configures and drives an HTTP client built on the engine's TIdHTTP. The option classes copy
 * their settings through Assign. On each request, TozkIdHTTP first applies an auth token, then
 * attaches or drops a log writer, then picks the I/O handler (TLS, HTTP proxy or plain) before
 * handing over to the base PerformRequest. The token is fetched by waiting, with a time-out, on a
 * token source's callbacks, which share only a separate answer object. TIdEventStream passes each
 * written buffer to a callback instead of storing it; GetSSE uses that to hand raw event text to
 * OnSSEMessage, where a cancel ends the request by disconnecting.
 */
#include "http/ozkHTTP_Client.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>

#include "base/ozkText.h"
#include "base/ozkTime.h"
#include "http/ozkIdGlobalProtocols.h"
#include "net/ozkIdGlobal.h"

// --- Option classes ----------------------------------------------------------------------------

void TozkIdHTTPTLS_Options::Assign(const TPersistent& aSource) {
  // Any TozkTCPTLS_Options is accepted as a source, not only this class; other sources fall back
  // to the base Assign.
  const auto* src = dynamic_cast<const TozkTCPTLS_Options*>(&aSource);
  if (!src) {
    TozkTCPTLS_Options::Assign(aSource);
    return;
  }
  SetCertFile(src->CertFile());
  SetKeyFile(src->KeyFile());
  SetPassword(src->Password());
  SetRootCertFile(src->RootCertFile());
  SetVersion(src->Version());
  SetVerifyCertificate(src->VerifyCertificate());
  SetVerifyDepth(src->VerifyDepth());
  SetIOHandler(src->IOHandler());
  SetALPNProtocols(src->ALPNProtocols());
  SetOpenSSL_Options(src->OpenSSL_Options());
  // The OpenSSL options' own copy leaves the legacy provider out; a request must not lose it.
  OpenSSL_Options().SetLegacyProvider(src->OpenSSL_Options().LegacyProvider());
  SetSChannel_Options(src->SChannel_Options());
}

void TozkHttpLogFile::Assign(const TPersistent& aSource) {
  const auto* src = dynamic_cast<const TozkHttpLogFile*>(&aSource);
  if (!src) {
    TPersistent::Assign(aSource);
    return;
  }
  // Only the file name is copied.
  FFileName = src->FFileName;
}

void TozkHTTPAuthentication_Token::Assign(const TPersistent& aSource) {
  const auto* src = dynamic_cast<const TozkHTTPAuthentication_Token*>(&aSource);
  if (!src) {
    TPersistent::Assign(aSource);
    return;
  }
  FOAuth = src->FOAuth;
  FJWT = src->FJWT;
  FReadTimeout = src->FReadTimeout;
}

TozkIdHTTPAuthentication_Options::TozkIdHTTPAuthentication_Options()
    : FToken(std::make_unique<TozkHTTPAuthentication_Token>()) {}
TozkIdHTTPAuthentication_Options::~TozkIdHTTPAuthentication_Options() = default;

void TozkIdHTTPAuthentication_Options::Assign(const TPersistent& aSource) {
  const auto* src = dynamic_cast<const TozkIdHTTPAuthentication_Options*>(&aSource);
  if (!src) {
    TPersistent::Assign(aSource);
    return;
  }
  // The copy goes into the token object this instance made in its constructor, so FToken itself is
  // never replaced.
  FToken->Assign(*src->FToken);
}

// No data is kept: the position counts the bytes and OnWrite gets each buffer as TIdBytes. A count
// of zero or less writes nothing and returns 0.
int64_t TIdEventStream::Write(const void* ABuffer, int64_t ACount) {
  if (ACount <= 0) return 0;
  FPosition += ACount;
  if (OnWrite) {
    const auto* p = static_cast<const uint8_t*>(ABuffer);
    OnWrite(TIdBytes(p, p + ACount));
  }
  return ACount;
}

// Seek only moves the counter. soBeginning sets it and every other origin adds the offset, so
// after 100 bytes Seek(-10, soEnd) gives 90.
int64_t TIdEventStream::Seek(int64_t AOffset, TSeekOrigin AOrigin) {
  if (AOrigin == TSeekOrigin::soBeginning)
    FPosition = AOffset;
  else
    FPosition += AOffset;
  return FPosition;
}

// --- TozkIdHTTP --------------------------------------------------------------------------------

TozkIdHTTP::TozkIdHTTP(TComponent* AOwner)
    : TIdHTTP(AOwner), FLogOptions(std::make_unique<TozkHttpLogFile>()),
      FTLSOptions(std::make_unique<TozkIdHTTPTLS_Options>()),
      FAuthentication(std::make_unique<TozkIdHTTPAuthentication_Options>()),
      FProxy(std::make_unique<TozkHTTPProxy_Options>()) {
  Request().SetUserAgent(u"Mozilla/5.0 (Brindlecast " + GetVersion() + u")");
}

TozkIdHTTP::~TozkIdHTTP() {
  // The connection goes first, so the log writer still records its close.
  try {
    Disconnect();
  } catch (...) {
  }
  // The engine is detached from its handler and intercept before the objects they point to are
  // released.
  SetIOHandler(nullptr);
  SetIntercept(nullptr);
  FLogIntercept.reset();
  FTLSHandler.reset();
  FProxyIOHandler.reset();
  FProxyHTTP.reset();
}

// Turning logging off releases the log writer at once. Turning it on only sets the flag, and
// PerformRequest makes the writer on the next request.
void TozkIdHTTP::SetLog(bool AValue) {
  if (FLog && !AValue && FLogIntercept) {
    SetIntercept(nullptr);
    FLogIntercept.reset();
  }
  FLog = AValue;
}

// Gives the handler the base class makes on its own the same SendBlockSize that CreateTLSHandler
// and SetupProxy give theirs.
void TozkIdHTTP::MakeImplicitClientHandler() {
  TIdHTTP::MakeImplicitClientHandler();
  if (TIdIOHandler* io = IOHandler()) io->SetSendBufferSize(SendBlockSize);
}

std::u16string TozkIdHTTP::OnGetPasswordEvent() {
  return FTLSOptions->Password();
}

void TozkIdHTTP::CreateTLSHandler() {
  // The handler is built once and kept. Later changes to FTLSOptions reach it only after a plain
  // request has released it in PerformRequest.
  if (FTLSHandler) return;
  // This platform has no TLS provider of its own: every choice of provider uses OpenSSL, with
  // the same version, verification, certificate and password settings.
  auto handler = std::make_unique<TIdSSLIOHandlerSocketOpenSSL>();
  const TozkIdHTTPTLS_Options& tls = *FTLSOptions;
  const TozkOpenSSLClient_Options& openssl = tls.OpenSSL_Options();
  TIdSSLOptions& options = handler->SSLOptions();

  handler->SetPassThrough(false);
  handler->SetSendBufferSize(SendBlockSize);
  IdOpenSSLApplyLibraryOptions(openssl); // library folder, legacy-provider folder
  // The API level travels with this handler's settings, never through process-wide state.
  options.SetAPIVersion(IdSSLAPIVersionOf(openssl.APIVersion()));
  options.SetLegacyProvider(openssl.LegacyProvider().Enabled());

  auto toSSL = [](TwsTLSVersions v) {
    switch (v) {
    case tls1_0:
      return sslvTLSv1;
    case tls1_1:
      return sslvTLSv1_1;
    case tls1_2:
      return sslvTLSv1_2;
    default:
      return sslvTLSv1_3;
    }
  };
  TIdSSLVersions versions;
  // A Version from tls1_0 to tls1_3 fixes the method to that version. Any other value allows all
  // four TLS versions.
  if (tls.Version() >= tls1_0 && tls.Version() <= tls1_3) {
    options.SetMethod(toSSL(tls.Version()));
    versions = options.SSLVersions();
  } else {
    versions = TIdSSLVersions{sslvTLSv1, sslvTLSv1_1, sslvTLSv1_2, sslvTLSv1_3};
    options.SetSSLVersions(versions);
  }
  // VersionMin widens the set downward through consecutive enum values. For example, VersionMin
  // tls1_1 with Version tls1_3 adds TLSv1_1, TLSv1_2 and TLSv1_3.
  if (openssl.VersionMin() != tlsUndefined && openssl.VersionMin() <= tls.Version()) {
    for (int v = openssl.VersionMin(); v <= tls.Version(); ++v)
      versions.Include(toSSL(static_cast<TwsTLSVersions>(v)));
    options.SetSSLVersions(versions);
  }
  handler->SetALPNProtocols(tls.ALPNProtocols());
  options.SetMode(sslmClient);
  options.SetRootCertFile(tls.RootCertFile());
  options.SetCertFile(tls.CertFile());
  options.SetKeyFile(tls.KeyFile());
  options.SetVerifyMode(tls.VerifyCertificate() ? TIdSSLVerifyModeSet{sslvrfPeer}
                                                : TIdSSLVerifyModeSet{});
  options.SetVerifyDepth(tls.VerifyDepth());
  handler->OnGetPassword = [this](std::u16string& APassword) { APassword = OnGetPasswordEvent(); };
  // The verify hook is installed only if OnSSLVerifyPeer is set when the handler is built. The
  // callback starts from the engine's verdict AOk and may change it through accept.
  if (OnSSLVerifyPeer) {
    handler->OnVerifyPeer = [this](TIdX509* ACertificate, bool AOk, int ADepth, int AError) {
      bool accept = AOk;
      if (OnSSLVerifyPeer) OnSSLVerifyPeer(this, ACertificate, AOk, ADepth, AError, accept);
      return accept;
    };
  }
  SetIOHandler(handler.get());
  FTLSHandler = std::move(handler);
}

void TozkIdHTTP::SetupProxy(bool ATLS) {
  const TozkHTTPProxy_Options& proxy = *FProxy;
  // Both checks throw before any handler or tunnel setting changes.
  if (proxy.Port() > 65535 || proxy.Port() < 0)
    throw EArgumentOutOfRangeException(u"Range check error");
  if (proxy.ProxyType() != pxyHTTP)
    throw EIdException(u"SOCKS proxies are not supported by this client");
  // With ATLS the tunnel sits on the TLS handler, so CreateTLSHandler must have run first, as
  // PerformRequest ensures. Otherwise a plain stack handler is made once and reused.
  TIdIOHandlerSocket* handler = FTLSHandler.get();
  if (!ATLS) {
    if (!FProxyIOHandler) {
      FProxyIOHandler = std::make_unique<TIdIOHandlerStack>();
      FProxyIOHandler->SetSendBufferSize(SendBlockSize);
    }
    SetIOHandler(FProxyIOHandler.get());
    handler = FProxyIOHandler.get();
  }
  if (!FProxyHTTP) FProxyHTTP = std::make_unique<TIdConnectThroughHttpProxy>();
  TIdConnectThroughHttpProxy& tunnel = *FProxyHTTP;
  const uint16_t port = static_cast<uint16_t>(proxy.Port());
  // The engine reuses a kept-alive connection to the same host; one that runs through another
  // proxy, or around it, must not carry this request.
  const bool changed = !tunnel.Enabled() || tunnel.Host() != proxy.Host() ||
                       tunnel.Port() != port || tunnel.Username() != proxy.Username() ||
                       tunnel.Password() != proxy.Password() ||
                       handler->TransparentProxy() != &tunnel;
  // Any difference in tunnel settings drops a live connection, so the next request connects
  // through the new route.
  if (changed && Connected()) Disconnect();
  tunnel.SetHost(proxy.Host());
  tunnel.SetPort(port);
  tunnel.SetUsername(proxy.Username());
  tunnel.SetPassword(proxy.Password());
  tunnel.SetEnabled(proxy.Enabled());
  handler->SetTransparentProxy(&tunnel);
}

void TozkIdHTTP::DisableProxy() {
  if (!FProxyHTTP || !FProxyHTTP->Enabled()) return;
  // Disconnects first, so a connection opened through the proxy is not reused for a direct
  // request.
  if (Connected()) Disconnect();
  FProxyHTTP->SetEnabled(false);
}

void TozkIdHTTP::PerformRequest(const std::u16string& AMethod, const std::u16string& AURL,
                                TStream* ASource, TStream* AResponseContent,
                                const std::vector<int16_t>& AIgnoreReplies) {
  // The token is applied first, so a failed token fetch throws before the log writer or handlers
  // are touched.
  ApplyAuthToken();

  if (FLog) {
    if (!FLogIntercept) {
      auto log = std::make_unique<TozkIdLogFileBase>();
      log->SetFilename(FLogOptions->FileName());
      log->SetReplaceCRLF(false);
      log->SetActive(true);
      SetIntercept(log.get());
      FLogIntercept = std::move(log);
    }
  } else if (FLogIntercept) {
    SetIntercept(nullptr);
    FLogIntercept.reset();
  }

  if (UpperCase(std::u16string_view(AURL).substr(0, 5)) == u"HTTPS") {
    CreateTLSHandler();
    if (FProxy->Enabled())
      SetupProxy(true);
    else
      DisableProxy();
  } else {
    // With KeepConnection a plain handler the connection made itself stays, with its
    // connection, so that it serves the next plain request; the TLS and proxy handlers go.
    TIdIOHandler* io = IOHandler();
    if (io && (!FKeepConnection || io == FTLSHandler.get() || io == FProxyIOHandler.get())) {
      if (Connected()) Disconnect();
      SetIOHandler(nullptr);
      // Only the owned handler that was in use is released; the other one, if any, stays for later
      // requests.
      if (io == FTLSHandler.get())
        FTLSHandler.reset();
      else if (io == FProxyIOHandler.get())
        FProxyIOHandler.reset();
    }
    if (FProxy->Enabled())
      SetupProxy(false);
    else
      DisableProxy();
  }
  TIdHTTP::PerformRequest(AMethod, AURL, ASource, AResponseContent, AIgnoreReplies);
}

// Stores the token under FTokenLock. Only a JWT source without OAuth gets an expiry,
// RefreshInterval seconds ahead and turned into days for TDateTime: 3600 seconds gives 3600 /
// 86400 ≈ 0.042 day.
void TozkIdHTTP::OnAuthTokenEvent(const std::u16string& AType, const std::u16string& AToken) {
  std::lock_guard<std::mutex> lock(FTokenLock);
  FAuthTokenType = AType;
  FAuthToken = AToken;
  if (TozkHTTPTokenSource* jwt = FAuthentication->Token().JWT();
      jwt && !FAuthentication->Token().OAuth())
    FAuthTokenExpiry =
        DateTimeNow() + jwt->RefreshInterval() / static_cast<double>(IdSecondsPerDay);
}

void TozkIdHTTP::OnAuthTokenErrorEvent(const std::u16string& AError,
                                       const std::u16string& ADescription) {
  // Always throws, carrying the source's error and description in the message.
  throw Exception(Format(u"Error %s. %s", AError, ADescription));
}

void TozkIdHTTP::SetAuthToken(const std::u16string& AToken, const std::u16string& AType,
                              TDateTime AExpiry) {
  std::lock_guard<std::mutex> lock(FTokenLock);
  FAuthToken = AToken;
  FAuthTokenType = AType;
  FAuthTokenExpiry = AExpiry;
}

void TozkIdHTTP::ApplyAuthToken() {
  TozkHTTPAuthentication_Token& token = FAuthentication->Token();
  // OAuth takes precedence over JWT. With neither source set, the request goes out without a token
  // header.
  TozkHTTPTokenSource* source = token.OAuth() ? token.OAuth() : token.JWT();
  if (!source) return;
  if (!token.OAuth() && token.JWT()) {
    std::lock_guard<std::mutex> lock(FTokenLock);
    // An expired JWT token is cleared here, so the check below fetches a new one from the source.
    if (!FAuthToken.empty() && DateTimeNow() > FAuthTokenExpiry) FAuthToken.clear();
  }
  auto held = [this] {
    std::lock_guard<std::mutex> lock(FTokenLock);
    return !FAuthToken.empty();
  };
  if (!held()) {
    // The source may answer on any thread, and later than this wait lasts: its callbacks hold
    // only this shared state (by value), never this client or this frame, so an answer after
    // the time-out lands in state that is still alive and is simply not used.
    struct TTokenAnswer {
      std::mutex Lock;
      std::condition_variable Arrived;
      bool Answered = false;
      bool Failed = false;
      std::u16string Type, Token, Error, Description;
    };
    auto answer = std::make_shared<TTokenAnswer>();
    source->OnAuthToken = [answer](const std::u16string& AType, const std::u16string& AToken) {
      std::lock_guard<std::mutex> lock(answer->Lock);
      answer->Type = AType;
      answer->Token = AToken;
      answer->Answered = true;
      answer->Arrived.notify_all();
    };
    source->OnAuthTokenError = [answer](const std::u16string& AError,
                                        const std::u16string& ADescription) {
      std::lock_guard<std::mutex> lock(answer->Lock);
      answer->Error = AError;
      answer->Description = ADescription;
      answer->Failed = true;
      answer->Arrived.notify_all();
    };
    // Both callbacks are set before Start, so an answer given during Start is not lost.
    source->Start();
    TTokenAnswer got;
    {
      std::unique_lock<std::mutex> lock(answer->Lock);
      // A negative ReadTimeout counts as zero, so the wait only checks whether an answer already
      // came. The predicate also covers an answer that arrived before the wait began.
      answer->Arrived.wait_for(lock, std::chrono::milliseconds(std::max(0, token.ReadTimeout())),
                               [&] { return answer->Answered || answer->Failed; });
      // The answer is copied out under its lock, so a late callback cannot change the values read
      // below.
      got.Answered = answer->Answered;
      got.Failed = answer->Failed;
      got.Type = answer->Type;
      got.Token = answer->Token;
      got.Error = answer->Error;
      got.Description = answer->Description;
    }
    // A failure reported by the source is raised here, on the requesting thread.
    if (got.Failed && !got.Answered) OnAuthTokenErrorEvent(got.Error, got.Description);
    // If both flags are set, the token wins. If neither is set after the time-out, nothing is
    // stored and the request goes out without the header.
    if (got.Answered) OnAuthTokenEvent(got.Type, got.Token);
  }
  std::u16string line;
  {
    std::lock_guard<std::mutex> lock(FTokenLock);
    // Returns before touching the headers when no token is held.
    if (FAuthToken.empty()) return;
    line = u"Authorization: " + FAuthTokenType + u" " + FAuthToken;
  }
  TIdHeaderList& custom = Request().CustomHeaders();
  // Walks backward so Delete does not shift entries still to be checked. Every header that starts
  // with "authorization", in any case, is removed, so only the new line remains.
  for (int i = custom.Count() - 1; i >= 0; --i) {
    if (LowerCase(std::u16string_view(custom[i]).substr(0, 13)) == u"authorization")
      custom.Delete(i);
  }
  custom.Add(line);
}

void TozkIdHTTP::OnEventStreamWriteEvent(const TIdBytes& ABuffer) {
  // Without a handler the bytes are simply dropped, since TIdEventStream keeps nothing.
  if (!OnSSEMessage) return;
  bool cancel = false;
  OnSSEMessage(this, BytesToRawText(ABuffer), cancel);
  // A cancel disconnects and throws, which unwinds the Get inside GetSSE.
  if (cancel) {
    Disconnect();
    throw EIdConnClosedGracefully();
  }
}

void TozkIdHTTP::GetSSE(const std::u16string& AURL, const std::u16string& aCharset) {
  std::u16string accept = u"text/event-stream";
  // Any non-empty aCharset adds charset=UTF-8 to the Accept value.
  if (!aCharset.empty()) accept += u";charset=UTF-8";
  Request().SetAccept(accept);
  Request().SetCacheControl(u"no-store");
  // The event stream is made once and reused by later GetSSE calls.
  if (!FEventStream) {
    FEventStream = std::make_unique<TIdEventStream>();
    FEventStream->OnWrite = [this](const TIdBytes& ABuffer) { OnEventStreamWriteEvent(ABuffer); };
  }
  try {
    Get(AURL, FEventStream.get());
  } catch (const EIdSilentException&) {
    // The close that a cancel causes, or the server ending the stream. Bytes still buffered
    // belong to the cancelled stream.
    if (TIdIOHandler* io = IOHandler()) io->InputBuffer().Clear();
  }
}
