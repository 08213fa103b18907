#include "net/ozkIdSSLOpenSSLSessionCache.h"

#include <gtest/gtest.h>

#include <openssl/ssl.h>

#include <atomic>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "base/ozkText.h"
#include "net/ozkIdSSLOpenSSL.h"
#include "support/ozkTestTLS.h"

using namespace ozktest;

namespace {

// A session the cache accepts: an id, a start time and a lifetime.
TIdSSLSessionPtr NewSession(int AVersion, unsigned char AId, long AAgeSecs = 0,
                            long ALifeSecs = 300) {
  SSL_SESSION* s = SSL_SESSION_new();
  SSL_SESSION_set_protocol_version(s, AVersion);
  const unsigned char id[4] = {AId, 1, 2, 3};
  SSL_SESSION_set1_id(s, id, sizeof id);
  SSL_SESSION_set_time(s, static_cast<long>(std::time(nullptr)) - AAgeSecs);
  SSL_SESSION_set_timeout(s, ALifeSecs);
  return TIdSSLSessionPtr(s);
}

unsigned char IdOf(const TIdSSLSessionPtr& ASession) {
  unsigned int len = 0;
  const unsigned char* id = SSL_SESSION_get_id(ASession.get(), &len);
  return len > 0 ? id[0] : 0;
}

// The client cache is process-wide: each test starts with it empty and leaves it as it was.
struct TClientCacheGuard {
  size_t Saved = TIdSSLSessionCache::Client().Capacity();
  TClientCacheGuard() { TIdSSLSessionCache::Client().Clear(); }
  ~TClientCacheGuard() {
    TIdSSLSessionCache::Client().SetCapacity(Saved);
    TIdSSLSessionCache::Client().Clear();
  }
};

} // namespace

TEST(TIdSSLSessionCache, TakeRulesAndBounds) {
  TIdSSLSessionCache cache(6);
  // TLS 1.3 tickets are for one use; a TLS 1.2 session id may be resumed again.
  cache.Put("a", NewSession(TLS1_3_VERSION, 1));
  cache.Put("a", NewSession(TLS1_3_VERSION, 2));
  cache.Put("b", NewSession(TLS1_2_VERSION, 3));
  EXPECT_EQ(IdOf(cache.Take("a")), 2) << "newest first";
  EXPECT_EQ(IdOf(cache.Take("a")), 1);
  EXPECT_EQ(cache.Take("a"), nullptr);
  EXPECT_EQ(IdOf(cache.Take("b")), 3);
  EXPECT_EQ(IdOf(cache.Take("b")), 3);
  EXPECT_EQ(cache.Count(), 1u);

  // Expired or never resumable sessions are never handed out.
  cache.Put("c", NewSession(TLS1_2_VERSION, 4, 600, 300));
  EXPECT_EQ(cache.Count(), 1u) << "an expired session is not kept";
  TIdSSLSessionPtr noId(SSL_SESSION_new());
  cache.Put("c", std::move(noId));
  EXPECT_EQ(cache.Take("c"), nullptr);

  // Bounds: per key the newest MaxPerKey, overall the capacity, oldest out first.
  cache.Clear();
  for (unsigned char i = 1; i <= 6; ++i) cache.Put("k", NewSession(TLS1_3_VERSION, i));
  EXPECT_EQ(cache.Count(), TIdSSLSessionCache::MaxPerKey);
  for (unsigned char i = 10; i < 16; ++i)
    cache.Put(std::string(1, static_cast<char>('m' + i)), NewSession(TLS1_2_VERSION, i));
  EXPECT_EQ(cache.Count(), 6u);
  EXPECT_EQ(cache.Take("k"), nullptr) << "the oldest key gave way";
  cache.Remove(std::string(1, static_cast<char>('m' + 15)));
  EXPECT_EQ(cache.Count(), 5u);
  cache.SetCapacity(0);
  EXPECT_EQ(cache.Count(), 0u);
  cache.Put("z", NewSession(TLS1_2_VERSION, 9));
  EXPECT_EQ(cache.Take("z"), nullptr) << "capacity 0 keeps nothing";
}

TEST(TIdSSLSessionCache, ConnectionsResumeUnderTheSameSettingsOnly) {
  TClientCacheGuard guard;
  TTestTempDir dir;
  const std::u16string ca = dir.WriteFile("ca.pem", TTestPKI::Get().CA.CertPEM());
  struct TCase {
    const char* Name;
    int ServerMax;        // the server's highest version
    bool ChangeSettings;  // the second connection verifies differently
    bool WithVerifyEvent; // a verification handler decides
    size_t Capacity;      // the client cache's capacity
    bool Resumed;
    const char* SecondVersion;
  };
  const TCase cases[] = {
      {"TLS 1.3 resumes", 0, false, false, TIdSSLSessionCache::DefaultCapacity, true, "TLSv1.3"},
      {"TLS 1.2 resumes", TLS1_2_VERSION, false, false, TIdSSLSessionCache::DefaultCapacity, true,
       "TLSv1.2"},
      // A session verified under one trust setting must not skip the check under another.
      {"other settings", 0, true, false, TIdSSLSessionCache::DefaultCapacity, false, "TLSv1.3"},
      {"verify event", 0, false, true, TIdSSLSessionCache::DefaultCapacity, false, "TLSv1.3"},
      {"cache off", 0, false, false, 0, false, "TLSv1.3"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TIdSSLSessionCache::Client().Clear();
    TIdSSLSessionCache::Client().SetCapacity(c.Capacity);
    TTestTLSServerOptions options;
    options.MaxVersion = c.ServerMax;
    TTestTLSServer server(options, EchoBehaviour());
    for (int round = 0; round < 2; ++round) {
      TIdSSLIOHandlerSocketOpenSSL io;
      io.SetPassThrough(false);
      // The executor's choice: TLS 1.2 and 1.3, the newest the server offers.
      io.SSLOptions().SetSSLVersions({sslvTLSv1_2, sslvTLSv1_3});
      io.SSLOptions().SetMode(sslmClient);
      io.SSLOptions().SetRootCertFile(ca);
      io.SSLOptions().SetVerifyMode({sslvrfPeer});
      io.SSLOptions().SetVerifyDepth(round == 1 && c.ChangeSettings ? 5 : 10);
      if (c.WithVerifyEvent) io.OnVerifyPeer = [](TIdX509*, bool AOk, int, int) { return AOk; };
      io.SetHost(u"localhost");
      io.SetPort(server.Port());
      io.SetReadTimeout(5000);
      io.Open();
      EXPECT_FALSE(io.SessionReused() && round == 0);
      // The echo makes the client read, which is when TLS 1.3 tickets arrive.
      io.WriteLn(u"ping");
      EXPECT_EQ(io.ReadLn(), u"ping");
      if (round == 1) {
        EXPECT_EQ(io.SessionReused(), c.Resumed);
        EXPECT_EQ(io.GetSSLVersion(), UTF8ToUTF16(c.SecondVersion));
      }
      io.Close();
    }
    ASSERT_TRUE(server.WaitForConnections(2));
    const auto seen = server.Connections();
    EXPECT_FALSE(seen[0].SessionReused);
    EXPECT_EQ(seen[1].SessionReused, c.Resumed) << "the server agrees";
  }
}

TEST(TIdSSLSessionCache, ConcurrentConnectionsShareTheCache) {
  TClientCacheGuard guard;
  TTestTLSServer server({}, EchoBehaviour());
  auto connect = [&] {
    TIdSSLIOHandlerSocketOpenSSL io;
    io.SetPassThrough(false);
    io.SSLOptions().SetSSLVersions({sslvTLSv1_2, sslvTLSv1_3});
    io.SSLOptions().SetMode(sslmClient);
    io.SetHost(u"127.0.0.1");
    io.SetPort(server.Port());
    io.SetReadTimeout(5000);
    io.Open();
    io.WriteLn(u"x");
    bool ok = io.ReadLn() == u"x";
    io.Close();
    return ok;
  };
  ASSERT_TRUE(connect()); // leaves tickets behind
  constexpr int kThreads = 4, kEach = 5;
  std::atomic<int> good{0};
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < kEach; ++i) good += connect() ? 1 : 0;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(good.load(), kThreads * kEach);
  ASSERT_TRUE(server.WaitForConnections(1 + kThreads * kEach));
  int resumed = 0;
  for (const auto& info : server.Connections()) resumed += info.SessionReused ? 1 : 0;
  // Every connection leaves a ticket for a later one; how many race past an empty cache
  // depends on the scheduling, so only that resumption happened at all is certain.
  EXPECT_GT(resumed, 0);
  EXPECT_LE(TIdSSLSessionCache::Client().Count(), TIdSSLSessionCache::MaxPerKey);
}
