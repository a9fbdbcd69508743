// "-" as a file argument: standard input. The reader goes back in its file
// (to the first record, at the repeat key, in the periodic replay, reading
// ahead), which a pipe cannot do, so the data are copied into an unnamed
// temporary file in TMPDIR as they arrive and read from there like any
// file. Memory stays flat, and the copy vanishes with the process. "./-"
// is a file named "-".
#pragma once

// Whether a file argument stands for standard input.
bool isstdin(const char* name);

// Following: the copy is made in the background and grows as the pipe
// delivers, instead of being complete before the first read. Set before
// the first open.
void stdingrows(bool on);

// Opens a file argument for reading, for "-" a descriptor of its own onto
// the copy of standard input, which is made at the first call. With
// seekable, only what can be read again from an earlier position is taken
// (sys_openseekable). -1 on failure.
int openinput(const char* name, bool seekable);
