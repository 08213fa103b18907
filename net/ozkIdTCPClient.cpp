/*
 * Keeps a TCP connection's settings in its own fields, and each setter also forwards its value to
 * the attached I/O handler or socket handler. Connect checks host and port and creates a default
 * handler when none is attached. It then pushes every stored setting again and opens the
 * connection, then notifies the intercept, the status event and OnConnected. A failed connect
 * closes the handler, detaches it if it is a managed one, and rethrows.
 */
#include "net/ozkIdTCPClient.h"

#include "net/ozkIdException.h"

TIdTCPClientCustom::TIdTCPClientCustom(TComponent* AOwner) : TIdTCPConnection(AOwner) {}

TIdTCPClientCustom::~TIdTCPClientCustom() = default;

void TIdTCPClientCustom::MakeImplicitClientHandler() {
  // Attached as a managed handler, which is what lets Connect's failure path detach it again
  // through FManagedIOHandler.
  AttachManagedIOHandler(TIdIOHandler::MakeDefaultIOHandler());
  if (FIOHandler) FIOHandler->OnStatus = OnStatus;
}

void TIdTCPClientCustom::Connect() {
  if (Connected()) throw EIdAlreadyConnected();
  // An empty host or a port of 0 counts as unset; both checks run before any handler is created.
  if (FHost.empty()) throw EIdHostRequired();
  if (FPort == 0) throw EIdPortRequired();
  if (!FIOHandler) MakeImplicitClientHandler();
  try {
    if (!FDestination.empty()) FIOHandler->SetDestination(FDestination);
    FIOHandler->SetPort(FPort);
    FIOHandler->SetHost(FHost);
    // Every setting is copied again here because the setters forward only to a handler that
    // existed when they ran; a handler attached later would otherwise keep its own values.
    FIOHandler->SetConnectTimeout(FConnectTimeout);
    FIOHandler->SetReadTimeout(FReadTimeout);
    // Without a socket handler only destination, host, port and time-outs reach the handler.
    if (FSocket) {
      FSocket->SetBoundIP(FBoundIP);
      FSocket->SetBoundPort(FBoundPort);
      FSocket->SetBoundPortMin(FBoundPortMin);
      FSocket->SetBoundPortMax(FBoundPortMax);
      FSocket->SetIPVersion(FIPVersion);
      FSocket->SetReuseSocket(FReuseSocket);
      FSocket->SetUseNagle(FUseNagle);
      FSocket->SetLingerState(FLingerState);
      FSocket->OnBeforeBind = OnBeforeBind;
      FSocket->OnAfterBind = OnAfterBind;
      FSocket->OnSocketAllocated = OnSocketAllocated;
      FSocket->SetAbortSignal(FAbortSignal);
    }
    FIOHandler->Open();
    // The intercept learns of the connection after Open succeeds and before the status and
    // OnConnected notifications.
    if (FIOHandler->Intercept()) FIOHandler->Intercept()->Connect(this);
    DoStatus(hsConnected, {FHost});
    DoOnConnected();
  } catch (...) {
    if (FIOHandler) {
      try {
        FIOHandler->Close();
      } catch (...) {
        // The connect's own error is the one worth reporting.
      }
      // A handler the caller attached stays attached after being closed; only a managed one is
      // dropped, so the next Connect creates a fresh default.
      if (FManagedIOHandler) SetIOHandler(nullptr);
    }
    throw;
  }
}

void TIdTCPClientCustom::Connect(const std::u16string& AHost) {
  SetHost(AHost);
  Connect();
}

// The overloads store host and port through the setters, so later plain Connect calls reuse them.
void TIdTCPClientCustom::Connect(const std::u16string& AHost, uint16_t APort) {
  SetHost(AHost);
  SetPort(APort);
  Connect();
}

// If Connect itself throws, no Disconnect runs here; Connect's own failure path has already closed
// the handler.
std::u16string TIdTCPClientCustom::ConnectAndGetAll() {
  Connect();
  std::u16string result;
  try {
    result = FIOHandler->AllData();
  } catch (...) {
    Disconnect();
    throw;
  }
  Disconnect();
  return result;
}

void TIdTCPClientCustom::DoOnConnected() {
  if (OnConnected) OnConnected(this);
}

// Each setter keeps the value in the field even with no handler attached, so Connect can hand it
// over later.
void TIdTCPClientCustom::SetHost(const std::u16string& AValue) {
  FHost = AValue;
  if (FIOHandler) FIOHandler->SetHost(AValue);
}

void TIdTCPClientCustom::SetPort(uint16_t AValue) {
  FPort = AValue;
  if (FIOHandler) FIOHandler->SetPort(AValue);
}

void TIdTCPClientCustom::SetIPVersion(TIdIPVersion AValue) {
  FIPVersion = AValue;
  if (FSocket) FSocket->SetIPVersion(AValue);
}

void TIdTCPClientCustom::SetConnectTimeout(int AValue) {
  FConnectTimeout = AValue;
  if (FIOHandler) FIOHandler->SetConnectTimeout(AValue);
}

int TIdTCPClientCustom::ReadTimeout() const {
  return FIOHandler ? FIOHandler->ReadTimeout() : FReadTimeout;
}

void TIdTCPClientCustom::SetReadTimeout(int AValue) {
  FReadTimeout = AValue;
  if (FIOHandler) FIOHandler->SetReadTimeout(AValue);
}

void TIdTCPClientCustom::SetBoundIP(const std::u16string& AValue) {
  FBoundIP = AValue;
  if (FSocket) FSocket->SetBoundIP(AValue);
}

void TIdTCPClientCustom::SetBoundPort(uint16_t AValue) {
  FBoundPort = AValue;
  if (FSocket) FSocket->SetBoundPort(AValue);
}

void TIdTCPClientCustom::SetBoundPortMin(uint16_t AValue) {
  FBoundPortMin = AValue;
  if (FSocket) FSocket->SetBoundPortMin(AValue);
}

void TIdTCPClientCustom::SetBoundPortMax(uint16_t AValue) {
  FBoundPortMax = AValue;
  if (FSocket) FSocket->SetBoundPortMax(AValue);
}

TIdReuseSocket TIdTCPClientCustom::ReuseSocket() const {
  return FSocket ? FSocket->ReuseSocket() : FReuseSocket;
}

void TIdTCPClientCustom::SetReuseSocket(TIdReuseSocket AValue) {
  FReuseSocket = AValue;
  if (FSocket) FSocket->SetReuseSocket(AValue);
}

bool TIdTCPClientCustom::UseNagle() const {
  return FSocket ? FSocket->UseNagle() : FUseNagle;
}

void TIdTCPClientCustom::SetUseNagle(bool AValue) {
  FUseNagle = AValue;
  if (FSocket) FSocket->SetUseNagle(AValue);
}

void TIdTCPClientCustom::SetLingerState(int AValue) {
  FLingerState = AValue;
  if (FSocket) FSocket->SetLingerState(AValue);
}
