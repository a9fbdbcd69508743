// The picture export of armplot1: the screen saved as a 16-colour BMP file
// named after the data file, with console bells for start and outcome.
#pragma once
#include <string>

#include "gfx/screen.h"

// The picture's name: the data file's name with its extension (after the
// last dot of the file's own name, behind the last '/' or '\') replaced by
// ".bmp", or ".bmp" appended when the name has none.
std::string bmpname(const char* arg);

// Saves the screen: one bell when the save starts and one when the picture
// stands complete in place; two bells when it cannot be written, in which
// case no partial file is left and an older picture of that name is kept.
// True when the picture was written.
bool savebmp(const Screen& s, const char* arg);
