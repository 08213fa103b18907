// Turning OpenSSL's error queue and SSL_get_error classifications into the exception kinds of
// the TLS layer.
#include "net/ozkIdSSLOpenSSLContext.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <cerrno>

#include "base/ozkFormat.h"
#include "base/ozkText.h"
#include "net/ozkIdSSLOpenSSLInternal.h"
#include "net/ozkIdStack.h"

// ERR_error_string_n cuts the text to fit the 160-byte buffer and ends it with a NUL; the UTF-8
// text is then converted.
std::u16string IdSSLErrorText(unsigned long ACode) {
  char buf[160];
  ERR_error_string_n(ACode, buf, sizeof(buf));
  return UTF8ToUTF16(buf);
}

// ERR_get_error gives the oldest queued code, or 0 when the queue is empty.
unsigned long IdPopSSLErrorCode() {
  unsigned long code = ERR_get_error();
  // Whatever else is queued would make the next SSL_get_error on this thread report a
  // failure that belongs to this one.
  ERR_clear_error();
  return code;
}

std::u16string IdCryptoErrorMessage(const std::u16string& AMessage, unsigned long ACode,
                                    const std::u16string& ADetail) {
  std::u16string text = IdSSLErrorText(ACode);
  // A message "Handshake failed" and code text T give "Handshake failed\r\nT"; an empty message
  // gives T alone.
  text = AMessage.empty() ? text : AMessage + u"\r\n" + text;
  return ADetail.empty() ? text : text + u"\r\n" + ADetail;
}

std::u16string IdSSLErrorMessageOrRaise(const std::u16string& AMessage, int AErrorCode,
                                        int ARetCode, const std::u16string& ADetail) {
  std::u16string prefix = AMessage.empty() ? std::u16string() : AMessage + u"\r\n";
  std::u16string suffix = ADetail.empty() ? std::u16string() : u"\r\n" + ADetail;
  switch (AErrorCode) {
  // RaiseCryptoError never returns, so this case cannot fall into the next one.
  case SSL_ERROR_SSL:
    RaiseCryptoError<EIdOSSLUnderlyingCryptoError>(AMessage, ADetail);
  case SSL_ERROR_SYSCALL:
    // A queued library error takes precedence over the socket-level reading of SSL_ERROR_SYSCALL.
    if (ERR_peek_error() != 0) RaiseCryptoError<EIdOSSLUnderlyingCryptoError>(AMessage, ADetail);
    // A result of 0 here means the peer closed the connection without a close notification.
    if (ARetCode == 0) return prefix + IdSSLMsg::EOFViolation + suffix;
    // Any other result falls through to the generic text below.
    if (ARetCode == -1) IdTLSRaiseLastSocketError();
    break;
  default:
    break;
  }
  // This leaves the queue empty on the non-raising paths as well.
  ERR_clear_error();
  return prefix + IdSSLErrorText(static_cast<unsigned long>(AErrorCode)) + suffix;
}

int IdTLSLastSocketError() {
  // The stack's own error number is preferred; without a stack, errno is translated into the same
  // numbering.
  return GStack ? GStack->WSGetLastError() : IdTranslateErrno(errno);
}

void IdTLSRaiseLastSocketError() {
  // If the stack's raise returns without throwing, the errno-based exception below is thrown
  // instead.
  if (GStack) GStack->RaiseLastSocketError();
  int err = IdTranslateErrno(errno);
  std::u16string msg = Format(u"Socket Error # %d\r\n%s", err, IdSocketErrorText(err));
  // A handle that is not a socket gets its own exception kind.
  if (err == Id_WSAENOTSOCK) throw EIdNotASocket(err, msg);
  throw EIdSocketError(err, msg);
}
