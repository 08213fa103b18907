// ozk-assistant: creates the one window, loads its settings (from the user's configuration
// folder, $XDG_CONFIG_HOME/ozk-assistant/ozk-assistant.ini, by default under ~/.config, where a
// file that older versions kept next to the executable is moved once) with the API key from the
// desktop's secret store, shows the window at once while the assistant is set up in the background,
// runs the event loop and saves the settings when the window goes away. The traffic log goes to the
// user's state folder ($XDG_STATE_HOME/ozk-assistant/openai.txt, by default under
// ~/.local/state), not into whatever folder the program was started in.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/fOpenAIAssistant_Qt.h"
#include "app/fOpenAIAssistant_SettingsPlace.h"
#include "app/ozkSecretStore_Desktop.h"
#include "base/ozkText.h"
#include "base/ozkVersion.h"

int main(int argc, char* argv[]) {
  // Answered before any window (or display connection) is made.
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("ozk-assistant %s\n", OZK_VERSION_STRING);
      return 0;
    }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("ozk-assistant"));

  std::u16string settingsProblem;
  const std::u16string settingsFile = SettingsFileInUse(
      SettingsFileNameFor(QCoreApplication::applicationFilePath().toStdU16String()),
      UserSettingsFileName(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")), settingsProblem);
  if (!settingsProblem.empty())
    std::fprintf(stderr, "ozk-assistant: %s\n", UTF16ToUTF8(settingsProblem).c_str());

  TozkDesktopSecretStore secretStore("ozk-assistant");
  TFRMOpenAIAssistantWindow window(
      settingsFile, TrafficLogFileNameFor(std::getenv("XDG_STATE_HOME"), std::getenv("HOME")));
  window.Controller().SetSecretStore(secretStore);
  window.Controller().SetConversationsFolder(
      ConversationsFolderFor(std::getenv("XDG_DATA_HOME"), std::getenv("HOME")));
  window.Controller().FormCreate();
  int rc = 1;
  if (!window.Terminated()) {
    window.show();
    window.CenterOnScreen();
    rc = QApplication::exec();
  }
  window.Controller().RunEvent(&TFRMOpenAIAssistant::FormDestroy);
  if (window.WorkerRunning()) {
    // A request that its cancel could not end (a name lookup cannot be interrupted) must not
    // keep the closed program alive: the settings are saved, nothing else is left to do.
    std::fflush(nullptr);
    std::_Exit(rc);
  }
  return rc;
}
