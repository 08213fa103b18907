// ozk-assistant: creates the one window, loads its settings (next to the executable), shows the
// window at once while the assistant is set up in the background, runs the event loop and saves
// the settings when the window goes away. The traffic log goes to the
// user's state folder ($XDG_STATE_HOME/ozk-assistant/openai.txt, by default under
// ~/.local/state), not into whatever folder the program was started in.
#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "app/fOpenAIAssistant_Qt.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("ozk-assistant"));

  TFRMOpenAIAssistantWindow window(
      SettingsFileNameFor(QCoreApplication::applicationFilePath().toStdU16String()),
      TrafficLogFileNameFor(std::getenv("XDG_STATE_HOME"), std::getenv("HOME")));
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
