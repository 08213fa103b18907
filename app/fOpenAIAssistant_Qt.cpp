/*
 * Builds the Qt assistant window and is the view that the TFRMOpenAIAssistant controller drives.
 * The window creates its widgets first, then the controller, then the connections; every button,
 * shortcut and list click is handed to the controller through RunEvent or RunWithErrorBox. The
 * controller reads and writes the window through small getters and setters that map its field,
 * memo, check, slider and tab enums to widgets, and it converts between editor text and CR LF
 * text. Long requests run on at most one QThread at a time (FWorker), and their completion is
 * queued back to the window's thread. The window also restores its saved geometry, attaches files
 * that are dropped on it, and sends the message when Enter is pressed.
 */
#include "app/fOpenAIAssistant_Qt.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSlider>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QThread>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/fOpenAIAssistant_QtConversation.h"
#include "base/ozkException.h"
#include "base/ozkStringList.h"
#include "base/ozkText.h"

namespace {

QString Q(const std::u16string& aText) {
  return QString::fromStdU16String(aText);
}

// Sets the object name and returns the same pointer, so a widget can be created, named and stored
// in one expression.
template <typename W> W* Named(W* aWidget, const char* aName) {
  aWidget->setObjectName(QString::fromLatin1(aName));
  return aWidget;
}

// Because of the buddy, the label's & mnemonic moves the focus to aBuddy. The label sits
// right-aligned against the field in the grid's first column.
QLabel* Caption(const char* aName, const QString& aText, QWidget* aBuddy) {
  auto* l = Named(new QLabel(aText), aName);
  l->setBuddy(aBuddy);
  l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return l;
}

// A slider of a decimal value from 0 to aMax in steps of 0.01: its positions are hundredths.
QSlider* HundredthsSlider(const char* aName, double aMax) {
  auto* s = Named(new QSlider(Qt::Horizontal), aName);
  // Rounded rather than truncated, so a maximum such as 2.0 gives exactly 200 positions.
  const int positions = static_cast<int>(std::lround(aMax * 100));
  s->setRange(0, positions);
  // The slider starts at 1.00. For an aMax below 1, QSlider clamps this to the top of the range.
  s->setValue(100);
  s->setSingleStep(1);
  s->setPageStep(10);
  s->setTickPosition(QSlider::TicksBelow);
  // Four ticks across the range: with aMax 2.0 there is a tick every 50 positions, which is 0.50.
  s->setTickInterval(positions / 4);
  s->setFixedWidth(240);
  return s;
}

// For example, position 70 gives "0.70" and position 5 gives "0.05".
QString HundredthsText(int aPosition) {
  return QString::number(aPosition / 100.0, 'f', 2);
}

// A slider with its value written beside it.
QWidget* WithValue(QSlider* aSlider) {
  auto* box = new QWidget;
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  auto* value = new QLabel(HundredthsText(aSlider->value()));
  value->setObjectName(aSlider->objectName() + QStringLiteral("Value"));
  // Sized for "0.00" plus a little slack, so the label's width does not jump as the digits change.
  value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("0.00")) + 4);
  // The label lives only as long as the slider's row, and it is the context of the connection, so
  // the lambda never runs after the label is gone.
  QObject::connect(aSlider, &QSlider::valueChanged, value,
                   [value](int v) { value->setText(HundredthsText(v)); });
  row->addWidget(aSlider);
  row->addWidget(value);
  row->addStretch();
  return box;
}

// The controller's whole text (every line followed by CR LF) from a plain-text editor's text.
std::u16string WholeText(const QPlainTextEdit* aMemo) {
  const QString text = aMemo->toPlainText();
  // Empty stays empty instead of becoming a single CR LF line.
  if (text.isEmpty()) return std::u16string();
  TStringList lines;
  // QPlainTextEdit separates lines with '\n'. Each piece becomes one list entry, so "a\nb" gives
  // two lines, and a trailing '\n' gives an extra empty line.
  for (const QString& line : text.split(QLatin1Char('\n'))) lines.Add(line.toStdU16String());
  return lines.Text();
}

// The opposite of WholeText. It splits the CR LF text into the lines that TStringList::SetText
// yields and joins them with '\n' for the editor.
QString EditorText(const std::u16string& aWholeText) {
  TStringList lines;
  lines.SetText(aWholeText);
  QStringList out;
  for (const auto& l : lines) out << Q(l);
  return out.join(QLatin1Char('\n'));
}

} // namespace

QFont MonospaceFont() {
  // The system's fixed font first; on some machines (common CJK font packages installed) it
  // resolves to a proportional face, so the result is checked and a known fixed-pitch family
  // taken instead.
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // QFontInfo reports the face that was actually resolved, not the one requested, so this checks
  // what will be drawn.
  if (QFontInfo(font).fixedPitch()) return font;
  QFont hinted(QStringLiteral("monospace"), font.pointSize());
  hinted.setStyleHint(QFont::Monospace, QFont::PreferMatch);
  hinted.setFixedPitch(true);
  if (QFontInfo(hinted).fixedPitch()) return hinted;
  // Each family is tried in order. The first family that resolves to a fixed-pitch face wins, at
  // the size of the system's fixed font.
  static const char* const cFamilies[] = {"DejaVu Sans Mono", "Liberation Mono", "Noto Sans Mono",
                                          "Noto Mono",        "Ubuntu Mono",     "Cascadia Mono",
                                          "Consolas",         "Menlo",           "Courier New",
                                          "Courier",          "FreeMono"};
  for (const char* family : cFamilies) {
    QFont candidate(QString::fromLatin1(family), font.pointSize());
    candidate.setStyleHint(QFont::Monospace);
    if (QFontInfo(candidate).fixedPitch()) return candidate;
  }
  // Any fixed-pitch family the machine has.
  for (const QString& family : QFontDatabase::families())
    if (QFontDatabase::isFixedPitch(family)) return QFont(family, font.pointSize());
  // Reached only when no family on the machine reports fixed pitch. The hinted font is then the
  // best request left, even though it resolves to a proportional face.
  return hinted;
}

TFRMOpenAIAssistantWindow::TFRMOpenAIAssistantWindow(std::u16string aSettingsFileName,
                                                     std::u16string aTrafficLogFileName,
                                                     QWidget* aParent)
    : QWidget(aParent) {
  setObjectName(QStringLiteral("FRMOpenAIAssistant"));
  setWindowTitle(QStringLiteral("OpenAI Assistant - Marrowind Software"));

  // The tabs and the message area are built before the controller, so every widget pointer is set
  // when the controller receives the window.
  pageMain = Named(new QTabWidget, "pageMain");
  tabLog = BuildLogTab();
  tabConfiguration = BuildConfigurationTab();
  pageMain->addTab(tabLog, QStringLiteral("Lo&g"));
  pageMain->addTab(tabConfiguration, QStringLiteral("&Configuration"));
  // The window opens on the Configuration tab.
  pageMain->setCurrentWidget(tabConfiguration);

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(10, 10, 10, 10);
  root->setSpacing(8);
  root->addWidget(pageMain, 1);
  root->addWidget(BuildMessageArea(), 0);
  resize(ClientWidth, ClientHeight);

  // The controller is created after all widgets exist. The connections below call through
  // FController, so they come after it.
  FController = std::make_unique<TFRMOpenAIAssistant>(*this, std::move(aSettingsFileName),
                                                      std::move(aTrafficLogFileName));
  connect(btnSendMessage, &QPushButton::clicked, this,
          [this] { FController->RunEvent(&TFRMOpenAIAssistant::btnSendMessageClick); });
  connect(btnCreateAssistant, &QPushButton::clicked, this,
          [this] { FController->RunEvent(&TFRMOpenAIAssistant::btnCreateAssistantClick); });
  connect(btnVectorStoreUploadFile, &QPushButton::clicked, this,
          [this] { FController->RunEvent(&TFRMOpenAIAssistant::btnVectorStoreUploadFileClick); });
  connect(btnStop, &QPushButton::clicked, this,
          [this] { FController->RunEvent(&TFRMOpenAIAssistant::btnStopClick); });
  // Ctrl+Q closes the window like its close button (the settings are saved on the way out).
  auto* quit = new QShortcut(QKeySequence::Quit, this);
  // close() goes through closeEvent, which calls the controller's FormClose.
  connect(quit, &QShortcut::activated, this, &QWidget::close);
  auto* stop = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  stop->setObjectName(QStringLiteral("shortcutStop"));
  connect(stop, &QShortcut::activated, this,
          [this] { FController->RunEvent(&TFRMOpenAIAssistant::btnStopClick); });
  auto* newConversation = new QShortcut(QKeySequence::New, this);
  newConversation->setObjectName(QStringLiteral("shortcutNewConversation"));
  connect(newConversation, &QShortcut::activated, this,
          [this] { FController->RunEvent(&TFRMOpenAIAssistant::NewConversation); });
  // The filter on the editor itself catches Enter. The filter on its viewport, installed at the
  // end, catches file drops.
  memoMessage->installEventFilter(this);
  memoMessage->setFocus();
  // Only a choice by the user is a change; the controller applies the preset itself on load.
  connect(cboAssistant, &QComboBox::activated, this,
          [this] { FController->RunEvent(&TFRMOpenAIAssistant::cboAssistantChange); });

  connect(btnNewConversation, &QPushButton::clicked, this,
          [this] { FController->RunEvent(&TFRMOpenAIAssistant::NewConversation); });
  connect(btnExportConversation, &QPushButton::clicked, this,
          [this] { FController->RunEvent(&TFRMOpenAIAssistant::ExportConversation); });
  connect(btnAttach, &QToolButton::clicked, this,
          [this] { FController->RunEvent(&TFRMOpenAIAssistant::btnAttachClick); });
  // The item's UserRole data holds the conversation id that SetConversations stored. Errors appear
  // in a message box instead of escaping the slot.
  connect(lstConversations, &QListWidget::itemClicked, this, [this](QListWidgetItem* aItem) {
    const std::u16string id = aItem->data(Qt::UserRole).toString().toStdU16String();
    RunWithErrorBox([this, id] { FController->SelectConversation(id); });
  });
  connect(lstConversations, &QWidget::customContextMenuRequested, this,
          &TFRMOpenAIAssistantWindow::ShowConversationMenu);
  connect(cboVectorStoreFiles, &QWidget::customContextMenuRequested, this,
          &TFRMOpenAIAssistantWindow::ShowVectorStoreFileMenu);
  // A changed server has other models.
  connect(txtBaseURL, &QLineEdit::editingFinished, this, [this] {
    // editingFinished also fires when focus leaves without a change. Comparing with FBaseURL,
    // which SetText keeps up to date, avoids refreshing the models for nothing, or for a value
    // that the controller set itself.
    if (txtBaseURL->text() == FBaseURL) return;
    FBaseURL = txtBaseURL->text();
    FController->RunEvent(&TFRMOpenAIAssistant::RefreshModels);
  });
  // The whole window accepts dropped files (see dragEnterEvent and dropEvent).
  setAcceptDrops(true);
  memoMessage->viewport()->installEventFilter(this);
}

// Members are destroyed after this body, so the controller still exists while the worker is waited
// for. The thread, a child of the window, has also finished before Qt deletes it with the window.
TFRMOpenAIAssistantWindow::~TFRMOpenAIAssistantWindow() {
  // The worker uses the controller's component: it ends before either goes.
  if (FWorker) {
    FController->FormClose();
    // There is no deadline here, unlike in closeEvent: the worker must have ended before the
    // controller it uses is destroyed.
    FWorker->wait();
  }
}

QWidget* TFRMOpenAIAssistantWindow::BuildLogTab() {
  auto* tab = Named(new QWidget, "tabLog");
  viewConversation = new TOpenAIAssistantConversationView;
  auto* split = Named(new QSplitter(Qt::Horizontal), "splitConversations");
  split->addWidget(BuildConversationList());
  split->addWidget(viewConversation);
  split->setStretchFactor(0, 0);
  split->setStretchFactor(1, 1);
  // The conversation view cannot be dragged shut. Only the list can be collapsed.
  split->setCollapsible(1, false);
  // The list starts about 30 average characters wide. The view's nominal size is then scaled to
  // whatever space is left.
  split->setSizes({fontMetrics().horizontalAdvance(QLatin1Char('x')) * 30, ClientWidth});
  auto* layout = new QVBoxLayout(tab);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addWidget(split);
  return tab;
}

QWidget* TFRMOpenAIAssistantWindow::BuildConversationList() {
  auto* panel = Named(new QWidget, "pnlConversations");
  btnNewConversation = Named(new QPushButton(QStringLiteral("Ne&w")), "btnNewConversation");
  btnNewConversation->setToolTip(QStringLiteral("Opens a new conversation (Ctrl+N)"));
  btnExportConversation =
      Named(new QPushButton(QStringLiteral("E&xport\u2026")), "btnExportConversation");
  btnExportConversation->setToolTip(
      QStringLiteral("Saves the conversation shown as a Markdown file"));
  lstConversations = Named(new QListWidget, "lstConversations");
  lstConversations->setContextMenuPolicy(Qt::CustomContextMenu);
  lstConversations->setTextElideMode(Qt::ElideRight);
  // Long titles end in an ellipsis instead of scrolling the list sideways.
  lstConversations->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Every row has the same height, which lets the list skip measuring each item.
  lstConversations->setUniformItemSizes(true);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(6);
  buttons->addWidget(btnNewConversation);
  buttons->addWidget(btnExportConversation);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 4, 0);
  layout->setSpacing(6);
  layout->addLayout(buttons);
  layout->addWidget(lstConversations, 1);
  return panel;
}

QWidget* TFRMOpenAIAssistantWindow::BuildConfigurationTab() {
  auto* tab = Named(new QWidget, "tabConfiguration");

  txtAPIKey = Named(new QLineEdit, "txtAPIKey");
  txtAPIKey->setEchoMode(QLineEdit::Password);
  txtAPIKey->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // "*"
  txtBaseURL = Named(new QLineEdit, "txtBaseURL");
  txtBaseURL->setPlaceholderText(QStringLiteral("empty: the public OpenAI service"));
  txtBaseURL->setToolTip(
      QStringLiteral("Origin of a compatible server, for example http://127.0.0.1:8080"));

  cboAPI = Named(new QComboBox, "cboAPI");
  // The names are added in order, so a combo index is the API value itself, as the conversation's
  // API field expects.
  for (const char16_t* name : OpenAIAssistantAPINames) cboAPI->addItem(Q(name));
  cboAPI->setCurrentIndex(oaapiAssistants);
  cboAPI->setToolTip(QStringLiteral("The service API that holds the conversation; applies when "
                                    "the assistant is created"));
  auto* api = new QHBoxLayout;
  api->addWidget(cboAPI);
  api->addStretch();

  auto* service = new QGridLayout;
  service->setHorizontalSpacing(10);
  service->setVerticalSpacing(6);
  service->addWidget(Caption("Label1", QStringLiteral("OpenAI API &Key:"), txtAPIKey), 0, 0);
  service->addWidget(txtAPIKey, 0, 1);
  service->addWidget(Caption("LabelBaseURL", QStringLiteral("&Base URL"), txtBaseURL), 1, 0);
  service->addWidget(txtBaseURL, 1, 1);
  service->addWidget(Caption("LabelAPI", QStringLiteral("&API"), cboAPI), 2, 0);
  service->addLayout(api, 2, 1);
  service->setColumnStretch(1, 1);
  // The first column keeps room for the captions even when the window is narrow.
  service->setColumnMinimumWidth(0, 110);

  pageConfiguration = Named(new QTabWidget, "pageConfiguration");
  tabAssistant = BuildAssistantTab();
  pageConfiguration->addTab(tabAssistant, QStringLiteral("Assistant"));

  auto* layout = new QVBoxLayout(tab);
  layout->setContentsMargins(8, 10, 8, 8);
  layout->setSpacing(10);
  layout->addLayout(service);
  layout->addWidget(pageConfiguration, 1);
  return tab;
}

QWidget* TFRMOpenAIAssistantWindow::BuildAssistantTab() {
  auto* tab = Named(new QWidget, "tabAssistant");

  cboAssistant = Named(new QComboBox, "cboAssistant");
  cboAssistant->addItems(
      {QStringLiteral("C++ Math Tutor"), QStringLiteral("Brindlecast HelpDesk")});
  cboAssistant->setCurrentIndex(0);
  cboAssistant->setMinimumWidth(220);
  btnCreateAssistant =
      Named(new QPushButton(QStringLiteral("C&reate Assistant")), "btnCreateAssistant");

  txtAssistantName = Named(new QLineEdit(QStringLiteral("C++ Math Tutor")), "txtAssistantName");
  memoAssistantInstructions = Named(new QPlainTextEdit, "memoAssistantInstructions");
  memoAssistantInstructions->setPlainText(
      QStringLiteral("You are a personal math tutor. Answer questions briefly, in a sentence or "
                     "less. When asked a question, use C++ \ncode to answer the question."));
  memoAssistantInstructions->setMinimumHeight(90);
  // A name from the server's list, or one typed in.
  cboAssistantModel = Named(new QComboBox, "cboAssistantModel");
  // The model can be picked from the server's list or typed in. NoInsert keeps typed names out of
  // that list.
  cboAssistantModel->setEditable(true);
  cboAssistantModel->setInsertPolicy(QComboBox::NoInsert);
  // The combo's own line edit stands in as the model field, so GetText(afAssistantModel) and
  // SetText(afAssistantModel) read and write the typed model name.
  txtAssistantModel = Named(cboAssistantModel->lineEdit(), "txtAssistantModel");
  txtAssistantModel->setText(QStringLiteral("gpt-4o-mini"));

  chkAssistantFileSearch =
      Named(new QCheckBox(QStringLiteral("File Searc&h")), "chkAssistantFileSearch");
  chkAssistantCodeInterpreter =
      Named(new QCheckBox(QStringLiteral("Cod&e Interpreter")), "chkAssistantCodeInterpreter");
  chkAssistantCodeInterpreter->setChecked(true);
  auto* tools = new QHBoxLayout;
  tools->addWidget(chkAssistantFileSearch);
  tools->addSpacing(16);
  tools->addWidget(chkAssistantCodeInterpreter);
  tools->addStretch();

  txtVectorStore = Named(new QLineEdit(QStringLiteral("ozkVectorStore")), "txtVectorStore");
  cboVectorStoreFiles = Named(new QComboBox, "cboVectorStoreFiles");
  // The combo stays narrow however long its file names are. Its row gives it the stretch instead.
  cboVectorStoreFiles->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  cboVectorStoreFiles->setContextMenuPolicy(Qt::CustomContextMenu);
  cboVectorStoreFiles->setToolTip(
      QStringLiteral("The vector store's files; right-click removes one"));
  btnVectorStoreUploadFile =
      Named(new QPushButton(QStringLiteral("+ &Files")), "btnVectorStoreUploadFile");

  trackAssistantTemperature =
      HundredthsSlider("trackAssistantTemperature", OpenAIAssistantSliderMax(asTemperature));
  trackAssistantTopP = HundredthsSlider("trackAssistantTopP", OpenAIAssistantSliderMax(asTopP));

  auto* preset = new QHBoxLayout;
  preset->addWidget(cboAssistant);
  preset->addWidget(btnCreateAssistant);
  preset->addStretch();
  auto* files = new QHBoxLayout;
  files->addWidget(cboVectorStoreFiles, 1);
  files->addWidget(btnVectorStoreUploadFile);

  auto* grid = new QGridLayout(tab);
  grid->setContentsMargins(10, 10, 10, 10);
  grid->setHorizontalSpacing(10);
  grid->setVerticalSpacing(8);
  grid->setColumnMinimumWidth(0, 90);
  // The row counter advances after each field, so inserting a row here moves every later row down
  // with it.
  int row = 0;
  grid->addWidget(Caption("Label8", QStringLiteral("Ass&istant"), cboAssistant), row, 0);
  grid->addLayout(preset, row++, 1);
  grid->addWidget(Caption("Label2", QStringLiteral("&Name"), txtAssistantName), row, 0);
  grid->addWidget(txtAssistantName, row++, 1);
  auto* instructions =
      Caption("Label3", QStringLiteral("Instr&uctions"), memoAssistantInstructions);
  instructions->setAlignment(Qt::AlignRight | Qt::AlignTop);
  grid->addWidget(instructions, row, 0);
  grid->addWidget(memoAssistantInstructions, row, 1);
  // Only the instructions row stretches, so extra height goes to the instructions editor.
  grid->setRowStretch(row++, 1);
  grid->addWidget(Caption("Label4", QStringLiteral("Mo&del"), cboAssistantModel), row, 0);
  grid->addWidget(cboAssistantModel, row++, 1);
  grid->addLayout(tools, row++, 1);
  grid->addWidget(Caption("Label9", QStringLiteral("&Vector Store"), txtVectorStore), row, 0);
  grid->addWidget(txtVectorStore, row++, 1);
  grid->addWidget(Caption("Label10", QStringLiteral("Fi&les"), cboVectorStoreFiles), row, 0);
  grid->addLayout(files, row++, 1);
  grid->addWidget(Caption("Label5", QStringLiteral("Tem&perature"), trackAssistantTemperature), row,
                  0);
  grid->addWidget(WithValue(trackAssistantTemperature), row++, 1);
  grid->addWidget(Caption("Label6", QStringLiteral("T&opP"), trackAssistantTopP), row, 0);
  grid->addWidget(WithValue(trackAssistantTopP), row++, 1);
  grid->setColumnStretch(1, 1);
  return tab;
}

QWidget* TFRMOpenAIAssistantWindow::BuildMessageArea() {
  auto* area = new QWidget;
  memoMessage = Named(new QPlainTextEdit, "memoMessage");
  memoMessage->setPlainText(
      QStringLiteral("I need to solve the equation `3x + 11 = 14`. Can you help me?"));
  // Four lines of the editor's font plus room for its frame and margins.
  memoMessage->setFixedHeight(memoMessage->fontMetrics().lineSpacing() * 4 + 12);
  // Tab moves on to the buttons; Enter sends (see eventFilter).
  memoMessage->setTabChangesFocus(true);
  memoMessage->setToolTip(QStringLiteral("Enter sends, Shift+Enter starts a new line"));
  btnSendMessage = Named(new QPushButton(QStringLiteral("&Send")), "btnSendMessage");
  btnSendMessage->setMinimumWidth(90);
  btnStop = Named(new QPushButton(QStringLiteral("S&top")), "btnStop");
  btnStop->setMinimumWidth(90);
  btnStop->setToolTip(QStringLiteral("Stops the request that is running (Esc)"));
  btnStop->setEnabled(false);
  // Every letter of "Attach" is another control's mnemonic: the button shows an icon, and its
  // tooltip and accessible name say what it does.
  btnAttach = Named(new QToolButton, "btnAttach");
  btnAttach->setIcon(QIcon::fromTheme(QStringLiteral("mail-attachment"),
                                      style()->standardIcon(QStyle::SP_FileIcon)));
  btnAttach->setToolTip(QStringLiteral("Attach files to the next message (or drop them here)"));
  btnAttach->setAccessibleName(QStringLiteral("Attach\u2026"));
  auto* sendRow = new QHBoxLayout;
  sendRow->setSpacing(4);
  sendRow->addWidget(btnSendMessage, 1);
  sendRow->addWidget(btnAttach);
  auto* buttons = new QVBoxLayout;
  buttons->setSpacing(4);
  buttons->addLayout(sendRow);
  buttons->addWidget(btnStop);
  buttons->addStretch();

  pnlAttachments = Named(new QWidget, "pnlAttachments");
  auto* attachments = new QHBoxLayout(pnlAttachments);
  attachments->setContentsMargins(0, 0, 0, 0);
  attachments->setSpacing(4);
  // The stretch stays last. SetAttachments inserts the attachment buttons before it, so they line
  // up on the left.
  attachments->addStretch();
  pnlAttachments->setVisible(false);

  lblStatus = Named(new QLabel, "lblStatus");
  lblStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
  barBusy = Named(new QProgressBar, "barBusy");
  // No length: the bar moves to and fro while the window waits.
  barBusy->setRange(0, 0);
  barBusy->setTextVisible(false);
  barBusy->setFixedWidth(120);
  // The bar is no taller than the status text, so showing it does not change the row's height.
  barBusy->setMaximumHeight(lblStatus->sizeHint().height());
  barBusy->setVisible(false);
  auto* status = new QHBoxLayout;
  status->setSpacing(8);
  status->addWidget(barBusy);
  status->addWidget(lblStatus, 1);

  auto* label = Named(new QLabel(QStringLiteral("&Message")), "Label7");
  label->setBuddy(memoMessage);
  auto* grid = new QGridLayout(area);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(4);
  // The label spans both columns above the attachments row, the editor with its buttons, and the
  // status row.
  grid->addWidget(label, 0, 0, 1, 2);
  grid->addWidget(pnlAttachments, 1, 0);
  grid->addWidget(memoMessage, 2, 0);
  grid->addLayout(buttons, 2, 1);
  grid->addLayout(status, 3, 0, 1, 2);
  grid->setColumnStretch(0, 1);
  return area;
}

void TFRMOpenAIAssistantWindow::CenterOnScreen() {
  // A restored geometry is kept as it was; only a window without one is centered.
  if (FGeometryRestored) return;
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect avail = screen->availableGeometry();
  // frameGeometry includes the window frame. For example, an 800x600 frame on a 1920x1080 screen
  // at the origin moves to (560, 240).
  const QSize frame = frameGeometry().size();
  move(avail.x() + (avail.width() - frame.width()) / 2,
       avail.y() + (avail.height() - frame.height()) / 2);
}

// Maps the controller's field enum to the line edit that holds it.
QLineEdit* TFRMOpenAIAssistantWindow::Field(TOpenAIAssistantField aField) const {
  switch (aField) {
  case afAPIKey:
    return txtAPIKey;
  case afBaseURL:
    return txtBaseURL;
  case afAssistantName:
    return txtAssistantName;
  case afAssistantModel:
    return txtAssistantModel;
  case afVectorStore:
    return txtVectorStore;
  }
  // Only reached for a value outside the enum; the API key field is returned then.
  return txtAPIKey;
}

QPlainTextEdit* TFRMOpenAIAssistantWindow::Memo(TOpenAIAssistantMemo aMemo) const {
  // Every value other than amMessage maps to the instructions editor.
  return aMemo == amMessage ? memoMessage : memoAssistantInstructions;
}

std::u16string TFRMOpenAIAssistantWindow::GetText(TOpenAIAssistantField aField) const {
  return Field(aField)->text().toStdU16String();
}

void TFRMOpenAIAssistantWindow::SetText(TOpenAIAssistantField aField, const std::u16string& aText) {
  Field(aField)->setText(Q(aText));
  // Keeping FBaseURL equal to what was set here means the editingFinished handler sees no change
  // and does not reload the models.
  if (aField == afBaseURL) FBaseURL = txtBaseURL->text();
}

std::u16string TFRMOpenAIAssistantWindow::GetMemoText(TOpenAIAssistantMemo aMemo) const {
  return WholeText(Memo(aMemo));
}

void TFRMOpenAIAssistantWindow::SetMemoText(TOpenAIAssistantMemo aMemo,
                                            const std::u16string& aText) {
  Memo(aMemo)->setPlainText(EditorText(aText));
}

std::vector<std::u16string> TFRMOpenAIAssistantWindow::EntryTexts() const {
  return viewConversation->EntryTexts();
}

void TFRMOpenAIAssistantWindow::AddEntry(TOpenAIAssistantSpeaker aSpeaker,
                                         const std::u16string& aText) {
  viewConversation->AddEntry(aSpeaker, aText);
}

void TFRMOpenAIAssistantWindow::AppendToEntry(const std::u16string& aPiece) {
  viewConversation->AppendToEntry(aPiece);
}

void TFRMOpenAIAssistantWindow::FinishEntry() {
  viewConversation->FinishEntry();
}

void TFRMOpenAIAssistantWindow::ClearEntries() {
  viewConversation->ClearEntries();
}

// Rebuilds the side list from aItems and selects the item whose id is aCurrentId.
void TFRMOpenAIAssistantWindow::SetConversations(
    const std::vector<TOpenAIAssistantConversationItem>& aItems, const std::u16string& aCurrentId) {
  // Blocks the list's signals while it is cleared and refilled, so the rebuild raises no selection
  // or item signals.
  const QSignalBlocker quiet(lstConversations);
  lstConversations->clear();
  for (const TOpenAIAssistantConversationItem& conversation : aItems) {
    // simplified() collapses line breaks and runs of spaces in a title, so every row stays a
    // single line.
    const QString title = conversation.Title.empty() ? QStringLiteral("(untitled)")
                                                     : Q(conversation.Title).simplified();
    auto* item = new QListWidgetItem(title, lstConversations);
    item->setData(Qt::UserRole, Q(conversation.Id));
    // The tooltip shows the title, then the API's name, then a middle dot and the local time as
    // "yyyy-MM-dd HH:mm" when Time is positive.
    QString detail = Q(conversation.API);
    if (conversation.Time > 0)
      detail += QStringLiteral(" \u00b7 ") + QDateTime::fromSecsSinceEpoch(conversation.Time)
                                                 .toLocalTime()
                                                 .toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    item->setToolTip(title + QLatin1Char('\n') + detail);
    if (conversation.Id == aCurrentId) lstConversations->setCurrentItem(item);
  }
  // When no id is current, or no item matched it, nothing stays selected.
  if (aCurrentId.empty() || !lstConversations->currentItem())
    lstConversations->setCurrentItem(nullptr);
}

void TFRMOpenAIAssistantWindow::ShowConversationMenu(const QPoint& aPoint) {
  QListWidgetItem* item = lstConversations->itemAt(aPoint);
  if (!item) return;
  // The id is read before the menu runs, since the list could be rebuilt while the modal menu is
  // open.
  const std::u16string id = item->data(Qt::UserRole).toString().toStdU16String();
  QMenu menu(this);
  QAction* rename = menu.addAction(QStringLiteral("Rename\u2026"));
  QAction* remove = menu.addAction(QStringLiteral("Delete\u2026"));
  QAction* chosen = menu.exec(lstConversations->viewport()->mapToGlobal(aPoint));
  // exec returns null when the menu is dismissed, so neither action runs.
  if (chosen == rename) RunWithErrorBox([this, id] { FController->RenameConversation(id); });
  if (chosen == remove) RunWithErrorBox([this, id] { FController->DeleteConversation(id); });
}

void TFRMOpenAIAssistantWindow::ClearVectorStoreFiles() {
  cboVectorStoreFiles->clear();
}

void TFRMOpenAIAssistantWindow::AddVectorStoreFile(const std::u16string& aFileId,
                                                   const std::u16string& aName) {
  // Shows the file's name, or its id when it has none. The id is stored as the item's data and
  // repeated as its tooltip.
  cboVectorStoreFiles->addItem(Q(aName.empty() ? aFileId : aName), Q(aFileId));
  cboVectorStoreFiles->setItemData(cboVectorStoreFiles->count() - 1, Q(aFileId), Qt::ToolTipRole);
}

void TFRMOpenAIAssistantWindow::ShowVectorStoreFileMenu(const QPoint& aPoint) {
  // The menu acts on the selected file, not on the point that was clicked. An empty combo has no
  // selection, so no menu appears.
  if (cboVectorStoreFiles->currentIndex() < 0) return;
  const std::u16string id = cboVectorStoreFiles->currentData().toString().toStdU16String();
  QMenu menu(this);
  QAction* remove = menu.addAction(QStringLiteral("Remove \u201c%1\u201d from the store")
                                       .arg(cboVectorStoreFiles->currentText()));
  if (menu.exec(cboVectorStoreFiles->mapToGlobal(aPoint)) == remove)
    RunWithErrorBox([this, id] { FController->RemoveVectorStoreFile(id); });
}

void TFRMOpenAIAssistantWindow::SetModelChoices(const std::vector<std::u16string>& aModels) {
  // clear() would empty the editable text, so the model the user typed is saved first and put back
  // afterwards.
  const QString typed = cboAssistantModel->currentText();
  const QSignalBlocker quiet(cboAssistantModel);
  cboAssistantModel->clear();
  for (const std::u16string& model : aModels) cboAssistantModel->addItem(Q(model));
  cboAssistantModel->setEditText(typed);
}

void TFRMOpenAIAssistantWindow::SetAttachments(const std::vector<std::u16string>& aPaths) {
  auto* row = static_cast<QHBoxLayout*>(pnlAttachments->layout());
  // Only direct child buttons are deleted. The stretch that follows them is a layout item, not a
  // widget, so it stays.
  qDeleteAll(pnlAttachments->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly));
  for (size_t i = 0; i < aPaths.size(); ++i) {
    const QString path = Q(aPaths[i]);
    auto* item = new QToolButton(pnlAttachments);
    item->setObjectName(QStringLiteral("attachment%1").arg(i));
    item->setText(QFileInfo(path).fileName() + QStringLiteral("  \u00d7"));
    item->setToolTip(path + QStringLiteral("\nClick to remove it"));
    // Each button captures its position in aPaths, and that position is what is passed to
    // RemoveAttachment.
    const int index = static_cast<int>(i);
    connect(item, &QToolButton::clicked, this, [this, index] {
      RunWithErrorBox([this, index] { FController->RemoveAttachment(index); });
    });
    // Inserted at index i, ahead of the stretch, so the buttons appear in the order of aPaths.
    row->insertWidget(index, item);
  }
  // The row is hidden when nothing is attached, so it takes no height.
  pnlAttachments->setVisible(!aPaths.empty());
}

int TFRMOpenAIAssistantWindow::VectorStoreFileCount() const {
  return cboVectorStoreFiles->count();
}

int TFRMOpenAIAssistantWindow::GetAPIIndex() const {
  return cboAPI->currentIndex();
}

void TFRMOpenAIAssistantWindow::SetAPIIndex(int aIndex) {
  // An index out of range selects the first API instead.
  cboAPI->setCurrentIndex(aIndex >= 0 && aIndex < cboAPI->count() ? aIndex : 0);
}

int TFRMOpenAIAssistantWindow::GetAssistantIndex() const {
  return cboAssistant->currentIndex();
}

void TFRMOpenAIAssistantWindow::SetAssistantIndex(int aIndex) {
  // Out of range leaves no preset selected (-1), unlike SetAPIIndex. A call from code does not
  // raise activated, so cboAssistantChange does not run.
  cboAssistant->setCurrentIndex(aIndex >= 0 && aIndex < cboAssistant->count() ? aIndex : -1);
}

bool TFRMOpenAIAssistantWindow::GetChecked(TOpenAIAssistantCheck aCheck) const {
  // Any value other than acFileSearch means the code interpreter box.
  return (aCheck == acFileSearch ? chkAssistantFileSearch : chkAssistantCodeInterpreter)
      ->isChecked();
}

void TFRMOpenAIAssistantWindow::SetChecked(TOpenAIAssistantCheck aCheck, bool aValue) {
  (aCheck == acFileSearch ? chkAssistantFileSearch : chkAssistantCodeInterpreter)
      ->setChecked(aValue);
}

QSlider* TFRMOpenAIAssistantWindow::Slider(TOpenAIAssistantSlider aSlider) const {
  return aSlider == asTemperature ? trackAssistantTemperature : trackAssistantTopP;
}

double TFRMOpenAIAssistantWindow::GetValue(TOpenAIAssistantSlider aSlider) const {
  // Positions are hundredths, so 70 gives 0.7.
  return Slider(aSlider)->value() / 100.0;
}

void TFRMOpenAIAssistantWindow::SetValue(TOpenAIAssistantSlider aSlider, double aValue) {
  // Clamped before the conversion: a stored value far out of range must not overflow it.
  const double clamped = std::clamp(aValue, 0.0, OpenAIAssistantSliderMax(aSlider));
  // For example, 5.0 with a maximum of 2.0 becomes position 200, and 0.7 becomes position 70.
  Slider(aSlider)->setValue(static_cast<int>(std::lround(clamped * 100)));
}

void TFRMOpenAIAssistantWindow::ShowTab(TOpenAIAssistantTab aTab) {
  pageMain->setCurrentWidget(aTab == atLog ? tabLog : tabConfiguration);
}

// Returns false on cancel and leaves aFileName as it was.
bool TFRMOpenAIAssistantWindow::ChooseFile(std::u16string& aFileName) {
  const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Open"));
  if (file.isEmpty()) return false;
  aFileName = file.toStdU16String();
  return true;
}

bool TFRMOpenAIAssistantWindow::ChooseFiles(std::vector<std::u16string>& aFileNames) {
  const QStringList files = QFileDialog::getOpenFileNames(this, QStringLiteral("Attach"));
  if (files.isEmpty()) return false;
  // The list is cleared only once files were chosen, so a cancel keeps the caller's list.
  aFileNames.clear();
  for (const QString& file : files) aFileNames.push_back(file.toStdU16String());
  return true;
}

bool TFRMOpenAIAssistantWindow::ChooseSaveFile(std::u16string& aFileName) {
  // aFileName is both the suggested name and the result. A cancel returns false and leaves it
  // unchanged.
  const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Save As"), Q(aFileName));
  if (file.isEmpty()) return false;
  aFileName = file.toStdU16String();
  return true;
}

// aText fills the input box first and receives the entry only when OK is pressed.
bool TFRMOpenAIAssistantWindow::AskText(const std::u16string& aPrompt, std::u16string& aText) {
  bool ok = false;
  const QString text =
      QInputDialog::getText(this, windowTitle(), Q(aPrompt), QLineEdit::Normal, Q(aText), &ok);
  if (!ok) return false;
  aText = text.toStdU16String();
  return true;
}

bool TFRMOpenAIAssistantWindow::Confirm(const std::u16string& aQuestion) {
  return QMessageBox::question(this, windowTitle(), Q(aQuestion)) == QMessageBox::Yes;
}

// Every exception ends here as a message box. None leaves a Qt slot.
void TFRMOpenAIAssistantWindow::RunWithErrorBox(const std::function<void()>& aCall) {
  try {
    aCall();
  } catch (const Exception& e) {
    ShowError(e.Message());
  } catch (const std::exception& e) {
    ShowError(UTF8ToUTF16(e.what()));
  } catch (...) {
    ShowError(u"Unknown error");
  }
}

void TFRMOpenAIAssistantWindow::ShowError(const std::u16string& aMessage) {
  QString text = Q(aMessage);
  // CR LF pairs become a single line break each, for the message box.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QMessageBox box(QMessageBox::Critical, windowTitle(), text, QMessageBox::Ok, this);
  box.setObjectName(QStringLiteral("ErrorBox"));
  // Error texts quote the server's JSON; a fixed-pitch face keeps its layout readable.
  if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
    label->setFont(MonospaceFont());
  box.exec();
}

void TFRMOpenAIAssistantWindow::ShowBusy(bool aBusy) {
  // The keyboard focus stays where it was: the user may type the next message meanwhile.
  btnSendMessage->setEnabled(!aBusy);
  btnCreateAssistant->setEnabled(!aBusy);
  btnVectorStoreUploadFile->setEnabled(!aBusy);
  // Stop is the only one of these buttons that works while a request runs.
  btnStop->setEnabled(aBusy);
  barBusy->setVisible(aBusy);
}

void TFRMOpenAIAssistantWindow::ShowStatus(const std::u16string& aText) {
  lblStatus->setText(Q(aText));
}

void TFRMOpenAIAssistantWindow::RunInBackground(std::function<void()> aWork,
                                                std::function<void()> aDone) {
  // The previous worker has handed over its completion and is ending.
  if (FWorker) FWorker->wait();
  QThread* worker =
      QThread::create([this, work = std::move(aWork), done = std::move(aDone)]() mutable {
        work();
        // Queued after everything the work handed over, in order.
        QMetaObject::invokeMethod(this, std::move(done), Qt::QueuedConnection);
      });
  worker->setObjectName(QStringLiteral("ozk-assistant action"));
  // As a child of the window, a thread still present when the window is deleted is deleted with
  // it.
  worker->setParent(this);
  connect(worker, &QThread::finished, this, [this, worker] {
    // A newer worker may already be in FWorker. Only the pointer to this worker is cleared.
    if (FWorker == worker) FWorker = nullptr;
    worker->deleteLater();
  });
  FWorker = worker;
  worker->start();
}

void TFRMOpenAIAssistantWindow::RunOnWindowThread(std::function<void()> aTask) {
  QMetaObject::invokeMethod(this, std::move(aTask), Qt::QueuedConnection);
}

bool TFRMOpenAIAssistantWindow::WorkerRunning() const {
  // A thread that has finished but whose finished slot has not run yet counts as not running.
  return FWorker && FWorker->isRunning();
}

void TFRMOpenAIAssistantWindow::closeEvent(QCloseEvent* aEvent) {
  FController->FormClose();
  // The abandoned requests end at once; the wait only bounds what cannot be interrupted.
  if (FWorker) FWorker->wait(QDeadlineTimer(CloseWait));
  aEvent->accept();
}

std::vector<std::u16string> TFRMOpenAIAssistantWindow::DroppedFiles(const QMimeData* aData) {
  std::vector<std::u16string> paths;
  // Null data or data without URLs gives no paths.
  if (!aData || !aData->hasUrls()) return paths;
  for (const QUrl& url : aData->urls())
    if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdU16String());
  return paths;
}

void TFRMOpenAIAssistantWindow::dragEnterEvent(QDragEnterEvent* aEvent) {
  // Drags without a local file are refused, so the window does not take dropped text.
  if (!DroppedFiles(aEvent->mimeData()).empty()) aEvent->acceptProposedAction();
}

void TFRMOpenAIAssistantWindow::dropEvent(QDropEvent* aEvent) {
  const std::vector<std::u16string> paths = DroppedFiles(aEvent->mimeData());
  if (paths.empty()) return;
  aEvent->acceptProposedAction();
  // All dropped files go to the controller in one call.
  RunWithErrorBox([this, paths] { FController->AttachFiles(paths); });
}

bool TFRMOpenAIAssistantWindow::eventFilter(QObject* aWatched, QEvent* aEvent) {
  // Files dropped on the message box are attached; text dropped there is typed in.
  if (aWatched == memoMessage->viewport()) {
    if (aEvent->type() == QEvent::DragEnter || aEvent->type() == QEvent::DragMove) {
      // A QDragEnterEvent is a QDragMoveEvent, so one cast serves both event types.
      auto* drag = static_cast<QDragMoveEvent*>(aEvent);
      if (!DroppedFiles(drag->mimeData()).empty()) {
        drag->acceptProposedAction();
        return true;
      }
    } else if (aEvent->type() == QEvent::Drop) {
      auto* drop = static_cast<QDropEvent*>(aEvent);
      if (!DroppedFiles(drop->mimeData()).empty()) {
        // Handled like a drop on the window, so files attach the same way wherever they are
        // dropped.
        dropEvent(drop);
        return true;
      }
    }
  }
  if (aWatched == memoMessage && aEvent->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(aEvent);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      // The keypad flag is removed, so the keypad's Enter acts like Return.
      const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
      if (modifiers == Qt::ShiftModifier) {
        // A plain line break: the editor's own would be a line separator inside the paragraph.
        memoMessage->insertPlainText(QStringLiteral("\n"));
        return true;
      }
      // Enter and Ctrl+Enter both send. Other combinations, such as Alt+Enter, go on to the
      // editor.
      if (modifiers == Qt::NoModifier || modifiers == Qt::ControlModifier) {
        FController->RunEvent(&TFRMOpenAIAssistant::btnSendMessageClick);
        return true;
      }
    }
  }
  return QWidget::eventFilter(aWatched, aEvent);
}

TOpenAIAssistantGeometry TFRMOpenAIAssistantWindow::GetGeometry() const {
  // While maximized, the saved rectangle is the normal one, so un-maximizing after a restore
  // returns to it. geometry() leaves out the window frame.
  const QRect rect = isMaximized() ? normalGeometry() : geometry();
  TOpenAIAssistantGeometry g;
  g.Left = rect.x();
  g.Top = rect.y();
  g.Width = rect.width();
  g.Height = rect.height();
  g.Maximized = isMaximized();
  g.Valid = true;
  return g;
}

void TFRMOpenAIAssistantWindow::SetGeometry(const TOpenAIAssistantGeometry& aGeometry) {
  // A record marked invalid or with no area is ignored, and the window keeps its size and
  // position.
  if (!aGeometry.Valid || aGeometry.Width <= 0 || aGeometry.Height <= 0) return;
  QRect rect(aGeometry.Left, aGeometry.Top, aGeometry.Width, aGeometry.Height);
  // Shown where a screen holds enough of it to be grabbed; otherwise on the nearest screen.
  const QScreen* target = nullptr;
  // The last screen that holds at least 100x50 pixels of the rectangle wins, and the rectangle is
  // kept as it is.
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect seen = screen->availableGeometry().intersected(rect);
    if (seen.width() >= 100 && seen.height() >= 50) target = screen;
  }
  if (!target) {
    long best = -1;
    for (const QScreen* screen : QGuiApplication::screens()) {
      // Measures the Manhattan distance between the centers of the screen and the rectangle. For
      // example, a window saved on a screen that is gone goes to the closest remaining one.
      const QPoint off = screen->availableGeometry().center() - rect.center();
      const long distance = static_cast<long>(off.manhattanLength());
      if (best < 0 || distance < best) {
        best = distance;
        target = screen;
      }
    }
    if (target) {
      const QRect avail = target->availableGeometry();
      // The window is shrunk to fit the chosen screen's free area and then centered on it.
      rect.setSize(rect.size().boundedTo(avail.size()));
      rect.moveCenter(avail.center());
    }
  }
  setGeometry(rect);
  // Maximized after the normal geometry is set, so that geometry is what the window returns to.
  if (aGeometry.Maximized) setWindowState(windowState() | Qt::WindowMaximized);
  // From now on CenterOnScreen leaves the position alone.
  FGeometryRestored = true;
}

void TFRMOpenAIAssistantWindow::Terminate() {
  // Set before close(), so the close handling that follows can tell a shutdown ordered here from a
  // user's close.
  FTerminated = true;
  close();
  // Queued, so that it also ends an event loop that has not started yet.
  QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}
