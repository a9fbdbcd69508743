// Parses key scripts, reads them from a file, and keeps the buffer of keys
// the user typed.
#include "platform/keys.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "gfx/picture/language.h"

namespace {

struct NamedKey {
    const char* name;
    int16_t code;
    int16_t scan;
};

// Named keys; the extended ones give 0 first, then their PC scan code.
const NamedKey namedkeys[] = {
    {"space", 32, 0},  {"enter", 13, 0}, {"esc", 27, 0},   {"tab", 9, 0},
    {"backspace", 8, 0},
    {"f1", 0, 59},     {"f2", 0, 60},    {"f3", 0, 61},    {"f4", 0, 62},
    {"f5", 0, 63},     {"f6", 0, 64},    {"f7", 0, 65},    {"f8", 0, 66},
    {"f9", 0, 67},     {"f10", 0, 68},
    {"up", 0, 72},     {"down", 0, 80},  {"left", 0, 75},  {"right", 0, 77},
    {"home", 0, 71},   {"end", 0, 79},   {"pgup", 0, 73},  {"pgdn", 0, 81},
    {"ins", 0, 82},    {"del", 0, 83},
    {"pause", 0, SCAN_PAUSE},
};

bool iswhite(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The key part of a token: one character, or a key name.
bool keyof(const std::string& k, ScriptKey& out) {
    if (k.size() == 1) {
        out.code = static_cast<unsigned char>(k[0]);
        out.scan = 0;
        return true;
    }
    for (const NamedKey& n : namedkeys) {
        if (k == n.name) {
            out.code = n.code;
            out.scan = n.scan;
            return true;
        }
    }
    return false;
}

// The @N part: N a decimal number >= 1 that fits 32 bits.
bool pollof(const std::string& n, int32_t& at) {
    if (n.empty()) return false;
    const char* first = n.data();
    const char* last = first + n.size();
    auto [p, ec] = std::from_chars(first, last, at);
    return ec == std::errc() && p == last && at >= 1 && n[0] != '+' && n[0] != '-';
}

bool parsetoken(const std::string& tok, ScriptKey& out, std::string& why) {
    // "@" alone, or a token that begins with "@", is the key '@' itself
    // only when it is one character long; "x@" and "x@0" are errors.
    size_t at = tok.size() > 1 ? tok.rfind('@') : std::string::npos;
    std::string key = tok;
    out.at = 0;
    if (at != std::string::npos && at > 0) {
        key = tok.substr(0, at);
        if (!pollof(tok.substr(at + 1), out.at)) {
            why = textf(tr("Tastenfolge: ungültige Pollzahl in '%s' (erlaubt: @1, @2, …)"), tok.c_str());
            return false;
        }
    }
    if (!keyof(key, out)) {
        why = textf(tr("Tastenfolge: unbekannte Taste '%s'"), tok.c_str());
        return false;
    }
    return true;
}

}  // namespace

bool parsekeys(const std::string& text, std::vector<ScriptKey>& out, std::string& why) {
    out.clear();
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && iswhite(text[i])) ++i;
        size_t start = i;
        while (i < text.size() && !iswhite(text[i])) ++i;
        if (i == start) break;
        ScriptKey k{};
        if (!parsetoken(text.substr(start, i - start), k, why)) return false;
        out.push_back(k);
    }
    return true;
}

bool readkeyfile(const char* path, std::string& text, std::string& why) {
    text.clear();
    std::FILE* f = std::fopen(path, "rb");
    bool ok = f != nullptr;
    char buf[65536];
    size_t got;
    while (ok && text.size() <= KEYFILE_MAX && (got = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, got);
    if (f) {
        ok = !std::ferror(f);
        std::fclose(f);
    }
    if (!ok) {
        why = textf(tr("ARMPLOT_KEYS_FILE: die Datei '%s' kann nicht gelesen werden"), path);
        return false;
    }
    if (text.size() > KEYFILE_MAX) {
        why = textf(tr("ARMPLOT_KEYS_FILE: die Datei '%s' ist länger als 64 MiB, zu lang für eine "
                       "Tastenfolge"), path);
        return false;
    }
    return true;
}

void pushkey(Keyboard& kb, int16_t code, int16_t scan) {
    int need = code == 0 ? 2 : 1;
    if (kb.count + need > KEYBUFSIZE) return;
    kb.buf[(kb.head + kb.count++) % KEYBUFSIZE] = code;
    if (code == 0) kb.buf[(kb.head + kb.count++) % KEYBUFSIZE] = scan;
}
