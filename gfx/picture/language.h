// The language of the messages, for every room that words one: the German
// text looked up in the catalogue "armplot", in the language the program
// took from the locale at its start (startmessages(), viewer/console.h);
// without that, and in the C, POSIX and German locales, the German text
// itself. The texts drawn into the picture never go through here.
#pragma once

#include <libintl.h>

#include <cstdarg>
#include <cstdio>
#include <string>

// True once startmessages() found that no catalogue applies (the C and
// POSIX locales, a locale without a catalogue): then every text is its
// German msgid, and the many texts of a long report need no lookup. The
// modules, which have a copy of their own, always look the text up.
inline bool messagesplain = false;

// The German text msgid in the language of the messages.
__attribute__((format_arg(1))) inline const char* tr(const char* msgid) {
    return messagesplain ? msgid : dgettext("armplot", msgid);
}

// The German text of count n in the language of the messages, the
// singular for 1, the plural for every other count (so in German and in
// English).
__attribute__((format_arg(1))) __attribute__((format_arg(2))) inline const char* trn(
    const char* singular, const char* plural, long long n) {
    if (messagesplain) return n == 1 ? singular : plural;
    return dngettext("armplot", singular, plural, n == 1 ? 1 : 2);
}

// Marks a German text in a table for the catalogue; it is translated
// with tr() where it is printed.
constexpr const char* N_(const char* msgid) { return msgid; }

// printf into a string, for a reason put together from a translated
// format and its parts. In the header, so that the modules, which carry
// their own copies of what they use, have it too.
__attribute__((format(printf, 1, 2))) inline std::string textf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0) std::vsnprintf(out.data(), out.size() + 1, format, again);
    va_end(again);
    return out;
}
