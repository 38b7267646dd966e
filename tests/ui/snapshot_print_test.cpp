/*
 * Checks window capture, the snapshot file and printing by sending known colours and numbered
 * lines through them. ColourView paints four colours at known places; the tests compare its
 * capture pixel by pixel, or print it to a PDF and turn the page back into an image. The snapshot
 * file lies in the start-up folder, which the fixture points at a temporary folder for each test.
 * Checks that read a PDF back need the poppler tools and are skipped when these are missing.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QWidget>
#include <string>

#include "app/print/dib.h"
#include "app/print/ui/snapshot_print.h"
#include "data/app_files.h"
#include "support/temp_folder.h"

namespace {

const QColor kRed(255, 0, 0), kBlue(0, 0, 255), kGreen(0, 255, 0), kYellow(255, 255, 0);

// Left half red, right half blue, a green band along the top and a yellow one
// along the bottom (a tenth of the height each); while its snapshot flag is
// 1 it draws the snapshot file instead, as the station's graph views do.
class ColourView : public QWidget {
 public:
  // SnapshotPrintTo is handed this flag, and the test of the wide view expects it to be 0 again
  // afterwards.
  int printing = 0;
  explicit ColourView(QSize size) { resize(size); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    if (printing) {
      DrawDisplaySnapshotFile(this, p);
      return;
    }
    const int w = width(), h = height(), band = h / 10;
    p.fillRect(0, 0, w / 2, h, kRed);
    // The width is what the left half leaves over, so an odd width has no unpainted column.
    p.fillRect(w / 2, 0, w - w / 2, h, kBlue);
    // The bands go over the halves and must be drawn last. At 200 x 120 they are 12 pixels high,
    // so (5, 5) is green and (50, 60) is red.
    p.fillRect(0, 0, w, band, kGreen);
    p.fillRect(0, h - band, w, band, kYellow);
  }
};

// The start-up folder is a fresh folder for the length of a test.
class SnapshotPrint : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder is a global that other tests in the same program use too, so it is kept here and
    // put back in TearDown.
    saved_ = g_StartFolder;
    g_StartFolder = dir_.path().string();
  }
  void TearDown() override { g_StartFolder = saved_; }

  QString pdf(const char* name) const { return QString::fromStdString(dir_.file(name)); }

  static void SetUpPdf(QPrinter& printer, const QString& file) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setFullPage(true);  // the page's top-left corner is the paper's
  }

  // The first page of the PDF as an image at 40 dpi; null when the converter is missing.
  QImage Rasterise(const QString& file) const {
    if (!QFileInfo::exists(QStringLiteral("/usr/bin/pdftoppm"))) return QImage();
    // With -singlefile the converter adds only ".png" to this prefix and no page number, which
    // gives the name loaded below.
    const QString prefix = QString::fromStdString(dir_.file("page"));
    QProcess::execute(QStringLiteral("/usr/bin/pdftoppm"),
                      {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                       file, prefix});
    // If the conversion left no file, the image is null and stays null through convertToFormat, so
    // callers see the same result as with no converter. An A4 page comes out at about 331 x 468
    // pixels.
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
  }

  TempFolder dir_;
  std::string saved_;
};

// Scaling and rasterising may shift a colour slightly, so each channel may be off by up to 39. The
// test colours and white differ from one another by 255 in at least one channel and cannot be
// confused.
bool Near(QRgb pixel, const QColor& colour) {
  return std::abs(qRed(pixel) - colour.red()) < 40 && std::abs(qGreen(pixel) - colour.green()) < 40 &&
         std::abs(qBlue(pixel) - colour.blue()) < 40;
}

TEST_F(SnapshotPrint, CaptureHoldsThePixelsAsPainted) {
  ColourView view(QSize(200, 120));
  const std::optional<CDib> dib = CopyWindowToDib(&view);
  ASSERT_TRUE(dib.has_value());
  EXPECT_EQ(dib->width(), 200);
  EXPECT_EQ(dib->height(), 120);
  EXPECT_EQ(dib->bitCount(), 24);
  EXPECT_EQ(dib->colourCount(), 0u);
  auto bgr = [&](int x, int y) {
    // row counts from the top of the picture, although the data is stored from the bottom. Each
    // pixel takes three bytes in the order blue, green, red.
    const std::uint8_t* p = dib->row(y) + 3 * x;
    return QColor(p[2], p[1], p[0]);
  };
  EXPECT_EQ(bgr(5, 5), kGreen);
  EXPECT_EQ(bgr(50, 60), kRed);
  EXPECT_EQ(bgr(150, 60), kBlue);
  EXPECT_EQ(bgr(199, 119), kYellow);
  // Rows are stored bottom-up: the yellow band comes first in the pixel data.
  EXPECT_EQ(dib->bits()[0], 0);
  // Red tells the two bands apart: yellow has 255 in the third byte, while the green top band
  // would have 0 there if the rows were stored top-down.
  EXPECT_EQ(dib->bits()[2], 255);
  EXPECT_EQ(DibToImage(*dib), view.grab().toImage().convertToFormat(QImage::Format_RGB32));

  EXPECT_FALSE(CopyWindowToDib(nullptr).has_value());
  // A window without area gives no picture, just as a null window does.
  ColourView empty(QSize(0, 0));
  EXPECT_FALSE(CopyWindowToDib(&empty).has_value());
}

TEST_F(SnapshotPrint, IndexedAndOneBitImagesKeepTheirColours) {
  QImage indexed(5, 3, QImage::Format_Indexed8);
  indexed.setColorTable({qRgb(10, 20, 30), qRgb(200, 100, 50), qRgb(0, 255, 0)});
  // Neighbouring pixels differ in both directions, so a shifted row or a wrong row length shows
  // up. A width of 5 also makes the 8-bit rows need padding to a multiple of four bytes.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) indexed.setPixel(x, y, static_cast<uint>((x + y) % 3));
  QImage mono(11, 2, QImage::Format_Mono);
  // Index 0 is white and 1 is black here, so a conversion that assumed the opposite order would
  // invert the picture.
  mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  mono.fill(0);
  mono.setPixel(0, 0, 1);
  // Column 10 lies in the second byte of its row, which checks the bit order beyond the first
  // eight pixels.
  mono.setPixel(10, 1, 1);
  for (const auto& [image, depth] : {std::pair{indexed, 8}, std::pair{mono, 1}}) {
    const std::optional<CDib> dib = BitmapToDib(image);
    ASSERT_TRUE(dib.has_value());
    EXPECT_EQ(dib->bitCount(), depth);
    // The 8-bit colour table has 256 entries even though the image defines only 3.
    EXPECT_EQ(dib->colourCount(), depth == 8 ? 256u : 2u);
    EXPECT_EQ(DibToImage(*dib), image.convertToFormat(QImage::Format_RGB32)) << depth;
  }
}

TEST_F(SnapshotPrint, WideViewPrintsAcrossThePageFromTheSnapshotFile) {
  ColourView view(QSize(200, 120));
  QPrinter printer(QPrinter::HighResolution);
  SetUpPdf(printer, pdf("wide.pdf"));
  ASSERT_TRUE(SnapshotPrintTo(printer, &view, view.printing));
  EXPECT_EQ(view.printing, 0);

  // The snapshot file is the view's picture in its BMP layout, left behind.
  const std::optional<CDib> dib = CopyWindowToDib(&view);
  ASSERT_TRUE(dib.has_value());
  // The view has not changed since printing, so a new capture must give the file's bytes exactly.
  EXPECT_EQ(dir_.read(DisplaySnapshotFile), DibFileBytes(*dib));
  ASSERT_GT(QFileInfo(pdf("wide.pdf")).size(), 0);

  const QImage page = Rasterise(pdf("wide.pdf"));
  if (page.isNull()) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
  const int w = page.width();
  // At a page width of 331 pixels the picture is 331 * 120 / 200 = 198 high. The samples are taken
  // relative to this, and its bands are about 19 pixels high.
  const int drawn = w * 120 / 200;  // the page's width, proportions kept
  EXPECT_TRUE(Near(page.pixel(w / 2, 2), kGreen));
  EXPECT_TRUE(Near(page.pixel(w / 4, drawn / 2), kRed));
  EXPECT_TRUE(Near(page.pixel(w * 3 / 4, drawn / 2), kBlue));
  EXPECT_TRUE(Near(page.pixel(w - 2, drawn - 3), kYellow)) << "the picture reaches the page's right edge";
  EXPECT_TRUE(Near(page.pixel(w / 2, drawn + 10), Qt::white)) << "nothing below the picture";
}

TEST_F(SnapshotPrint, TallViewIsFittedToThePageHeight) {
  ColourView view(QSize(60, 300));
  QPrinter printer(QPrinter::HighResolution);
  SetUpPdf(printer, pdf("tall.pdf"));
  ASSERT_TRUE(SnapshotPrintTo(printer, &view, view.printing, false));
  const QImage page = Rasterise(pdf("tall.pdf"));
  if (page.isNull()) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
  const int h = page.height();
  // Scaled to the page width, this picture would be five times as high as the page is wide and
  // would run off the paper. Fitted to a height of 468 pixels it is 468 * 60 / 300 = 93 wide.
  const int drawnWidth = h * 60 / 300;
  EXPECT_TRUE(Near(page.pixel(drawnWidth / 4, h - 3), kYellow)) << "the bottom band is on the page";
  EXPECT_TRUE(Near(page.pixel(drawnWidth / 4, h / 2), kRed));
  EXPECT_TRUE(Near(page.pixel(drawnWidth * 3 / 4, h / 2), kBlue));
  EXPECT_TRUE(Near(page.pixel(drawnWidth + 10, h / 2), Qt::white)) << "the width shrinks with the height";
}

TEST_F(SnapshotPrint, WhilePrintingTheViewDrawsOnlyAReadableSnapshotFile) {
  ColourView source(QSize(40, 30));
  // Taken while the source view still paints its own colours, so the bytes do not depend on a
  // snapshot file being there.
  const std::string good = DibFileBytes(*CopyWindowToDib(&source));
  ColourView view(QSize(40, 30));
  view.printing = 1;
  struct Case {
    const char* what;
    std::string bytes;  // empty: no file
    QRgb expected;
  };
  // One missing byte at the end is enough for the whole file to be refused: the image must stay
  // white, with no part of the picture drawn.
  const Case cases[] = {
      {"the snapshot", good, qRgb(255, 0, 0)},
      {"a damaged file", good.substr(0, good.size() - 1), qRgb(255, 255, 255)},
      {"no file", std::string(), qRgb(255, 255, 255)},
  };
  for (const Case& c : cases) {
    if (c.bytes.empty())
      std::remove(AppFilePath(DisplaySnapshotFile).c_str());
    else
      dir_.write(DisplaySnapshotFile, c.bytes);
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    // DrawWindowBackground is left out, so the widget does not fill its background and the white
    // from above remains wherever the view draws nothing.
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(image.pixel(10, 15), c.expected) << c.what;
  }
}

TEST_F(SnapshotPrint, TextPrintsUnderTheTitleLineWithTheDate) {
  if (!QFileInfo::exists(QStringLiteral("/usr/bin/pdftotext"))) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  QString text;
  for (int i = 1; i <= 150; ++i) text += QStringLiteral("Unit %1 found\r\n").arg(i, 3, 10, QLatin1Char('0'));
  QPrinter printer(QPrinter::HighResolution);
  SetUpPdf(printer, pdf("text.pdf"));
  ASSERT_TRUE(PrintTextTo(printer, QStringLiteral("O6FOUND.TXT"), text, QFont(QStringLiteral("Courier New"), 10),
                          QDate(2024, 5, 6)));
  const QString out = QString::fromStdString(dir_.file("text.txt"));
  // The -layout option keeps text that stands side by side on one line, so the title and the date
  // can be checked together.
  QProcess::execute(QStringLiteral("/usr/bin/pdftotext"), {QStringLiteral("-layout"), pdf("text.pdf"), out});
  QFile file(out);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // pdftotext ends each page with a form feed, so splitting there gives the pages; a blank
  // remainder after the last one is dropped below.
  QStringList pages = QString::fromUtf8(file.readAll()).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
  if (!pages.isEmpty() && pages.back().trimmed().isEmpty()) pages.removeLast();
  ASSERT_GE(pages.size(), 2) << "150 lines at 10 points need more than one A4 page";
  // The counter runs on across the pages, so a line lost or printed twice at a page break fails
  // the comparison.
  int next = 1;
  for (const QString& page : pages) {
    const QStringList lines = page.split(QLatin1Char('\n'));
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("O6FOUND.TXT"))) << lines.first().toStdString();
    // The month comes before the day, and the year has two digits.
    EXPECT_TRUE(lines.first().trimmed().endsWith(QStringLiteral("Date: 05/06/24"))) << lines.first().toStdString();
    for (const QString& line : lines.mid(1)) {
      if (line.trimmed().isEmpty()) continue;
      EXPECT_EQ(line.trimmed(), QStringLiteral("Unit %1 found").arg(next, 3, 10, QLatin1Char('0')));
      ++next;
    }
  }
  // The counter stands one past the last line found, so 150 lines give 151; a smaller value means
  // that lines at the end are missing.
  EXPECT_EQ(next, 151) << "every line printed once, in order";
}

}  // namespace
