#include "net/ozkIdSSLOpenSSL.h"

#include <openssl/ssl.h>

#include <sys/socket.h>
#include <sys/time.h>

#include "base/ozkFormat.h"
#include "base/ozkText.h"
#include "net/ozkIdSSLOpenSSLInternal.h"

// --- TIdSSLIOHandlerSocketBase -----------------------------------------------------------------

TIdSSLIOHandlerSocketBase::TIdSSLIOHandlerSocketBase(TComponent* AOwner)
    : TIdIOHandlerStack(AOwner) {}

TIdSSLIOHandlerSocketBase::~TIdSSLIOHandlerSocketBase() = default;

TIdIOHandlerClass TIdSSLIOHandlerSocketBase::ClassType() {
  static const TIdIOHandlerClassInfo info(u"TIdSSLIOHandlerSocketBase",
                                          TIdIOHandlerStack::ClassType(), nullptr);
  return &info;
}

int TIdSSLIOHandlerSocketBase::ReceiveFromTransport(uint8_t* VBuffer, int ALength) {
  if (fPassThrough) return TIdIOHandlerStack::ReceiveFromTransport(VBuffer, ALength);
  return RecvEnc(VBuffer, ALength);
}

int TIdSSLIOHandlerSocketBase::SendToTransport(const TIdBytes& ABuffer, int AOffset, int ALength) {
  if (fPassThrough) return TIdIOHandlerStack::SendToTransport(ABuffer, AOffset, ALength);
  return SendEnc(ABuffer, AOffset, ALength);
}

// --- TIdSSLIOHandlerSocketOpenSSL --------------------------------------------------------------

TIdSSLIOHandlerSocketOpenSSL::TIdSSLIOHandlerSocketOpenSSL(TComponent* AOwner)
    : TIdSSLIOHandlerSocketBase(AOwner), fxSSLOptions(std::make_unique<TIdSSLOptions>()) {}

TIdSSLIOHandlerSocketOpenSSL::~TIdSSLIOHandlerSocketOpenSSL() {
  // The base destructor closes the socket; the TLS connection goes first so that its close
  // notification still reaches the peer.
  FreeTLS();
}

TIdIOHandlerClass TIdSSLIOHandlerSocketOpenSSL::ClassType() {
  static const TIdIOHandlerClassInfo info(u"TIdSSLIOHandlerSocketOpenSSL",
                                          TIdSSLIOHandlerSocketBase::ClassType(),
                                          &IdCreateIOHandler<TIdSSLIOHandlerSocketOpenSSL>);
  return &info;
}

TStringList& TIdSSLIOHandlerSocketOpenSSL::ALPNProtocols() {
  if (!FALPNProtocols) FALPNProtocols = std::make_unique<TStringList>();
  return *FALPNProtocols;
}

void TIdSSLIOHandlerSocketOpenSSL::SetSSLContext(TIdSSLContext* AContext) {
  FOwnContext.reset();
  fSSLContext = AContext;
}

void TIdSSLIOHandlerSocketOpenSSL::FreeTLS() {
  if (fSSLSocket) {
    // A socket closed behind our back may already carry another connection under its number.
    if (!BindingAllocated()) fSSLSocket->SocketClosed();
    fSSLSocket.reset();
  }
  fSSLLayerClosed = true;
  FOwnContext.reset();
  fSSLContext = nullptr;
}

void TIdSSLIOHandlerSocketOpenSSL::Close() {
  FreeTLS();
  TIdSSLIOHandlerSocketBase::Close();
}

void TIdSSLIOHandlerSocketOpenSSL::PrepareTLSContext(TIdSSLCtxMode ACtxMode) {
  const TIdSSLOptions& o = *fxSSLOptions;
  auto ctx = std::make_unique<TIdSSLContext>();
  ctx->Parent = this;
  ctx->Settings = o.Settings();
  ctx->fVerifyOn = static_cast<bool>(OnVerifyPeer);
  ctx->fStatusInfoOn = OnStatusInfo || OnStatusInfoEx;
  if (FALPNProtocols) ctx->FALPNProtocols.Assign(*FALPNProtocols);
  ctx->SetUpContext(ACtxMode);
  FOwnContext = std::move(ctx);
  fSSLContext = FOwnContext.get();
}

void TIdSSLIOHandlerSocketOpenSSL::ConnectToPeer() {
  if (!fSSLContext) {
    try {
      PrepareTLSContext(sslCtxClient);
    } catch (const EIdOSSLCouldNotLoadSSLLibrary&) {
      if (!fPassThrough) throw; // a plain connection does not need the library
    }
  }
  bool passThrough = fPassThrough;
  fPassThrough = true;
  try {
    TIdSSLIOHandlerSocketBase::ConnectToPeer();
  } catch (...) {
    fPassThrough = passThrough;
    throw;
  }
  fPassThrough = passThrough;
  DoBeforeConnect();
  StartSSL();
}

void TIdSSLIOHandlerSocketOpenSSL::StartSSL() {
  if (!fPassThrough) OpenTLSConnection();
}

void TIdSSLIOHandlerSocketOpenSSL::OpenTLSConnection() {
  if (!fSSLContext) throw EIdOSSLCouldNotLoadSSLLibrary(IdSSLMsg::CouldNotLoadSSLLibrary);
  if (!fSSLSocket) fSSLSocket = std::make_unique<TIdSSLSocket>(this);
  fSSLSocket->fSSLContext = fSSLContext;
  fSessionReused = false;
  // Beneath TLS a read may block inside the library, past the handler's own readability wait,
  // so the socket itself must give up at some point even when the handler waits forever.
  SetSocketTimeouts(ReadTimeout() < 1 ? SocketTimeoutWithoutReadTimeout : ReadTimeout());
  // TLS writes are whole records from the handler's buffer, so coalescing small segments only
  // delays: where the client sends the handshake's last flight (a resumed TLS 1.2 session, TLS
  // 1.3 with a server that sends no ticket) the request behind it would wait for the server's
  // delayed acknowledgement, 40 ms here.
  Binding()->SetUseNagle(false);
  TIdSSLMode mode = fSSLContext->Settings.Mode;
  bool server = mode == sslmServer || (mode != sslmClient && fIsPeer);
  if (server) {
    fSSLSocket->Accept(Binding()->Handle());
  } else {
    // The peer at the far end is the host of URIToCheck, else Host, whether or not a proxy
    // tunnels to it: the certificate must name that host. The server name sent with the
    // handshake is the same, except that without URIToCheck a tunnel through transparent
    // proxies names the last enabled proxy of the chain.
    std::u16string target = FURIToCheck.empty() ? std::u16string() : IdURLHost(FURIToCheck);
    if (target.empty()) target = Host();
    std::u16string serverName = target;
    if (FURIToCheck.empty())
      if (const TIdCustomTransparentProxy* proxy = EnabledTransparentProxy())
        serverName = proxy->LastEnabledProxy()->Host();
    fSSLSocket->fHostName = serverName;
    fSSLSocket->fVerifyHost = target;
    // No resumption where a verification handler must see the certificate of every
    // connection (a resumed session shows none), nor where folders of trusted certificates are
    // read at each verification (a session verified then says nothing of what they hold now).
    bool cacheable = !OnVerifyPeer && fSSLContext->Settings.VerifyDirs.empty();
    fSSLSocket->fSessionKey = cacheable ? SessionCacheKey(target, serverName) : std::string();
    fSSLSocket->Connect(Binding()->Handle());
    fSessionReused = fSSLSocket->SessionReused();
  }
  fSSLLayerClosed = false;
  fPassThrough = false;
}

void TIdSSLIOHandlerSocketOpenSSL::SetPassThrough(bool AValue) {
  if (fPassThrough == AValue) return;
  if (!AValue) {
    if (BindingAllocated()) {
      if (!fSSLContext) throw EIdOSSLCouldNotLoadSSLLibrary(IdSSLMsg::CouldNotLoadSSLLibrary);
      OpenTLSConnection();
    }
  } else if (fSSLSocket && fSSLSocket->SSL()) {
    fSSLSocket->Shutdown();
    fSSLLayerClosed = true;
    SetSocketTimeouts(PlainSocketTimeout());
    Binding()->SetUseNagle(UseNagle());
  }
  fPassThrough = AValue;
}

void TIdSSLIOHandlerSocketOpenSSL::AfterAccept() {
  TIdSSLIOHandlerSocketBase::AfterAccept();
  fIsPeer = true;
  if (!fPassThrough) {
    if (!fSSLContext) PrepareTLSContext(sslCtxServer);
    OpenTLSConnection();
  }
}

int TIdSSLIOHandlerSocketOpenSSL::RecvEnc(uint8_t* VBuffer, int ALength) {
  if (!fSSLSocket) return 0;
  for (;;) {
    int r = fSSLSocket->Recv(VBuffer, ALength);
    if (r > 0) return r;
    switch (fSSLSocket->GetTLSError(r)) {
    case SSL_ERROR_WANT_READ:
    case SSL_ERROR_WANT_WRITE:
      continue;
    case SSL_ERROR_ZERO_RETURN:
      fSSLLayerClosed = true;
      return 0;
    case SSL_ERROR_SSL:
      // A peer that ends the TCP connection without a close notification ends the stream,
      // as it did before the library started to report it as an error; the HTTP layer's
      // framing still tells a cut-off body from a complete one.
      if (fSSLSocket->ConsumeUnexpectedEOF()) return 0;
      return r;
    default:
      return r;
    }
  }
}

int TIdSSLIOHandlerSocketOpenSSL::SendEnc(const TIdBytes& ABuffer, int AOffset, int ALength) {
  if (!fSSLSocket) return 0;
  int total = 0;
  while (ALength > 0) {
    int r = fSSLSocket->Send(ABuffer, AOffset, ALength);
    if (r > 0) {
      total += r;
      AOffset += r;
      ALength -= r;
      continue;
    }
    switch (fSSLSocket->GetTLSError(r)) {
    case SSL_ERROR_WANT_READ:
    case SSL_ERROR_WANT_WRITE:
      continue;
    case SSL_ERROR_ZERO_RETURN:
      return 0;
    default:
      return r;
    }
  }
  return total;
}

int TIdSSLIOHandlerSocketOpenSSL::TranslateTransportError(int AResult) {
  if (fPassThrough) return TIdSSLIOHandlerSocketBase::TranslateTransportError(AResult);
  int err = fSSLSocket ? fSSLSocket->GetTLSError(AResult) : SSL_ERROR_SYSCALL;
  if (err == SSL_ERROR_NONE) return 0;
  if (err == SSL_ERROR_SYSCALL) return TIdSSLIOHandlerSocketBase::TranslateTransportError(-1);
  RaiseSSLError<EIdOpenSSLAPISSLError>(std::u16string(), err, AResult);
}

void TIdSSLIOHandlerSocketOpenSSL::RaiseTransportError(int AErr) {
  if (fPassThrough || AErr == Id_WSAECONNABORTED || AErr == Id_WSAECONNRESET ||
      AErr == Id_WSAESHUTDOWN) {
    TIdSSLIOHandlerSocketBase::RaiseTransportError(AErr);
    return;
  }
  // A socket error number (a send that timed out) has no classification of its own; its
  // socket message says what happened.
  if (AErr >= Id_WSAEINTR)
    throw EIdOpenSSLAPISSLError(GStack->WSTranslateSocketErrorMsg(AErr), SSL_ERROR_SYSCALL, AErr);
  RaiseSSLError<EIdOpenSSLAPISSLError>(
      std::u16string(), fSSLSocket ? fSSLSocket->GetTLSError(AErr) : SSL_ERROR_SYSCALL, AErr);
}

bool TIdSSLIOHandlerSocketOpenSSL::Readable(int AMSec) {
  if (fPassThrough) return TIdSSLIOHandlerSocketBase::Readable(AMSec);
  if (!fSSLSocket) return false;
  if (fSSLSocket->Pending() > 0) return true;
  return TIdSSLIOHandlerSocketBase::Readable(AMSec);
}

std::string TIdSSLIOHandlerSocketOpenSSL::SessionCacheKey(const std::u16string& ATarget,
                                                          const std::u16string& AServerName) const {
  // Everything that decides whom the handshake trusts and what it offers: a session made under
  // other settings must not stand in for a handshake under these.
  const TIdSSLSettings& st = fSSLContext->Settings;
  std::u16string key =
      ATarget + u'\n' + AServerName + u'\n' + IntToStr(Port()) + u'\n' + st.RootCertFile + u'\n' +
      st.VerifyDirs + u'\n' + st.CertFile + u'\n' + st.KeyFile + u'\n' + st.CipherList + u'\n' +
      st.CurveList + u'\n' +
      Format(u"%d %d %d %d %d %s", static_cast<int>(st.Method),
             static_cast<int>(st.SSLVersions.Bits()), static_cast<int>(st.VerifyMode.Bits()),
             st.VerifyDepth, static_cast<int>(fSSLContext->APILevel()),
             UIntToStr(fSSLContext->TrustGeneration()));
  for (const std::u16string& p : fSSLContext->FALPNProtocols) key += u'\n' + p;
  return UTF16ToUTF8(key);
}

bool TIdSSLIOHandlerSocketOpenSSL::SessionReused() const {
  return fSessionReused;
}

std::u16string TIdSSLIOHandlerSocketOpenSSL::GetALPNProtocol() const {
  return fSSLSocket ? fSSLSocket->ALPNProtocol() : std::u16string();
}

std::u16string TIdSSLIOHandlerSocketOpenSSL::GetSSLVersion() const {
  return fSSLSocket ? fSSLSocket->SSLProtocolVersion() : std::u16string();
}

std::unique_ptr<TIdSSLIOHandlerSocketBase> TIdSSLIOHandlerSocketOpenSSL::Clone() {
  auto io = std::make_unique<TIdSSLIOHandlerSocketOpenSSL>();
  io->SetSSLOptions(*fxSSLOptions);
  if (FALPNProtocols) io->SetALPNProtocols(*FALPNProtocols);
  io->SetURIToCheck(FURIToCheck);
  // Only the events that are set here are set there: a set verification event changes what
  // the library is asked to do.
  if (OnStatusInfo || OnStatusInfoEx)
    io->OnStatusInfo = [this](const std::u16string& AMsg) { DoStatusInfo(AMsg); };
  if (OnStatusInfoEx)
    io->OnStatusInfoEx = [this](TComponent*, const ssl_st* ASSL, int AWhere, int ARet,
                                const std::u16string& AType, const std::u16string& AMsg) {
      OnStatusInfoEx(this, ASSL, AWhere, ARet, AType, AMsg);
    };
  io->OnGetPassword = [this](std::u16string& APassword) { DoGetPassword(APassword); };
  io->OnGetPasswordEx = [this](TComponent*, std::u16string& VPassword, bool AIsWrite) {
    DoGetPasswordEx(VPassword, AIsWrite);
  };
  if (OnVerifyPeer)
    io->OnVerifyPeer = [this](TIdX509* ACert, bool AOk, int ADepth, int AError) {
      return DoVerifyPeer(ACert, AOk, ADepth, AError);
    };
  return io;
}

void TIdSSLIOHandlerSocketOpenSSL::DoBeforeConnect() {
  if (OnBeforeConnect) OnBeforeConnect(this);
}

void TIdSSLIOHandlerSocketOpenSSL::DoStatusInfo(const std::u16string& AMsg) {
  if (OnStatusInfo) OnStatusInfo(AMsg);
}

void TIdSSLIOHandlerSocketOpenSSL::DoGetPassword(std::u16string& APassword) {
  if (OnGetPassword) OnGetPassword(APassword);
}

void TIdSSLIOHandlerSocketOpenSSL::DoGetPasswordEx(std::u16string& VPassword, bool AIsWrite) {
  if (OnGetPasswordEx) OnGetPasswordEx(this, VPassword, AIsWrite);
}

bool TIdSSLIOHandlerSocketOpenSSL::DoVerifyPeer(TIdX509* ACertificate, bool AOk, int ADepth,
                                                int AError) {
  if (OnVerifyPeer) return OnVerifyPeer(ACertificate, AOk, ADepth, AError);
  return true;
}

std::u16string TIdSSLIOHandlerSocketOpenSSL::GetPassword(bool AIsWrite) {
  std::u16string password;
  DoGetPasswordEx(password, AIsWrite);
  if (password.empty()) DoGetPassword(password);
  return password;
}

void TIdSSLIOHandlerSocketOpenSSL::StatusInfo(const std::u16string& AStatusStr) {
  DoStatusInfo(AStatusStr);
}

void TIdSSLIOHandlerSocketOpenSSL::StatusInfoEx(const ssl_st* ASSL, int AWhere, int ARet,
                                                const std::u16string& AStatusStr,
                                                const std::u16string& AType,
                                                const std::u16string& AMsg) {
  DoStatusInfo(AStatusStr);
  if (OnStatusInfoEx) OnStatusInfoEx(this, ASSL, AWhere, ARet, AType, AMsg);
}

bool TIdSSLIOHandlerSocketOpenSSL::VerifyPeer(TIdX509* ACertificate, bool AOk, int ADepth,
                                              int AError) {
  return DoVerifyPeer(ACertificate, AOk, ADepth, AError);
}
