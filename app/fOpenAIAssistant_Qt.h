// The assistant window in Qt 6 Widgets: the controls of the view with their captions and initial
// contents, laid out as a resizable desktop tool, and the view operations the controller drives.
// The window owns its controller; every control carries its name as its Qt object name.
//
// An action's work runs on a QThread of its own; what it hands back (streamed pieces, status
// lines, its completion) comes to the window's thread as queued calls, so only that thread
// touches a widget. The keys: Enter sends, Shift+Enter breaks the line, Esc stops, Ctrl+N opens a
// new conversation, Tab leaves the message box, Ctrl+Q closes; labels and buttons have
// mnemonics.
#pragma once

#include <QWidget>
#include <memory>

#include "app/fOpenAIAssistant.h"
#include "app/fOpenAIAssistant_View.h"

class QCheckBox;
class QFont;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSlider;
class QTabWidget;
class QThread;

// A fixed-pitch face for the log and the error box: the system's fixed font when it is one,
// otherwise a monospace family the machine has (a proportional face only when it has none).
QFont MonospaceFont();

class TFRMOpenAIAssistantWindow : public QWidget, public IOpenAIAssistantView {
 public:
  // Builds the controls with their initial contents; the settings are not read until
  // Controller().FormCreate().
  // aTrafficLogFileName: see TFRMOpenAIAssistant (empty: "openai.txt" in the working folder).
  explicit TFRMOpenAIAssistantWindow(std::u16string aSettingsFileName,
                                     std::u16string aTrafficLogFileName = std::u16string(),
                                     QWidget* aParent = nullptr);
  ~TFRMOpenAIAssistantWindow() override;

  TFRMOpenAIAssistant& Controller() { return *FController; }
  // Whether the controller asked the application to end.
  bool Terminated() const { return FTerminated; }
  // Whether an action's worker thread is still running (after closing: one that did not end
  // within the wait, which the program does not outwait).
  bool WorkerRunning() const;
  // Milliseconds that closing waits for a running action's worker once it was abandoned.
  static constexpr int CloseWait = 1000;
  // The client area's size as the window opens, and the move that centres it on its screen.
  static constexpr int ClientWidth = 959;
  static constexpr int ClientHeight = 697;
  void CenterOnScreen();

  // IOpenAIAssistantView
  std::u16string GetText(TOpenAIAssistantField aField) const override;
  void SetText(TOpenAIAssistantField aField, const std::u16string& aText) override;
  std::u16string GetMemoText(TOpenAIAssistantMemo aMemo) const override;
  void SetMemoText(TOpenAIAssistantMemo aMemo, const std::u16string& aText) override;
  void AddLogEntry(const std::u16string& aText) override;
  void AddLogText(const std::u16string& aText) override;
  void ClearVectorStoreFiles() override;
  void AddVectorStoreFile(const std::u16string& aFileId) override;
  int VectorStoreFileCount() const override;
  int GetAssistantIndex() const override;
  void SetAssistantIndex(int aIndex) override;
  int GetAPIIndex() const override;
  void SetAPIIndex(int aIndex) override;
  bool GetChecked(TOpenAIAssistantCheck aCheck) const override;
  void SetChecked(TOpenAIAssistantCheck aCheck, bool aValue) override;
  double GetValue(TOpenAIAssistantSlider aSlider) const override;
  void SetValue(TOpenAIAssistantSlider aSlider, double aValue) override;
  void ShowTab(TOpenAIAssistantTab aTab) override;
  bool ChooseFile(std::u16string& aFileName) override;
  void ShowError(const std::u16string& aMessage) override;
  void ShowBusy(bool aBusy) override;
  void ShowStatus(const std::u16string& aText) override;
  void RunInBackground(std::function<void()> aWork, std::function<void()> aDone) override;
  void RunOnWindowThread(std::function<void()> aTask) override;
  void Terminate() override;

 protected:
  // Closing abandons a running action and waits up to CloseWait for its worker.
  void closeEvent(QCloseEvent* aEvent) override;
  // Enter and Shift+Enter in the message box.
  bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

 private:
  QWidget* BuildLogTab();
  QWidget* BuildConfigurationTab();
  QWidget* BuildAssistantTab();
  QWidget* BuildMessageArea();
  QLineEdit* Field(TOpenAIAssistantField aField) const;
  QPlainTextEdit* Memo(TOpenAIAssistantMemo aMemo) const;
  QSlider* Slider(TOpenAIAssistantSlider aSlider) const;

  QTabWidget* pageMain = nullptr;
  QWidget* tabLog = nullptr;
  QWidget* tabConfiguration = nullptr;
  QPlainTextEdit* memoLog = nullptr;
  QLineEdit* txtAPIKey = nullptr;
  QLineEdit* txtBaseURL = nullptr;
  QComboBox* cboAPI = nullptr;
  QTabWidget* pageConfiguration = nullptr;
  QWidget* tabAssistant = nullptr;
  QComboBox* cboAssistant = nullptr;
  QPushButton* btnCreateAssistant = nullptr;
  QLineEdit* txtAssistantName = nullptr;
  QPlainTextEdit* memoAssistantInstructions = nullptr;
  QLineEdit* txtAssistantModel = nullptr;
  QCheckBox* chkAssistantFileSearch = nullptr;
  QCheckBox* chkAssistantCodeInterpreter = nullptr;
  QLineEdit* txtVectorStore = nullptr;
  QComboBox* cboVectorStoreFiles = nullptr;
  QPushButton* btnVectorStoreUploadFile = nullptr;
  QSlider* trackAssistantTemperature = nullptr;
  QSlider* trackAssistantTopP = nullptr;
  QPlainTextEdit* memoMessage = nullptr;
  QPushButton* btnSendMessage = nullptr;
  QPushButton* btnStop = nullptr;
  QLabel* lblStatus = nullptr;
  QProgressBar* barBusy = nullptr;

  bool FTerminated = false;
  // The worker of the running action, or of the last one until it has finished; deleted by
  // its finished signal.
  QThread* FWorker = nullptr;
  std::unique_ptr<TFRMOpenAIAssistant> FController;
};
