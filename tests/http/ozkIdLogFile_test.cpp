#include "http/ozkIdLogFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "base/ozkComponent.h"
#include "base/ozkException.h"
#include "base/ozkText.h"
#include "net/ozkIdException.h"
#include "net/ozkIdTCPClient.h"
#include "support/ozkTestLoopback.h"

namespace {

namespace fs = std::filesystem;

class LogFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/ozk_log_XXXXXX";
    FDir = ::mkdtemp(tmpl);
    FPath = FDir + "/openai.txt";
  }
  void TearDown() override { fs::remove_all(FDir); }

  std::string Content() const {
    std::ifstream in(FPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::u16string Path() const { return UTF8ToUTF16(FPath); }
  // A writer as the HTTP client sets it up, without time stamps so records compare exactly.
  std::unique_ptr<TozkIdLogFileBase> Writer(bool aLogTime = false) {
    auto log = std::make_unique<TozkIdLogFileBase>();
    log->SetFilename(Path());
    log->SetReplaceCRLF(false);
    log->SetLogTime(aLogTime);
    log->SetActive(true);
    return log;
  }

  std::string FDir, FPath;
};

TIdBytes B(const std::string& s) {
  return TIdBytes(s.begin(), s.end());
}

} // namespace

TEST_F(LogFileTest, RecordsOfOneExchange) {
  TComponent connection;
  auto log = Writer();
  log->Connect(&connection);
  TIdBytes head = B("GET /v1/models HTTP/1.1\r\nHost: h\r\n\r\n");
  log->Send(head);
  TIdBytes part1 = B("HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\nb");
  TIdBytes part2 = B("\xC3\xBCnn\xC3\xA9");
  log->Receive(part1);
  log->Receive(part2);
  log->Disconnect();
  EXPECT_EQ(Content(), "Stat Connected.\r\n"
                       "Sent : GET /v1/models HTTP/1.1\r\nHost: h\r\n\r\n\r\n"
                       "Recv : HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\nb\r\n"
                       "Recv : \xC3\xBCnn\xC3\xA9\r\n" // the raw UTF-8 bytes
                       "Stat Disconnected.\r\n");

  // Inactive: nothing is written; a second writer appends after the first.
  log->SetActive(false);
  TIdBytes more = B("x");
  log->Send(more);
  const std::string first = Content();
  auto second = Writer(true);
  second->Connect(&connection);
  second->Send(more);
  second.reset();
  const std::string both = Content();
  ASSERT_EQ(both.substr(0, first.size()), first);
  EXPECT_TRUE(std::regex_match(both.substr(first.size()),
                               std::regex("Stat Connected\\.\r\nSent \\d{4}-\\d\\d-\\d\\d "
                                          "\\d\\d:\\d\\d:\\d\\d: x\r\n")))
      << both.substr(first.size());
}

TEST_F(LogFileTest, LineEndMarkersAndTextRecords) {
  auto log = Writer();
  log->SetReplaceCRLF(true);
  TIdBytes block = B("a\r\n\nb\rc\r\n");
  log->Receive(block);
  log->LogText(u"\u00E9\u20AC\r\n"); // one byte per character, "?" above 255
  log->SetLogTime(true);
  log->LogFormatted(u"%s=%d\r\nnext", {u"n", 5});
  const std::string text = Content();
  EXPECT_EQ(text.substr(0, 34), "Recv : a<EOL><LF>b<CR>c<EOL>\r\n\xE9?\r\n");
  EXPECT_TRUE(std::regex_match(
      text.substr(34), std::regex("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d n=5<EOL>next\r\n")))
      << text;

  // LogFormatted switches an inactive log on.
  log->SetActive(false);
  log->SetLogTime(false);
  log->LogFormatted(u"again", {});
  EXPECT_TRUE(log->Active());
  EXPECT_EQ(Content().substr(text.size()), "again\r\n");

  // The caller's own strings: always time-stamped, no markers.
  log->SetReplaceCRLF(true);
  log->LogRecvString(u"r\r\n");
  log->LogRecvDecodedString(u"d");
  EXPECT_TRUE(
      std::regex_match(Content().substr(text.size() + 7),
                       std::regex("Recv \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d: r\r\n\r\n"
                                  "Recv \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d: d\r\n")));
}

TEST_F(LogFileTest, FileOpeningRulesAndPermissions) {
  const mode_t oldMask = ::umask(0);
  auto log = Writer();
  ::umask(oldMask);
  struct stat st {};
  ASSERT_EQ(::stat(FPath.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u); // owner only, whatever the umask

  try {
    log->SetFilename(u"/tmp/other.txt");
    FAIL();
  } catch (const EIdException& e) {
    EXPECT_EQ(e.Message(), u"Unable to set Filename while log file is open.");
  }
  // A second writer cannot open the file while the first holds it.
  TozkIdLogFileBase other;
  other.SetFilename(Path());
  EXPECT_THROW(other.SetActive(true), EFOpenError);
  EXPECT_FALSE(other.Active());
  log->SetActive(false);
  other.SetActive(true);
  EXPECT_TRUE(other.Active());
  other.SetActive(false);

  for (const std::u16string& bad : {std::u16string(), Path() + u".d/missing/log.txt"}) {
    TozkIdLogFileBase broken;
    broken.SetFilename(bad);
    EXPECT_THROW(broken.SetActive(true), EFOpenError);
    EXPECT_FALSE(broken.Active());
  }

  // Design mode stores the flag only.
  TozkIdLogFileBase designed;
  designed.SetDesigning(true);
  designed.SetFilename(Path() + u".never");
  designed.SetActive(true);
  EXPECT_TRUE(designed.Active());
  EXPECT_FALSE(fs::exists(FPath + ".never"));
}

TEST_F(LogFileTest, CredentialsInSentRecordsAreMasked) {
  const std::string head = "POST /v1/files HTTP/1.0\r\nConnection: keep-alive\r\n"
                           "Authorization: Bearer sk-proj-abcdefghijklmnopqrstuvwxyz\r\n"
                           "api-key:0123456789abcdef\r\n"
                           "PROXY-AUTHORIZATION:  Basic dXNlcjpwYXNzd29yZA==  \r\n"
                           "Authorization: tiny\r\n"
                           "X-Note: Authorization: Bearer stays\r\n\r\n";
  const std::string masked = "POST /v1/files HTTP/1.0\r\nConnection: keep-alive\r\n"
                             "Authorization: Bearer ****wxyz\r\n"
                             "api-key:****cdef\r\n"
                             "PROXY-AUTHORIZATION:  Basic ****ZA==  \r\n"
                             "Authorization: ****\r\n"
                             "X-Note: Authorization: Bearer stays\r\n\r\n";
  EXPECT_EQ(UTF16ToUTF8(MaskSecretHeaderValues(UTF8ToUTF16(head))), masked);

  auto log = Writer();
  log->SetRaw(true);
  TIdBytes sent = B(head);
  log->Send(sent);
  EXPECT_EQ(sent, B(head)); // the connection still sends the real head
  log->LogSendString(u"Authorization: Bearer sk-proj-abcdefghijklmnopqrstuvwxyz");
  TIdBytes received = B("HTTP/1.1 401\r\nWWW-Authenticate: Bearer\r\n\r\n");
  log->Receive(received);
  const std::string text = Content();
  EXPECT_EQ(text.substr(0, 7 + masked.size() + 2), "Sent : " + masked + "\r\n");
  EXPECT_EQ(text.find("abcdefghijklmnop"), std::string::npos);
  EXPECT_EQ(text.find("0123456789ab"), std::string::npos);
  EXPECT_EQ(text.find("dXNlcjpwYXNz"), std::string::npos);
  // Nor in the hexadecimal dump ("sk-proj-abcd" in hex).
  EXPECT_EQ(text.find("736B2D70726F6A2D61626364"), std::string::npos);
  EXPECT_NE(text.find("2A2A2A2A7778797A"), std::string::npos); // "****wxyz"
  EXPECT_NE(text.find("WWW-Authenticate: Bearer"), std::string::npos);
}

// The log grew without bound (132 MB in 70 s from one endless stream).
TEST_F(LogFileTest, RotationKeepsWholeRecordsInABoundedSetOfFiles) {
  struct TCase {
    const char* Name;
    int MaxFiles;
    std::vector<size_t> Sizes;     // data bytes of each record, one writer per record
    std::vector<std::string> Kept; // the files left, newest first
  };
  // Each record is "Sent : " + data + CR LF, 9 bytes more than its data; the limit is 100.
  const TCase cases[] = {
      {"three files",
       3,
       {30, 30, 30, 30, 30, 30, 30, 30},
       {"openai.txt", "openai.1.txt", "openai.2.txt"}},
      {"one file", 1, {40, 40, 40, 40}, {"openai.txt"}},
      {"a record larger than a file",
       3,
       {20, 150, 20},
       {"openai.txt", "openai.1.txt", "openai.2.txt"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    fs::remove_all(FDir);
    fs::create_directory(FDir);
    std::vector<std::string> records;
    for (size_t i = 0; i < c.Sizes.size(); ++i) {
      std::string data = std::to_string(i) + ":" + std::string(c.Sizes[i] - 2, 'x');
      records.push_back("Sent : " + data + "\r\n");
      auto log = std::make_unique<TozkIdLogFileBase>();
      log->SetFilename(Path());
      log->SetReplaceCRLF(false);
      log->SetLogTime(false);
      log->SetMaxFileSize(100);
      log->SetMaxFiles(c.MaxFiles);
      log->SetActive(true);
      TIdBytes block = B(data);
      log->Send(block);
    }
    std::vector<std::string> kept;
    for (const auto& entry : fs::directory_iterator(FDir)) kept.push_back(entry.path().filename());
    std::sort(kept.begin(), kept.end());
    std::vector<std::string> expected = c.Kept;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(kept, expected);
    // Oldest to newest, the files hold whole records: the newest ones, in order.
    std::string all;
    for (auto it = c.Kept.rbegin(); it != c.Kept.rend(); ++it) {
      std::ifstream in(FDir + "/" + *it, std::ios::binary);
      const std::string text((std::istreambuf_iterator<char>(in)), {});
      EXPECT_TRUE(text.size() <= 100 || text.size() == 150 + 9) << *it << ": " << text.size();
      EXPECT_TRUE(std::regex_match(text, std::regex("(Sent : [0-9]+:x*\r\n)+"))) << *it;
      all += text;
    }
    std::string tail;
    for (const auto& r : records) tail += r;
    ASSERT_LE(all.size(), tail.size());
    EXPECT_EQ(tail.substr(tail.size() - all.size()), all);
  }
  EXPECT_EQ(TIdLogFile::RotatedFileName(u"/a.b/log", 2), u"/a.b/log.2");
  EXPECT_EQ(TIdLogFile::RotatedFileName(u"dir/openai.txt", 0), u"dir/openai.txt");
}

TEST_F(LogFileTest, RotationThatCannotRenameLosesNothing) {
  auto log = Writer();
  log->SetMaxFileSize(50);
  log->SetMaxFiles(2);
  // A folder in the way of the older file makes the rename fail.
  fs::create_directory(FDir + "/openai.1.txt");
  std::ofstream(FDir + "/openai.1.txt/keep") << "x";
  for (int i = 0; i < 4; ++i) {
    TIdBytes block = B("record " + std::to_string(i) + std::string(20, '.'));
    log->Send(block);
  }
  std::string text = Content();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4) << "every record in the file in use";
  fs::remove_all(FDir + "/openai.1.txt");
  TIdBytes block = B("after the way is clear");
  log->Send(block);
  EXPECT_EQ(Content(), "Sent : after the way is clear\r\n");
  std::ifstream older(FDir + "/openai.1.txt", std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(older)), {}), text);
}

TEST_F(LogFileTest, EventOrderRawDumpAndChain) {
  // A chained interceptor that rewrites blocks: received bytes pass it first, sent bytes last.
  TIdConnectionIntercept inner;
  inner.OnReceive = [](TIdConnectionIntercept*, TIdBytes& b) { b = B("decoded"); };
  inner.OnSend = [](TIdConnectionIntercept*, TIdBytes& b) { b = B("encoded"); };
  auto log = Writer();
  log->SetIntercept(&inner);
  log->SetRaw(true);
  TIdBytes in = B("wire");
  log->Receive(in);
  TIdBytes out = B("AB");
  log->Send(out);
  EXPECT_EQ(out, B("encoded"));
  const std::string text = Content();
  const std::regex records(
      "Recv [0-9: -]+: \\[ozkHexRCV\\]6465636F646564\r\n" // hex first for a received block
      "Recv : decoded\r\n"
      "Sent : AB\r\n"
      "Sent [0-9: -]+: \\[ozkHexSND\\]4142\r\n"); // after the record for a sent block
  EXPECT_TRUE(std::regex_match(text, records)) << text;
}

TEST_F(LogFileTest, OneWriterFedFromSeveralThreads) {
  auto log = Writer();
  std::vector<std::thread> threads;
  threads.reserve(4);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        TIdBytes block = B("thread " + std::to_string(t) + " block " + std::to_string(i) +
                           std::string(100, static_cast<char>('a' + t)));
        log->Send(block);
      }
    });
  for (auto& th : threads) th.join();
  log.reset();
  std::istringstream in(Content());
  std::string line;
  int count = 0;
  const std::regex record("Sent : thread ([0-3]) block \\d+([a-d]{100})\r");
  while (std::getline(in, line)) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, record)) << line;
    EXPECT_EQ(m[2].str(), std::string(100, static_cast<char>('a' + std::stoi(m[1].str()))));
    ++count;
  }
  EXPECT_EQ(count, 800);
}

TEST_F(LogFileTest, RealConnectionThroughTheIOHandler) {
  const std::string head = "POST /v1/files HTTP/1.0\r\nAuthorization: Bearer "
                           "sk-abcdefghijklmnopqrstuvwxyz\r\nHost: h\r\n\r\n";
  const std::string response = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
  ozktest::TTestScriptedServer server([&](ozktest::TTestPeerConnection& c) {
    c.ReadUntil("\r\n\r\n");
    c.Send(response);
  });
  auto log = Writer();
  {
    TIdTCPClient client;
    client.SetIntercept(log.get());
    client.Connect(server.Host(), server.Port());
    TIdIOHandler* io = client.IOHandler();
    io->WriteBufferOpen(-1); // the head goes out in one write, as the engine sends it
    io->Write(UTF8ToUTF16(head));
    io->WriteBufferClose();
    TIdBytes body;
    io->ReadBytes(body, static_cast<int>(response.size()));
    EXPECT_EQ(std::string(body.begin(), body.end()), response);
    client.Disconnect();
  }
  ASSERT_TRUE(server.WaitForFinished(1));
  EXPECT_EQ(server.Received(0), head); // the wire carries the real key, the log does not
  const std::string text = Content();
  const std::string masked = "POST /v1/files HTTP/1.0\r\nAuthorization: Bearer ****wxyz\r\n"
                             "Host: h\r\n\r\n";
  ASSERT_EQ(text.substr(0, 17 + 7 + masked.size() + 2),
            "Stat Connected.\r\nSent : " + masked + "\r\n");
  // The response arrives in one or more blocks; their records hold it in order.
  std::string received;
  size_t pos = 0;
  while ((pos = text.find("Recv : ", pos)) != std::string::npos) {
    const size_t end = text.find("\r\nRecv : ", pos + 7) != std::string::npos
                           ? text.find("\r\nRecv : ", pos + 7)
                           : text.rfind("\r\nStat Disconnected.");
    received += text.substr(pos + 7, end - pos - 7);
    pos = end;
  }
  EXPECT_EQ(received, response);
  EXPECT_EQ(text.substr(text.size() - 20), "Stat Disconnected.\r\n");
  EXPECT_EQ(text.find("abcdefghijklmnop"), std::string::npos);
}

TEST_F(LogFileTest, FailedConnectLogsOnlyDisconnected) {
  ozktest::TTestRefusedPort refused;
  auto log = Writer();
  {
    TIdTCPClient client;
    client.SetIntercept(log.get());
    EXPECT_THROW(client.Connect(u"127.0.0.1", refused.Port()), EIdSocketError);
  }
  EXPECT_EQ(Content(), "Stat Disconnected.\r\n");
}
