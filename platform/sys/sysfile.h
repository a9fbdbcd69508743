// The operating system's file and library services that the layers below
// the platform need: the trajectory reader, the output files and the
// module loader. One implementation per system (sysfile_posix.cpp,
// sysfile_win.cpp), chosen by the build, so that the code above stays the
// same everywhere. Names are UTF-8 and may use '/' on every system; files
// are always read and written as bytes, never as text.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

// Sets up the process for the program before anything else runs: on
// Windows the standard streams take bytes as they are (no CR before LF, no
// end at Ctrl-Z), the console shows UTF-8, and argv holds the arguments in
// UTF-8; elsewhere nothing is to do.
void sys_startprocess(int argc, char** argv);

// Opens name for reading, but only a file that can be read again from an
// earlier position: a regular file or a device that really seeks. A
// directory, FIFO, pipe, socket or terminal, and a device that only seems to
// seek (as /dev/zero does), give -1. Opening a FIFO never waits for a
// writer. The descriptor is not inherited by programs started later.
int sys_openseekable(const char* name);
// Whether an open descriptor can be read again from an earlier position, as
// sys_openseekable requires.
bool sys_seekable(int fd);
// A descriptor of its own for reading the open file fd (the copy of
// standard input), at offset 0; -1 with errno set when it cannot be made.
int sys_reopenread(int fd);
// A temporary file for reading and writing without a name (or whose name
// is gone at once), in the folder for temporary files; it vanishes with the
// process. -1 with errno set.
int sys_tempfile();
// Reads up to n bytes from where fd stands (standard input); the count, 0
// at its end, -1 with errno set on an error.
int64_t sys_read(int fd, void* to, size_t n);
// fopen for a UTF-8 name; the mode should say "b".
std::FILE* sys_fopen(const char* name, const char* mode);
// Why standard input cannot be read: 0 when it can, else an error number
// (closed or open only for writing: EBADF, a folder: EISDIR).
int sys_stdinproblem();
// Why name cannot be read: an error number (EISDIR for a folder), or 0
// with again telling whether it can be read again from its start (a pipe,
// a FIFO or a device such as /dev/zero cannot). Opening a FIFO does not
// wait for a writer.
int sys_openproblem(const char* name, bool& again);
// Opens name for reading, whatever it is; -1 with errno set when it cannot.
int sys_openread(const char* name);
void sys_close(int fd);

// Reads up to n bytes at offset off, fewer only at the end of the file; 0
// there, -1 on an error. fdpos is where the descriptor stands, kept up to
// date, so that it is moved only when needed.
int64_t sys_readfrom(int fd, void* to, size_t n, int64_t off, int64_t& fdpos);
// Reads up to n bytes at offset off, without moving what other readers of
// fd see (the reader's threads read the same file at once); the count read,
// 0 at the end of the file, -1 on an error.
int64_t sys_readat(int fd, void* to, size_t n, int64_t off);
// Writes up to n bytes at offset off, or at the current position when off
// is negative; the count written or -1 with errno set.
int64_t sys_writeat(int fd, const void* from, size_t n, int64_t off);
// Cuts the file to size bytes.
bool sys_truncate(int fd, int64_t size);
// The file takes its bytes in order only (a pipe, a terminal).
bool sys_isstream(int fd);

// Which file a name or descriptor is: two names are the same file when dev
// and ino agree.
struct SysFileId {
    uint64_t dev = 0;
    uint64_t ino = 0;
    int64_t size = 0;
    bool regular = false;
};
bool sys_fileid(const char* name, SysFileId& id);
bool sys_fileidfd(int fd, SysFileId& id);

// What a name stands for, links followed.
enum class SysKind : int8_t { none, regular, folder, fifo, device, socket, other };
SysKind sys_kind(const char* name);

// The running program's file with '/' between folders; empty when the
// system does not tell.
std::string sys_programpath();
// The name contains a folder part, so that the library loader takes it as a
// path and does not search for it.
bool sys_hasfolder(const std::string& name);
// A shared library: loaded with all its symbols bound, or null with the
// loader's reason in why; a symbol of it; unloading it.
void* sys_loadlib(const char* path, std::string& why);
void* sys_findsym(void* lib, const char* name);
void sys_unloadlib(void* lib);

// The local time of when; false when the system cannot tell.
bool sys_localtime(std::time_t when, std::tm& out);
