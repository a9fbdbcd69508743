// Picture files: encodes the screen into the output file of
// gfx/picture/safefile.h, which checks every step down to fsync and close
// and only then gives the picture the target's name.
#include "gfx/picture/picfile.h"
#include "gfx/picture/language.h"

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
    why = std::string(path) + ": " + tr(step) + ": " + std::strerror(err);
    return false;
}

// Encodes into the open file. Returns 0 or the error number of the first
// failed write; a PNG encoder failure comes back in encwhy with EIO.
int encode(const Screen& s, const char* path, FILE* f, std::string& encwhy) {
    Filesink fs{f, 0};
    bool encoded = true;
    if (ispng(path))
        encoded = encode_png(s, tofile, &fs, encwhy);
    else
        encode_bmp(s, tofile, &fs);
    if (fs.err == 0 && !encoded) return EIO;
    return fs.err;
}

}  // namespace

bool picture_create(PicFile& pf, const char* path, std::string& why) {
    pf = PicFile{};
    if (path == nullptr || *path == 0) {
        why = tr("kein Dateiname");
        return false;
    }
    pf.path = path;
    if (outfile_create(pf.out, path, why) && outfile_stdio(pf.out, why)) return true;
    why = pf.path + ": " + why;
    return false;
}

bool picture_commit(PicFile& pf, const Screen& s, std::string& why) {
    const char* path = pf.path.c_str();
    std::string encwhy;
    int err = encode(s, path, pf.out.f, encwhy);
    if (err != 0) {
        outfile_abort(pf.out);
        if (!encwhy.empty()) {
            why = pf.path + ": " + encwhy;
            return false;
        }
        return fail(why, N_("schreiben"), path, err);
    }
    if (outfile_finish(pf.out, why)) return true;
    why = pf.path + ": " + why;
    return false;
}

bool write_picture(const Screen& s, const char* path, std::string& why) {
    PicFile pf;
    return picture_create(pf, path, why) && picture_commit(pf, s, why);
}
