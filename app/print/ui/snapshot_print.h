#pragma once
// Printing what the operator sees: a view is grabbed into a device-independent
// bitmap, stored as the snapshot file and printed; while the job runs the
// view draws that file instead of its live content. Also the drawing of
// bitmaps, the print job with its status box, and the printing of a text view.

#include <QDate>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <cstdio>
#include <functional>
#include <optional>

#include "app/print/dib.h"

class QPainter;
class QPrinter;
class QWidget;

// The view's client area as its widgets paint it (not read from the screen,
// so covered or off-screen parts come out as drawn). None for a missing
// window or an empty area.
std::optional<CDib> CopyWindowToDib(QWidget* window);
// The same capture kept as a device-dependent picture; null when none.
QPixmap CopyWindowToBitmap(QWidget* window);

// An image as a packed DIB: depth 1 for one-bit images, 8 for indexed and
// grey images (full 256-entry colour table), 24 for all others. None for a
// null image.
std::optional<CDib> BitmapToDib(const QImage& image);
// The DIB as an image (RGB32); null when the DIB is empty.
QImage DibToImage(const CDib& dib);

// Draws the source rectangle of the DIB (top-down coordinates) into the
// destination: unscaled when both have the same size, else stretched, rows
// and columns dropped or repeated, never blended.
void PaintDib(QPainter& painter, const QRect& destination, const CDib& dib, const QRect& source);
void PaintBitmap(QPainter& painter, const QRect& destination, const QPixmap& bitmap, const QRect& source);

// Draws the BMP file at the file's position: on a printer across the page
// (PrintedSnapshotRect), on the screen into the rectangle (ScreenSnapshotRect).
// Nothing is drawn for a damaged file.
void DrawBitmapFileToDc(QPainter& painter, std::FILE* file, const QRect& rectangle);
// DrawBitmapFileToDc into the view's client rectangle.
void DrawDisplaySnapshot(QWidget* view, QPainter& painter, std::FILE* file);
// The drawing routine of a view while its snapshot flag is 1: the snapshot
// file of the start-up folder, nothing else; nothing when it cannot be read.
void DrawDisplaySnapshotFile(QWidget* view, QPainter& painter);

// One print job: its name, its number of pages on a printer (1 when not
// given) and the drawing of one page (numbered from 1).
struct PrintJob {
  QString name;
  std::function<int(QPrinter&)> pageCount;
  std::function<void(QPainter&, int page)> paint;
};

// Runs the job on a printer already set up (a PDF file in the tests), pages
// fromPage..toPage (0, 0: all). While it runs the status box with Cancel is
// shown (when showStatus) and the window with the keyboard focus is disabled.
// True when every page was printed; false after Cancel or a printer error;
// a job that cannot start shows its message.
bool RunPrintJob(QPrinter& printer, const PrintJob& job, int fromPage = 0, int toPage = 0, bool showStatus = true);

// The print job of a view: the print dialog, then RunPrintJob. Returns when
// the job has ended.
void PrintViewJob(QWidget* view, const PrintJob& job);

// The Print command of a graph view: the view is captured into the snapshot
// file, then with the flag at 1 the job prints that file scaled to the page;
// the flag is 0 again afterwards. Nothing is printed when the file cannot be
// written.
void SnapshotPrint(QWidget* view, int& snapshotFlag);
// The same on a printer already set up, without a dialog; false when nothing
// was printed.
bool SnapshotPrintTo(QPrinter& printer, QWidget* view, int& snapshotFlag, bool showStatus = true);

// A text view's text printed under a title line that carries the date
// ("Date: MM/DD/YY"), as many pages as the text needs.
PrintJob TextPrintJob(const QString& title, const QString& text, const QFont& font, const QDate& date);
void PrintTextView(QWidget* view, const QString& title, const QString& text, const QFont& font);
bool PrintTextTo(QPrinter& printer, const QString& title, const QString& text, const QFont& font, const QDate& date,
                 bool showStatus = true);
