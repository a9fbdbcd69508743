// The file and library services (sysfile.h) on Windows. Descriptors are
// the C library's, made from handles that the Windows API opened: only so
// can a file that is being read still be renamed over or deleted by the
// program that writes it, as it can on other systems (FILE_SHARE_DELETE).
// Reading and writing at an offset go through the handle with the offset
// in an OVERLAPPED, so that the reader's threads can read one file at once.
#include "platform/sys/sysfile.h"

#include "platform/sys/syswin.h"

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cerrno>

namespace {

constexpr DWORD SHAREALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE handleof(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// A handle that looks at the file only (also a folder), or INVALID_HANDLE_VALUE.
HANDLE lookat(const char* name) {
    HANDLE h = CreateFileW(sys_widen(name).c_str(), FILE_READ_ATTRIBUTES, SHAREALL, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) sys_seterrno(GetLastError());
    return h;
}

bool idofhandle(HANDLE h, SysFileId& id) {
    id = SysFileId{};
    if (GetFileType(h) != FILE_TYPE_DISK) return true;  // a device or pipe: no file number
    BY_HANDLE_FILE_INFORMATION fi;
    if (!GetFileInformationByHandle(h, &fi)) {
        sys_seterrno(GetLastError());
        return false;
    }
    id.dev = fi.dwVolumeSerialNumber;
    id.ino = (uint64_t(fi.nFileIndexHigh) << 32) | fi.nFileIndexLow;
    id.size = int64_t((uint64_t(fi.nFileSizeHigh) << 32) | fi.nFileSizeLow);
    id.regular = !(fi.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    return true;
}

int openhandle(const char* name, bool seekable) {
    HANDLE h = CreateFileW(sys_widen(name).c_str(), GENERIC_READ, SHAREALL, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        sys_seterrno(GetLastError());
        return -1;
    }
    // Only a file on a disk reads again from an earlier position; a
    // console, NUL or a pipe do not.
    if (seekable && GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        errno = ESPIPE;
        return -1;
    }
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
    if (fd < 0) CloseHandle(h);
    return fd;
}

OVERLAPPED at(int64_t off) {
    OVERLAPPED ov{};
    ov.Offset = DWORD(uint64_t(off) & 0xffffffffu);
    ov.OffsetHigh = DWORD(uint64_t(off) >> 32);
    return ov;
}

// One call moves at most this much, as a DWORD counts it.
DWORD chunk(size_t n) { return n > (1u << 30) ? DWORD(1u << 30) : DWORD(n); }

}  // namespace

std::wstring sys_widen(const char* name) {
    for (UINT cp : {UINT(CP_UTF8), UINT(CP_ACP)}) {
        DWORD flags = cp == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
        int n = MultiByteToWideChar(cp, flags, name, -1, nullptr, 0);
        if (n <= 0) continue;
        std::wstring w(size_t(n), L'\0');
        MultiByteToWideChar(cp, flags, name, -1, w.data(), n);
        w.resize(size_t(n - 1));
        return w;
    }
    return std::wstring();
}

std::string sys_narrow(const wchar_t* name) {
    int n = WideCharToMultiByte(CP_UTF8, 0, name, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::string();
    std::string s(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, name, -1, s.data(), n, nullptr, nullptr);
    s.resize(size_t(n - 1));
    return s;
}

int sys_seterrno(DWORD err) {
    switch (err) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_DRIVE: errno = ENOENT; break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: errno = EACCES; break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: errno = EEXIST; break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: errno = ENOSPC; break;
    case ERROR_WRITE_PROTECT: errno = EROFS; break;
    case ERROR_FILENAME_EXCED_RANGE: errno = ENAMETOOLONG; break;
    case ERROR_DIRECTORY: errno = ENOTDIR; break;
    case ERROR_NOT_SAME_DEVICE: errno = EXDEV; break;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA: errno = EPIPE; break;
    case ERROR_TOO_MANY_OPEN_FILES: errno = EMFILE; break;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: errno = ENOMEM; break;
    default: errno = EIO; break;
    }
    return errno;
}

std::string sys_errortext(DWORD err) {
    wchar_t* text = nullptr;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, err, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string s;
    if (n > 0 && text != nullptr) s = sys_narrow(text);
    if (text != nullptr) LocalFree(text);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '.'))
        s.pop_back();
    if (s.empty()) s = "Fehler " + std::to_string(err);
    return s;
}

// The arguments come from the wide command line, so that names in any
// language reach the program whole; argv's array is the program's own to
// change, the strings stay until the program ends.
void sys_startprocess(int argc, char** argv) {
    for (FILE* f : {stdin, stdout, stderr})
        if (_fileno(f) >= 0) _setmode(_fileno(f), _O_BINARY);
    SetConsoleOutputCP(CP_UTF8);
    int n = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
    if (wide == nullptr) return;
    if (n == argc)
        for (int i = 0; i < argc; ++i) {
            std::string arg = sys_narrow(wide[i]);
            argv[i] = _strdup(arg.c_str());
        }
    LocalFree(wide);
}

std::FILE* sys_fopen(const char* name, const char* mode) {
    return _wfopen(sys_widen(name).c_str(), sys_widen(mode).c_str());
}

int sys_stdinproblem() {
    HANDLE h = handleof(0);
    if (h == INVALID_HANDLE_VALUE || h == nullptr) return EBADF;
    return 0;
}

int sys_openproblem(const char* name, bool& again) {
    again = false;
    HANDLE h = CreateFileW(sys_widen(name).c_str(), GENERIC_READ, SHAREALL, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return sys_seterrno(GetLastError());
    SysFileId id;
    bool disk = GetFileType(h) == FILE_TYPE_DISK;
    bool known = idofhandle(h, id);
    int err = known ? 0 : errno;
    CloseHandle(h);
    if (known && disk && !id.regular) return EISDIR;
    again = err == 0 && disk;
    return err;
}

bool sys_seekable(int fd) {
    SysFileId id;
    return GetFileType(handleof(fd)) == FILE_TYPE_DISK && sys_fileidfd(fd, id) && id.regular;
}

// Reads go at their offset (sys_readfrom), so a second handle onto the
// same open file serves as well as a second open.
int sys_reopenread(int fd) {
    HANDLE own = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), handleof(fd), GetCurrentProcess(), &own, 0, FALSE,
                         DUPLICATE_SAME_ACCESS)) {
        sys_seterrno(GetLastError());
        return -1;
    }
    int d = _open_osfhandle(reinterpret_cast<intptr_t>(own), _O_RDONLY | _O_BINARY);
    if (d < 0) CloseHandle(own);
    return d;
}

// Windows removes the file when its last handle closes, also when the
// program is killed.
int sys_tempfile() {
    wchar_t dir[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, dir);
    if (n == 0 || n > MAX_PATH) return sys_seterrno(GetLastError()), -1;
    for (int tries = 0; tries < 100; ++tries) {
        LARGE_INTEGER t;
        QueryPerformanceCounter(&t);
        std::wstring name = std::wstring(dir) + L"armplot-stdin-" + std::to_wstring(GetCurrentProcessId()) +
                            L"-" + std::to_wstring(uint64_t(t.QuadPart) + uint64_t(tries));
        HANDLE h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, SHAREALL, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS) continue;
            sys_seterrno(GetLastError());
            return -1;
        }
        int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDWR | _O_BINARY);
        if (fd < 0) CloseHandle(h);
        return fd;
    }
    errno = EEXIST;
    return -1;
}

// The end of a pipe whose writer is gone reads as its end.
int64_t sys_read(int fd, void* to, size_t n) {
    DWORD got = 0;
    if (!ReadFile(handleof(fd), to, chunk(n), &got, nullptr)) {
        DWORD err = GetLastError();
        if (err == ERROR_BROKEN_PIPE || err == ERROR_HANDLE_EOF) return 0;
        sys_seterrno(err);
        return -1;
    }
    return got;
}

int sys_openseekable(const char* name) { return openhandle(name, true); }

int sys_openread(const char* name) { return openhandle(name, false); }

void sys_close(int fd) { _close(fd); }

int64_t sys_readat(int fd, void* to, size_t n, int64_t off) {
    HANDLE h = handleof(fd);
    if (h == INVALID_HANDLE_VALUE) return -1;
    OVERLAPPED ov = at(off);
    DWORD got = 0;
    if (!ReadFile(h, to, chunk(n), &got, &ov)) {
        DWORD err = GetLastError();
        if (err == ERROR_HANDLE_EOF) return 0;
        sys_seterrno(err);
        return -1;
    }
    return got;
}

// The handle's own position is of no use here: the reader's threads move it
// with every read of theirs.
int64_t sys_readfrom(int fd, void* to, size_t n, int64_t off, int64_t& fdpos) {
    fdpos = off;
    int64_t got = sys_readat(fd, to, n, off);
    if (got > 0) fdpos += got;
    return got;
}

int64_t sys_writeat(int fd, const void* from, size_t n, int64_t off) {
    HANDLE h = handleof(fd);
    if (h == INVALID_HANDLE_VALUE) return -1;
    OVERLAPPED ov = at(off < 0 ? 0 : off);
    DWORD put = 0;
    if (!WriteFile(h, from, chunk(n), &put, off < 0 ? nullptr : &ov)) {
        sys_seterrno(GetLastError());
        return -1;
    }
    return put;
}

bool sys_truncate(int fd, int64_t size) { return _chsize_s(fd, size) == 0; }

bool sys_isstream(int fd) {
    HANDLE h = handleof(fd);
    return h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_DISK;
}

bool sys_fileid(const char* name, SysFileId& id) {
    HANDLE h = lookat(name);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool ok = idofhandle(h, id);
    CloseHandle(h);
    return ok;
}

bool sys_fileidfd(int fd, SysFileId& id) {
    HANDLE h = handleof(fd);
    return h != INVALID_HANDLE_VALUE && idofhandle(h, id);
}

SysKind sys_kind(const char* name) {
    HANDLE h = lookat(name);
    if (h == INVALID_HANDLE_VALUE) return SysKind::none;
    SysKind k = SysKind::other;
    DWORD type = GetFileType(h);
    if (type == FILE_TYPE_CHAR) {
        k = SysKind::device;
    } else if (type == FILE_TYPE_PIPE) {
        k = SysKind::fifo;
    } else if (type == FILE_TYPE_DISK) {
        BY_HANDLE_FILE_INFORMATION fi;
        if (GetFileInformationByHandle(h, &fi))
            k = (fi.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? SysKind::folder : SysKind::regular;
    }
    CloseHandle(h);
    return k;
}

std::string sys_programpath() {
    std::wstring buf(32768, L'\0');
    DWORD n = GetModuleFileNameW(nullptr, buf.data(), DWORD(buf.size()));
    if (n == 0 || n >= buf.size()) return "";
    buf.resize(n);
    std::string path = sys_narrow(buf.c_str());
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

bool sys_hasfolder(const std::string& name) { return name.find_first_of("/\\:") != std::string::npos; }

// The library's own folder is searched for the libraries it needs (SDL2.dll
// beside the window module), which needs the full name.
void* sys_loadlib(const char* path, std::string& why) {
    std::wstring w = sys_widen(path);
    std::wstring full(32768, L'\0');
    DWORD n = GetFullPathNameW(w.c_str(), DWORD(full.size()), full.data(), nullptr);
    if (n > 0 && n < full.size()) {
        full.resize(n);
        w = full;
    }
    HMODULE lib = LoadLibraryExW(w.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (lib == nullptr) why = sys_errortext(GetLastError());
    return reinterpret_cast<void*>(lib);
}

void* sys_findsym(void* lib, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(lib), name));
}

void sys_unloadlib(void* lib) { FreeLibrary(static_cast<HMODULE>(lib)); }

bool sys_localtime(std::time_t when, std::tm& out) { return localtime_s(&out, &when) == 0; }
