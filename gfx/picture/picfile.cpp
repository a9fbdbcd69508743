// Picture files: encodes the screen into a temporary file in the target's
// directory, checks every step down to fsync and close, and only then
// renames the file over the target.
#include "gfx/picture/picfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "gfx/picture/bmp.h"
#include "gfx/picture/png.h"

namespace {

// Output of the encoders; after the first failed write the rest is dropped
// and the error is kept for the caller.
struct Filesink {
    FILE* f;
    int err;
};

void tofile(void* ctx, const void* data, size_t n) {
    Filesink* fs = static_cast<Filesink*>(ctx);
    if (fs->err != 0 || n == 0)
        return;
    errno = 0;
    if (std::fwrite(data, 1, n, fs->f) != n)
        fs->err = errno != 0 ? errno : EIO;
}

bool ispng(const char* path) {
    size_t len = std::strlen(path);
    return len >= 4 && strcasecmp(path + len - 4, ".png") == 0;
}

bool fail(std::string& why, const char* step, const char* path, int err) {
    why = std::string(path) + ": " + step + ": " + std::strerror(err);
    return false;
}

// The permissions a newly created file would get; mkstemp makes the file
// readable by its owner only, which is wrong for a picture.
mode_t usualmode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Encodes into the open temporary file and closes it. Returns 0 or the
// error number of the first failure; a PNG encoder failure comes back in
// encwhy with EIO.
int writeclose(const Screen& s, const char* path, FILE* f, std::string& encwhy) {
    Filesink fs{f, 0};
    bool encoded = true;
    if (ispng(path))
        encoded = encode_png(s, tofile, &fs, encwhy);
    else
        encode_bmp(s, tofile, &fs);
    int err = fs.err;
    if (err == 0 && !encoded)
        err = EIO;
    if (err == 0 && std::fflush(f) != 0)
        err = errno;
    if (err == 0 && fsync(fileno(f)) != 0)
        err = errno;
    if (std::fclose(f) != 0 && err == 0)
        err = errno;
    return err;
}

}  // namespace

bool picture_create(PicFile& pf, const char* path, std::string& why) {
    pf = PicFile{};
    if (path == nullptr || *path == 0) {
        why = "kein Dateiname";
        return false;
    }
    pf.path = path;
    pf.tmp = pf.path + ".XXXXXX";
    int fd = mkstemp(pf.tmp.data());
    if (fd < 0)
        return fail(why, "anlegen", path, errno);
    // A failed chmod leaves the stricter mode, which does not spoil the file.
    (void)fchmod(fd, usualmode());

    pf.f = fdopen(fd, "wb");
    if (pf.f == nullptr) {
        int err = errno;
        close(fd);
        unlink(pf.tmp.c_str());
        return fail(why, "öffnen", path, err);
    }
    return true;
}

bool picture_commit(PicFile& pf, const Screen& s, std::string& why) {
    const char* path = pf.path.c_str();
    std::string encwhy;
    int err = writeclose(s, path, pf.f, encwhy);
    pf.f = nullptr;
    if (err != 0) {
        unlink(pf.tmp.c_str());
        if (!encwhy.empty()) {
            why = pf.path + ": " + encwhy;
            return false;
        }
        return fail(why, "schreiben", path, err);
    }
    if (std::rename(pf.tmp.c_str(), path) != 0) {
        err = errno;
        unlink(pf.tmp.c_str());
        return fail(why, "umbenennen", path, err);
    }
    return true;
}

bool write_picture(const Screen& s, const char* path, std::string& why) {
    PicFile pf;
    return picture_create(pf, path, why) && picture_commit(pf, s, why);
}
