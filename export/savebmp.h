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
// stands complete in place; when it cannot be written, be it refused before
// the start or failed during the write, two bells follow the first instead
// (three in all), no partial file is left and an older picture of that name
// is kept as it was. True when the picture was written.
bool savebmp(const Screen& s, const char* arg);
