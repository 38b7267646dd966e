#pragma once
// The global settings dialog "Global Menu " and its folder question
// "Create Path". The window holds the controls only; every rule lives in
// GlobalSettingsModel. Field filters run on every change; field values are
// taken when a field loses the focus and again at OK. Enter does not close
// the dialog; closing the window acts as Cancel.

#include <QDialog>
#include <QString>

#include "app/global/global_settings.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// "Create Path": asks whether the folder is to be created; exec() gives 1 for
// OK and 0 for Cancel.
class GlobalPath : public QDialog {
 public:
  GlobalPath(const QString& folder, QWidget* parent = nullptr);
};

class GlobalMenuT420 : public QDialog {
 public:
  // Reads the software configuration file again and fills the controls.
  explicit GlobalMenuT420(QWidget* parent = nullptr);

  const GlobalSettingsModel& model() const { return model_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void build();
  void sync();
  void folderEdited(int index, const QString& text);
  void rsEdited(const QString& text);
  void takeField(QObject* field);
  void takeAll();
  void browse(int index);
  void ok();

  GlobalSettingsModel model_;
  bool taking_ = false;

  QCheckBox* extIo_ = nullptr;
  QCheckBox* cancelRecord_ = nullptr;
  QCheckBox* repeatByRej_ = nullptr;
  QRadioButton* chainOn_ = nullptr;
  QRadioButton* chainOff_ = nullptr;
  QComboBox* chainDelay_ = nullptr;
  QRadioButton* breakOn_ = nullptr;
  QRadioButton* breakOff_ = nullptr;
  QCheckBox* graphApprove_ = nullptr;
  QCheckBox* graphReject_ = nullptr;
  QCheckBox* graphDelay_ = nullptr;
  QComboBox* storeApprove_ = nullptr;
  QComboBox* storeReject_ = nullptr;
  QComboBox* storeResults_ = nullptr;
  QComboBox* dataFormat_ = nullptr;
  QCheckBox* userId_ = nullptr;
  QCheckBox* password_ = nullptr;
  QCheckBox* lock_ = nullptr;
  QCheckBox* statistics_ = nullptr;
  QRadioButton* allResults_ = nullptr;
  QRadioButton* approved_ = nullptr;
  QCheckBox* reload_ = nullptr;
  QCheckBox* scaleAuto_ = nullptr;
  QLineEdit* folders_[kFolderCount] = {};
  QString folderTexts_[kFolderCount];
  QPushButton* browse_[kFolderCount] = {};
  QPushButton* testSignal_ = nullptr;
  QLineEdit* volts_ = nullptr;
  QLineEdit* rs_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

// Shows the dialog modally; the main window's Global command calls it once
// access was granted.
void ShowGlobalMenu(QWidget* parent);
