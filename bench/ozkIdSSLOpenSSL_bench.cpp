// TLS half of the transport benchmark: 1 GiB sent by the loopback test server (TLS 1.3,
// TLS_AES_128_GCM_SHA256) and received once through the TLS handler's ReadStream into a sink
// that keeps nothing, and once by a bare SSL_read loop into a 32 KiB buffer over a plain
// socket (both without certificate verification, one handshake each), in the same run. The two
// take turns in interleaved rounds (OZK_BENCH_ROUNDS, default 5); the ratio of the median
// rates is the handler's cost.
//
// Second part, small HTTPS requests: each a GET of 5 bytes through a new TozkIdHTTP, as the
// request executor makes one per request (a new connection, context and handshake each time),
// verifying the loopback server's certificate against the test root. Rows: TLS 1.2 alone with
// no session kept (the executor's old default), TLS 1.2 and 1.3 allowed (1.3 negotiated) with
// full handshakes, and both again with the client session cache on, so that every request
// after the first resumes. The summary gives the median time per request and the ratios.
#include <benchmark/benchmark.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/ozkStream.h"
#include "base/ozkText.h"
#include "http/ozkHTTP_Client.h"
#include "net/ozkIdSSLOpenSSL.h"
#include "net/ozkIdSSLOpenSSLSessionCache.h"
#include "ozkBenchRounds.h"
#include "support/ozkTestStreams.h"
#include "support/ozkTestTLS.h"

namespace {

constexpr int64_t kBytes = int64_t(1) << 30;

ozktest::TTestTLSServer& Server() {
  static ozktest::TTestTLSServer server(
      [] {
        ozktest::TTestTLSServerOptions o;
        o.MinVersion = TLS1_3_VERSION;
        o.CipherSuites = "TLS_AES_128_GCM_SHA256";
        o.IOTimeoutMs = 60000;
        return o;
      }(),
      ozktest::SendBytesBehaviour(kBytes, ozktest::TTestTLSEnd::WaitForClient));
  return server;
}

void BM_TLSReceive_BareSSLRead(benchmark::State& state) {
  uint16_t port = Server().Port();
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  SSL_CTX_set_min_proto_version(ctx, TLS1_3_VERSION);
  std::vector<uint8_t> buf(32768);
  for (auto _ : state) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0)
      throw std::runtime_error("connect failed");
    SSL* ssl = SSL_new(ctx);
    SSL_set_fd(ssl, fd);
    if (SSL_connect(ssl) != 1) throw std::runtime_error("handshake failed");
    int64_t total = 0;
    while (total < kBytes) {
      int n = SSL_read(ssl, buf.data(), static_cast<int>(buf.size()));
      if (n <= 0) throw std::runtime_error("read failed");
      total += n;
    }
    benchmark::DoNotOptimize(buf.data());
    SSL_shutdown(ssl);
    SSL_free(ssl);
    close(fd);
  }
  SSL_CTX_free(ctx);
  state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_TLSReceive_HandlerReadStream(benchmark::State& state) {
  uint16_t port = Server().Port();
  for (auto _ : state) {
    TIdSSLIOHandlerSocketOpenSSL io;
    io.SetPassThrough(false);
    io.SSLOptions().SetMethod(sslvTLSv1_3);
    io.SSLOptions().SetMode(sslmClient);
    io.SetHost(u"127.0.0.1");
    io.SetPort(port);
    io.Open();
    TSinkStream sink;
    io.ReadStream(&sink, kBytes);
    if (sink.Position() != kBytes) throw std::runtime_error("short read");
    io.Close();
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}

// --- Small HTTPS requests ---

constexpr int kRequests = 200;

// A server per round: it keeps a thread per connection until it is destroyed, and thousands of
// them would slow the rounds that come later.
std::unique_ptr<ozktest::TTestTLSServer> NewHelloServer() {
  return std::make_unique<ozktest::TTestTLSServer>(
      ozktest::TTestTLSServerOptions{}, [](ozktest::TTestTLSConnection& c) {
        // As servers do for TLS: the session tickets and the answer, small records in a row, must
        // not wait for the client's delayed acknowledgements.
        const int one = 1;
        setsockopt(c.Fd(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
          int n = c.Read(buffer, sizeof buffer);
          if (n <= 0) return;
          request.append(buffer, static_cast<size_t>(n));
        }
        c.Write("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello");
        c.SendCloseNotify();
        c.WaitForClientClose();
      });
}

const std::u16string& CAFile() {
  static ozktest::TTestTempDir dir;
  static const std::u16string file = dir.WriteFile("ca.pem", ozktest::TTestPKI::Get().CA.CertPEM());
  return file;
}

void HTTPSRequests(benchmark::State& state, bool AWithTLS13, bool AResume) {
  TIdSSLSessionCache& cache = TIdSSLSessionCache::Client();
  for (auto _ : state) {
    state.PauseTiming();
    auto server = NewHelloServer();
    const std::u16string url = u"https://localhost:" + IntToStr(server->Port()) + u"/hello";
    state.ResumeTiming();
    cache.Clear();
    cache.SetCapacity(AResume ? TIdSSLSessionCache::DefaultCapacity : 0);
    for (int i = 0; i < kRequests; ++i) {
      TozkIdHTTP http;
      http.SetReadTimeout(10000);
      http.TLSOptions().SetVersion(AWithTLS13 ? tls1_3 : tls1_2);
      if (AWithTLS13) http.TLSOptions().OpenSSL_Options().SetVersionMin(tls1_2);
      http.TLSOptions().SetVerifyCertificate(true);
      http.TLSOptions().SetVerifyDepth(10);
      http.TLSOptions().SetRootCertFile(CAFile());
      if (http.Get(url) != u"hello") throw std::runtime_error("wrong answer");
      if (http.TLSHandler()->SessionReused() != (AResume && i > 0))
        throw std::runtime_error("resumption not as the row says");
    }
    state.PauseTiming();
    server.reset();
    state.ResumeTiming();
  }
  cache.Clear();
  cache.SetCapacity(TIdSSLSessionCache::DefaultCapacity);
}

void BM_HTTPSRequest_TLS12Full(benchmark::State& state) {
  HTTPSRequests(state, false, false);
}
void BM_HTTPSRequest_TLS13Full(benchmark::State& state) {
  HTTPSRequests(state, true, false);
}
void BM_HTTPSRequest_TLS12Resumed(benchmark::State& state) {
  HTTPSRequests(state, false, true);
}
void BM_HTTPSRequest_TLS13Resumed(benchmark::State& state) {
  HTTPSRequests(state, true, true);
}

// The rounds' real times, plus the CPU time of the benchmark's own thread (the client's side:
// the server runs on threads of its own), which other work on a shared machine disturbs less.
class TRequestReporter : public ozkbench::TRoundsReporter {
 public:
  void ReportRuns(const std::vector<Run>& aRuns) override {
    TRoundsReporter::ReportRuns(aRuns);
    for (const Run& run : aRuns) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) continue;
      std::string name = run.benchmark_name();
      name.erase(name.find("/round:"));
      FCPU[name].push_back(run.cpu_accumulated_time / static_cast<double>(run.iterations));
    }
  }
  double MedianCPUSeconds(const std::string& aRow) const {
    auto it = FCPU.find(aRow);
    return it == FCPU.end() ? 0 : ozkbench::Median(it->second);
  }

 private:
  std::map<std::string, std::vector<double>> FCPU;
};

} // namespace

int main(int argc, char** argv) {
  struct TRow {
    const char* Name;
    void (*Body)(benchmark::State&);
  };
  ozkbench::RegisterRounds<TRow>(
      {{"BM_TLSReceive_BareSSLRead", BM_TLSReceive_BareSSLRead},
       {"BM_TLSReceive_HandlerReadStream", BM_TLSReceive_HandlerReadStream},
       {"BM_HTTPSRequest_TLS12Full", BM_HTTPSRequest_TLS12Full},
       {"BM_HTTPSRequest_TLS13Full", BM_HTTPSRequest_TLS13Full},
       {"BM_HTTPSRequest_TLS12Resumed", BM_HTTPSRequest_TLS12Resumed},
       {"BM_HTTPSRequest_TLS13Resumed", BM_HTTPSRequest_TLS13Resumed}},
      [](const TRow& aRow, const std::string& aSuffix) {
        benchmark::RegisterBenchmark((aRow.Name + aSuffix).c_str(), aRow.Body)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(1);
      });
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TRequestReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  reporter.PrintRateRatio("TLS receive 1 GiB: handler / bare SSL_read",
                          "BM_TLSReceive_HandlerReadStream", "BM_TLSReceive_BareSSLRead");
  for (const char* row : {"BM_HTTPSRequest_TLS12Full", "BM_HTTPSRequest_TLS13Full",
                          "BM_HTTPSRequest_TLS12Resumed", "BM_HTTPSRequest_TLS13Resumed"})
    if (reporter.Has(row))
      std::printf("%-40s %7.3f ms per request, client CPU %7.3f ms (medians of %d rounds of %d)\n",
                  row, reporter.MedianSeconds(row) * 1e3 / kRequests,
                  reporter.MedianCPUSeconds(row) * 1e3 / kRequests, reporter.Count(row), kRequests);
  // "ours" is the new default's row, "peer" the old one's: above 1, requests got faster.
  reporter.PrintRateRatio("HTTPS request: 1.3 resumed / 1.2 full", "BM_HTTPSRequest_TLS13Resumed",
                          "BM_HTTPSRequest_TLS12Full");
  reporter.PrintRateRatio("HTTPS request: 1.3 full / 1.2 full", "BM_HTTPSRequest_TLS13Full",
                          "BM_HTTPSRequest_TLS12Full");
  reporter.PrintRateRatio("HTTPS request: 1.2 resumed / 1.2 full", "BM_HTTPSRequest_TLS12Resumed",
                          "BM_HTTPSRequest_TLS12Full");
  benchmark::Shutdown();
  return 0;
}
