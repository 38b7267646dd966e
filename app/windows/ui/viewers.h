#pragma once
// The two viewers that belong to no mode: the information view with the
// type's help file, and the list viewer with the found or not-found units.

#include <QPlainTextEdit>
#include <QTextBrowser>

#include "app/windows/ui/work_window.h"

// The help file in a browser that shows local files only: nothing is fetched
// over a network, and a link leads only to another local file.
class RunView6 : public QTextBrowser {
  Q_OBJECT
 public:
  explicit RunView6(QWidget* parent = nullptr);
  // Shows the file named by g_HelpViewPath.
  void OnInitialUpdate();

 protected:
  QVariant loadResource(int type, const QUrl& name) override;

 private:
  void FollowLink(const QUrl& link);
};

class RunFrame6 : public WorkFrame {
  Q_OBJECT
 public:
  explicit RunFrame6(QWidget* parent = nullptr);
  RunView6* View() const { return view_; }

 private:
  RunView6* view_;
};

class WTreadRun6 : public WorkWindowThread {
 public:
  WTreadRun6() : WorkWindowThread(WorkWindowKind::Run6) {}

 protected:
  WorkFrame* InitInstance() override;
};

// The text of g_TextViewPath (Windows-1252), read-only.
class UtilView6 : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit UtilView6(QWidget* parent = nullptr);
  void OnInitialUpdate();
};

class UtilFrame6 : public WorkFrame {
  Q_OBJECT
 public:
  explicit UtilFrame6(QWidget* parent = nullptr);
  UtilView6* View() const { return view_; }

 private:
  UtilView6* view_;
};

class WTreadUtil6 : public WorkWindowThread {
 public:
  WTreadUtil6() : WorkWindowThread(WorkWindowKind::Util6) {}

 protected:
  WorkFrame* InitInstance() override;
};

// Shows the help file of the type of test system 0 or 1 over w and returns
// when it is closed; a help file that cannot be read shows nothing.
void ShowTypeHelpFile(QWidget* w, int system);
// Show "O6FOUND.TXT" or "O6NOFIND.TXT" of the start-up folder over w and
// return when the list is closed; a missing list shows nothing.
void ShowFoundList(QWidget* w);
void ShowNotFoundList(QWidget* w);
