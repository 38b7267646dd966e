/*
 * Builds the global settings dialog and the small question asked before a folder is created, and
 * ties them to a GlobalSettingsModel that holds the values and their rules. Buttons and store
 * lists hand each change to the model at once, and sync() then redraws from the model, so a change
 * the model ignored jumps back. The text fields, the chain delay and the data format are handed
 * over when the focus leaves them, through eventFilter() and takeField(), and once more by
 * takeAll() on OK. folderTexts_ holds the last text of each folder field, against which the next
 * edit is compared, so code that changes such a field must update it too.
 */
#include "app/global/ui/global_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/access/key_codes.h"
#include "app/host/ui/qt_text.h"
#include "app/host/ui/shared_dialogs.h"
#include "app/host/ui_host.h"
#include "data/hw_config.h"
#include "data/sw_config.h"

namespace {

// Returns the widget with its own type, so that creating, naming and assigning to a typed member
// fit in one expression.
template <typename W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

// Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a field could
// then click one of them. Both flags are cleared here; keyPressEvent() covers the Enter keys that
// reach the dialog itself.
QPushButton* Button(const QString& text, const char* name, QWidget* parent) {
  auto* b = Named(new QPushButton(text, parent), name);
  b->setAutoDefault(false);
  b->setDefault(false);
  return b;
}

// The order of the entries is the order of StoreChoice, because the list's index is passed to
// setStore() and set from the stored value without conversion: AUT is index 2, kStoreAut.
QComboBox* StoreList(const char* name, QWidget* parent) {
  auto* list = Named(new QComboBox(parent), name);
  list->addItems({QStringLiteral("OFF"), QStringLiteral("ON "), QStringLiteral("AUT")});
  return list;
}

// setLayout() moves the widgets of the layout under the new box, so controls created with the
// dialog as parent end up as children of their group. The box owns the layout from then on.
QGroupBox* Group(const QString& title, QLayout* layout, QWidget* parent) {
  auto* g = new QGroupBox(title, parent);
  g->setLayout(layout);
  return g;
}

void SetChecked(QAbstractButton* b, bool on) {
  QSignalBlocker block(b);
  b->setChecked(on);
}

// Setting the index from code also emits currentIndexChanged. Without the blocker, sync() would
// run the store lists' handlers, which call the model and sync() again.
void SetIndex(QComboBox* list, int index) {
  QSignalBlocker block(list);
  list->setCurrentIndex(index);
}

// setText() moves the cursor to the end and drops the undo history, so a field that already shows
// the text is left alone.
void SetFieldText(QLineEdit* field, const QString& text) {
  if (field->text() == text) return;
  QSignalBlocker block(field);
  field->setText(text);
}

// These three arrays and the folders_ and browse_ members share one index, that of FolderIndex. A
// further folder needs an entry in each array and in the list in takeAll(), which names the fields
// 0 to 2 one by one.
constexpr const char* kFolderNames[kFolderCount] = {"IDC_PATH_REFERENCE", "IDC_PATH_DATA", "IDC_PATH_RESULTS"};
constexpr const char* kBrowseNames[kFolderCount] = {"IDC_BROWSE_REFERENCE", "IDC_BROWSE_DATA", "IDC_BROWSE_RESULTS"};
constexpr const char* kFolderLabels[kFolderCount] = {"Reference", "Data", "Results"};

}  // namespace

// Shows the folder and ends with 1 for OK and 0 for Cancel. Escape or closing the window also
// gives 0, so takeField() reads only 1 as consent.
GlobalPath::GlobalPath(const QString& folder, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("GlobalPath"));
  setWindowTitle(QStringLiteral("Create Path"));
  setWindowIcon(StationIcon());
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Do You want to create the path:"), this));
  auto* list = Named(new QListWidget(this), "IDC_PATH_LIST");
  list->addItem(folder);
  // The height is measured after the item is added, since an empty list has no row to measure. A
  // row of 16 pixels gives 16 * 2 + 8 = 40.
  list->setMaximumHeight(list->sizeHintForRow(0) * 2 + 8);
  layout->addWidget(list);
  auto* buttons = new QHBoxLayout;
  auto* ok = Named(new QPushButton(QStringLiteral("OK"), this), "1");
  ok->setDefault(true);
  auto* cancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "2");
  cancel->setAutoDefault(false);
  buttons->addWidget(ok);
  buttons->addStretch();
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, [this] { done(1); });
  connect(cancel, &QPushButton::clicked, this, [this] { done(0); });
}

// model_ is a member and has read the configuration before this body runs. build() must come
// first, because the lines after it fill the widgets it creates. setText() does not emit
// textEdited, so the edit filters stay out of this first filling, and folderTexts_ is set by hand.
GlobalMenuT420::GlobalMenuT420(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("GlobalMenuT420"));
  setWindowTitle(QStringLiteral("Global Menu "));
  setWindowIcon(StationIcon());
  build();
  const GlobalSettings& v = model_.values();
  for (int i = 0; i < kFolderCount; ++i) {
    folderTexts_[i] = FromCp1252(v.folders[i]);
    folders_[i]->setText(folderTexts_[i]);
  }
  rs_->setText(QString::fromLatin1(model_.rsShown()));
  volts_->setText(QString::fromLatin1(model_.ampVoltsShown()));
  sync();
}

void GlobalMenuT420::build() {
  auto* top = new QGridLayout(this);

  // Control
  extIo_ = Named(new QCheckBox(QStringLiteral("External I/O"), this), "IDC_EXT_IO");
  cancelRecord_ = Named(new QCheckBox(QStringLiteral("Enabled"), this), "IDC_CANCEL_RECORD");
  repeatByRej_ = Named(new QCheckBox(QStringLiteral("Enabled"), this), "IDC_REPEAT_BY_REJ");
  auto* cancelBox = new QVBoxLayout;
  cancelBox->addWidget(cancelRecord_);
  auto* repeatBox = new QVBoxLayout;
  repeatBox->addWidget(repeatByRej_);
  auto* control = new QVBoxLayout;
  control->addWidget(extIo_);
  control->addWidget(Group(QStringLiteral("Cancel Record"), cancelBox, this));
  control->addWidget(Group(QStringLiteral("Repeat By Rej"), repeatBox, this));
  top->addWidget(Group(QStringLiteral("Control"), control, this), 0, 0);

  // Chain
  chainOn_ = Named(new QRadioButton(QStringLiteral("On"), this), "IDC_CHAIN_ON");
  chainOff_ = Named(new QRadioButton(QStringLiteral("Off"), this), "IDC_CHAIN_OFF");
  // The group makes exactly these two buttons exclude each other, whatever parent the layouts give
  // them later. sync() relies on it: it checks one button of a pair and the other clears itself.
  auto* chainGroup = new QButtonGroup(this);
  chainGroup->addButton(chainOn_);
  chainGroup->addButton(chainOff_);
  chainDelay_ = Named(new QComboBox(this), "IDC_CHAIN_DELAY");
  // "Off" takes index 0, so each index equals its number of seconds: "3 Sec." is index 3. That is
  // why the index goes to and from chainDelay unchanged.
  chainDelay_->addItem(QStringLiteral("Off"));
  for (int s = 1; s <= 5; ++s) chainDelay_->addItem(QStringLiteral("%1 Sec.").arg(s));
  breakOn_ = Named(new QRadioButton(QStringLiteral("On"), this), "IDC_BREAK_ON");
  breakOff_ = Named(new QRadioButton(QStringLiteral("Off"), this), "IDC_BREAK_OFF");
  auto* breakGroup = new QButtonGroup(this);
  breakGroup->addButton(breakOn_);
  breakGroup->addButton(breakOff_);
  auto* breakBox = new QHBoxLayout;
  breakBox->addWidget(breakOn_);
  breakBox->addWidget(breakOff_);
  auto* chain = new QGridLayout;
  chain->addWidget(chainOn_, 0, 0);
  chain->addWidget(chainOff_, 0, 1);
  chain->addWidget(new QLabel(QStringLiteral("Delay"), this), 1, 0);
  chain->addWidget(chainDelay_, 1, 1);
  chain->addWidget(Group(QStringLiteral("Break"), breakBox, this), 2, 0, 1, 2);
  top->addWidget(Group(QStringLiteral("Chain"), chain, this), 0, 1);

  // Display Graph
  graphApprove_ = Named(new QCheckBox(QStringLiteral("By Approve"), this), "IDC_GRAPH_APPROVE");
  graphReject_ = Named(new QCheckBox(QStringLiteral("By Reject"), this), "IDC_GRAPH_REJECT");
  graphDelay_ = Named(new QCheckBox(QStringLiteral("Enabled"), this), "IDC_GRAPH_DELAY");
  auto* delayBox = new QVBoxLayout;
  delayBox->addWidget(graphDelay_);
  auto* graph = new QVBoxLayout;
  graph->addWidget(graphApprove_);
  graph->addWidget(graphReject_);
  graph->addWidget(Group(QStringLiteral("Delay"), delayBox, this));
  top->addWidget(Group(QStringLiteral("Display Graph"), graph, this), 0, 2);

  // Store
  storeApprove_ = StoreList("IDC_STORE_APPROVE", this);
  storeReject_ = StoreList("IDC_STORE_REJECT", this);
  storeResults_ = StoreList("IDC_STORE_RESULTS", this);
  dataFormat_ = Named(new QComboBox(this), "IDC_DATA_FORMAT");
  // Same order as ResultsFormatChoice, since the index is the stored value.
  dataFormat_->addItems({QStringLiteral("DBF"), QStringLiteral("TXT")});
  auto* data = new QGridLayout;
  data->addWidget(new QLabel(QStringLiteral("Approve"), this), 0, 0);
  data->addWidget(storeApprove_, 0, 1);
  data->addWidget(new QLabel(QStringLiteral("Reject"), this), 1, 0);
  data->addWidget(storeReject_, 1, 1);
  auto* results = new QGridLayout;
  results->addWidget(storeResults_, 0, 0, 1, 2);
  results->addWidget(new QLabel(QStringLiteral("Data Format"), this), 1, 0);
  results->addWidget(dataFormat_, 1, 1);
  auto* store = new QHBoxLayout;
  store->addWidget(Group(QStringLiteral("Data"), data, this));
  store->addWidget(Group(QStringLiteral("Results"), results, this));
  top->addWidget(Group(QStringLiteral("Store"), store, this), 1, 0, 1, 2);

  // User key's
  userId_ = Named(new QCheckBox(QStringLiteral("User ID"), this), "IDC_USER_ID");
  password_ = Named(new QCheckBox(QStringLiteral("Password"), this), "IDC_PASSWORD");
  lock_ = Named(new QCheckBox(QStringLiteral("Lock"), this), "IDC_LOCK");
  auto* keys = new QVBoxLayout;
  keys->addWidget(userId_);
  keys->addWidget(password_);
  keys->addWidget(lock_);
  top->addWidget(Group(QStringLiteral("User key's"), keys, this), 1, 2);

  // Screen
  statistics_ = Named(new QCheckBox(QStringLiteral("Statistics"), this), "IDC_STATISTICS");
  allResults_ = Named(new QRadioButton(QStringLiteral("All results"), this), "IDC_ALL_RESULTS");
  approved_ = Named(new QRadioButton(QStringLiteral("Approved"), this), "IDC_APPROVED");
  auto* includeGroup = new QButtonGroup(this);
  includeGroup->addButton(allResults_);
  includeGroup->addButton(approved_);
  reload_ = Named(new QCheckBox(QStringLiteral("Reload "), this), "IDC_RELOAD");
  auto* include = new QVBoxLayout;
  include->addWidget(allResults_);
  include->addWidget(approved_);
  auto* screen = new QVBoxLayout;
  screen->addWidget(statistics_);
  screen->addWidget(Group(QStringLiteral("Include"), include, this));
  screen->addWidget(reload_);
  top->addWidget(Group(QStringLiteral("Screen"), screen, this), 2, 0);

  // Graphic Scale
  scaleAuto_ = Named(new QCheckBox(QStringLiteral("Auto"), this), "IDC_SCALE_AUTO");
  auto* scale = new QVBoxLayout;
  scale->addWidget(scaleAuto_);
  top->addWidget(Group(QStringLiteral("Graphic Scale"), scale, this), 2, 1);

  // Path
  auto* path = new QGridLayout;
  for (int i = 0; i < kFolderCount; ++i) {
    folders_[i] = Named(new QLineEdit(this), kFolderNames[i]);
    folders_[i]->setMaxLength(kFolderChars);
    folders_[i]->setMinimumWidth(280);
    folders_[i]->installEventFilter(this);
    browse_[i] = Button(QStringLiteral("->"), kBrowseNames[i], this);
    path->addWidget(new QLabel(QString::fromLatin1(kFolderLabels[i]), this), i, 0);
    path->addWidget(folders_[i], i, 1);
    path->addWidget(browse_[i], i, 2);
    // textEdited comes from the user's edits, not from setText(), so folderEdited() can correct
    // the field without being called again.
    connect(folders_[i], &QLineEdit::textEdited, this, [this, i](const QString& text) { folderEdited(i, text); });
    connect(browse_[i], &QPushButton::clicked, this, [this, i] { browse(i); });
  }
  top->addWidget(Group(QStringLiteral("Path"), path, this), 3, 0, 1, 3);

  // Ext. Amplifier
  testSignal_ = Button(QStringLiteral("On"), "IDC_TEST_SIGNAL", this);
  // Unlike the Rs field, this one has no filter while typing. leaveAmpVolts() judges the whole
  // text when the field is left, and a text it refuses, such as "0.2", which is below 0.316, is
  // replaced by the last accepted one.
  volts_ = Named(new QLineEdit(this), "IDC_OUTPUT_VOLTS");
  volts_->installEventFilter(this);
  rs_ = Named(new QLineEdit(this), "IDC_RS");
  rs_->setMaxLength(kRsFieldChars);
  rs_->installEventFilter(this);
  auto* output = new QGridLayout;
  output->addWidget(new QLabel(QStringLiteral("Test signal\n1 Khz - 0 db"), this), 0, 0);
  output->addWidget(testSignal_, 0, 1);
  output->addWidget(new QLabel(QStringLiteral("Voltage on Output at 0 dB"), this), 1, 0);
  output->addWidget(volts_, 1, 1);
  output->addWidget(new QLabel(QStringLiteral("Volt"), this), 1, 2);
  auto* rsBox = new QHBoxLayout;
  rsBox->addWidget(rs_);
  rsBox->addWidget(new QLabel(QStringLiteral("Ohm"), this));
  auto* amp = new QHBoxLayout;
  amp->addWidget(Group(QStringLiteral("Output "), output, this));
  amp->addWidget(Group(QStringLiteral("Rs"), rsBox, this));
  top->addWidget(Group(QStringLiteral("Ext. Amplifier"), amp, this), 2, 2);

  // OK, Cancel
  ok_ = Button(QStringLiteral("OK"), "1", this);
  cancel_ = Button(QStringLiteral("Cancel"), "2", this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  top->addLayout(buttons, 4, 0, 1, 3);

  // A choice in these two lists reaches the model when the focus leaves the list or on OK, not on
  // the change itself, so they need the event filter as the text fields do.
  chainDelay_->installEventFilter(this);
  dataFormat_->installEventFilter(this);

  // Clicks go to the model; sync() then shows what the model kept.
  auto onClick = [this](QAbstractButton* b, auto apply) {
    // clicked is not emitted by setChecked(), so the sync() here cannot start another round.
    // isChecked() already gives the state after the click; if the model ignores it, sync() puts
    // the old state back.
    connect(b, &QAbstractButton::clicked, this, [this, b, apply] {
      apply(b->isChecked());
      sync();
    });
  };
  onClick(extIo_, [this](bool on) { model_.setExtIo(on); });
  onClick(cancelRecord_, [this](bool on) { model_.setCancelRecord(on); });
  onClick(repeatByRej_, [this](bool on) { model_.setRepeatByReject(on); });
  // A clicked radio button ends up checked even if it was checked before, so the argument says
  // nothing and each button of a pair passes its own fixed value.
  onClick(chainOn_, [this](bool) { model_.setChain(true); });
  onClick(chainOff_, [this](bool) { model_.setChain(false); });
  onClick(breakOn_, [this](bool) { model_.setBreak(true); });
  onClick(breakOff_, [this](bool) { model_.setBreak(false); });
  onClick(graphApprove_, [this](bool on) { model_.setGraphByApprove(on); });
  onClick(graphReject_, [this](bool on) { model_.setGraphByReject(on); });
  onClick(graphDelay_, [this](bool on) { model_.setGraphDelay(on); });
  onClick(userId_, [this](bool on) { model_.setUserId(on); });
  onClick(password_, [this](bool on) { model_.setUserPassword(on); });
  onClick(lock_, [this](bool on) { model_.setUserLock(on); });
  onClick(statistics_, [this](bool on) { model_.setStatistics(on); });
  onClick(allResults_, [this](bool) { model_.setInclude(kIncludeAll); });
  onClick(approved_, [this](bool) { model_.setInclude(kIncludeApproved); });
  onClick(reload_, [this](bool on) { model_.setReload(on); });
  onClick(scaleAuto_, [this](bool on) { model_.setGraphicScaleAuto(on); });

  // Connected after the lists are filled: adding the first item to an empty list moves its index
  // to 0 and emits the change, which would store OFF in the model. A full sync() follows each
  // change because these lists decide whether Cancel Record and the data format apply.
  auto onStore = [this](QComboBox* list, int slot) {
    connect(list, &QComboBox::currentIndexChanged, this, [this, slot](int index) {
      model_.setStore(slot, index);
      sync();
    });
  };
  onStore(storeApprove_, SwConfig::StoreApprovedData);
  onStore(storeReject_, SwConfig::StoreRejectedData);
  onStore(storeResults_, SwConfig::StoreResults);
  // While the Results list is OFF the format list returns to the stored format.
  connect(dataFormat_, &QComboBox::currentIndexChanged, this, [this] {
    if (!model_.dataFormatEnabled()) sync();
  });

  // No other control depends on this flag, so the label alone is refreshed instead of a whole
  // sync().
  connect(testSignal_, &QPushButton::clicked, this, [this] {
    model_.toggleTestSignal();
    testSignal_->setText(QString::fromLatin1(model_.testSignalLabel()));
  });
  connect(rs_, &QLineEdit::textEdited, this, [this](const QString& text) { rsEdited(text); });
  connect(ok_, &QPushButton::clicked, this, [this] { ok(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
}

// Puts the model's values and the enable state of the dependent controls on screen.
void GlobalMenuT420::sync() {
  // The text fields are left out on purpose of this refresh: sync() runs on every click, and text
  // not yet taken by takeField() would be lost. The chain delay and data format are overwritten,
  // so a choice in them must be taken before sync() runs.
  const GlobalSettings& v = model_.values();
  SetChecked(extIo_, v.extIo);
  extIo_->setEnabled(model_.extIoEnabled());
  SetChecked(cancelRecord_, v.cancelRecord);
  cancelRecord_->setEnabled(model_.cancelRecordEnabled());
  SetChecked(repeatByRej_, v.repeatByReject);
  // Only the button that applies is set. Clearing the checked one of an exclusive pair has no
  // effect, so the pair is switched by checking the other.
  SetChecked(v.chainOn ? chainOn_ : chainOff_, true);
  SetIndex(chainDelay_, v.chainDelay);
  SetChecked(v.breakOn ? breakOn_ : breakOff_, true);
  breakOn_->setEnabled(model_.breakEnabled());
  breakOff_->setEnabled(model_.breakEnabled());
  SetChecked(graphApprove_, v.graphByApprove);
  SetChecked(graphReject_, v.graphByReject);
  SetChecked(graphDelay_, v.graphDelay);
  SetIndex(storeApprove_, v.storeApprove);
  SetIndex(storeReject_, v.storeReject);
  SetIndex(storeResults_, v.storeResults);
  SetIndex(dataFormat_, v.dataFormat);
  dataFormat_->setEnabled(model_.dataFormatEnabled());
  SetChecked(userId_, v.userId);
  SetChecked(password_, v.userPassword);
  SetChecked(lock_, v.userLock);
  SetChecked(statistics_, v.statistics);
  SetChecked(v.include == kIncludeApproved ? approved_ : allResults_, true);
  SetChecked(reload_, v.reload);
  allResults_->setEnabled(model_.includeEnabled());
  approved_->setEnabled(model_.includeEnabled());
  reload_->setEnabled(model_.includeEnabled());
  SetChecked(scaleAuto_, v.graphicScaleAuto);
  testSignal_->setText(QString::fromLatin1(model_.testSignalLabel()));
}

// Filters the edit against the text before it. Removed characters belong to the insertion that
// ends at the cursor, so the cursor moves back by their number; in cp1252 one byte is one
// character, and byte counts serve as positions. Typing '*' after "/data/" gives 7 characters with
// the cursor at 7; 6 are kept and the cursor returns to 6.
void GlobalMenuT420::folderEdited(int index, const QString& text) {
  QLineEdit* field = folders_[index];
  const std::string before = ToCp1252(folderTexts_[index]);
  const std::string after = ToCp1252(text);
  const std::string kept = FilterFolderEdit(before, after);
  if (kept != after) {
    const int cursor = field->cursorPosition() - static_cast<int>(after.size() - kept.size());
    SetFieldText(field, FromCp1252(kept));
    field->setCursorPosition(std::clamp(cursor, 0, static_cast<int>(kept.size())));
  }
  // Must run for accepted edits as well, or the next edit would be compared with an outdated text.
  folderTexts_[index] = field->text();
}

// Needs no earlier text, since the filter judges the whole field. For "1," it keeps "1" and the
// cursor goes from 2 to 1. A clean text returns early, which leaves the cursor alone. The number
// itself is read only when the field is left.
void GlobalMenuT420::rsEdited(const QString& text) {
  const std::string kept = FilterRsText(ToCp1252(text));
  if (kept == ToCp1252(text)) return;
  const int cursor = rs_->cursorPosition() - static_cast<int>(text.size() - static_cast<int>(kept.size()));
  SetFieldText(rs_, QString::fromLatin1(kept));
  rs_->setCursorPosition(std::clamp(cursor, 0, static_cast<int>(kept.size())));
}

// Takes one field's value as the model accepts it and shows the result.
void GlobalMenuT420::takeField(QObject* field) {
  // leaveFolder() can open a modal question, and the focus changes around it may bring another
  // FocusOut here. The flag drops such nested calls, so a field is not taken twice and no second
  // question opens over the first.
  if (taking_) return;
  taking_ = true;
  if (field == rs_) {
    // The field then shows the text of the nearest code: "1.5" becomes code 149, since (149 + 1) /
    // 100 is 1.5, and reads "1.50".
    model_.leaveRs(ToCp1252(rs_->text()));
    SetFieldText(rs_, QString::fromLatin1(model_.rsShown()));
  } else if (field == volts_) {
    model_.leaveAmpVolts(ToCp1252(volts_->text()));
    SetFieldText(volts_, QString::fromLatin1(model_.ampVoltsShown()));
  } else if (field == chainDelay_) {
    model_.setChainDelay(chainDelay_->currentIndex());
  } else if (field == dataFormat_) {
    model_.setDataFormat(dataFormat_->currentIndex());
    // When the Results list is OFF the model ignores the format, and this puts the stored one back
    // in the list.
    sync();
  } else {
    for (int i = 0; i < kFolderCount; ++i) {
      if (field != folders_[i]) continue;
      // The question runs inside leaveFolder(), which waits for the answer. Afterwards the field
      // shows what the model kept, which may be the previous folder or the typed one with a '/'
      // appended.
      model_.leaveFolder(i, ToCp1252(folders_[i]->text()), [this](const std::string& folder) {
        GlobalPath ask(FromCp1252(folder), this);
        return ask.exec() == 1;
      });
      folderTexts_[i] = FromCp1252(model_.values().folders[i]);
      SetFieldText(folders_[i], folderTexts_[i]);
    }
  }
  taking_ = false;
}

// Catches fields whose loss of focus was never taken, such as one that still has the focus when OK
// runs. The chain delay must come before the data format: taking the format calls sync(), which
// resets the delay list to the model's value and would discard a choice not yet taken.
void GlobalMenuT420::takeAll() {
  for (QObject* field : {static_cast<QObject*>(chainDelay_), static_cast<QObject*>(dataFormat_),
                         static_cast<QObject*>(folders_[0]), static_cast<QObject*>(folders_[1]),
                         static_cast<QObject*>(folders_[2]), static_cast<QObject*>(volts_),
                         static_cast<QObject*>(rs_)}) {
    takeField(field);
  }
}

// Sees the events of the folder, voltage and Rs fields and of the delay and format lists before
// they do. The event is passed on, so the widget still handles its own loss of focus.
bool GlobalMenuT420::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut) {
    // A change of the active window or a list's popup is not leaving the field.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) takeField(watched);
  }
  return QDialog::eventFilter(watched, event);
}

void GlobalMenuT420::keyPressEvent(QKeyEvent* event) {
  // Enter never closes the dialog, whichever control has the focus.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    return;
  }
  // Other keys keep their QDialog meaning; Escape rejects the dialog, which skips ok() and its
  // saving.
  QDialog::keyPressEvent(event);
}

// A cancelled chooser or a folder the model refuses leaves both field and model as they were.
// folderTexts_ is set here because SetFieldText() does not lead to folderEdited().
void GlobalMenuT420::browse(int index) {
  std::optional<std::string> chosen = BrowseForFolder(this);
  if (!chosen || !model_.takeBrowsedFolder(index, *chosen)) return;
  folderTexts_[index] = FromCp1252(model_.values().folders[index]);
  SetFieldText(folders_[index], folderTexts_[index]);
}

// The order matters: the model saves only the values it holds, so the fields must be taken first,
// and the dialog closes after the save.
void GlobalMenuT420::ok() {
  takeAll();
  model_.ok();
  accept();
}

// Blocks until the dialog is closed. Each call builds a new model, which reads the configuration
// file again, and values that were not confirmed with OK vanish with it. The caller is not told
// which way the dialog ended.
void ShowGlobalMenu(QWidget* parent) {
  GlobalMenuT420 dialog(parent);
  dialog.exec();
}
