// Declarations shared by the TLS layer's .cpp files only (not part of its interface).
#pragma once

#include <string>

#include "net/ozkIdSSLOpenSSLExceptions.h"

struct x509_st;

// The message for the kind requested for a failed TLS call (ARetCode the call's result,
// AErrorCode its SSL_get_error classification), or the exception that replaces that kind:
// EIdOSSLUnderlyingCryptoError when the library queued its own error, EIdSocketError when the
// socket call beneath failed. The error queue is empty afterwards. A non-empty ADetail (why, in
// plain words) follows the message of whichever kind is raised, after a CR LF.
std::u16string IdSSLErrorMessageOrRaise(const std::u16string& AMessage, int AErrorCode,
                                        int ARetCode, const std::u16string& ADetail = {});
template <typename E>
[[noreturn]] void RaiseSSLError(const std::u16string& AMessage, int AErrorCode, int ARetCode,
                                const std::u16string& ADetail = {}) {
  std::u16string text = IdSSLErrorMessageOrRaise(AMessage, AErrorCode, ARetCode, ADetail);
  throw E(std::move(text), AErrorCode, ARetCode);
}
// Raises E with the first code of the error queue: AMessage, CR LF and the code's text (the
// text alone when AMessage is empty), then CR LF and ADetail when there is one. The error queue
// is empty afterwards.
unsigned long IdPopSSLErrorCode();
std::u16string IdCryptoErrorMessage(const std::u16string& AMessage, unsigned long ACode,
                                    const std::u16string& ADetail = {});
template <typename E>
[[noreturn]] void RaiseCryptoError(const std::u16string& AMessage,
                                   const std::u16string& ADetail = {}) {
  unsigned long code = IdPopSSLErrorCode();
  throw E(IdCryptoErrorMessage(AMessage, code, ADetail), code);
}

// Why the server's certificate was refused, in plain words naming AHost: AResult is the
// verification result (X509_V_ERR_...), ALeaf the server's own certificate when it is known and
// AVerifyDepth the depth limit in force. Empty for X509_V_OK.
std::u16string IdTLSVerifyFailureText(long AResult, const std::u16string& AHost, x509_st* ALeaf,
                                      int AVerifyDepth);

// Raises the calling thread's last socket error as the socket layer does (EIdSocketError with
// the fixed error numbering).
[[noreturn]] void IdTLSRaiseLastSocketError();
// The last socket error in the fixed numbering (10054 connection reset, 10060 timed out...).
int IdTLSLastSocketError();

// Keeps the thread's socket error number (errno) across a callback, so that a failed TLS call's
// socket error is still there when the caller asks for it.
class TIdSocketErrorKeeper {
 public:
  TIdSocketErrorKeeper();
  ~TIdSocketErrorKeeper();

 private:
  int FSaved;
};
