/*
 * Turns a widget into a packed DIB, stores it as the snapshot file and draws that file back on
 * screen or on paper; plain text goes to the printer through the same page loop. A picture or a
 * text becomes a PrintJob, whose callbacks RunPrintJob calls: pageCount to learn the range, then
 * paint for the page at hand. The snapshot must be stored before its job runs, because the paint
 * callback opens the file again at that moment. Cancel and the page loop share one flag, which can
 * change during a job because the loop processes events before and after drawing a page.
 */
#include "app/print/ui/snapshot_print.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <memory>

#include "app/host/ui_host.h"
#include "data/app_files.h"

namespace {

// Set by Cancel in the status box, cleared when a box is made; one print job
// runs at a time in the whole program.
bool g_PrintUserAbort = false;
bool g_PrintJobRunning = false;

// Passes a width and height rather than corners, because the right and bottom edges of a QRect are
// inclusive and would come out one pixel too large.
QRect ToQRect(const DibRect& r) { return QRect(r.left, r.top, r.width(), r.height()); }

// Writes one colour table entry in DIB order: blue, green, red and a zero byte. The caller must
// supply room for four bytes.
void StoreColour(std::uint8_t* entry, QRgb rgb) {
  entry[0] = static_cast<std::uint8_t>(qBlue(rgb));
  entry[1] = static_cast<std::uint8_t>(qGreen(rgb));
  entry[2] = static_cast<std::uint8_t>(qRed(rgb));
  entry[3] = 0;
}

// A pixel may hold an index beyond a short table, such as 200 with 16 colours; it becomes black
// instead of reading past the table.
QRgb TableColour(const CDib& dib, unsigned index) {
  if (index >= dib.colourCount()) return qRgb(0, 0, 0);
  const std::uint8_t* e = dib.colourTable() + 4u * index;
  return qRgb(e[2], e[1], e[0]);
}

// Scales 0..31 to 0..255, with 15 added for rounding: 31 gives 7920 / 31 = 255, 16 gives 4095 / 31
// = 132 and 0 stays 0.
int Expand5(unsigned v) { return static_cast<int>((v * 255u + 15u) / 31u); }

// Captures the view and stores it as the snapshot file, written whole to a
// temporary file and renamed, so a failed write never leaves half a picture.
bool StoreDisplaySnapshot(QWidget* view) {
  const std::optional<CDib> dib = CopyWindowToDib(view);
  if (!dib) return false;
  // Empty bytes count as a failure, so the previous snapshot file is not replaced by an empty one.
  const std::string bytes = DibFileBytes(*dib);
  return !bytes.empty() && WriteFileAtomically(AppFilePath(DisplaySnapshotFile), bytes);
}

// Leaves pageCount unset, which RunPrintJob takes as one page, so paint can ignore its page
// number. The callback keeps the bare view pointer: the view must not be null here and must
// outlive the job.
PrintJob SnapshotJob(QWidget* view) {
  PrintJob job;
  job.name = view->window()->windowTitle();
  job.paint = [view](QPainter& painter, int) { DrawDisplaySnapshotFile(view, painter); };
  return job;
}

// A font given in screen pixels keeps its size on paper: pixels are taken
// at 96 per inch.
QFont PaperFont(const QFont& font) {
  // A 16 pixel font becomes 16 * 72 / 96 = 12 points. A font set in points reports a pixel size of
  // -1 and is left alone.
  QFont paper = font;
  if (font.pixelSize() > 0) paper.setPointSizeF(font.pixelSize() * 72.0 / 96.0);
  return paper;
}

// Both values are kept at 1 or more, since each of them is used as a divisor.
struct TextLayout {
  int lineHeight = 1;
  int linesPerPage = 1;
};

// The title line and a blank line head every page; the text fills the rest.
TextLayout LayoutText(const QFont& font, QPaintDevice* device) {
  // Measuring against the device gives line heights in its own resolution. Counting and painting
  // both come through here, so they agree on where the pages break.
  const QFontMetrics metrics(font, device);
  TextLayout layout;
  layout.lineHeight = std::max(1, metrics.lineSpacing());
  // A page 6600 units high with 100 unit lines has 66 rows and leaves 64 for text. A page too
  // short for the heading still gets one text line, so the page count stays finite.
  layout.linesPerPage = std::max(1, device->height() / layout.lineHeight - 2);
  return layout;
}

// Splits at line feeds and drops the one empty entry that a final line feed leaves: "a\r\nb\r\n"
// gives two lines, "a\n\n" gives "a" and an empty line. Empty text still gives one empty line,
// hence one page.
QStringList TextLines(const QString& text) {
  QString plain = text;
  plain.remove(QLatin1Char('\r'));
  QStringList lines = plain.split(QLatin1Char('\n'));
  if (lines.size() > 1 && lines.back().isEmpty()) lines.removeLast();
  return lines;
}

}  // namespace

// The printing status box: document, printer, port, page and Cancel.
class CPrintingDialog : public QDialog {
 public:
  CPrintingDialog(const QString& document, const QString& printer, const QString& port, QWidget* parent)
      : QDialog(parent) {
    g_PrintUserAbort = false;
    setWindowTitle(QStringLiteral("Printing"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Printing"), this));
    layout->addWidget(new QLabel(document, this));
    layout->addWidget(new QLabel(QStringLiteral("on ") + printer, this));
    layout->addWidget(new QLabel(port, this));
    page_ = new QLabel(this);
    layout->addWidget(page_);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    layout->addWidget(cancel);
    // Sets the flag and nothing more; the box stays up until RunPrintJob sees the flag and
    // destroys it.
    connect(cancel, &QPushButton::clicked, this, [] { g_PrintUserAbort = true; });
  }
  void setPage(int page) { page_->setText(QStringLiteral("Page %1").arg(page)); }

 protected:
  // Escape and the title bar's close button arrive here. The base reject is not called, so the box
  // stays visible while the job winds down.
  void reject() override { g_PrintUserAbort = true; }

 private:
  QLabel* page_ = nullptr;
};

std::optional<CDib> CopyWindowToDib(QWidget* window) {
  const QPixmap picture = CopyWindowToBitmap(window);
  if (picture.isNull()) return std::nullopt;
  return BitmapToDib(picture.toImage());
}

QPixmap CopyWindowToBitmap(QWidget* window) {
  if (!window || window->rect().isEmpty()) return QPixmap();
  return window->grab(window->rect());
}

// Each branch first brings the image into a known Qt format, so its rows can be copied without
// looking at the original layout. An empty result from CDib::Create is reported as no DIB.
std::optional<CDib> BitmapToDib(const QImage& image) {
  if (image.isNull()) return std::nullopt;
  const int width = image.width();
  const int height = image.height();
  const int depth = image.depth();
  if (depth <= 1) {
    // Format_Mono puts the leftmost pixel in the highest bit, the order in which DibToImage reads
    // one-bit rows. The conversion also turns round images stored lowest bit first.
    const QImage mono = image.convertToFormat(QImage::Format_Mono);
    CDib dib = CDib::Create(width, height, 1);
    if (dib.empty()) return std::nullopt;
    const QList<QRgb> table = mono.colorTable();
    for (unsigned i = 0; i < 2; ++i) StoreColour(dib.colourTable() + 4 * i, i < table.size() ? table[i] : qRgb(0, 0, 0));
    const int bytes = (width + 7) / 8;
    // Keeps the used bits of the last byte: width 10 needs 2 bytes, the shift is 6 and the mask
    // 0xC0 keeps two pixels. The outer % 8 makes the shift 0 for a width such as 16; a shift of 8
    // would wipe a full byte.
    const auto lastMask = static_cast<std::uint8_t>(0xFF << ((8 - width % 8) % 8));
    for (int y = 0; y < height; ++y) {
      std::uint8_t* row = dib.row(y);
      std::memcpy(row, mono.constScanLine(y), static_cast<std::size_t>(bytes));
      row[bytes - 1] &= lastMask;
    }
    return dib;
  }
  if (depth <= 8) {
    QImage indexed;
    QList<QRgb> table;
    // This format carries no colour table, so a grey ramp is built in which pixel value 128 finds
    // grey 128. Other images bring their own table.
    if (image.format() == QImage::Format_Grayscale8) {
      indexed = image;
      for (int i = 0; i < 256; ++i) table.push_back(qRgb(i, i, i));
    } else {
      indexed = image.convertToFormat(QImage::Format_Indexed8);
      table = indexed.colorTable();
    }
    CDib dib = CDib::Create(width, height, 8);
    if (dib.empty()) return std::nullopt;
    for (qsizetype i = 0; i < std::min<qsizetype>(table.size(), 256); ++i)
      StoreColour(dib.colourTable() + 4 * i, table[i]);
    // Copies the pixels by width, row by row, because the two sides need not pad their rows alike.
    for (int y = 0; y < height; ++y)
      std::memcpy(dib.row(y), indexed.constScanLine(y), static_cast<std::size_t>(width));
    return dib;
  }
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  CDib dib = CDib::Create(width, height, 24);
  if (dib.empty()) return std::nullopt;
  for (int y = 0; y < height; ++y) {
    const uchar* from = rgb.constScanLine(y);
    std::uint8_t* to = dib.row(y);
    for (int x = 0; x < width; ++x) {
      // RGB888 stores red first and a 24-bit DIB stores blue first, so the outer two bytes swap:
      // 10, 20, 30 is written as 30, 20, 10.
      to[3 * x] = from[3 * x + 2];
      to[3 * x + 1] = from[3 * x + 1];
      to[3 * x + 2] = from[3 * x];
    }
  }
  return dib;
}

QImage DibToImage(const CDib& dib) {
  if (dib.empty()) return QImage();
  const int width = dib.width();
  const int height = dib.height();
  const int depth = dib.bitCount();
  QImage image(width, height, QImage::Format_RGB32);
  if (image.isNull()) return image;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* s = dib.row(y);
    auto* to = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      switch (depth) {
        // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by 5.
        case 1: to[x] = TableColour(dib, (s[x >> 3] >> (7 - (x & 7))) & 1u); break;
        // Two pixels share a byte, the even x in the upper half and the odd x in the lower half.
        case 4: to[x] = TableColour(dib, (x & 1) ? (s[x >> 1] & 0x0Fu) : (s[x >> 1] >> 4)); break;
        case 8: to[x] = TableColour(dib, s[x]); break;
        case 16: {
          // Joins two bytes, low one first, into five bits per colour with red on top: 0x7C00
          // gives red 31, expanded to 255. The highest bit is ignored.
          const unsigned v = s[2 * x] | (static_cast<unsigned>(s[2 * x + 1]) << 8);
          to[x] = qRgb(Expand5((v >> 10) & 31u), Expand5((v >> 5) & 31u), Expand5(v & 31u));
          break;
        }
        case 24: to[x] = qRgb(s[3 * x + 2], s[3 * x + 1], s[3 * x]); break;
        // Takes four bytes per pixel, blue first, and ignores the fourth; any depth not named
        // above is read this way too.
        default: to[x] = qRgb(s[4 * x + 2], s[4 * x + 1], s[4 * x]); break;
      }
    }
  }
  return image;
}

void PaintDib(QPainter& painter, const QRect& destination, const CDib& dib, const QRect& source) {
  const QImage image = DibToImage(dib);
  if (image.isNull()) return;
  // The save and restore keep the changed render hint away from whatever the caller draws next.
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  if (destination.size() == source.size())
    painter.drawImage(destination.topLeft(), image, source);
  else
    painter.drawImage(destination, image, source);
  painter.restore();
}

void PaintBitmap(QPainter& painter, const QRect& destination, const QPixmap& bitmap, const QRect& source) {
  if (bitmap.isNull()) return;
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  if (destination.size() == source.size())
    painter.drawPixmap(destination.topLeft(), bitmap, source);
  else
    painter.drawPixmap(destination, bitmap, source);
  painter.restore();
}

void DrawBitmapFileToDc(QPainter& painter, std::FILE* file, const QRect& rectangle) {
  DibRect whole;
  // Besides the DIB this yields the picture's full rectangle, which serves below both as the
  // source and as the size from which the destination is worked out.
  const std::optional<CDib> dib = ReadDibFile(file, &whole);
  if (!dib) return;
  QPaintDevice* device = painter.device();
  QRect destination;
  // The target is recognised from the painter at drawing time, so one routine serves the view's
  // repaint and the print job. On a printer the given rectangle is not used.
  if (device && device->devType() == QInternal::Printer) {
    destination = ToQRect(PrintedSnapshotRect(whole.width(), whole.height(), device->width(), device->height(),
                                              device->logicalDpiX(), device->logicalDpiY()));
  } else {
    const QPoint origin = painter.viewport().topLeft();
    // DibRect takes edges one past the last pixel, while QRect::right() is the last pixel itself:
    // left 0 and width 100 must give 100, not 99.
    const DibRect given{rectangle.left(), rectangle.top(), rectangle.left() + rectangle.width(),
                        rectangle.top() + rectangle.height()};
    destination = ToQRect(ScreenSnapshotRect(given, whole.width(), whole.height(), origin.x(), origin.y()));
  }
  PaintDib(painter, destination, *dib, ToQRect(whole));
}

void DrawDisplaySnapshot(QWidget* view, QPainter& painter, std::FILE* file) {
  if (!view) return;
  DrawBitmapFileToDc(painter, file, view->rect());
}

void DrawDisplaySnapshotFile(QWidget* view, QPainter& painter) {
  // The file is opened and read again for each paint, and this function closes it after the
  // drawing, whether or not anything could be drawn.
  std::FILE* file = OpenAppFile(DisplaySnapshotFile, "rb");
  if (!file) return;
  DrawDisplaySnapshot(view, painter, file);
  std::fclose(file);
}

bool RunPrintJob(QPrinter& printer, const PrintJob& job, int fromPage, int toPage, bool showStatus) {
  // The page loop processes events, so another print command can arrive while a job runs. It is
  // turned away here without a message.
  if (g_PrintJobRunning || !job.paint) return false;
  g_PrintJobRunning = true;
  const int pages = std::max(1, job.pageCount ? job.pageCount(printer) : 1);
  // Zero or less means the first or last page, and the rest is clamped: 0 to 9 of 5 pages prints 1
  // to 5. A range given backwards, such as 4 to 2, gets step -1 and prints 4, 3, 2.
  const int first = std::clamp(fromPage > 0 ? fromPage : 1, 1, pages);
  const int last = std::clamp(toPage > 0 ? toPage : pages, 1, pages);
  const int step = first <= last ? 1 : -1;
  printer.setDocName(job.name);

  // The window that has the focus takes no input while it prints; the main
  // window stays as it is.
  QWidget* focus = QApplication::activeWindow();
  // A window that is already disabled is left out, because the end of the job would otherwise
  // enable it.
  if (focus && (focus->inherits("CMainFrame") || !focus->isEnabled())) focus = nullptr;
  if (focus) focus->setEnabled(false);

  // The box is made after the active window was looked up; shown earlier, it could become the
  // active window and be disabled itself.
  std::unique_ptr<CPrintingDialog> status;
  if (showStatus) {
    const QString port = printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
    status = std::make_unique<CPrintingDialog>(job.name, printer.printerName(), port, nullptr);
    status->show();
  }
  // Cleared here as well, because without a status box no constructor has done it and a cancel
  // left from an earlier job would stop this one.
  g_PrintUserAbort = false;

  bool printed = false;
  QPainter painter;
  if (!painter.begin(&printer)) {
    ShowError("Could not start the print job.");
  } else {
    printed = true;
    // The loop has no end condition of its own because it may count up or down; it leaves after
    // the last page, on cancel or on a printer error.
    for (int page = first;; page += step) {
      if (status) status->setPage(page);
      // Lets the box repaint and delivers a click on Cancel, which is tested right after.
      QCoreApplication::processEvents();
      // begin() has already opened the first sheet, so newPage() is called from the second page
      // on. The flag is tested first, so that a cancelled job does not start another sheet.
      if (g_PrintUserAbort || (page != first && !printer.newPage())) {
        printed = false;
        break;
      }
      job.paint(painter, page);
      QCoreApplication::processEvents();
      // Tested again after drawing, so a cancel during the last page still makes the job count as
      // not printed.
      if (g_PrintUserAbort) {
        printed = false;
        break;
      }
      if (page == last) break;
    }
    // Must come before painter.end(), which would finish the document in the normal way.
    if (!printed) printer.abort();
    painter.end();
  }
  // The window is enabled before the box goes, so that it can become active again when the box
  // disappears.
  if (focus) focus->setEnabled(true);
  status.reset();
  g_PrintJobRunning = false;
  return printed;
}

void PrintViewJob(QWidget* view, const PrintJob& job) {
  PrintJob named = job;
  if (named.name.isEmpty() && view) named.name = view->window()->windowTitle();
  QPrinter printer(QPrinter::HighResolution);
  // This count sets the limits of the dialog. RunPrintJob counts again, since the printer or paper
  // chosen there may change the number of pages.
  const int pages = std::max(1, job.pageCount ? job.pageCount(printer) : 1);
  QPrintDialog dialog(&printer, view);
  dialog.setMinMax(1, pages);
  dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, pages > 1);
  if (dialog.exec() != QDialog::Accepted) return;
  // Zeros stand for all pages and stay unless the user picked a page range.
  int from = 0, to = 0;
  if (printer.printRange() == QPrinter::PageRange) {
    from = printer.fromPage();
    to = printer.toPage();
  }
  RunPrintJob(printer, named, from, to, true);
}

void SnapshotPrint(QWidget* view, int& snapshotFlag) {
  if (!view) return;
  // The view is grabbed before the flag is set: grabbing paints the view,
  // which with the flag set would draw the previous snapshot.
  if (!StoreDisplaySnapshot(view)) return;
  snapshotFlag = 1;
  PrintViewJob(view, SnapshotJob(view));
  // PrintViewJob returns after the dialog and the job have ended, so the flag covers both. It is
  // cleared before update(), and the repaint that follows shows the live content.
  snapshotFlag = 0;
  view->update();
}

bool SnapshotPrintTo(QPrinter& printer, QWidget* view, int& snapshotFlag, bool showStatus) {
  if (!view || !StoreDisplaySnapshot(view)) return false;
  snapshotFlag = 1;
  const bool printed = RunPrintJob(printer, SnapshotJob(view), 0, 0, showStatus);
  snapshotFlag = 0;
  view->update();
  return printed;
}

PrintJob TextPrintJob(const QString& title, const QString& text, const QFont& font, const QDate& date) {
  const QFont paper = PaperFont(font);
  const QStringList lines = TextLines(text);
  const QString dateText = QStringLiteral("Date: ") + date.toString(QStringLiteral("MM/dd/yy"));
  PrintJob job;
  job.name = title;
  // The callbacks hold copies of the font, lines and title, so the job can be run after the
  // arguments of this function are gone.
  job.pageCount = [paper, lines](QPrinter& printer) {
    const TextLayout layout = LayoutText(paper, &printer);
    // Rounds up: 130 lines at 64 per page give (130 + 63) / 64 = 3 pages.
    return std::max<int>(1, static_cast<int>((lines.size() + layout.linesPerPage - 1) / layout.linesPerPage));
  };
  job.paint = [paper, lines, title, dateText](QPainter& painter, int page) {
    const TextLayout layout = LayoutText(paper, painter.device());
    const int width = painter.device()->width();
    painter.save();
    painter.setFont(paper);
    painter.setPen(Qt::black);
    const QRect titleLine(0, 0, width, layout.lineHeight);
    painter.drawText(titleLine, Qt::AlignLeft | Qt::AlignTop, title);
    painter.drawText(titleLine, Qt::AlignRight | Qt::AlignTop, dateText);
    // With 64 lines per page, page 2 starts at index 64 and page 3 at 128. The end is cut to the
    // number of lines, so 130 lines leave two for page 3.
    const qsizetype begin = static_cast<qsizetype>(page - 1) * layout.linesPerPage;
    const qsizetype end = std::min<qsizetype>(lines.size(), begin + layout.linesPerPage);
    for (qsizetype i = begin; i < end; ++i) {
      // Row 0 holds the title and row 1 stays blank, so the first text line is at twice the line
      // height.
      const int top = static_cast<int>(i - begin + 2) * layout.lineHeight;
      // Lines are not wrapped: a source line takes exactly one row, which the page count relies
      // on.
      painter.drawText(QRect(0, top, width, layout.lineHeight), Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs,
                       lines[i]);
    }
    painter.restore();
  };
  return job;
}

void PrintTextView(QWidget* view, const QString& title, const QString& text, const QFont& font) {
  PrintViewJob(view, TextPrintJob(title, text, font, QDate::currentDate()));
}

bool PrintTextTo(QPrinter& printer, const QString& title, const QString& text, const QFont& font, const QDate& date,
                 bool showStatus) {
  return RunPrintJob(printer, TextPrintJob(title, text, font, date), 0, 0, showStatus);
}
