// printf into a string for the messages (language.h).
#include "gfx/picture/language.h"

#include <cstdarg>
#include <cstdio>

// Formats twice: once to measure, then into a string of that length, empty on error.
std::string textf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    // Measuring uses up args, so printing needs its own copy.
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0) std::vsnprintf(out.data(), out.size() + 1, format, again);
    va_end(again);
    return out;
}
