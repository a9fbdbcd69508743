// The animated GIF of a run, encoded in the codec module
// (codecs.h). One frame is kept back until the next one begins, because only
// then is its duration known. The encoder's output is collected in memory
// and goes to the file one whole frame at a time, so that the file on disk
// is a complete GIF all along (see flush).
// The file is made beside its target and takes the target's name once it
// holds its first frame: an older file of that name stays until then.
#include "gfx/picture/record.h"
#include "gfx/picture/language.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "gfx/picture/codecs.h"
#include "gfx/picture/safefile.h"
#include "platform/sys/sysfile.h"

namespace {

// A rectangle of pixels, both corners included.
struct Rect {
    int32_t l, t, r, b;
};

// The longest duration one frame can hold, in centiseconds.
constexpr int64_t MAXDELAY_CS = 65535;

}  // namespace

struct Recording {
    const Codecs* codecs = nullptr;
    GifEncoder* gif = nullptr;
    OutFile file;              // see gfx/picture/safefile.h
    bool stream = false;       // a FIFO or terminal: written in order, no trailer in between
    int64_t trailer = 0;       // file offset of the trailer byte
    std::vector<uint8_t> out;  // encoded bytes not yet in the file
    int32_t width = 0, height = 0;
    bool pending = false;      // a frame waits for its duration
    int64_t pendms = 0;        // where the pending frame begins
    Rect pendrect{};           // what it changes against the frame before
    uint8_t pend[MAXSCRH * MAXSCRW];  // the screen as the pending frame shows it
};

namespace {

void collect(void* ctx, const void* data, size_t n) {
    auto* r = static_cast<Recording*>(ctx);
    const auto* p = static_cast<const uint8_t*>(data);
    r->out.insert(r->out.end(), p, p + n);
}

int64_t centis(int64_t ms) { return (ms + 5) / 10; }

// Writes at offset at, or in order where the file cannot seek (at < 0).
bool writeall(int fd, const uint8_t* p, size_t n, int64_t at) {
    while (n > 0) {
        int64_t k = sys_writeat(fd, p, n, at);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) {
            if (k == 0) errno = EIO;
            return false;
        }
        p += k;
        n -= static_cast<size_t>(k);
        if (at >= 0) at += k;
    }
    return true;
}

// Moves the collected bytes into the file, which ends on a trailer byte.
// The bytes after their first go in behind the trailer, followed by a new
// trailer; only then does the first byte replace the old trailer, in one
// write of one byte. A decoder stops at the first trailer, so at every
// moment, even when the program is killed in between, the file is a
// complete GIF. The last write carries the encoder's own trailer. A stream
// takes the bytes as they come; its reader has the trailer at the end.
bool flush(Recording& r, bool last, std::string& why) {
    if (r.out.empty()) return true;
    if (r.stream) {
        bool ok = writeall(r.file.fd, r.out.data(), r.out.size(), -1);
        r.out.clear();
        if (!ok) why = std::strerror(errno);
        return ok;
    }
    size_t n = r.out.size();
    if (!last) r.out.push_back(';');
    bool ok = writeall(r.file.fd, r.out.data() + 1, r.out.size() - 1, r.trailer + 1) &&
              writeall(r.file.fd, r.out.data(), 1, r.trailer);
    r.out.clear();
    if (!ok) {
        why = std::strerror(errno);
        // Best effort: drop what came in behind the old trailer.
        (void)sys_truncate(r.file.fd, r.trailer + 1);
        return false;
    }
    r.trailer += static_cast<int64_t>(n);
    return true;
}

// One image of the pending picture over rect, shown for delay centiseconds;
// earlier images stay under it.
bool putimage(Recording& r, const Rect& rect, int64_t delay, std::string& why) {
    int32_t w = rect.r - rect.l + 1;
    int32_t h = rect.b - rect.t + 1;
    const uint8_t* rows = r.pend + rect.t * r.width + rect.l;
    return r.codecs->gifimage(r.gif, rect.l, rect.t, w, h, static_cast<int>(delay), rows, r.width, why) &&
           flush(r, false, why);
}

// Writes the pending frame, lasting until endms. A duration beyond what one
// frame can hold goes on in frames of one unchanged pixel. With its first
// frame the file is a picture worth its name and takes it.
bool writepending(Recording& r, int64_t endms, std::string& why) {
    int64_t delay = centis(endms) - centis(r.pendms);
    Rect rect = r.pendrect;
    while (delay > MAXDELAY_CS) {
        if (!putimage(r, rect, MAXDELAY_CS, why)) return false;
        delay -= MAXDELAY_CS;
        rect = Rect{0, 0, 0, 0};
    }
    return putimage(r, rect, delay < 0 ? 0 : delay, why) && outfile_publish(r.file, why);
}

// The rectangle in which the screen differs from the pending frame; false
// when it does not differ at all. Only what drawing touched since the last
// capture can differ, so only that is compared.
bool diffrect(const Recording& r, const Screen& s, Rect& d) {
    const int32_t w = r.width;
    d = Rect{w, -1, -1, -1};
    const int32_t l = s.touchl, rr = s.touchr;
    if (rr < l) return false;
    for (int32_t y = s.toucht; y <= s.touchb; ++y) {
        const uint8_t* a = s.pix + y * w;
        const uint8_t* b = r.pend + y * w;
        if (std::memcmp(a + l, b + l, static_cast<size_t>(rr - l + 1)) == 0) continue;
        if (d.t < 0) d.t = y;
        d.b = y;
        for (int32_t x = l; x < d.l; ++x)
            if (a[x] != b[x]) {
                d.l = x;
                break;
            }
        for (int32_t x = rr; x > d.r; --x)
            if (a[x] != b[x]) {
                d.r = x;
                break;
            }
    }
    return d.t >= 0;
}

Rect unite(const Rect& a, const Rect& b) {
    return Rect{a.l < b.l ? a.l : b.l, a.t < b.t ? a.t : b.t, a.r > b.r ? a.r : b.r, a.b > b.b ? a.b : b.b};
}

void copyrect(Recording& r, const Screen& s, const Rect& d) {
    for (int32_t y = d.t; y <= d.b; ++y) {
        size_t at = static_cast<size_t>(y) * r.width + d.l;
        std::memcpy(r.pend + at, s.pix + at, static_cast<size_t>(d.r - d.l + 1));
    }
}

// Takes the screen at ms: as a new frame, or into the pending one (merge).
// The first frame covers the whole picture, since nothing lies under it.
bool capture(Recording& r, Screen& s, int64_t ms, bool merge, bool& changed, std::string& why) {
    Rect d{0, 0, r.width - 1, r.height - 1};
    changed = !r.pending || diffrect(r, s, d);
    if (!changed) {
        untouch(s);
        return true;
    }
    if (r.pending && merge) {
        r.pendrect = unite(r.pendrect, d);
    } else {
        if (r.pending && !writepending(r, ms, why)) return false;
        r.pendrect = d;
        r.pendms = ms;
        r.pending = true;
    }
    copyrect(r, s, d);
    untouch(s);
    return true;
}

void release(Recording* r) {
    if (r->gif != nullptr) {
        std::string ignored;
        r->codecs->gifclose(r->gif, ignored);
    }
    // Before it has its first frame the file goes; after, it keeps the
    // frames written so far.
    outfile_abort(r->file);
    delete r;
}

}  // namespace

Recording* rec_open(Screen& s, const char* path, std::string& why) {
    if (path == nullptr || *path == 0) {
        why = tr("kein Dateiname");
        return nullptr;
    }
    const Codecs* c = codecs(why);
    if (c == nullptr) return nullptr;
    auto* r = new Recording;
    r->codecs = c;
    if (!outfile_create(r->file, path, why)) {
        delete r;
        return nullptr;
    }
    r->stream = sys_isstream(r->file.fd);
    // From now on drawing keeps the touched rectangle, the only place where
    // the next frame can differ.
    s.tracktouch = true;
    r->width = s.width;
    r->height = s.height;
    // Room for the largest frame LZW can make of the whole screen (12-bit
    // codes, one per pixel), so that encoding never needs to allocate.
    r->out.reserve(static_cast<size_t>(s.width) * s.height * 3 / 2 + 65536);
    r->gif = c->gifopen(r->width, r->height, collect, r, why);
    if (r->gif == nullptr || !flush(*r, false, why)) {
        release(r);
        return nullptr;
    }
    return r;
}

bool rec_tick(Recording& r, Screen& s, int64_t ms, std::string& why) {
    if (r.pending && ms - r.pendms < REC_FRAME_MS) return true;
    bool changed = false;
    return capture(r, s, ms, false, changed, why);
}

bool rec_hold(Recording& r, Screen& s, int64_t ms, bool& changed, std::string& why) {
    bool merge = r.pending && ms - r.pendms < REC_FRAME_MS;
    return capture(r, s, ms, merge, changed, why);
}

bool rec_close(Recording* r, Screen& s, int64_t ms, std::string& why) {
    bool changed = false;
    bool ok = rec_hold(*r, s, ms, changed, why);
    // The last picture stands at least as long as at a key wait.
    int64_t end = changed ? ms + REC_HOLD_MS : ms;
    if (end < r->pendms + REC_HOLD_MS) end = r->pendms + REC_HOLD_MS;
    if (ok) ok = writepending(*r, end, why);
    if (ok) {
        ok = r->codecs->gifclose(r->gif, why);
        r->gif = nullptr;
    }
    if (ok) ok = flush(*r, true, why);
    if (ok) ok = outfile_finish(r->file, why);
    release(r);
    return ok;
}

void rec_drop(Recording* r) { release(r); }
