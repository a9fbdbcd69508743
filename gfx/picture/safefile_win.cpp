// Output files on Windows (safefile.h): the file is written under a short
// temporary name in the target's folder and takes the target's place with
// MoveFileExW (replacing, written through to the disk) only when it is
// whole. A device (NUL, CON) or a pipe at the name is written into directly.
// Windows has no folder sync and no file modes: the move is written through
// instead, a read-only file is not replaced, and the old file's attributes
// (hidden, archive, ...) go over to the new one. Ctrl-C, Ctrl-Break and
// closing the console end the program through a console control handler
// that first removes the temporary files; only a hard kill can leave one.
#include "gfx/picture/safefile.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstring>

#include "platform/sys/syswin.h"

namespace {

// Named temporary files that exist right now, for the control handler. The
// lock is held while a temporary name comes or goes and by the handler, so
// that it never meets half a change; the handler keeps it until the program
// has ended.
constexpr int SLOTS = 8;
struct Slot {
    bool used;
    std::wstring path;
};
Slot slots[SLOTS];
SRWLOCK slotlock = SRWLOCK_INIT;
bool handlerin = false;

int protectedn = 0;
char* const* protectednames = nullptr;

constexpr DWORD SHAREALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool fail(std::string& why, const char* step, int err) {
    why = std::string(step) + ": " + std::strerror(err);
    return false;
}

bool failwin(std::string& why, const char* step, DWORD err) { return fail(why, step, sys_seterrno(err)); }

BOOL WINAPI onconsole(DWORD) {
    AcquireSRWLockExclusive(&slotlock);
    for (Slot& s : slots)
        if (s.used) DeleteFileW(s.path.c_str());
    // The default handler ends the program; the lock stays taken so that no
    // name is made or changed before it does.
    return FALSE;
}

void installhandler() {
    if (handlerin) return;
    handlerin = true;
    SetConsoleCtrlHandler(onconsole, TRUE);
}

int takeslot(const std::wstring& path) {
    for (int i = 0; i < SLOTS; ++i) {
        if (slots[i].used) continue;
        slots[i].path = path;
        slots[i].used = true;
        return i;
    }
    return -1;
}

void freeslot(int& slot) {
    if (slot >= 0) {
        slots[slot].used = false;
        slots[slot].path.clear();
    }
    slot = -1;
}

// The folder part of a name ("." when it has none); both slashes count.
std::string dirof(const std::string& p) {
    size_t slash = p.find_last_of("/\\");
    if (slash == std::string::npos) return p.size() >= 2 && p[1] == ':' ? p.substr(0, 2) + "." : ".";
    if (slash == 0 || (slash == 2 && p[1] == ':')) return p.substr(0, slash + 1);
    return p.substr(0, slash);
}

HANDLE lookat(const std::string& path) {
    return CreateFileW(sys_widen(path.c_str()).c_str(), FILE_READ_ATTRIBUTES, SHAREALL, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

struct FileInfo {
    DWORD type = FILE_TYPE_UNKNOWN;
    BY_HANDLE_FILE_INFORMATION fi{};
};

// What is at path: false with the Windows error when nothing is.
bool info(const std::string& path, FileInfo& out, DWORD& err) {
    HANDLE h = lookat(path);
    if (h == INVALID_HANDLE_VALUE) {
        err = GetLastError();
        return false;
    }
    out.type = GetFileType(h);
    if (out.type == FILE_TYPE_DISK && !GetFileInformationByHandle(h, &out.fi)) out.type = FILE_TYPE_UNKNOWN;
    CloseHandle(h);
    return true;
}

bool samefile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

bool isprotected(const BY_HANDLE_FILE_INFORMATION& fi) {
    for (int i = 0; i < protectedn; ++i) {
        FileInfo in;
        DWORD err;
        if (info(protectednames[i], in, err) && in.type == FILE_TYPE_DISK && samefile(in.fi, fi)) return true;
    }
    return false;
}

// The file's own name, wherever a symbolic link or junction on the way leads:
// the move must replace that file and not the link.
std::string finalname(const std::string& path) {
    HANDLE h = CreateFileW(sys_widen(path.c_str()).c_str(), FILE_READ_ATTRIBUTES, SHAREALL, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return path;
    std::wstring buf(32768, L'\0');
    DWORD n = GetFinalPathNameByHandleW(h, buf.data(), DWORD(buf.size()), FILE_NAME_NORMALIZED);
    CloseHandle(h);
    if (n == 0 || n >= buf.size()) return path;
    buf.resize(n);
    return sys_narrow(buf.c_str());
}

// Six letters that change with every call and every process.
std::string suffix() {
    static unsigned calls = 0;
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    uint64_t v = uint64_t(t.QuadPart) ^ (uint64_t(GetCurrentProcessId()) << 20) ^ (uint64_t(++calls) * 2654435761u);
    std::string s;
    for (int i = 0; i < 6; ++i) {
        s += letters[v % 62];
        v = v / 62 + uint64_t(t.QuadPart >> 20) * uint64_t(i + 1);
    }
    return s;
}

// A folder named as Windows names a link's target (\\?\C:\...) takes
// no '/' between its parts.
std::string tempname(const std::string& dir) {
    char last = dir.empty() ? 0 : dir.back();
    char sep = dir.find('\\') != std::string::npos ? '\\' : '/';
    return (last == '/' || last == '\\' ? dir : dir + sep) + ".armplot-" + suffix();
}

// The temporary file beside the target, known to the control handler from
// the moment it exists. Others may rename or delete it while it is open
// (FILE_SHARE_DELETE): the move into place and the handler need that.
bool maketemp(OutFile& o, std::string& why) {
    installhandler();
    std::string dir = dirof(o.target);
    DWORD err = ERROR_FILE_EXISTS;
    for (int tries = 0; tries < 100 && err == ERROR_FILE_EXISTS; ++tries) {
        std::string name = tempname(dir);
        std::wstring wname = sys_widen(name.c_str());
        AcquireSRWLockExclusive(&slotlock);
        HANDLE h = CreateFileW(wname.c_str(), GENERIC_WRITE, SHAREALL, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
        err = h == INVALID_HANDLE_VALUE ? GetLastError() : 0;
        if (h != INVALID_HANDLE_VALUE) {
            o.slot = takeslot(wname);
            int fd = o.slot < 0 ? -1 : _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
            if (fd < 0) {
                CloseHandle(h);
                DeleteFileW(wname.c_str());
                freeslot(o.slot);
                ReleaseSRWLockExclusive(&slotlock);
                return fail(why, "anlegen", EMFILE);
            }
            o.fd = fd;
            o.tmp = name;
        }
        ReleaseSRWLockExclusive(&slotlock);
    }
    if (err != 0) return failwin(why, "anlegen", err);
    return true;
}

// A device or pipe is written into, never replaced.
bool opendirect(OutFile& o, const char* path, std::string& why) {
    HANDLE h = CreateFileW(sys_widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return failwin(why, "öffnen", GetLastError());
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        return fail(why, "öffnen", EMFILE);
    }
    o.fd = fd;
    o.target = path;
    o.direct = true;
    o.named = true;
    return true;
}

// Moves the whole temporary file over the target; the old file's attributes
// go over first.
DWORD renamein(OutFile& o) {
    std::wstring target = sys_widen(o.target.c_str());
    std::wstring tmp = sys_widen(o.tmp.c_str());
    DWORD old = GetFileAttributesW(target.c_str());
    if (old != INVALID_FILE_ATTRIBUTES) {
        old &= FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
        SetFileAttributesW(tmp.c_str(), old == 0 ? FILE_ATTRIBUTE_NORMAL : old);
    }
    AcquireSRWLockExclusive(&slotlock);
    DWORD err = MoveFileExW(tmp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
                    ? 0
                    : GetLastError();
    if (err != 0) DeleteFileW(tmp.c_str());
    freeslot(o.slot);
    o.tmp.clear();
    ReleaseSRWLockExclusive(&slotlock);
    return err;
}

int closefile(OutFile& o) {
    int err = 0;
    if (o.f != nullptr) {
        if (std::fclose(o.f) != 0) err = errno;
    } else if (o.fd >= 0 && _close(o.fd) != 0) {
        err = errno;
    }
    o.f = nullptr;
    o.fd = -1;
    return err;
}

// FlushFileBuffers on a console or pipe has nothing to do and says so.
DWORD syncfile(const OutFile& o) {
    HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(o.fd));
    if (h == INVALID_HANDLE_VALUE || FlushFileBuffers(h)) return 0;
    DWORD err = GetLastError();
    return o.direct ? 0 : err;
}

}  // namespace

bool outfile_create(OutFile& o, const char* path, std::string& why) {
    o = OutFile{};
    if (path == nullptr || *path == 0) {
        why = "kein Dateiname";
        return false;
    }
    FileInfo at;
    DWORD err = 0;
    bool exists = info(path, at, err);
    if (!exists && err != ERROR_FILE_NOT_FOUND) return failwin(why, "anlegen", err);
    if (exists && at.type != FILE_TYPE_DISK) return opendirect(o, path, why);
    if (exists && isprotected(at.fi)) {
        why = "ist eine Eingabedatei dieses Aufrufs";
        return false;
    }
    if (exists && (at.fi.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return fail(why, "anlegen", EISDIR);
    o.target = exists ? finalname(path) : path;
    if (exists) {
        // A read-only file stays as it is, as a plain open for writing
        // would leave it; so does one the user may not write.
        if (at.fi.dwFileAttributes & FILE_ATTRIBUTE_READONLY) return fail(why, "ersetzen", EACCES);
        HANDLE h = CreateFileW(sys_widen(o.target.c_str()).c_str(), GENERIC_WRITE, SHAREALL, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) return failwin(why, "ersetzen", GetLastError());
        CloseHandle(h);
    }
    return maketemp(o, why);
}

bool outfile_stdio(OutFile& o, std::string& why) {
    o.f = _fdopen(o.fd, "wb");
    if (o.f != nullptr) return true;
    int err = errno;
    outfile_abort(o);
    return fail(why, "öffnen", err);
}

bool outfile_publish(OutFile& o, std::string& why) {
    if (o.named) return true;
    DWORD err = syncfile(o);
    if (err != 0) return failwin(why, "schreiben", err);
    err = renamein(o);
    if (err != 0) return failwin(why, "umbenennen", err);
    o.named = true;
    return true;
}

bool outfile_finish(OutFile& o, std::string& why) {
    int err = 0;
    if (o.f != nullptr && std::fflush(o.f) != 0) err = errno;
    if (err == 0) {
        DWORD werr = syncfile(o);
        if (werr != 0) err = sys_seterrno(werr);
    }
    int closeerr = closefile(o);
    if (err == 0) err = closeerr;
    if (err != 0) {
        outfile_abort(o);
        return fail(why, "schreiben", err);
    }
    if (!o.named) {
        DWORD werr = renamein(o);
        if (werr != 0) {
            outfile_abort(o);
            return failwin(why, "umbenennen", werr);
        }
        o.named = true;
    }
    return true;
}

void outfile_abort(OutFile& o) {
    closefile(o);
    if (o.slot >= 0) {
        AcquireSRWLockExclusive(&slotlock);
        DeleteFileW(sys_widen(o.tmp.c_str()).c_str());
        freeslot(o.slot);
        ReleaseSRWLockExclusive(&slotlock);
    }
    o.tmp.clear();
}

void outfile_protect(int n, char* const* names) {
    protectedn = n;
    protectednames = names;
}

// A standard descriptor without a handle behind it (a program started
// without a console) gets NUL.
int outfile_guardstdio() {
    int opened = 0;
    for (int fd = 0; fd < 3; ++fd) {
        intptr_t h = _get_osfhandle(fd);
        if (h != -1 && h != -2) continue;
        int n = _open("NUL", fd == 0 ? _O_RDONLY | _O_BINARY : _O_WRONLY | _O_BINARY);
        if (n < 0) continue;
        if (n != fd) {
            _dup2(n, fd);
            _close(n);
        }
        opened |= 1 << fd;
    }
    return opened;
}
