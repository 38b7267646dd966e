#pragma once
// The edits of limit and other curves that the graph commands and the curve
// convert window make, the curve redraw after a cursor step or an edit, and
// the texts written on the top and bottom lines of a graph (cursor frequency
// and value, the run window's level shift, the limit window's replace line).
//
// The edits work on the rows of test system 0 (the type editing mode's):
// ids 1 and 2 are row ch of upper_limit_x and lower_limit_x, ids 20 and 21
// row 8, ids 22 and 23 row 9 of the same arrays. Each edit first keeps the
// displayed trace of the curve in gfx_old_x, so that the renderer can erase
// the old trace before it draws the new one. Every written word is clamped
// to 0..4095; missing buffers and points outside the curve change nothing.

#include <cstdint>
#include <string>

#include "measure/canvas.h"

// The channel of the curve convert window (set by its opener).
extern int16_t g_ConvertChannel;

// Redraws the curves of every pane (zoom 0) or of the pane of channel
// zoom - 1 alone, after putting back the screen under the cursor box when
// restoreCursor is 1 and erasing the stored trace of a limit for action 1.
void RedrawGraphCurves(Canvas& dc, int drawMode, int drawArg, int cursor, int channel, int curve, int zoom,
                       int restoreCursor, int action, int hide, int group, int lineStart, int displayVariant,
                       int noCursorBox);

// Fills gfx_old_x with the display words of the curve (upper limit for ids
// 1, 7, 20, 22; lower limit for 2, 8, 21, 23; data for 6; nothing for the
// others) of channel ch of the active system.
void CopyCurveToScratch(int id, int ch);

// One limit point (ids 1, 2, 20..23) plus or minus step.
void RaiseLimitPoint(int id, int ch, int point, int step);
void LowerLimitPoint(int id, int ch, int point, int step);

// Moves the cursor step points left or right and drags the value at the old
// cursor over the points it passes. The new cursor: a move left past point 0
// wraps to the last point and a move right past the last point gives 0,
// both without changing a point.
int16_t ShiftLimitLeft(int id, int ch, int cursor, int step);
int16_t ShiftLimitRight(int id, int ch, int cursor, int step);

// Adds g_EditOffset once to each point that a move of step points left or
// right from the cursor passes (the cursor point itself excluded), skipping
// and setting the points' marks in g_EditMarks.
void ShiftLimitSpanLeft(int id, int ch, int cursor, int step);
void ShiftLimitSpanRight(int id, int ch, int cursor, int step);

// Every point of the curve (limits 1, 2, 20..23; data 3 of ch; compensation
// 5; master 12; user reference 19; master test 34) plus or minus step.
void ShiftCurveUp(int ch, int id, int step);
void ShiftCurveDown(int ch, int id, int step);

// The convert operations on the curves of g_ConvertChannel; target is 6 for
// the data curve, 7 and 8 for the upper and lower limit.
void CopyUpperToData(int target);
void CopyLowerToData(int target);
void CopyDataToUpper(int target);
void CopyDataToLower(int target);
void SubtractUpperFromData(int target);
void SubtractDataFromLower(int target);
void AddUpperToData(int target);
void AddLowerToData(int target);

// The limit window's status line for the selected curve: wiped, then the
// text of ReplaceLimitText written white on dark grey.
void ShowReplaceLimitText(Canvas& dc, int mode);
// The text for a selected curve id in graph-command mode `mode` ("" for a
// curve that replaces nothing).
std::string ReplaceLimitText(int curve, int mode);

// The cursor readouts on the graph's top line: the frequency of point i and
// the value of display word w of channel ch (and, while the move readout is
// on, the difference to g_ReadoutBase).
void FormatFrequencyReadout(Canvas& dc, int ch, int point, int word);
// The run window's level-shift readout: the difference of two level words of
// channel A.
void FormatLevelReadout(Canvas& dc, int a, int b);

// The texts of the readouts, as they are written.
// Frequency of point i of `points` between start and stop Hz: "%5ld.%1ld Hz".
std::string FrequencyReadoutText(int point, int points, double start, double stop);
// Value v of channel ch of system s in the channel's unit.
std::string ReadoutValueText(int system, int ch, double value);
// The difference a - b of two values of channel ch of system s.
std::string ReadoutDifferenceText(int system, int ch, double a, double b);
// The level-shift readout of channel A of system s for the values a and b.
std::string LevelShiftReadoutText(int system, double a, double b);
