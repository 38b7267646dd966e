/*
 * Builds the fixed-pitch fonts the windows share. CreateSharedFonts sends each requested size
 * through the same FixedFont recipe; the screen fonts are first measured to fit a cell height,
 * while the report fonts take their pixel size directly.
 */
#include "measure/fonts.h"

#include <QFontMetrics>

QFont g_FontBanner;
QFont g_FontText;
QFont g_FontGraph;
QFont g_FontReport;
QFont g_FontReportBold;

namespace {

const char* const kFace = "Courier New";

QFont FixedFont(int weight) {
  QFont f{QString::fromLatin1(kFace)};
  f.setStyleHint(QFont::TypeWriter, QFont::PreferDefault);
  f.setFixedPitch(true);
  f.setWeight(weight >= 700 ? QFont::Bold : QFont::Normal);
  f.setItalic(false);
  f.setUnderline(false);
  f.setStrikeOut(false);
  f.setKerning(false);
  return f;
}

}  // namespace

// Tries every size up to the cell height and keeps the last one that fits, so an early misfit does
// not end the search. A height of zero or less, or no fitting size, gives 1.
int PixelSizeForCellHeight(const QString& family, int cellHeight, int weight) {
  int best = 1;
  for (int px = 1; px <= cellHeight; ++px) {
    QFont f = FixedFont(weight);
    f.setFamily(family);
    f.setPixelSize(px);
    QFontMetrics fm(f);
    if (fm.ascent() + fm.descent() <= cellHeight) best = px;
  }
  return best;
}

void CreateSharedFonts() {
  const QString face = QString::fromLatin1(kFace);
  auto cell = [&](int height, int weight) {
    QFont f = FixedFont(weight);
    f.setPixelSize(PixelSizeForCellHeight(face, height, weight));
    return f;
  };
  g_FontBanner = cell(22, 700);
  g_FontText = cell(17, 400);
  g_FontGraph = cell(14, 400);
  // A character height of 200 logical units: 10 points under the twips
  // mapping of the report views. The bold face is the same family at 700.
  g_FontReport = FixedFont(400);
  g_FontReport.setPixelSize(200);
  g_FontReportBold = FixedFont(700);
  g_FontReportBold.setPixelSize(200);
}
