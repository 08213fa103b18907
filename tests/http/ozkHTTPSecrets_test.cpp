#include "http/ozkHTTPSecrets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/ozkText.h"
#include "http/ozkIdLogFile.h"

namespace {

const std::u16string kKey = u"sk-proj-0123456789abcdefghijklmnopqrstuvwxyz";

// Whether AText shows any five consecutive characters of ASecret (a mask shows four).
bool ShowsPartOf(const std::u16string& AText, const std::u16string& ASecret) {
  for (size_t i = 0; i + 5 <= ASecret.size(); ++i)
    if (AText.find(ASecret.substr(i, 5)) != std::u16string::npos) return true;
  return false;
}

} // namespace

TEST(HTTPSecrets, CredentialHeadersAndTheirSecrets) {
  struct TCase {
    std::u16string Line;
    std::u16string Secret; // empty: none learned
  };
  const TCase cases[] = {
      {u"Authorization: Bearer " + kKey, kKey},
      {u"proxy-authorization:  Basic dXNlcjpwYXNz  ", u"dXNlcjpwYXNz"},
      {u"Authorization: token-without-scheme", u"token-without-scheme"},
      {u"api-key: 0123456789abcdef", u"0123456789abcdef"},
      {u"X-Api-Key:abcdefgh12345678", u"abcdefgh12345678"},
      {u"x-goog-apikey: k1k2k3k4k5", u"k1k2k3k4k5"},
      {u"X-Auth-Token: t0k3n-value", u"t0k3n-value"},
      {u"X-Client-Secret: s3cr3t-value", u"s3cr3t-value"},
      {u"Content-Type: application/json", u""},
      {u"X-Note: Authorization: Bearer not-a-header", u""},
      {u" Authorization: Bearer folded-line", u""},
  };
  for (const TCase& c : cases) {
    TozkHTTPSecrets secrets;
    EXPECT_EQ(secrets.AddFromHeaders(c.Line), !c.Secret.empty()) << UTF16ToUTF8(c.Line);
    EXPECT_EQ(secrets.Values(), c.Secret.empty() ? std::vector<std::u16string>{}
                                                 : std::vector<std::u16string>{c.Secret})
        << UTF16ToUTF8(c.Line);
  }
  // A whole head, and a header list: each secret once.
  TozkHTTPSecrets secrets;
  secrets.AddFromHeaders(u"GET / HTTP/1.1\r\nAuthorization: Bearer " + kKey +
                         u"\r\napi-key: abcdefghij\r\n\r\n");
  TStringList list{u"Authorization: Bearer " + kKey};
  EXPECT_FALSE(secrets.AddFromHeaders(list)) << "known already";
  EXPECT_EQ(secrets.Values(), (std::vector<std::u16string>{kKey, u"abcdefghij"}));
  EXPECT_EQ(TozkHTTPSecrets::MaskOf(kKey), u"****wxyz");
  EXPECT_EQ(TozkHTTPSecrets::MaskOf(u"12345678"), u"****");
}

TEST(HTTPSecrets, EveryOccurrenceIsMasked) {
  TozkHTTPSecrets secrets;
  secrets.Add(kKey);
  secrets.Add(u"sk-proj-0123"); // a prefix of the key: the longer match wins
  secrets.Add(u"abc");          // too short to search for
  const std::u16string echoed = u"{\"error\":\"invalid key " + kKey + u"\",\"key\":\"" + kKey +
                                u"\",\"short\":\"abc\",\"other\":\"sk-proj-0123!\"}";
  EXPECT_EQ(secrets.Mask(echoed), u"{\"error\":\"invalid key ****wxyz\",\"key\":\"****wxyz\","
                                  u"\"short\":\"abc\",\"other\":\"****0123!\"}");
  EXPECT_EQ(TozkHTTPSecrets().Mask(echoed), echoed);
}

// A server's echo reaches the log in blocks cut wherever the reads fell: an occurrence split
// between two or three blocks showed in clear.
TEST(HTTPSecrets, StreamMaskerCatchesOccurrencesSplitAcrossBlocks) {
  TozkHTTPSecrets secrets;
  secrets.Add(kKey);
  const std::u16string text = u"before " + kKey + u" middle " + kKey + u" after";
  for (size_t a = 0; a <= text.size(); ++a) {
    for (size_t b : {a, a + 3, a + 17}) {
      if (b > text.size()) continue;
      TozkSecretStreamMasker masker(secrets);
      std::u16string shown = masker.Mask(std::u16string_view(text).substr(0, a));
      shown += masker.Mask(std::u16string_view(text).substr(a, b - a));
      shown += masker.Mask(std::u16string_view(text).substr(b));
      ASSERT_FALSE(ShowsPartOf(shown, kKey))
          << "cut at " << a << ", " << b << ": " << UTF16ToUTF8(shown);
      EXPECT_TRUE(StartsText(u"before ", shown) || a < 7);
      EXPECT_TRUE(EndsText(u" after", shown) || b + 6 > text.size());
      EXPECT_NE(shown.find(u" middle "), std::u16string::npos);
    }
  }
  // Unsplit, each occurrence is its usual mask; text that only begins like a secret at a block
  // end costs a few masked characters, nothing more.
  TozkSecretStreamMasker masker(secrets);
  EXPECT_EQ(masker.Mask(text), u"before ****wxyz middle ****wxyz after");
  EXPECT_EQ(masker.Mask(u"ends with sk-proj"), u"ends with ****");
  EXPECT_EQ(masker.Mask(u" and goes on"), u" and goes on");
}

TEST(HTTPSecrets, TrafficLogMasksEchoedSecretsInEveryRecord) {
  namespace fs = std::filesystem;
  char tmpl[] = "/tmp/ozk_secret_XXXXXX";
  const std::string dir = ::mkdtemp(tmpl);
  const std::string path = dir + "/openai.txt";
  {
    TozkIdLogFileBase log;
    log.SetFilename(UTF8ToUTF16(path));
    log.SetReplaceCRLF(false);
    log.SetRaw(true);
    TozkHTTPSecrets extra;
    extra.Add(u"org-secret-identifier");
    log.AddSecrets(extra);
    log.SetActive(true);
    auto bytes = [](const std::u16string& s) { return TIdBytes(s.begin(), s.end()); };
    TIdBytes head = bytes(u"POST /v1/chat HTTP/1.1\r\nX-Api-Key: " + kKey + u"\r\n\r\n");
    log.Send(head);
    // The answer echoes the key, split between two reads, and the extra secret.
    const std::u16string answer = u"HTTP/1.1 401 Unauthorized\r\n\r\n{\"message\":\"bad key " +
                                  kKey + u" for org-secret-identifier\"}";
    const size_t cut = answer.find(kKey) + 10;
    TIdBytes first = bytes(answer.substr(0, cut)), second = bytes(answer.substr(cut));
    log.Receive(first);
    log.Receive(second);
    log.LogRecvDecodedString(u"decoded: " + kKey);
  }
  std::ifstream in(path, std::ios::binary);
  const std::string raw((std::istreambuf_iterator<char>(in)), {});
  const std::u16string content = UTF8ToUTF16(raw);
  fs::remove_all(dir);
  EXPECT_FALSE(ShowsPartOf(content, kKey)) << raw;
  EXPECT_FALSE(ShowsPartOf(content, u"org-secret-identifier")) << raw;
  // Nor in the hexadecimal dump: "proj-0123" in hex.
  EXPECT_EQ(raw.find("70726F6A2D30313233"), std::string::npos);
  EXPECT_NE(raw.find("X-Api-Key: ****wxyz"), std::string::npos) << raw;
  EXPECT_NE(raw.find("\"message\":\"bad key "), std::string::npos);
}
