#pragma once
// The five shared fonts of every window, created once at start-up.

#include <QFont>

extern QFont g_FontBanner;      // the run window's result banner
extern QFont g_FontText;        // the run window's texts
extern QFont g_FontGraph;       // every text drawn in a graph
extern QFont g_FontReport;      // body text of the report views (twips mapping)
extern QFont g_FontReportBold;  // page header of the printed reports

// The largest pixel size of the family whose line height (ascent + descent)
// does not exceed the given cell height: a font asked for by its cell height.
int PixelSizeForCellHeight(const QString& family, int cellHeight, int weight);

// Needs a QGuiApplication (font metrics).
void CreateSharedFonts();
