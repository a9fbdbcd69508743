// Saving the screen as a picture file: PNG when the name ends in ".png"
// (in any case), else a 4-bit BMP.
#pragma once
#include <cstdio>
#include <string>

#include "gfx/picture/safefile.h"
#include "gfx/screen.h"

// Writes the picture to a temporary file beside path (beside the file a
// symbolic link leads to) and gives it the name once it is complete and on
// disk, so that path holds either the old file or the whole new picture,
// never a part; a device or FIFO at path is written into instead (see
// gfx/picture/safefile.h for what is refused). On failure the temporary
// file is removed, an existing file at path is left as it was, and why
// holds a short reason.
bool write_picture(const Screen& s, const char* path, std::string& why);

// The same in two steps, for a caller that reports the start of a save
// only once the file could be created: picture_create makes the temporary
// file, picture_commit writes the picture into it and renames it into place
// (or removes it on failure).
struct PicFile {
    std::string path;
    OutFile out;
};
bool picture_create(PicFile& pf, const char* path, std::string& why);
bool picture_commit(PicFile& pf, const Screen& s, std::string& why);
