#pragma once

#include <vector>
// The small dialogs shared by every mode: the error box, the YES/NO question,
// the modeless "Please wait" box, the converters' progress box, the open and
// save file dialogs and the folder browser. Controls are placed at fixed
// positions in dialog units and named by their control identifiers.

#include <QDialog>
#include <QFileDialog>
#include <QIcon>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;

// The program's window icon, drawn at run time.
class QMainWindow;
class QToolBar;
class QAction;

QIcon StationIcon();
// A toolbar button face of the given size with a short bold label.
QIcon ToolbarFace(const QString& label, QSize size);
// The status bar of a frame: the message pane with "Ready" and the
// indicators "CAP", "NUM" and "SCRL".
void AddStatusIndicators(QMainWindow* frame);
// A frame's toolbar named by its resource, its buttons of the given face size.
QToolBar* AddToolBar(QMainWindow* frame, const char* resource, QSize face);
// Puts the commands on the toolbar as buttons labelled with their texts
// (without the mnemonic marks), the label also being the tool tip.
void AddLabelledButtons(QToolBar* bar, const std::vector<QAction*>& actions, QSize face);

// The error box, also used for warnings and fatal errors. With the fatal mark
// set, closing the box in any way (OK, Escape, the window's close) ends the
// process at once with exit code 1: nothing unwinds, nothing is saved.
class Error_Box : public QDialog {
 public:
  explicit Error_Box(QWidget* parent = nullptr);

  std::int16_t m_fatal = 0;  // 1 = fatal
  QString m_caption = QStringLiteral("Error");
  QString m_text;

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLabel* text_;
  QPushButton* ok_;
};

// The YES/NO question: m_answer is 0 for YES and 1 for NO; Enter is YES,
// Escape and the window's close leave 1.
class YesNo : public QDialog {
 public:
  static constexpr int kMaxText = 300;

  explicit YesNo(QWidget* parent = nullptr);

  std::int16_t m_answer = 1;
  QString m_caption;
  QString m_text;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLabel* text_;
  QPushButton* yes_;
  QPushButton* no_;
};

// The modeless "Message" box shown while the caller works. It has no buttons
// and takes no input.
class InfoBox : public QDialog {
 public:
  static constexpr int kMaxText = 100;

  explicit InfoBox(const QString& text);

  // Shows the box centred on the screen, in front, and paints it before the
  // caller's blocking work starts.
  void Create();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QLabel* text_;
};

// The converters' progress box "Convert Utility": the type, the output file
// and a progress bar from 0 to 100.
class InfoBox1 : public QDialog {
 public:
  static constexpr int kMaxType = 12;
  static constexpr int kMaxFile = 80;

  InfoBox1(const QString& type, const QString& file);

  // Shows the box and paints it before the caller's blocking work starts.
  void Create();
  // Sets the bar and paints it at once.
  void SetProgress(int percent);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QLabel* type_;
  QLabel* file_;
  QProgressBar* bar_;
};

// The filter of the callers, "Name (*.x)|*.x|Name2 (*.y;*.z)|*.y;*.z|", as Qt
// name filters; "*.*" becomes "*" since a name here need not hold a point.
QStringList QtNameFilters(const QString& windowsFilter);

// The open dialog; the read-only box is hidden (Qt's dialog has none).
class K3ReadFileDialog : public QFileDialog {
 public:
  K3ReadFileDialog(const QString& defaultName, const QString& title, const QString& filter,
                   QWidget* parent = nullptr);
};

// The save dialog; it asks before a file is overwritten.
class K3SaveFileDialog : public QFileDialog {
 public:
  K3SaveFileDialog(const QString& defaultName, const QString& title, const QString& filter,
                   QWidget* parent = nullptr);
};

// The folder browser "Choose a Folder", starting at the home folder; an empty
// string when cancelled.
QString BrowseForFolderDialog(QWidget* owner);
