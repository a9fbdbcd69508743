// Change notification for one file, so that a program that waits for a file
// to grow sleeps until it does instead of looking again and again. The file
// itself is watched (it grows, is cut short) and so is the folder it lies in
// for events under the file's name (another file is moved or created there).
// Where the system gives no notification (no inotify, a folder that cannot
// be watched, a file system that reports nothing) the waits simply run out,
// so the caller looks again after every wait in any case.
#pragma once
#include <string>

struct FileWatch {
    int fd = -1;       // the inotify instance, -1 without notification
    int filewd = -1;   // watch of the file, -1 when there is none
    int dirwd = -1;    // watch of its folder, -1 when there is none
    std::string path;  // the file's name as given
    std::string name;  // its last part, which the folder's events are named by
};

// Starts watching the file at path; a watch that was on is stopped first.
// False when there is no notification at all (the waits then only time out).
bool watchstart(FileWatch& w, const char* path);
void watchstop(FileWatch& w);
bool watching(const FileWatch& w, const char* path);

// Takes the notifications that have come, without waiting. True when one of
// them concerns the file.
bool watchtake(FileWatch& w);

// Waits at most ms milliseconds for a notification about the file and takes
// what has come. True when one concerns the file.
bool watchwait(FileWatch& w, int ms);
