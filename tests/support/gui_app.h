#pragma once
// The offscreen GUI application that fonts, font metrics and painting on
// images need, for the test programs and the benchmarks.

// Makes the one QGuiApplication of the program on the offscreen platform and
// creates the shared fonts, on the first call; does nothing when an
// application exists already. The application lives until the program ends.
void EnsureGuiApplication();
