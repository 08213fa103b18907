/*
 * Tests the OpenSSL-backed TLS layer from its option objects up to a connected client handler,
 * mostly against the in-process test TLS server from support/ozkTestTLS.h. TFiles writes the test
 * CA and client credentials once per process. NewClient builds a handler the way the request
 * executor does, and Verifying adds peer verification on top of it, so most handler tests differ
 * only in server options and a few settings. The API level, the library and provider folders and
 * the loaded providers are process-wide. TAPILevelGuard and explicit path resets put them back,
 * and the legacy-provider test depends on the order of its two connects.
 */
#include "net/ozkIdSSLOpenSSL.h"

#include <gtest/gtest.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <atomic>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <regex>
#include <set>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>

#include "base/ozkFormat.h"
#include "base/ozkStream.h"
#include "base/ozkText.h"
#include "net/ozkIdSSLOpenSSLInternal.h" // the error helpers under test
#include "net/ozkIdTCPClient.h"
#include "net/ozkSocket_Classes.h"
#include "support/ozkTestTLS.h"

using namespace ozktest;

namespace {

// Test files shared by the whole suite: the test CA and client credentials.
struct TFiles {
  // The certificate and key files are written into this directory, so it has to live as long as
  // any path handed out below; it is a member of the static TFiles for that reason.
  TTestTempDir Dir;
  // Paths are kept as UTF-16 strings because every TIdSSLOptions setter used here takes that form.
  std::u16string CA, ClientChain, ClientKey, ClientKeyEncrypted, ClientP12, ClientP12Legacy;
  TFiles() {
    const auto& pki = TTestPKI::Get();
    CA = Dir.WriteFile("ca.pem", pki.CA.CertPEM());
    ClientChain = Dir.WriteFile("client.pem", pki.Client.ChainPEM());
    ClientKey = Dir.WriteFile("client.key", pki.Client.KeyPEM());
    // ClientCertificateFromPEMAndPKCS12 supplies "k3y-pass" through the password events, and it
    // gives "wrong" to get the key-loading failure.
    ClientKeyEncrypted = Dir.WriteFile("client-enc.key", pki.Client.KeyPEM("k3y-pass"));
    // The upper-case extension is deliberate: the handler has to recognise a PKCS#12 file whatever
    // the case of ".p12".
    ClientP12 = Dir.WriteFile("client.P12", pki.Client.PKCS12("p12-pass"));
    // The second argument asks for the older PKCS#12 format, which
    // LegacyPKCS12NeedsTheLegacyProviderAtLevel30 can read only with the legacy provider loaded.
    ClientP12Legacy = Dir.WriteFile("legacy.PFX", pki.Client.PKCS12("old-pass", true));
  }
  // A function-local static is built on first use and only once, even when tests run threads, so
  // every test reads the same files.
  static const TFiles& Get() {
    static const TFiles files;
    return files;
  }
};

// A client handler set up the way the request executor sets one up.
std::unique_ptr<TIdSSLIOHandlerSocketOpenSSL> NewClient(uint16_t APort,
                                                        const std::u16string& AHost = u"localhost",
                                                        TIdSSLVersion AMethod = sslvTLSv1_2) {
  auto io = std::make_unique<TIdSSLIOHandlerSocketOpenSSL>();
  // Pass-through off makes Open do the TLS handshake at once. With it on, the handler connects in
  // plain text, as SwitchingPassThroughOnAConnectedHandler shows.
  io->SetPassThrough(false);
  // A single method also narrows the allowed set to that one version, so these clients speak
  // exactly TLS 1.2 unless a test passes another method.
  io->SSLOptions().SetMethod(AMethod);
  io->SSLOptions().SetMode(sslmClient);
  io->SetHost(AHost);
  io->SetPort(APort);
  // A bound of 5000 ms turns a stalled server into a failure instead of a hang.
  // SwitchingPassThroughOnAConnectedHandler checks that this value reaches the socket.
  io->SetReadTimeout(5000);
  return io;
}

// Without this call a client does no peer verification at all, which the "verification off" loop
// in VerificationChecksChainExpiryAndHostName relies on. Depth 10 leaves room for the deepest test
// chain, where the CA sits at depth 2.
void Verifying(TIdSSLIOHandlerSocketOpenSSL& io, int ADepth = 10) {
  io.SSLOptions().SetRootCertFile(TFiles::Get().CA);
  io.SSLOptions().SetVerifyMode({sslvrfPeer});
  io.SSLOptions().SetVerifyDepth(ADepth);
}

// Message of the exception raised by AConnect, with its kind checked.
template <typename E, typename F> std::u16string MessageOf(F&& AConnect) {
  // E is caught before std::exception, so the expected kind wins even when it derives from
  // std::exception. Both failure paths return an empty string, so the caller's message checks fail
  // as well instead of reading garbage.
  try {
    AConnect();
  } catch (const E& e) {
    return e.Message();
  } catch (const std::exception& e) {
    ADD_FAILURE() << "unexpected exception kind: " << typeid(e).name() << ": " << e.what();
    return u"";
  }
  ADD_FAILURE() << "no exception";
  return u"";
}

int SocketTimeoutMs(TIdSSLIOHandlerSocketOpenSSL& io, int AOption) {
  timeval tv{};
  socklen_t len = sizeof(tv);
  // tv starts zeroed, so if getsockopt fails the result is 0 ms rather than stack contents.
  getsockopt(io.Binding()->Handle(), SOL_SOCKET, AOption, &tv, &len);
  // The timeval is turned into milliseconds: {5, 0} gives 5000 and {0, 300000} gives 300.
  return static_cast<int>(tv.tv_sec * 1000 + tv.tv_usec / 1000);
}

// Exposes the transport error operations.
class TProbeHandler : public TIdSSLIOHandlerSocketOpenSSL {
 public:
  using TIdSSLIOHandlerSocketOpenSSL::RaiseTransportError;
  using TIdSSLIOHandlerSocketOpenSSL::TranslateTransportError;
};

// Restores the process-wide API level after a test changed it.
struct TAPILevelGuard {
  // The level is captured when the guard is built, before the test changes it. The destructor
  // restores it even when an ASSERT leaves the test early.
  TIdSSLAPIVersion Saved = IdOpenSSLAPIVersion();
  ~TAPILevelGuard() { IdOpenSSLSetAPIVersion(Saved); }
};

} // namespace

// --- Options and context ------------------------------------------------------------------------

TEST(TIdSSLOptions, MethodAndVersionsAreCoupled) {
  TIdSSLOptions o;
  // A fresh options object allows TLS 1.0 only; method and set start in agreement.
  EXPECT_EQ(o.Method(), sslvTLSv1);
  EXPECT_EQ(o.SSLVersions(), TIdSSLVersions{sslvTLSv1});
  o.SetMethod(sslvSSLv23);
  // sslvSSLv23 as the method means every version, yet it is never itself a member of the set.
  EXPECT_EQ(o.SSLVersions(), IdAllSSLVersions);
  EXPECT_FALSE(o.SSLVersions().Contains(sslvSSLv23));
  o.SetMethod(sslvTLSv1_2);
  EXPECT_EQ(o.SSLVersions(), TIdSSLVersions{sslvTLSv1_2});

  // The coupling works the other way too: a one-version set makes that version the method, and two
  // or more versions make the method sslvSSLv23.
  o.SetSSLVersions({sslvTLSv1_3});
  EXPECT_EQ(o.Method(), sslvTLSv1_3);
  o.SetSSLVersions({sslvTLSv1_2, sslvTLSv1_3});
  EXPECT_EQ(o.Method(), sslvSSLv23);
  EXPECT_EQ(o.SSLVersions(), (TIdSSLVersions{sslvTLSv1_2, sslvTLSv1_3}));
  // sslvSSLv23 inside a set with other versions is dropped, leaving {TLSv1_1}. The next check
  // accepts either TLSv1_1 or sslvSSLv23 as the method, so only the set is pinned.
  o.SetSSLVersions({sslvSSLv23, sslvTLSv1_1});
  EXPECT_EQ(o.Method(), sslvTLSv1_1 == o.Method() ? sslvTLSv1_1 : sslvSSLv23);
  EXPECT_EQ(o.SSLVersions(), TIdSSLVersions{sslvTLSv1_1});
  o.SetSSLVersions({sslvSSLv23});
  EXPECT_EQ(o.Method(), sslvSSLv23);
  EXPECT_EQ(o.SSLVersions(), IdAllSSLVersions);

  TIdSSLOptions copy;
  o.SetVerifyMode({sslvrfPeer, sslvrfClientOnce});
  o.SetCipherList(u"ECDHE");
  o.SetLegacyProvider(true);
  // Assign copies the coupled pair as well as the verify mode, cipher list and legacy flag set
  // just above.
  copy.Assign(o);
  EXPECT_EQ(copy.Method(), sslvSSLv23);
  EXPECT_EQ(copy.SSLVersions(), IdAllSSLVersions);
  EXPECT_EQ(copy.VerifyMode().Bits(), 1u | 4u); // SSL_VERIFY_PEER | SSL_VERIFY_CLIENT_ONCE
  EXPECT_EQ(copy.CipherList(), u"ECDHE");
  EXPECT_TRUE(copy.LegacyProvider());
}

// The settings were copied field by field in three places (options, handler to context, an
// unused context clone); a field dropped from one copy went unnoticed. Every setting set to a
// value of its own must arrive in the copy and in the context the handler prepares.
TEST(TIdSSLOptions, EverySettingReachesTheCopyAndTheContext) {
  const TFiles& files = TFiles::Get();
  TTestTempDir dirs;
  TIdSSLOptions o;
  o.SetRootCertFile(files.CA);
  o.SetCertFile(files.ClientChain);
  o.SetKeyFile(files.ClientKey);
  o.SetSSLVersions({sslvTLSv1_2, sslvTLSv1_3});
  o.SetMode(sslmClient);
  o.SetVerifyMode({sslvrfPeer, sslvrfClientOnce});
  o.SetVerifyDepth(7);
  // VerifyDirs gets a real directory, so loading it during Open below succeeds.
  o.SetVerifyDirs(UTF8ToUTF16(dirs.Path()));
  o.SetCipherList(u"HIGH:!aNULL");
  o.SetCurveList(u"P-256:X25519");
  // Level 1.1 differs from the default, so a copy that dropped it would fail the comparison that
  // follows.
  o.SetAPIVersion(sslvAPI_1_1);
  TIdSSLOptions copy;
  copy.Assign(o);
  EXPECT_TRUE(copy.Settings() == o.Settings());
  EXPECT_FALSE(copy.Settings() == TIdSSLOptions().Settings());
  // Only DHParamsFile differs after this, so the inequality shows that Settings equality looks at
  // this field too.
  copy.SetDHParamsFile(u"dh.pem");
  EXPECT_FALSE(copy.Settings() == o.Settings()); // the comparison sees every field

  TTestTLSServer server({}, EchoBehaviour());
  auto io = NewClient(server.Port());
  io->SSLOptions().Assign(o);
  io->Open();
  ASSERT_NE(io->SSLContext(), nullptr);
  // After Open the context holds the very settings of the handler's options, so the handler must
  // pass every field on when it prepares the context.
  EXPECT_TRUE(io->SSLContext()->Settings == o.Settings());
  io->Close();
}

TEST(TIdSSLContext, ALPNWireList) {
  TStringList names{u"h2", u"", u"http/1.1"};
  // Each non-empty name becomes a length byte followed by its bytes, and empty names are skipped:
  // "h2" gives 2,'h','2' and "http/1.1" gives 8 followed by its 8 characters, 12 bytes in all.
  TIdBytes wire = TIdSSLContext::ALPNWireList(names);
  const uint8_t expected[] = {2, 'h', '2', 8, 'h', 't', 't', 'p', '/', '1', '.', '1'};
  EXPECT_EQ(wire, TIdBytes(std::begin(expected), std::end(expected)));
  EXPECT_TRUE(TIdSSLContext::ALPNWireList(TStringList{u"", u""}).empty());
  // One byte per character in the 8-bit code page.
  EXPECT_EQ(TIdSSLContext::ALPNWireList(TStringList{u"\u00e9t\u00e9"}),
            (TIdBytes{3, 0xE9, 't', 0xE9}));
  try {
    // 256 characters cannot be described by a one-byte length, whose largest value is 255.
    TIdSSLContext::ALPNWireList(TStringList{std::u16string(256, u'a')});
    FAIL() << "a 256-byte name was accepted";
  } catch (const EIdException&) {
    FAIL() << "must be a plain exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Error Updating ALPN Protocols");
  }
}

TEST(TIdSSLContext, ProtocolLimitsAndMethodSubstitutionFollowTheAPILevel) {
  TAPILevelGuard guard;
  // Each call builds a fresh client context from a method and an allowed set, so only the API
  // level in force differs between the cases.
  auto setUp = [](TIdSSLVersion AMethod, TIdSSLVersions AVersions) {
    auto ctx = std::make_unique<TIdSSLContext>();
    ctx->Settings.Method = AMethod;
    ctx->Settings.SSLVersions = AVersions;
    ctx->SetUpContext(sslCtxClient);
    return ctx;
  };
  IdOpenSSLSetAPIVersion(sslvAPI_1_1);
  EXPECT_EQ(TIdSSLContext::MinProtocolVersion({sslvTLSv1, sslvTLSv1_1}), TLS1_1_VERSION);
  EXPECT_EQ(TIdSSLContext::MinProtocolVersion({sslvTLSv1}), TLS1_VERSION);
  EXPECT_EQ(TIdSSLContext::MaxProtocolVersion(0x1010100FUL), TLS1_3_VERSION);
  EXPECT_EQ(TIdSSLContext::MaxProtocolVersion(0x1010007FUL), TLS1_2_VERSION);
  // The version-flexible method takes the limits.
  auto c1 = setUp(sslvTLSv1_3, {sslvTLSv1, sslvTLSv1_1, sslvTLSv1_3});
  // With the version-flexible method the limits come from the set: the lowest member counted here
  // is TLS 1.1 and the highest is TLS 1.3.
  EXPECT_EQ(SSL_CTX_get_min_proto_version(c1->Context()), TLS1_1_VERSION);
  EXPECT_EQ(SSL_CTX_get_max_proto_version(c1->Context()), TLS1_3_VERSION);
  // Settings.Mode was never assigned; SetUpContext(sslCtxClient) filled it in from the role it was
  // given.
  EXPECT_EQ(c1->Settings.Mode, sslmClient); // an unassigned mode became the context's role
  // Several versions at level 1.1 mean the TLS 1.2 method, which ignores the limits.
  auto c2 = setUp(sslvSSLv23, {sslvTLSv1_1, sslvTLSv1_2, sslvTLSv1_3});
  // Min and max are both TLS 1.2, even though the set names 1.1 and 1.3, because the chosen method
  // fixes the version.
  EXPECT_EQ(SSL_CTX_get_min_proto_version(c2->Context()), TLS1_2_VERSION);
  EXPECT_EQ(SSL_CTX_get_max_proto_version(c2->Context()), TLS1_2_VERSION);

  // Level 1.0: no limits; the allowed set only toggles the per-version options.
  IdOpenSSLSetAPIVersion(sslvAPI_1_0);
  auto c3 = setUp(sslvSSLv23, {sslvTLSv1_2, sslvTLSv1_3});
  // A minimum of 0 means no lower limit was set on the context.
  EXPECT_EQ(SSL_CTX_get_min_proto_version(c3->Context()), 0);
  uint64_t opts = SSL_CTX_get_options(c3->Context());
  // TLS 1.0 and 1.1 are outside the allowed set, so their "no" options are on, while 1.2 and 1.3
  // stay open.
  EXPECT_TRUE(opts & SSL_OP_NO_TLSv1);
  EXPECT_TRUE(opts & SSL_OP_NO_TLSv1_1);
  EXPECT_FALSE(opts & SSL_OP_NO_TLSv1_2);
  EXPECT_FALSE(opts & SSL_OP_NO_TLSv1_3);
  // SSLv2 has no method to select, so set-up fails with the get-method error.
  EXPECT_THROW(setUp(sslvSSLv2, {sslvSSLv2}), EIdOSSLGetMethodError);
  TIdSSLContext noMode;
  // A context that was never set up has no mode, and choosing a method needs one.
  EXPECT_THROW(noMode.SelectTLSMethod(sslvTLSv1_2), EIdOSSLModeNotSet);
  // sslvAPIDefault leaves the level alone.
  IdOpenSSLSetAPIVersion(sslvAPIDefault);
  EXPECT_EQ(IdOpenSSLAPIVersion(), sslvAPI_1_0);
}

// The level lived in a process-wide variable that every handler wrote and every context set-up
// read, while the context's own field was never read: two clients with different levels on two
// threads got each other's protocol limits. Each context now follows its own settings.
TEST(TIdSSLContext, EachContextFollowsItsOwnAPILevel) {
  TAPILevelGuard guard;
  IdOpenSSLSetAPIVersion(sslvAPI_1_0);
  // Every call builds a local context with its own level, so the result can only change with that
  // level if nothing process-wide leaks in.
  auto minimumOf = [](TIdSSLAPIVersion ALevel) {
    TIdSSLContext ctx;
    ctx.Settings.Method = sslvTLSv1_3;
    ctx.Settings.SSLVersions = {sslvTLSv1, sslvTLSv1_1, sslvTLSv1_3};
    ctx.Settings.APIVersion = ALevel;
    ctx.SetUpContext(sslCtxClient);
    // Level 1.1 sets the lower protocol limit; level 1.0 leaves it open.
    return SSL_CTX_get_min_proto_version(ctx.Context());
  };
  EXPECT_EQ(minimumOf(sslvAPI_1_1), TLS1_1_VERSION);
  EXPECT_EQ(minimumOf(sslvAPI_1_0), 0);
  // sslvAPIDefault resolves to the process-wide level, which is 1.0 from the line at the top of
  // this test.
  EXPECT_EQ(minimumOf(sslvAPIDefault), 0); // the process-wide default, 1.0 here
  EXPECT_EQ(IdOpenSSLAPIVersion(), sslvAPI_1_0);

  std::atomic<int> wrong{0};
  auto client = [&](TIdSSLAPIVersion ALevel, int AExpected) {
    // Two threads each build 200 contexts with opposite levels; a single minimum matching the
    // other thread's level counts as wrong.
    for (int i = 0; i < 200; ++i)
      if (minimumOf(ALevel) != AExpected) ++wrong;
  };
  std::thread a(client, sslvAPI_1_1, TLS1_1_VERSION);
  std::thread b(client, sslvAPI_1_0, 0);
  a.join();
  b.join();
  EXPECT_EQ(wrong.load(), 0);

  // Through the handler: its options' level reaches its context and nothing else.
  TTestTLSServer server({}, EchoBehaviour());
  auto io = NewClient(server.Port());
  io->SSLOptions().SetAPIVersion(sslvAPI_3_0);
  io->Open();
  // The level set on the options reaches this handler's context, while the process-wide level
  // stays at 1.0.
  EXPECT_EQ(io->SSLContext()->APILevel(), sslvAPI_3_0);
  EXPECT_EQ(IdOpenSSLAPIVersion(), sslvAPI_1_0);
  io->Close();
}

TEST(TIdSSLContext, LibraryOptionsSetTheProcessWideValues) {
  TAPILevelGuard guard;
  std::u16string exe = IdExecutableFolder();
  // The folder is reported with a trailing slash, and the test binary lives under tests/net.
  EXPECT_TRUE(EndsText(u"/tests/net/", exe)) << UTF16ToUTF8(exe);
  TozkOpenSSLClient_Options o;
  o.SetAPIVersion(oslAPI_1_1);
  o.SetLibPath(oslpCustomPath);
  o.SetLibPathCustom(u"/opt/ssl");
  IdOpenSSLApplyLibraryOptions(o);
  // Applying the options leaves the process-wide level untouched; the level is only mapped by
  // IdSSLAPIVersionOf for each handler to use.
  EXPECT_EQ(IdOpenSSLAPIVersion(), guard.Saved); // the level is no process-wide value
  EXPECT_EQ(IdSSLAPIVersionOf(o.APIVersion()), sslvAPI_1_1);
  // A custom folder gains a trailing slash: "/opt/ssl" becomes "/opt/ssl/".
  EXPECT_EQ(IdOpenSSLLibPath(), u"/opt/ssl/");
  // The legacy provider's folder was left at oslpNone, which resolves to the executable's folder.
  EXPECT_EQ(IdOpenSSLLegacyProviderLibPath(), exe); // oslpNone: the executable's folder
  o.SetAPIVersion(oslAPI_3_0);
  o.SetLibPath(oslpNone);
  o.LegacyProvider().SetLibPath(oslpCustomPath);
  o.LegacyProvider().SetLibPathCustom(u"/opt/legacy/");
  IdOpenSSLApplyLibraryOptions(o);
  EXPECT_EQ(IdOpenSSLAPIVersion(), guard.Saved);
  EXPECT_EQ(IdSSLAPIVersionOf(o.APIVersion()), sslvAPI_3_0);
  EXPECT_EQ(IdOpenSSLLibPath(), u"/opt/ssl/"); // oslpNone leaves the library folder
  // A custom folder that already ends in a slash is kept as it is.
  EXPECT_EQ(IdOpenSSLLegacyProviderLibPath(), u"/opt/legacy/");
  o.SetLibPath(oslpDefaultFolder);
  IdOpenSSLApplyLibraryOptions(o);
  // oslpDefaultFolder means the executable's folder.
  EXPECT_EQ(IdOpenSSLLibPath(), exe);
  // The folders are process-wide, so they are cleared before later tests load anything from them.
  IdOpenSSLSetLibPath(u"");
  IdOpenSSLSetLegacyProviderLibPath(u"");
}

TEST(TIdSSLContext, SetUpFailuresAndTheSharedTrustStore) {
  // Configure runs between choosing TLS 1.2 and SetUpContext, so any exception set-up raises
  // leaves make() and reaches the EXPECT_THROW.
  auto make = [](auto AConfigure) {
    auto ctx = std::make_unique<TIdSSLContext>();
    ctx->Settings.Method = sslvTLSv1_2;
    AConfigure(*ctx);
    ctx->SetUpContext(sslCtxClient);
    return ctx;
  };
  EXPECT_THROW(make([](TIdSSLContext& c) { c.Settings.CipherList = u"NO-SUCH-CIPHER"; }),
               EIdOSSLSettingCipherError);
  EXPECT_THROW(make([](TIdSSLContext& c) { c.Settings.CurveList = u"NoSuchCurve"; }),
               EIdOSSLSettingCurveListError);
  std::u16string msg = MessageOf<EIdOSSLLoadingCertError>(
      [&] { make([](TIdSSLContext& c) { c.Settings.CertFile = u"/nonexistent/c.pem"; }); });
  // The message is the fixed text, CR LF, then the library's error line, which starts with
  // "error:" and here includes the system's reason for the missing file.
  EXPECT_TRUE(StartsText(u"Could not load certificate.\r\nerror:", msg)) << UTF16ToUTF8(msg);
  EXPECT_NE(msg.find(u"No such file or directory"), std::u16string::npos);
  TTestTempDir dir;
  // Text that is not PEM serves as a broken file both for the root certificates and for the DH
  // parameters.
  std::u16string junk = dir.WriteFile("junk.pem", "not a certificate");
  EXPECT_THROW(make([&](TIdSSLContext& c) { c.Settings.RootCertFile = junk; }),
               EIdOSSLLoadingRootCertError);
  EXPECT_THROW(make([&](TIdSSLContext& c) { c.Settings.DHParamsFile = junk; }),
               EIdOSSLLoadingDHParamsError);
  // A key that does not belong to the certificate.
  std::u16string otherKey = dir.WriteFile("other.key", TTestPKI::Get().OtherHost.KeyPEM());
  // The key belongs to the OtherHost certificate, so it does not match the client chain and
  // loading the key fails.
  EXPECT_THROW(make([&](TIdSSLContext& c) {
                 c.Settings.CertFile = TFiles::Get().ClientChain;
                 c.Settings.KeyFile = otherKey;
               }),
               EIdOSSLLoadingKeyError);
  // Each raise took its codes off this thread's error queue. The checks of ERR_peek_error in
  // TIdSSLErrors rely on starting from an empty queue.
  EXPECT_EQ(ERR_peek_error(), 0u) << "a raised error leaves nothing queued";

  // Contexts without trusted certificates of their own share one loaded default store.
  auto a = make([](TIdSSLContext&) {});
  auto b = make([](TIdSSLContext&) {});
  // Both contexts point at one X509_STORE, so the default trust store is loaded once and shared.
  EXPECT_EQ(SSL_CTX_get_cert_store(a->Context()), SSL_CTX_get_cert_store(b->Context()));
  auto c = make([](TIdSSLContext& x) { x.Settings.RootCertFile = TFiles::Get().CA; });
  // A context with its own root file gets a store of its own, and its CA does not leak into the
  // shared one.
  EXPECT_NE(SSL_CTX_get_cert_store(c->Context()), SSL_CTX_get_cert_store(a->Context()));
}

TEST(TIdSSLErrors, ChoosingTheExceptionKind) {
  // SSL_ERROR_SSL: the library's own error, whatever kind was asked for.
  ERR_raise(ERR_LIB_SSL, SSL_R_CERTIFICATE_VERIFY_FAILED);
  unsigned long code = ERR_peek_error();
  try {
    RaiseSSLError<EIdOSSLConnectError>(u"Error connecting with SSL.", SSL_ERROR_SSL, -1);
  } catch (const EIdOSSLUnderlyingCryptoError& e) {
    // The exception carries the queued library code, not the SSL_ERROR_SSL classification.
    EXPECT_EQ(e.ErrorCode(), code);
    EXPECT_EQ(e.Message(), u"Error connecting with SSL.\r\n" + IdSSLErrorText(code));
  }
  EXPECT_EQ(ERR_peek_error(), 0u);
  // SSL_ERROR_SYSCALL with a queued code: also the library's error; without a message the
  // text stands alone.
  ERR_raise(ERR_LIB_SSL, SSL_R_UNEXPECTED_EOF_WHILE_READING);
  code = ERR_peek_error();
  // With an empty message the library text stands without a leading CR LF.
  EXPECT_EQ(MessageOf<EIdOSSLUnderlyingCryptoError>(
                [] { RaiseSSLError<EIdOpenSSLAPISSLError>(u"", SSL_ERROR_SYSCALL, -1); }),
            IdSSLErrorText(code));
  // SSL_ERROR_SYSCALL, result 0, nothing queued: the requested kind with the EOF text.
  try {
    RaiseSSLError<EIdOSSLConnectError>(u"Error connecting with SSL.", SSL_ERROR_SYSCALL, 0);
  } catch (const EIdOSSLConnectError& e) {
    EXPECT_EQ(e.Message(),
              u"Error connecting with SSL.\r\nEOF was observed that violates the protocol");
    // With nothing queued, ErrorCode holds the classification and RetCode the call's result.
    EXPECT_EQ(e.ErrorCode(), SSL_ERROR_SYSCALL);
    EXPECT_EQ(e.RetCode(), 0);
  }
  // SSL_ERROR_SYSCALL, result -1: the socket error beneath.
  for (auto [err, number] : {std::pair{ECONNRESET, 10054}, std::pair{ETIMEDOUT, 10060}}) {
    // errno is what the raise reads. The test expects ECONNRESET to become 10054 and ETIMEDOUT
    // 10060, and the message to begin with "Socket Error #", that number and CR LF.
    errno = err;
    try {
      RaiseSSLError<EIdOSSLConnectError>(u"x", SSL_ERROR_SYSCALL, -1);
    } catch (const EIdSocketError& e) {
      EXPECT_EQ(e.LastError(), number);
      EXPECT_TRUE(StartsText(u"Socket Error # " + IntToStr(number) + u"\r\n", e.Message()));
    }
  }
  // Any other classification: the requested kind with the library's text for the number.
  try {
    // WANT_X509_LOOKUP is neither SSL nor SYSCALL, so the requested accept kind is kept and its
    // code is the classification itself.
    RaiseSSLError<EIdOSSLAcceptError>(u"Error accepting connection with SSL.",
                                      SSL_ERROR_WANT_X509_LOOKUP, -1);
  } catch (const EIdOSSLAcceptError& e) {
    EXPECT_EQ(e.Message(), u"Error accepting connection with SSL.\r\n" +
                               IdSSLErrorText(SSL_ERROR_WANT_X509_LOOKUP));
    EXPECT_EQ(e.ErrorCode(), SSL_ERROR_WANT_X509_LOOKUP);
  }
  // Cryptography errors: the message, CR LF and the code's text.
  ERR_raise(ERR_LIB_X509, X509_R_CERT_ALREADY_IN_HASH_TABLE);
  code = ERR_peek_error();
  try {
    // RaiseCryptoError takes no classification and reads the top code from the queue.
    RaiseCryptoError<EIdOSSLLoadingKeyError>(u"Could not load key, check password.");
  } catch (const EIdOSSLLoadingKeyError& e) {
    EXPECT_EQ(e.ErrorCode(), code);
    EXPECT_EQ(e.Message(), u"Could not load key, check password.\r\n" + IdSSLErrorText(code));
    EXPECT_LE(IdSSLErrorText(code).size(), 159u);
  }
}

// --- Handshake, data and verification against the test server ---------------------------------

TEST(TIdSSLIOHandlerSocketOpenSSL, HandshakeDataBothWaysSNIAndCipherLine) {
  TTestTLSServer server({}, EchoBehaviour());
  auto io = NewClient(server.Port());
  std::vector<std::u16string> status;
  io->OnStatusInfo = [&](const std::u16string& AMsg) { status.push_back(AMsg); };
  bool beforeConnect = false;
  // The event fires with the socket already allocated but before the handshake, and it receives
  // the handler itself.
  io->OnBeforeConnect = [&](TIdSSLIOHandlerSocketOpenSSL* s) {
    beforeConnect = s == io.get() && s->BindingAllocated();
  };
  io->Open();
  EXPECT_TRUE(beforeConnect);
  EXPECT_FALSE(io->PassThrough());
  EXPECT_EQ(io->GetSSLVersion(), u"TLSv1.2");
  io->WriteLn(u"hello over TLS");
  EXPECT_EQ(io->ReadLn(), u"hello over TLS");
  // 100000 bytes span several TLS records, since a record carries at most 16384 bytes of data, so
  // writing and reading must both cross record boundaries.
  TIdBytes big(100000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = TestPatternByte(i);
  io->Write(big);
  TIdBytes back;
  io->ReadBytes(back, static_cast<int>(big.size()), false);
  EXPECT_EQ(back, big);
  io->Close();

  ASSERT_TRUE(server.WaitForConnections(1));
  auto info = server.Connections()[0];
  EXPECT_TRUE(info.HandshakeOK) << info.HandshakeError;
  // The host name given to the handler is sent as SNI.
  EXPECT_EQ(info.SNI, "localhost");
  EXPECT_EQ(info.Version, "TLSv1.2");
  EXPECT_TRUE(info.PeerClosedCleanly) << "Close sends the close notification";
  auto cipherLine = std::find_if(status.begin(), status.end(), [](const std::u16string& s) {
    return StartsText(u"Cipher: ", s);
  });
  ASSERT_NE(cipherLine, status.end());
  std::string line = UTF16ToUTF8(*cipherLine);
  // Each field of the status line is followed by "; ", including the last, and the version matches
  // the TLS 1.2 method of NewClient.
  EXPECT_TRUE(std::regex_match(line, std::regex("Cipher: name = [A-Z0-9-]+; description = [^;]+; "
                                                "bits = [0-9]+; version = TLSv1\\.2; ")))
      << line;
  // The server's cipher name appears in the client's line, so both sides report the same cipher.
  EXPECT_NE(line.find(info.Cipher), std::string::npos);
}

TEST(TIdSSLIOHandlerSocketOpenSSL, StatusEventsAndURIToCheckNameTheServer) {
  TTestTLSServer server({}, EchoBehaviour());
  auto io = NewClient(server.Port(), u"127.0.0.1", sslvTLSv1_3);
  io->SetURIToCheck(u"https://user@localhost:" + IntToStr(server.Port()) + u"/v1/models");
  std::vector<std::u16string> lines, types;
  io->OnStatusInfo = [&](const std::u16string& AMsg) { lines.push_back(AMsg); };
  io->OnStatusInfoEx = [&](TComponent*, const ssl_st*, int, int, const std::u16string& AType,
                           const std::u16string&) { types.push_back(AType); };
  io->Open();
  EXPECT_EQ(io->GetSSLVersion(), u"TLSv1.3");
  io->Close();
  ASSERT_TRUE(server.WaitForConnections(1));
  EXPECT_EQ(server.Connections()[0].SNI, "localhost");
  ASSERT_GE(lines.size(), 2u);
  EXPECT_TRUE(StartsText(u"SSL status: \"", lines.front()));
  EXPECT_EQ(lines.front().back(), u'"');
  // Exactly one handshake start is counted, while "done" and "loop" events may come more than
  // once.
  EXPECT_EQ(std::count(types.begin(), types.end(), u"Handshake Start"), 1);
  EXPECT_GE(std::count(types.begin(), types.end(), u"Handshake Done"), 1);
  EXPECT_GE(std::count(types.begin(), types.end(), u"Connect Loop"), 1);
}

TEST(TIdSSLIOHandlerSocketOpenSSL, VerificationChecksChainExpiryAndHostName) {
  const auto& pki = TTestPKI::Get();
  struct TCase {
    const TTestCertificate* Cert;
    std::u16string Host;
    std::u16string URIToCheck;
    bool Accepted;
    int ExpectedError;  // verification error seen at depth 0 when rejected
    std::string Reason; // what the message says after the library's text
  };
  // Every rejection read "certificate verify failed", whatever the reason was.
  const TCase cases[] = {
      {&pki.Localhost, u"localhost", u"", true, 0, ""},
      {&pki.Localhost, u"127.0.0.1", u"", true, 0, ""}, // IP address in the certificate
      // A valid certificate for another name is no proof of talking to this host.
      {&pki.OtherHost, u"localhost", u"", false, X509_V_ERR_HOSTNAME_MISMATCH,
       "The server localhost presented a certificate for another host (other.test), not for "
       "localhost."},
      {&pki.Localhost, u"127.0.0.1", u"https://other.test/", false, X509_V_ERR_HOSTNAME_MISMATCH,
       "The server other.test presented a certificate for another host (localhost, 127.0.0.1, "
       "::1), not for other.test."},
      {&pki.OtherHost, u"127.0.0.1", u"https://other.test/", true, 0, ""},
      {&pki.SelfSigned, u"localhost", u"", false, X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT,
       "The server localhost presented a self-signed certificate, which is not among the trusted "
       "certificates."},
      {&pki.Expired, u"localhost", u"", false, X509_V_ERR_CERT_HAS_EXPIRED,
       "The server localhost presented a certificate that expired on "},
      {&pki.NotYetValid, u"localhost", u"", false, X509_V_ERR_CERT_NOT_YET_VALID,
       "The server localhost presented a certificate that is not valid before "},
      {&pki.UnknownIssuer, u"localhost", u"", false, X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY,
       "The server localhost presented a certificate from an unknown issuer (/CN=ozk Untrusted "
       "Root CA), which is not among the trusted certificates."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Cert->Subject() + " via " + UTF16ToUTF8(c.Host) + " " +
                 UTF16ToUTF8(c.URIToCheck));
    // Each case runs without and with an event, so the outcome and message must not depend on a
    // handler being installed.
    for (bool withEvent : {false, true}) {
      TTestTLSServerOptions options;
      options.Certificate = c.Cert;
      TTestTLSServer server(options, EchoBehaviour());
      auto io = NewClient(server.Port(), c.Host);
      Verifying(*io);
      io->SetURIToCheck(c.URIToCheck);
      std::vector<int> errors;
      if (withEvent)
        io->OnVerifyPeer = [&](TIdX509* ACert, bool AOk, int ADepth, int AError) {
          EXPECT_NE(ACert->Certificate(), nullptr);
          // Only depth-0 failures are collected, because the expected error concerns the server's
          // own certificate.
          if (!AOk && ADepth == 0) errors.push_back(AError);
          return AOk;
        };
      if (c.Accepted) {
        EXPECT_NO_THROW(io->Open());
        EXPECT_TRUE(errors.empty());
      } else {
        // A rejection arrives as the library's error kind. Its message is the connect text, CR LF,
        // the library's "certificate verify failed", CR LF, then the reason.
        std::u16string msg = MessageOf<EIdOSSLUnderlyingCryptoError>([&] { io->Open(); });
        EXPECT_TRUE(StartsText(u"Error connecting with SSL.\r\n", msg)) << UTF16ToUTF8(msg);
        const size_t lib = msg.find(u"certificate verify failed\r\n");
        ASSERT_NE(lib, std::u16string::npos) << UTF16ToUTF8(msg);
        // 27 is the length of "certificate verify failed\r\n", 25 characters plus CR LF. Comparing
        // only c.Reason.size() characters lets the expiry cases ignore the date that follows.
        EXPECT_EQ(UTF16ToUTF8(msg.substr(lib + 27, c.Reason.size())), c.Reason);
        if (withEvent) {
          EXPECT_NE(std::find(errors.begin(), errors.end(), c.ExpectedError), errors.end());
        }
      }
      io->Close();
    }
  }

  // Verification off: whatever the server presents is accepted.
  for (const TTestCertificate* cert : {&pki.SelfSigned, &pki.Expired, &pki.OtherHost}) {
    // NewClient leaves verification off, so even self-signed, expired and wrongly named
    // certificates are accepted here.
    TTestTLSServerOptions options;
    options.Certificate = cert;
    TTestTLSServer server(options, EchoBehaviour());
    auto io = NewClient(server.Port());
    EXPECT_NO_THROW(io->Open()) << cert->Subject();
    io->Close();
  }
}

TEST(TIdSSLIOHandlerSocketOpenSSL, VerifyFailureTextsNameTheHostAndTheReason) {
  const auto& pki = TTestPKI::Get();
  struct TCase {
    long Result;
    x509_st* Leaf;
    std::u16string Text;
  };
  const TCase cases[] = {
      {X509_V_OK, pki.Localhost.X509(), u""},
      {X509_V_ERR_CERT_REVOKED, pki.Localhost.X509(),
       u"The server api.test presented a certificate that its issuer has revoked."},
      // The leaf is still valid, so an issuer above it is what expired.
      {X509_V_ERR_CERT_HAS_EXPIRED, pki.Localhost.X509(),
       u"The server api.test presented a certificate chain in which an issuer's certificate has "
       u"expired."},
      {X509_V_ERR_HOSTNAME_MISMATCH, nullptr,
       u"The server api.test presented a certificate for another host (unknown names), not for "
       u"api.test."},
      {X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN, nullptr,
       u"The server api.test presented a certificate chain whose self-signed root is not among "
       u"the trusted certificates."},
      {X509_V_ERR_APPLICATION_VERIFICATION, nullptr,
       u"The server api.test presented a certificate that the verification handler refused."},
      {X509_V_ERR_INVALID_PURPOSE, nullptr,
       u"The server api.test presented a certificate that failed verification: unsuitable "
       u"certificate purpose."},
  };
  // With X509_V_OK the text is empty. A null leaf leaves the certificate's names unknown, and a
  // valid leaf with CERT_HAS_EXPIRED means an issuer expired.
  for (const TCase& c : cases)
    EXPECT_EQ(IdTLSVerifyFailureText(c.Result, u"api.test", c.Leaf, 3), c.Text) << c.Result;
}

TEST(TIdSSLIOHandlerSocketOpenSSL, VerifyDepthLimitAndPeerCertificate) {
  const auto& pki = TTestPKI::Get();
  struct TCase {
    const TTestCertificate* Cert;
    int Depth;
    bool Accepted;
  };
  // With a verification event every certificate deeper than VerifyDepth is rejected; the
  // issuing CA sits at depth 1, an intermediate pushes it to depth 2.
  const TCase cases[] = {{&pki.Localhost, 0, false},
                         {&pki.Localhost, 1, true},
                         {&pki.ViaIntermediate, 1, false},
                         {&pki.ViaIntermediate, 2, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Depth);
    TTestTLSServerOptions options;
    options.Certificate = c.Cert;
    TTestTLSServer server(options, EchoBehaviour());
    auto io = NewClient(server.Port());
    Verifying(*io, c.Depth);
    int maxDepth = -1;
    // maxDepth records the deepest certificate the event was asked about, including the ones it
    // rejects.
    io->OnVerifyPeer = [&](TIdX509*, bool AOk, int ADepth, int) {
      maxDepth = std::max(maxDepth, ADepth);
      return AOk;
    };
    if (c.Accepted) {
      ASSERT_NO_THROW(io->Open());
      // The peer certificate stays available from the TLS socket after Open.
      TIdX509* peer = io->SSLSocket()->PeerCert();
      ASSERT_NE(peer, nullptr);
      EXPECT_EQ(peer->Subject().OneLine, u"/CN=localhost");
      // With an intermediate, the leaf's issuer is the first certificate of its chain; otherwise
      // the test CA signed it.
      const auto& issuer = c.Cert->Chain().empty() ? pki.CA : c.Cert->Chain()[0];
      EXPECT_EQ(peer->Issuer().OneLine, UTF8ToUTF16(issuer.Subject()));
      // A 32-byte SHA-256 digest shown as two hex characters per byte with a separator between
      // bytes gives 32 × 3 − 1 = 95 characters.
      EXPECT_EQ(peer->FingerprintAsString(dgSHA256).size(), 32u * 3 - 1);
      EXPECT_EQ(peer->SignatureType(), u"ecdsa-with-SHA256");
      EXPECT_LT(peer->NotBefore(), peer->NotAfter());
      EXPECT_EQ(peer->Version(), 2);
      EXPECT_EQ(peer->DisplayInfo().Count(), 6);
    } else {
      std::u16string msg = MessageOf<EIdOSSLUnderlyingCryptoError>([&] { io->Open(); });
      EXPECT_TRUE(EndsText(Format(u"The server localhost presented a certificate chain deeper "
                                  u"than the verify depth of %d.",
                                  c.Depth),
                           msg))
          << UTF16ToUTF8(msg);
    }
    // Even a rejected chain reached the event at the configured depth, so the event saw the
    // certificate that broke the limit.
    EXPECT_GE(maxDepth, c.Depth);
    io->Close();
  }
  // An event may overrule the library: accepting everything lets a self-signed server through.
  TTestTLSServerOptions options;
  options.Certificate = &pki.SelfSigned;
  TTestTLSServer server(options, EchoBehaviour());
  auto io = NewClient(server.Port());
  Verifying(*io);
  // Returning true regardless of AOk overrules the library's self-signed error.
  io->OnVerifyPeer = [](TIdX509*, bool, int, int) { return true; };
  EXPECT_NO_THROW(io->Open());
}

TEST(TIdSSLIOHandlerSocketOpenSSL, TLS13OnlyServerRefusesATLS12Client) {
  TTestTLSServerOptions options;
  options.MinVersion = TLS1_3_VERSION;
  TTestTLSServer server(options, EchoBehaviour());
  auto io = NewClient(server.Port(), u"localhost", sslvTLSv1_2);
  // The library classifies the failure as its own error, so the connect kind gives way.
  std::u16string msg = MessageOf<EIdOSSLUnderlyingCryptoError>([&] { io->Open(); });
  EXPECT_TRUE(StartsText(u"Error connecting with SSL.\r\nerror:", msg)) << UTF16ToUTF8(msg);
  io->Close();
  // Close after a failed Open releases both the context and the TLS socket, so the next Open
  // starts from the new options.
  EXPECT_EQ(io->SSLContext(), nullptr);
  EXPECT_EQ(io->SSLSocket(), nullptr);
  ASSERT_TRUE(server.WaitForConnections(1));
  EXPECT_FALSE(server.Connections()[0].HandshakeOK);

  // The same handler connects once the options allow TLS 1.3: Close left nothing behind.
  io->SSLOptions().SetMethod(sslvTLSv1_3);
  ASSERT_NO_THROW(io->Open());
  EXPECT_EQ(io->GetSSLVersion(), u"TLSv1.3");
}

TEST(TIdSSLIOHandlerSocketOpenSSL, ThroughTheTCPClient) {
  TTestTLSServer server({}, EchoBehaviour());
  TTestTLSServerOptions only13;
  only13.MinVersion = TLS1_3_VERSION;
  TTestTLSServer server13(only13, EchoBehaviour());
  TIdSSLIOHandlerSocketOpenSSL io;
  io.SetPassThrough(false);
  io.SSLOptions().SetMethod(sslvTLSv1_2);
  TIdTCPClient client;
  client.SetIOHandler(&io);
  client.SetHost(u"localhost");
  // A read time-out of 0 is the client's default, and the checks after the reconnect below look at
  // what it gives the socket.
  client.SetReadTimeout(0);
  client.SetPort(server13.Port());
  EXPECT_THROW(client.Connect(), EIdOSSLUnderlyingCryptoError);
  EXPECT_FALSE(client.Connected());
  // A failed Connect through the TCP client tidies up the same way a failed handler Open does.
  EXPECT_EQ(io.SSLContext(), nullptr) << "the failed handshake left its context behind";
  EXPECT_EQ(io.SSLSocket(), nullptr);

  client.SetPort(server.Port());
  client.Connect();
  // A read time-out of 0 puts a 30000 ms bound on the socket rather than leaving it unbounded.
  EXPECT_EQ(SocketTimeoutMs(io, SO_RCVTIMEO), 30000); // read time-out 0 from the client
  client.IOHandler()->WriteLn(u"via the client");
  EXPECT_EQ(client.IOHandler()->ReadLn(), u"via the client");
  client.Disconnect();
  ASSERT_TRUE(server.WaitForConnections(1));
  EXPECT_TRUE(server.Connections()[0].PeerClosedCleanly);
}

TEST(TIdSSLIOHandlerSocketOpenSSL, ALPNNegotiation) {
  TTestTLSServerOptions options;
  options.ALPN = {"http/1.1"};
  TTestTLSServer server(options, EchoBehaviour());
  auto io = NewClient(server.Port());
  // The client offers h2 first, and the server, knowing only http/1.1, picks that one.
  io->ALPNProtocols().Add(u"h2");
  io->ALPNProtocols().Add(u"http/1.1");
  io->Open();
  EXPECT_EQ(io->GetALPNProtocol(), u"http/1.1");
  io->Close();
  auto plain = NewClient(server.Port());
  plain->Open();
  // A client that offers nothing gets an empty protocol name.
  EXPECT_EQ(plain->GetALPNProtocol(), u"");
  plain->Close();
  ASSERT_TRUE(server.WaitForConnections(2));
  std::multiset<std::string> selected; // connections are listed as they end, in any order
  for (const auto& info : server.Connections()) selected.insert(info.ALPN);
  EXPECT_EQ(selected, (std::multiset<std::string>{"", "http/1.1"}));
}

TEST(TIdSSLIOHandlerSocketOpenSSL, ClientCertificateFromPEMAndPKCS12) {
  const TFiles& files = TFiles::Get();
  TTestTLSServerOptions options;
  options.RequireClientCert = true;
  TTestTLSServer server(options, EchoBehaviour());
  // AEx picks between the extended password event, which also reports AIsWrite, and the plain one.
  auto connect = [&](const std::u16string& ACert, const std::u16string& AKey,
                     const std::u16string& APassword, bool AEx) {
    auto io = NewClient(server.Port());
    io->SSLOptions().SetCertFile(ACert);
    io->SSLOptions().SetKeyFile(AKey);
    std::vector<bool> asked;
    if (AEx)
      io->OnGetPasswordEx = [&](TComponent*, std::u16string& VPassword, bool AIsWrite) {
        asked.push_back(AIsWrite);
        VPassword = APassword;
      };
    else
      io->OnGetPassword = [&](std::u16string& VPassword) { VPassword = APassword; };
    io->Open();
    io->WriteLn(u"ping");
    EXPECT_EQ(io->ReadLn(), u"ping");
    if (AEx) {
      EXPECT_FALSE(asked.empty());
      // Every request for a password came with AIsWrite false.
      EXPECT_EQ(std::count(asked.begin(), asked.end(), true), 0) << "keys are only read";
    }
  };
  connect(files.ClientChain, files.ClientKey, u"", false);
  connect(files.ClientChain, files.ClientKeyEncrypted, u"k3y-pass", false);
  // One PKCS#12 file serves as both certificate and key, opened with its own password.
  connect(files.ClientP12, files.ClientP12, u"p12-pass", true); // ".P12" in capitals
  ASSERT_TRUE(server.WaitForConnections(3));
  for (const auto& info : server.Connections())
    EXPECT_EQ(info.ClientSubject, "/CN=ozk test client");

  // A wrong password on a PEM key fails as a key-loading error with the "check password" text.
  std::u16string msg = MessageOf<EIdOSSLLoadingKeyError>(
      [&] { connect(files.ClientChain, files.ClientKeyEncrypted, u"wrong", false); });
  EXPECT_TRUE(StartsText(u"Could not load key, check password.\r\n", msg));
  // A wrong PKCS#12 password fails while the certificate file is read, so the kind is the
  // certificate error.
  EXPECT_THROW(connect(files.ClientP12, files.ClientP12, u"wrong", true), EIdOSSLLoadingCertError);
}

TEST(TIdSSLIOHandlerSocketOpenSSL, LegacyPKCS12NeedsTheLegacyProviderAtLevel30) {
  TAPILevelGuard guard;
  const TFiles& files = TFiles::Get();
  TTestTLSServerOptions options;
  options.RequireClientCert = true;
  TTestTLSServer server(options, EchoBehaviour());
  auto connect = [&](bool ALegacy) {
    auto io = NewClient(server.Port());
    io->SSLOptions().SetCertFile(files.ClientP12Legacy);
    io->SSLOptions().SetKeyFile(files.ClientP12Legacy);
    // Level 3.0 is the one the test name ties to the legacy provider; the level is set on each
    // handler, not process-wide.
    io->SSLOptions().SetAPIVersion(sslvAPI_3_0);
    io->SSLOptions().SetLegacyProvider(ALegacy);
    io->OnGetPassword = [](std::u16string& VPassword) { VPassword = u"old-pass"; };
    io->Open();
    EXPECT_EQ(io->SSLContext()->APILevel(), sslvAPI_3_0);
    io->Close();
  };
  // The providers stay loaded for the process once loaded, so this order matters.
  EXPECT_THROW(connect(false), EIdOSSLLoadingCertError);
  // A folder without the provider module must not stop the load.
  IdOpenSSLSetLegacyProviderLibPath(u"/nonexistent/folder");
  EXPECT_NO_THROW(connect(true)) << "a folder without the module falls back to the library's";
}

// --- Reading, closing and time-outs ------------------------------------------------------------

TEST(TIdSSLIOHandlerSocketOpenSSL, ReadableReportsBytesHeldByTheTLSLayer) {
  // The server writes 1000 bytes as a single record and then stays connected until shutdown, so no
  // close ends the reads early.
  TTestTLSServer server({}, [&](TTestTLSConnection& c) {
    c.WritePattern(1000); // one record
    c.WaitForServerShutdown();
  });
  auto io = NewClient(server.Port());
  io->SetRecvBufferSize(10);
  io->Open();
  TIdBytes first;
  io->ReadBytes(first, 10, false);
  // The record was read from the socket whole: nothing is left there, 990 bytes wait in TLS.
  EXPECT_EQ(io->SSLSocket()->Pending(), 990);
  EXPECT_FALSE(io->Binding()->Readable(0));
  // The handler's Readable also counts what the TLS layer holds, so it sees the 990 bytes the
  // socket no longer has.
  EXPECT_TRUE(io->Readable(0));
  TIdBytes rest;
  io->ReadBytes(rest, 990, false);
  // rest[989] is byte 10 + 989 = 999 of the stream, the last one the server wrote.
  EXPECT_EQ(rest[989], TestPatternByte(999));
  // All 1000 bytes were taken and the server is still waiting, so nothing becomes readable within
  // 50 ms.
  EXPECT_FALSE(io->Readable(50));
}

TEST(TIdSSLIOHandlerSocketOpenSSL, CloseNotifyAndAbruptCloseEndTheStream) {
  for (TTestTLSEnd end : {TTestTLSEnd::CloseNotify, TTestTLSEnd::Abrupt}) {
    SCOPED_TRACE(end == TTestTLSEnd::CloseNotify ? "close_notify" : "abrupt");
    TTestTLSServer server({}, SendBytesBehaviour(50000, end, 3000));
    auto io = NewClient(server.Port());
    io->Open();
    TMemoryStream all;
    // A count of -1 with true reads until the peer ends the connection, by close notification or
    // by closing abruptly.
    io->ReadStream(&all, -1, true); // until the peer closes
    ASSERT_EQ(all.Size(), 50000);
    EXPECT_EQ(all.Memory()[49999], TestPatternByte(49999));
    // Either ending counts as a graceful close, and afterwards the handler reports itself
    // disconnected.
    EXPECT_TRUE(io->ClosedGracefully());
    EXPECT_FALSE(io->Connected());

    // A counted read that the peer cuts short: the bytes so far, then "closed gracefully".
    TTestTLSServer server2({}, SendBytesBehaviour(5000, end));
    auto io2 = NewClient(server2.Port());
    io2->Open();
    TMemoryStream part;
    // 6000 bytes were asked for and the peer sent 5000, so the read throws, while the 5000 bytes
    // already read stay in the stream.
    EXPECT_THROW(io2->ReadStream(&part, 6000), EIdConnClosedGracefully);
    EXPECT_EQ(part.Position(), 5000);
  }
}

TEST(TIdSSLIOHandlerSocketOpenSSL, AResetPeerGivesSocketErrorsNotASignal) {
  TTestTLSServer server({}, [](TTestTLSConnection& c) {
    char b[8];
    // The server reads the client's first byte and then resets the connection.
    if (c.Read(b, 1) == 1) c.ResetConnection();
  });
  auto io = NewClient(server.Port());
  io->Open();
  io->Write(TIdBytes{'a'});
  // The reset makes the socket readable, so once this returns, the writes below meet a dead
  // connection.
  ASSERT_TRUE(io->Binding()->Readable(5000)) << "the reset never arrived";
  // The failed write is a socket error and closes the handler, whose close notification then
  // meets a dead socket without further harm.
  TIdBytes data(1000, 'x');
  try {
    // The first writes may still land in local buffers, so several are tried. On POSIX a write to
    // a reset socket can raise SIGPIPE, which ends the process by default, so only an exception
    // lets this test pass.
    for (int i = 0; i < 3; ++i) io->Write(data);
    ADD_FAILURE() << "writes to a reset connection succeeded";
  } catch (const EIdSocketError& e) {
    // These are the three closing numbers that RaiseTransportError also raises as socket errors.
    EXPECT_TRUE(e.LastError() == 10053 || e.LastError() == 10054 || e.LastError() == 10058)
        << e.LastError();
  }
  EXPECT_FALSE(io->Connected());
}

TEST(TIdSSLIOHandlerSocketOpenSSL, SocketTimeOutsUnderTLS) {
  TTestTLSServer server({}, [&](TTestTLSConnection& c) {
    // A record header without its body: the client's socket is readable but TLS stalls.
    const uint8_t header[] = {0x17, 0x03, 0x03, 0x00, 0x40};
    c.WriteRaw(header, sizeof(header));
    c.WaitForServerShutdown();
  });
  // Both 0 and -1 mean no read time-out, and each sets the fixed fallback on both socket
  // directions.
  for (int readTimeout : {0, -1}) {
    auto io = NewClient(server.Port());
    io->SetReadTimeout(readTimeout);
    io->Open();
    EXPECT_EQ(SocketTimeoutMs(*io, SO_RCVTIMEO),
              TIdIOHandlerStack::SocketTimeoutWithoutReadTimeout);
    EXPECT_EQ(SocketTimeoutMs(*io, SO_SNDTIMEO),
              TIdIOHandlerStack::SocketTimeoutWithoutReadTimeout);
  }
  auto io = NewClient(server.Port());
  io->SetReadTimeout(300);
  io->Open();
  EXPECT_EQ(SocketTimeoutMs(*io, SO_RCVTIMEO), 300);
  // The header arrives without its body, so the TLS read blocks on a socket that has data.
  ASSERT_TRUE(io->Binding()->Readable(5000)) << "the partial record never arrived";
  // The socket's own limit ends the stalled TLS read as a read time-out, not a hang.
  TIdBytes b;
  // The 300 ms socket limit ends the blocked TLS read, and the handler reports it as a read
  // time-out.
  EXPECT_THROW(io->ReadBytes(b, 1), EIdReadTimeout);
}

TEST(TIdSSLIOHandlerSocketOpenSSL, SwitchingPassThroughOnAConnectedHandler) {
  TTestTLSServerOptions options;
  options.StartTLS = true;
  TTestTLSServer server(options, [](TTestTLSConnection& c) {
    // The server returns early unless the first TLS data is exactly "x" followed by CR LF.
    if (c.ReadExactly(3) != "x\r\n") return;
    c.Write("y\n");
    // Exchange the close notifications, then go on in plain text.
    SSL_shutdown(c.SSL());
    char buf[16];
    while (SSL_read(c.SSL(), buf, sizeof(buf)) > 0) {
    }
    c.WriteRaw("plain\n", 6);
  });
  auto io = NewClient(server.Port());
  auto noDelay = [&] {
    int on = 0;
    socklen_t len = sizeof on;
    getsockopt(io->Binding()->Handle(), IPPROTO_TCP, TCP_NODELAY, &on, &len);
    return on != 0;
  };
  io->SetPassThrough(true); // connect in plain text
  io->Open();
  EXPECT_EQ(io->SSLSocket(), nullptr);
  // Plain connections leave Nagle on.
  EXPECT_FALSE(noDelay()) << "plain: UseNagle as set";
  io->WriteLn(u"STARTTLS");
  EXPECT_EQ(io->ReadLn(), u"GO");
  io->SetPassThrough(false); // handshake now
  ASSERT_NE(io->SSLSocket(), nullptr);
  // The handshake applies the 5000 ms read time-out to the socket.
  EXPECT_EQ(SocketTimeoutMs(*io, SO_RCVTIMEO), 5000);
  // With Nagle on, a request right after a handshake whose last flight was the client's waited
  // for the server's delayed acknowledgement (40 ms per resumed TLS 1.2 request).
  EXPECT_TRUE(noDelay());
  io->WriteLn(u"x");
  EXPECT_EQ(io->ReadLn(), u"y");
  io->SetPassThrough(true);
  // Back in plain text, the socket time-out is cleared to 0 and Nagle is on again, as before TLS.
  EXPECT_EQ(SocketTimeoutMs(*io, SO_RCVTIMEO), 0);
  EXPECT_FALSE(noDelay());
  EXPECT_EQ(io->ReadLn(), u"plain");
  io->Close();
  ASSERT_TRUE(server.WaitForConnections(1));
  // The server saw only the STARTTLS line in plain text, and only "x" CR LF inside TLS.
  EXPECT_EQ(server.Connections()[0].PlainReceived, "STARTTLS\r\n");
  EXPECT_EQ(server.Connections()[0].Received, "x\r\n");

  // Without a context there is nothing to switch on.
  TTestTLSServer plainServer(options, EchoBehaviour());
  TIdSSLIOHandlerSocketOpenSSL bare;
  bare.SetHost(u"127.0.0.1");
  bare.SetPort(plainServer.Port());
  // A bare handler keeps its default pass-through and connects in plain text.
  bare.Open();
  bare.SetSSLContext(nullptr);
  std::u16string msg =
      MessageOf<EIdOSSLCouldNotLoadSSLLibrary>([&] { bare.SetPassThrough(false); });
  EXPECT_EQ(msg, u"Could not load SSL library.");
}

TEST(TIdSSLIOHandlerSocketOpenSSL, TransportErrorTranslation) {
  TTestTLSServer server({}, EchoBehaviour());
  TProbeHandler io;
  io.SetPassThrough(false);
  io.SSLOptions().SetMethod(sslvTLSv1_2);
  io.SetHost(u"localhost");
  io.SetPort(server.Port());
  io.Open();
  // A failed call without a library error is a socket failure: the closing ones and the
  // time-out are returned, anything else raised as the socket error.
  errno = ECONNRESET;
  // With nothing queued, a reset and a time-out come back as numbers, 10054 and 10060, for the
  // caller to handle.
  EXPECT_EQ(io.TranslateTransportError(-1), 10054);
  errno = ETIMEDOUT;
  EXPECT_EQ(io.TranslateTransportError(-1), 10060);
  errno = EACCES;
  try {
    // EACCES is neither closing nor a time-out, so it is raised as socket error 10013.
    io.TranslateTransportError(-1);
    ADD_FAILURE() << "no exception";
  } catch (const EIdSocketError& e) {
    EXPECT_EQ(e.LastError(), 10013);
  }
  // A library error is its own kind.
  ERR_raise(ERR_LIB_SSL, SSL_R_BAD_LENGTH);
  // A queued library error is raised as its own kind, whatever errno says, and the queue is
  // drained afterwards.
  EXPECT_THROW(io.TranslateTransportError(-1), EIdOSSLUnderlyingCryptoError);
  EXPECT_EQ(ERR_peek_error(), 0u);
  // Raising: the closing numbers as socket errors, others as TLS errors.
  for (int closing : {10053, 10054, 10058}) {
    try {
      io.RaiseTransportError(closing);
    } catch (const EIdSocketError& e) {
      EXPECT_EQ(e.LastError(), closing);
    }
  }
  // A time-out raised through this path becomes a TLS-layer error whose text names the socket
  // error number.
  std::u16string msg = MessageOf<EIdOpenSSLAPISSLError>([&] { io.RaiseTransportError(10060); });
  EXPECT_EQ(msg, u"Socket Error # 10060\r\nConnection timed out.");
}

TEST(TIdSSLIOHandlerSocketOpenSSL, CloneCopiesOptionsAndCallsBack) {
  TIdSSLIOHandlerSocketOpenSSL io;
  io.SSLOptions().SetMethod(sslvTLSv1_3);
  io.SSLOptions().SetCipherList(u"ECDHE");
  io.ALPNProtocols().Add(u"h2");
  io.SetURIToCheck(u"https://example.test/");
  int asked = 0;
  io.OnGetPassword = [&](std::u16string& VPassword) {
    ++asked;
    VPassword = u"pw";
  };
  // Clone returns a base-class pointer, which dynamic_cast turns back into the TLS handler type.
  auto clone = io.Clone();
  auto* c = dynamic_cast<TIdSSLIOHandlerSocketOpenSSL*>(clone.get());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->SSLOptions().Method(), sslvTLSv1_3);
  EXPECT_EQ(c->SSLOptions().CipherList(), u"ECDHE");
  EXPECT_EQ(c->ALPNProtocols()[0], u"h2");
  EXPECT_EQ(c->URIToCheck(), u"https://example.test/");
  // OnVerifyPeer was never set on the source, so the clone's handler is empty too.
  EXPECT_FALSE(static_cast<bool>(c->OnVerifyPeer));
  std::u16string pw;
  // The clone's password event is a copy of the same lambda, which captures asked by reference, so
  // calling it counts on the original's counter.
  c->OnGetPassword(pw);
  EXPECT_EQ(pw, u"pw");
  EXPECT_EQ(asked, 1);
  // Changing the source afterwards leaves the clone's options as they were.
  io.SSLOptions().SetMethod(sslvTLSv1_2);
  EXPECT_EQ(c->SSLOptions().Method(), sslvTLSv1_3) << "the options are a copy";
}
