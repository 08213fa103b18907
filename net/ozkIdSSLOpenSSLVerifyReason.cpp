// Why a server's certificate was refused, in words a person can act on. The library's own text
// for every such failure is "certificate verify failed"; the verification result says which
// check failed, and the certificate says what it claimed.
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <ctime>

#include "base/ozkFormat.h"
#include "base/ozkText.h"
#include "net/ozkIdSSLOpenSSLInternal.h"
#include "net/ozkIdSSLOpenSSLX509.h"

namespace {

// The DNS names and addresses the certificate is for ("other.test, 192.0.2.1"); its common name
// when it has no such names.
std::u16string NamesOf(X509* ACert) {
  std::u16string names;
  auto add = [&](const std::u16string& AName) {
    if (AName.empty()) return;
    if (!names.empty()) names += u", ";
    names += AName;
  };
  // The decoded list belongs to this function and is freed below once read; sans is null when the
  // certificate has no subject-alternative-name extension, and the loop then adds nothing.
  auto* sans =
      static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(ACert, NID_subject_alt_name, nullptr, nullptr));
  for (int i = 0; sans && i < sk_GENERAL_NAME_num(sans); ++i) {
    const GENERAL_NAME* n = sk_GENERAL_NAME_value(sans, i);
    // Only DNS and IP entries count; other kinds of entry, such as email or URI, add nothing.
    if (n->type == GEN_DNS) {
      const ASN1_IA5STRING* s = n->d.dNSName;
      add(UTF8ToUTF16(ASN1_STRING_get0_data(s), static_cast<size_t>(ASN1_STRING_length(s))));
    } else if (n->type == GEN_IPADD) {
      const int len = ASN1_STRING_length(n->d.iPAddress);
      char text[INET6_ADDRSTRLEN] = "";
      // An IP entry holds raw address bytes, 4 for IPv4 and 16 for IPv6; any other length, or a
      // failed conversion, adds nothing.
      if ((len == 4 || len == 16) &&
          inet_ntop(len == 4 ? AF_INET : AF_INET6, ASN1_STRING_get0_data(n->d.iPAddress), text,
                    sizeof text) != nullptr)
        add(UTF8ToUTF16(text));
    }
  }
  GENERAL_NAMES_free(sans);
  // The common name is used only when no DNS or IP entry gave any text, for instance when the
  // certificate names only email addresses.
  if (!names.empty()) return names;
  X509_NAME* subject = X509_get_subject_name(ACert);
  int at = X509_NAME_get_index_by_NID(subject, NID_commonName, -1);
  if (at < 0) return u"no name";
  const ASN1_STRING* cn = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, at));
  return UTF8ToUTF16(ASN1_STRING_get0_data(cn), static_cast<size_t>(ASN1_STRING_length(cn)));
}

} // namespace

std::u16string IdTLSVerifyFailureText(long AResult, const std::u16string& AHost, x509_st* ALeaf,
                                      int AVerifyDepth) {
  // A passing result gives empty text, which callers take as nothing to report.
  if (AResult == X509_V_OK) return std::u16string();
  const std::u16string server = u"The server " + AHost;
  // The leaf is the caller's; the wrapper only reads it.
  const TIdX509 leaf(ALeaf, false);
  const bool haveLeaf = ALeaf != nullptr;
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  switch (AResult) {
  case X509_V_ERR_CERT_HAS_EXPIRED:
    // A leaf already past its end date is named with that date; otherwise the expired certificate
    // must be an issuer's, and the generic chain text is used.
    if (haveLeaf && leaf.NotAfter() < now)
      return server + u" presented a certificate that expired on " + leaf.NotAfterText() + u".";
    return server + u" presented a certificate chain in which an issuer's certificate has expired.";
  case X509_V_ERR_CERT_NOT_YET_VALID:
    if (haveLeaf && leaf.NotBefore() > now)
      return server + u" presented a certificate that is not valid before " + leaf.NotBeforeText() +
             u" (is this computer's clock right?).";
    return server + u" presented a certificate chain in which an issuer's certificate is not "
                    u"valid yet (is this computer's clock right?).";
  case X509_V_ERR_HOSTNAME_MISMATCH:
  case X509_V_ERR_IP_ADDRESS_MISMATCH:
    return server + u" presented a certificate for another host (" +
           (haveLeaf ? NamesOf(ALeaf) : std::u16string(u"unknown names")) + u"), not for " + AHost +
           u".";
  case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    return server + u" presented a self-signed certificate, which is not among the trusted "
                    u"certificates.";
  case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    return server + u" presented a certificate chain whose self-signed root is not among the "
                    u"trusted certificates.";
  // All three results mean the chain could not be traced to a trusted issuer, so they share one
  // text naming the leaf's issuer.
  case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
  case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
  case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    return server + u" presented a certificate from an unknown issuer" +
           (haveLeaf ? u" (" + leaf.Issuer().OneLine + u")" : std::u16string()) +
           u", which is not among the trusted certificates.";
  case X509_V_ERR_CERT_REVOKED:
    return server + u" presented a certificate that its issuer has revoked.";
  case X509_V_ERR_CERT_CHAIN_TOO_LONG:
    // This is the only use of AVerifyDepth, reported as the limit the chain went past.
    return server + Format(u" presented a certificate chain deeper than the verify depth of %d.",
                           AVerifyDepth);
  case X509_V_ERR_APPLICATION_VERIFICATION:
    return server + u" presented a certificate that the verification handler refused.";
  // Any other result falls back to the library's own short text for that code.
  default:
    return server + u" presented a certificate that failed verification: " +
           UTF8ToUTF16(X509_verify_cert_error_string(AResult)) + u".";
  }
}
