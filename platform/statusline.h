// The status line below the picture in the window: what the program does,
// the record, the values under the mouse and the picture just written, in
// the screen's own 8 x 8 font. Its rows lie below the picture in the
// window's texture and are no part of the screen, so that no picture the
// program writes holds them. Pure, so that the module and the tests use
// the same pieces.
#pragma once
#include <cstdint>
#include <string>

#include "platform/device.h"

// Rows below the picture: a dividing row, then two lines of text.
constexpr int STATUSH = 22;
constexpr int STATUSLINES = 2;
constexpr int STATUS_LEFT = 4;           // column of the first character
constexpr int STATUS_TOP[STATUSLINES] = {4, 13};  // top rows of the lines
constexpr uint8_t STATUS_BKG = 0;        // colour of the rows
constexpr uint8_t STATUS_RULE = 8;       // the dividing row
constexpr uint8_t STATUS_INK[STATUSLINES] = {15, 7};

// How long (milliseconds) the name of a picture just written stays.
constexpr uint64_t STATUS_SAVED_MS = 4000;

// The characters a line of a picture width wide holds.
int status_columns(int width);

// The texts of the two lines: the first holds the file, the record, its
// time and the state on the left and the values under the mouse on the
// right; the second the picture written, what the program says of a
// followed file and what the keys do now.
struct StatusLines {
    std::string left, right, second;
};
bool operator==(const StatusLines& a, const StatusLines& b);

// The lines from the texts handed over (d.title.text.line), the record, the
// state of the window (paused) and of the program (the wait for a followed
// file), the values under the mouse (pointtext, "" for none) and, where
// savedshown, the picture written last.
StatusLines status_lines(const Device& d, const char* pointtext, bool savedshown);

// Draws the lines into rows (width x STATUSH colour indices). A line too
// long for the width is cut, an ellipsis in its last cell; in the first
// line the left part gives way to the values under the mouse, which are
// cut only where they alone are too long.
void status_draw(uint8_t* rows, int width, const StatusLines& lines);
