// The assistant window in Qt 6 Widgets: the controls of the view with their captions and initial
// contents, laid out as a resizable desktop tool, and the view operations the controller drives.
// The window owns its controller; every control carries its name as its Qt object name.
//
// An action's work runs on a QThread of its own; what it hands back (streamed pieces, status
// lines, its completion) comes to the window's thread as queued calls, so only that thread
// touches a widget. The keys: Enter sends, Shift+Enter breaks the line, Esc stops, Ctrl+N opens a
// new conversation, Tab leaves the message box, Ctrl+Q closes; labels and buttons have
// mnemonics.
//
// The first tab holds the side list of conversations and the conversation view in a splitter;
// files dropped on the window are attached to the next message and shown above the message box.
// The colours follow the palette; the message box and the view share the application's font.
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
class QListWidget;
class QMimeData;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSlider;
class QTabWidget;
class QThread;
class QToolButton;
class TOpenAIAssistantConversationView;

// A fixed-pitch face for code and the error box: the system's fixed font when it is one,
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
  // The client area's size as the window opens, and the move that centres it on its screen
  // (nothing when SetGeometry put the window where it was last time).
  static constexpr int ClientWidth = 959;
  static constexpr int ClientHeight = 697;
  void CenterOnScreen();
  // The conversation view, and the plain-text form of its entries ("[user]: ...").
  TOpenAIAssistantConversationView& ConversationView() { return *viewConversation; }
  std::vector<std::u16string> EntryTexts() const;

  // IOpenAIAssistantView
  std::u16string GetText(TOpenAIAssistantField aField) const override;
  void SetText(TOpenAIAssistantField aField, const std::u16string& aText) override;
  std::u16string GetMemoText(TOpenAIAssistantMemo aMemo) const override;
  void SetMemoText(TOpenAIAssistantMemo aMemo, const std::u16string& aText) override;
  void AddEntry(TOpenAIAssistantSpeaker aSpeaker, const std::u16string& aText) override;
  void AppendToEntry(const std::u16string& aPiece) override;
  void FinishEntry() override;
  void ClearEntries() override;
  void SetConversations(const std::vector<TOpenAIAssistantConversationItem>& aItems,
                        const std::u16string& aCurrentId) override;
  void ClearVectorStoreFiles() override;
  void AddVectorStoreFile(const std::u16string& aFileId, const std::u16string& aName) override;
  int VectorStoreFileCount() const override;
  void SetModelChoices(const std::vector<std::u16string>& aModels) override;
  void SetAttachments(const std::vector<std::u16string>& aPaths) override;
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
  bool ChooseFiles(std::vector<std::u16string>& aFileNames) override;
  bool ChooseSaveFile(std::u16string& aFileName) override;
  bool AskText(const std::u16string& aPrompt, std::u16string& aText) override;
  bool Confirm(const std::u16string& aQuestion) override;
  void ShowError(const std::u16string& aMessage) override;
  void ShowBusy(bool aBusy) override;
  void ShowStatus(const std::u16string& aText) override;
  void RunInBackground(std::function<void()> aWork, std::function<void()> aDone) override;
  void RunOnWindowThread(std::function<void()> aTask) override;
  // The normal geometry of a maximized window; a stored geometry that no screen shows is moved
  // onto the nearest screen's available area and fitted into it.
  TOpenAIAssistantGeometry GetGeometry() const override;
  void SetGeometry(const TOpenAIAssistantGeometry& aGeometry) override;
  void Terminate() override;

 protected:
  // Closing abandons a running action and waits up to CloseWait for its worker.
  void closeEvent(QCloseEvent* aEvent) override;
  // Enter and Shift+Enter in the message box, and files dropped on it.
  bool eventFilter(QObject* aWatched, QEvent* aEvent) override;
  // Files dropped anywhere on the window are attached.
  void dragEnterEvent(QDragEnterEvent* aEvent) override;
  void dropEvent(QDropEvent* aEvent) override;

 private:
  QWidget* BuildLogTab();
  QWidget* BuildConfigurationTab();
  QWidget* BuildAssistantTab();
  QWidget* BuildMessageArea();
  QWidget* BuildConversationList();
  // The local files of a drag, or none.
  static std::vector<std::u16string> DroppedFiles(const QMimeData* aData);
  // Runs a controller call that takes arguments, with RunEvent's error box.
  void RunWithErrorBox(const std::function<void()>& aCall);
  void ShowConversationMenu(const QPoint& aPoint);
  void ShowVectorStoreFileMenu(const QPoint& aPoint);
  QLineEdit* Field(TOpenAIAssistantField aField) const;
  QPlainTextEdit* Memo(TOpenAIAssistantMemo aMemo) const;
  QSlider* Slider(TOpenAIAssistantSlider aSlider) const;

  QTabWidget* pageMain = nullptr;
  QWidget* tabLog = nullptr;
  QWidget* tabConfiguration = nullptr;
  QListWidget* lstConversations = nullptr;
  QPushButton* btnNewConversation = nullptr;
  QPushButton* btnExportConversation = nullptr;
  TOpenAIAssistantConversationView* viewConversation = nullptr;
  QLineEdit* txtAPIKey = nullptr;
  QLineEdit* txtBaseURL = nullptr;
  QComboBox* cboAPI = nullptr;
  QTabWidget* pageConfiguration = nullptr;
  QWidget* tabAssistant = nullptr;
  QComboBox* cboAssistant = nullptr;
  QPushButton* btnCreateAssistant = nullptr;
  QLineEdit* txtAssistantName = nullptr;
  QPlainTextEdit* memoAssistantInstructions = nullptr;
  QComboBox* cboAssistantModel = nullptr;
  QLineEdit* txtAssistantModel = nullptr; // the edit field of cboAssistantModel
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
  QToolButton* btnAttach = nullptr;
  QWidget* pnlAttachments = nullptr;
  QLabel* lblStatus = nullptr;
  QProgressBar* barBusy = nullptr;

  bool FTerminated = false;
  // SetGeometry placed the window as the settings keep it.
  bool FGeometryRestored = false;
  // The Base URL as last set or edited: finishing an edit that changed it refreshes the models.
  QString FBaseURL;
  // The worker of the running action, or of the last one until it has finished; deleted by
  // its finished signal.
  QThread* FWorker = nullptr;
  std::unique_ptr<TFRMOpenAIAssistant> FController;
};
