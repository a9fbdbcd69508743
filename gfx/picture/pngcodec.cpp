// The indexed PNG encoder over libpng, in the codec module (codecs.h).
// libpng reports errors by a long jump back into the function that set it
// up, so that function holds nothing that needs destroying, and the reason
// is kept in a plain buffer until libpng has been torn down.
#include <png.h>

#include <csetjmp>
#include <cstdio>

#include "gfx/palette.h"
#include "gfx/picture/codecs.h"
#include "gfx/picture/language.h"

namespace {

struct Pngjob {
    picsink sink;
    void* ctx;
    char why[160];
};

void onerror(png_structp png, png_const_charp msg) {
    Pngjob* job = static_cast<Pngjob*>(png_get_error_ptr(png));
    std::snprintf(job->why, sizeof job->why, "PNG: %s", msg);
    png_longjmp(png, 1);
}

void onwarning(png_structp, png_const_charp) {}

void onwrite(png_structp png, png_bytep data, size_t n) {
    Pngjob* job = static_cast<Pngjob*>(png_get_io_ptr(png));
    job->sink(job->ctx, data, n);
}

void onflush(png_structp) {}

bool writeall(png_structp png, png_infop info, const Screen& s) {
    png_byte row[MAXSCRW / 2];
    png_color plte[16];
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_IHDR(png, info, static_cast<png_uint_32>(s.width), static_cast<png_uint_32>(s.height),
                 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    for (int i = 0; i < 16; ++i)
        plte[i] = png_color{palette16[i][0], palette16[i][1], palette16[i][2]};
    png_set_PLTE(png, info, plte, 16);
    // Filters rarely pay off on palette pictures.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png, info);
    for (int32_t y = 0; y < s.height; ++y) {
        packrow4(s, y, row);
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

bool codec_png(const Screen& s, picsink sink, void* ctx, std::string& why) {
    Pngjob job{sink, ctx, ""};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &job, onerror, onwarning);
    if (png == nullptr) {
        why = tr("PNG: libpng nicht startbar");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    bool ok = false;
    if (info != nullptr) {
        png_set_write_fn(png, &job, onwrite, onflush);
        ok = writeall(png, info, s);
    } else {
        std::snprintf(job.why, sizeof job.why, "%s", tr("PNG: libpng nicht startbar"));
    }
    png_destroy_write_struct(&png, &info);
    if (!ok)
        why = job.why;
    return ok;
}
