// The API key in the desktop's secret store: a round trip through a real store (a keyring daemon
// on a private session bus, unlocked with a known password), and the settings file as the
// fallback where no store answers.
//
// The session bus connection is the process's: each test here runs in a process of its own (as
// ctest runs them), so the bus address each one sets is the one its store uses.
#include "app/ozkSecretStore_Desktop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <gio/gio.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "app/fOpenAIAssistant.h"
#include "app/ozkFakeAssistantView.h"
#include "base/ozkText.h"
#include "support/ozkTestPeers.h"
#include "support/ozkTestTLS.h"

namespace {

std::string FileText(const std::string& aPath) {
  std::ifstream f(aPath, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

int ModeOf(const std::string& aPath) {
  struct stat st {};
  return ::stat(aPath.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// Waits (at most ten seconds) until aReady returns true.
template <typename F> bool WaitUntil(F aReady) {
  for (int i = 0; i < 200; ++i) {
    if (aReady()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// A keyring daemon serving the secret store on a private session bus of its own (no service is
// started on demand there), its keyring unlocked with a known password and kept in aDir. The
// process's session bus is this bus from then on. Error() says why it could not be started.
class TPrivateKeyring {
 public:
  explicit TPrivateKeyring(const ozktest::TTestTempDir& aDir) {
    const std::string busDaemon = ozktest::FindProgram("dbus-daemon");
    const std::string keyringDaemon = ozktest::FindProgram("gnome-keyring-daemon");
    if (busDaemon.empty() || keyringDaemon.empty()) {
      FError = "dbus-daemon or gnome-keyring-daemon is not installed (scripts/install-deps)";
      return;
    }
    const std::string& dir = aDir.Path();
    aDir.WriteFile("bus.conf", "<busconfig><type>session</type><listen>unix:path=" + dir +
                                   "/bus</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                                   "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                   "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
                                   "</busconfig>\n");
    FBus = std::make_unique<ozktest::TTestProcess>(
        std::vector<std::string>{busDaemon, "--config-file=" + dir + "/bus.conf", "--nofork",
                                 "--nopidfile"},
        dir + "/bus.log");
    if (!WaitUntil([&] { return ModeOf(dir + "/bus") != -1 || !FBus->Running(); }) ||
        !FBus->Running()) {
      FError = "the session bus did not start: " + FileText(dir + "/bus.log");
      return;
    }
    ::mkdir((dir + "/run").c_str(), 0700);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + dir + "/bus").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (dir + "/run").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
    aDir.WriteFile("password", "keyring-test-password");
    FKeyring = std::make_unique<ozktest::TTestProcess>(
        std::vector<std::string>{"/bin/sh", "-c",
                                 "exec \"$0\" --foreground --unlock --components=secrets <\"$1\"",
                                 keyringDaemon, dir + "/password"},
        dir + "/keyring.log");

    GError* error = nullptr;
    FConnection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!FConnection) {
      FError = std::string("no connection to the private session bus: ") + error->message;
      g_error_free(error);
      return;
    }
    // Stopping the bus at the end must not end the test process.
    g_dbus_connection_set_exit_on_close(FConnection, FALSE);
    if (!WaitUntil([&] { return ServiceOnBus() || !FKeyring->Running(); }) || !ServiceOnBus())
      FError =
          "the keyring daemon did not serve the secret store: " + FileText(dir + "/keyring.log");
  }
  ~TPrivateKeyring() {
    FKeyring.reset();
    FBus.reset();
    if (FConnection) g_object_unref(FConnection);
  }
  TPrivateKeyring(const TPrivateKeyring&) = delete;
  TPrivateKeyring& operator=(const TPrivateKeyring&) = delete;

  const std::string& Error() const { return FError; }

 private:
  bool ServiceOnBus() const {
    GVariant* reply = g_dbus_connection_call_sync(
        FConnection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"),
        G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    if (!reply) return false;
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned != FALSE;
  }

  std::string FError;
  std::unique_ptr<ozktest::TTestProcess> FBus;
  std::unique_ptr<ozktest::TTestProcess> FKeyring;
  GDBusConnection* FConnection = nullptr;
};

class SecretStoreTest : public ::testing::Test {
 protected:
  std::string IniPath() const { return FDir.Path() + "/ozk-assistant.ini"; }
  // Opens the window over aView with aStore and closes it again after aChange.
  void OpenAndClose(
      IozkSecretStore& aStore, TFakeAssistantView& aView,
      const std::function<void()>& aChange = [] {}) {
    TFRMOpenAIAssistant controller(aView, UTF8ToUTF16(IniPath()));
    controller.SetSecretStore(aStore);
    controller.FormCreate();
    aChange();
    controller.RunEvent(&TFRMOpenAIAssistant::FormDestroy);
  }
  // The errors other than the set-up's, which a key starts and the closed port ends at once.
  static int OtherErrors(const TFakeAssistantView& aView) {
    int errors = 0;
    for (const std::u16string& error : aView.Errors)
      if (!error.starts_with(u"Initialization error: ")) ++errors;
    return errors;
  }
  static int NotesOfNoStore(const TFakeAssistantView& aView) {
    int notes = 0;
    for (const std::u16string& entry : aView.Log)
      if (entry.starts_with(u"#no secret store")) ++notes;
    return notes;
  }

  ozktest::TTestTempDir FDir;
};

TEST_F(SecretStoreTest, KeyRoundTripThroughARealStore) {
  TPrivateKeyring keyring(FDir);
  if (!keyring.Error().empty())
    GTEST_SKIP() << "no secret store could be started: " << keyring.Error();
  TozkDesktopSecretStore store("ozk-assistant-test");
  std::u16string secret;
  ASSERT_EQ(store.Load(u"OPENAI/API_KEY", secret), srNotFound) << UTF16ToUTF8(store.LastProblem());

  // An older file's key moves into the store; the file loses it at once.
  FDir.WriteFile("ozk-assistant.ini",
                 "[OPENAI]\nAPI_KEY=sk-from-the-file\nBASE_URL=http://127.0.0.1:1\n");
  TFakeAssistantView first;
  OpenAndClose(store, first, [&] {
    EXPECT_EQ(first.Texts[afAPIKey], u"sk-from-the-file");
    EXPECT_EQ(FileText(IniPath()).find("API_KEY"), std::string::npos) << FileText(IniPath());
    first.Texts[afAPIKey] = u"sk-typed-by-the-user";
  });
  EXPECT_EQ(NotesOfNoStore(first), 0);
  EXPECT_EQ(OtherErrors(first), 0);
  EXPECT_EQ(FileText(IniPath()).find("API_KEY"), std::string::npos) << FileText(IniPath());
  EXPECT_NE(FileText(IniPath()).find("BASE_URL=http://127.0.0.1:1\n"), std::string::npos);
  ASSERT_EQ(store.Load(u"OPENAI/API_KEY", secret), srOK);
  EXPECT_EQ(secret, u"sk-typed-by-the-user");

  // The next window reads it from the store; emptying the field removes it there.
  TFakeAssistantView second;
  OpenAndClose(store, second, [&] {
    EXPECT_EQ(second.Texts[afAPIKey], u"sk-typed-by-the-user");
    second.Texts[afAPIKey] = u"";
  });
  EXPECT_EQ(store.Load(u"OPENAI/API_KEY", secret), srNotFound);
  EXPECT_EQ(FileText(IniPath()).find("API_KEY"), std::string::npos) << FileText(IniPath());
}

// Nothing at the bus address, and a bus that accepts the connection but never answers (the call
// is given up after the store's time-out): the key stays in the private file, and the window
// says so once.
TEST_F(SecretStoreTest, WithoutAStoreTheKeyStaysInTheFileAndTheWindowSaysSoOnce) {
  const int silent = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(silent, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string silentPath = FDir.Path() + "/silent";
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", silentPath.c_str());
  ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(silent, 4), 0);

  const struct {
    const char* name;
    std::string busAddress;
    const char16_t* problem;
  } cases[] = {
      {"nothing at the address", "unix:path=" + FDir.Path() + "/nothing", u"did not answer: "},
      {"a bus that never answers", "unix:path=" + silentPath, u"did not answer within 500 ms"},
  };
  for (const auto& c : cases) {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", c.busAddress.c_str(), 1);
    TozkDesktopSecretStore store("ozk-assistant-test", std::chrono::milliseconds(500));
    FDir.WriteFile("ozk-assistant.ini",
                   "[OPENAI]\nAPI_KEY=sk-in-the-file\nBASE_URL=http://127.0.0.1:1\n");
    TFakeAssistantView view;
    OpenAndClose(store, view, [&] { EXPECT_EQ(view.Texts[afAPIKey], u"sk-in-the-file"); });
    EXPECT_EQ(NotesOfNoStore(view), 1) << c.name;
    EXPECT_NE(store.LastProblem().find(c.problem), std::u16string::npos)
        << c.name << ": " << UTF16ToUTF8(store.LastProblem());
    EXPECT_EQ(OtherErrors(view), 0) << c.name;
    EXPECT_NE(FileText(IniPath()).find("API_KEY=sk-in-the-file\n"), std::string::npos) << c.name;
    EXPECT_EQ(ModeOf(IniPath()), 0600) << c.name;
  }
  ::close(silent);
}

} // namespace
