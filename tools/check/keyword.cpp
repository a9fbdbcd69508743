// The first token of a file: a word that looks like a keyword but is none.
#include "tools/check/check.h"

namespace checker {

static char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Edit distance, ignoring case, of two words of at most 40 characters.
static int editdistance(const char* a, const char* b) {
    int la = static_cast<int>(std::strlen(a)), lb = static_cast<int>(std::strlen(b));
    int d[41][41];
    for (int i = 0; i <= la; i++) d[i][0] = i;
    for (int j = 0; j <= lb; j++) d[0][j] = j;
    for (int i = 1; i <= la; i++)
        for (int j = 1; j <= lb; j++) {
            int c = d[i - 1][j - 1] + (lower(a[i - 1]) != lower(b[j - 1]));
            if (d[i - 1][j] + 1 < c) c = d[i - 1][j] + 1;
            if (d[i][j - 1] + 1 < c) c = d[i][j - 1] + 1;
            d[i][j] = c;
        }
    return d[la][lb];
}

const char* modename(int8_t hflag, int16_t dflag) {
    const char* k = FORMS[formindex(hflag, dflag)].keyword;
    return k[0] ? k : tr("ohne Schlüsselwort");
}

// The mode a word names when it is one of the keywords exactly, else 0.
void keywordform(const char* word, int8_t& hflag, int16_t& dflag) {
    hflag = 0;
    dflag = 0;
    for (const FileForm& f : FORMS)
        if (f.keyword[0] != 0 && std::strcmp(word, f.keyword) == 0) {
            hflag = f.mode;
            dflag = dflagof(f);
        }
}

// A first token that is no keyword but looks like one (another case, a
// character more or less, a slip of the keys): the viewer then reads the
// file as one without obstacle, and the word as the first header field.
void nearkeyword(Check& p, const char* word, size_t wordlen) {
    const char* best = nullptr;
    int bestdist = 4;
    for (const FileForm& f : FORMS) {
        const char* k = f.keyword;
        if (k[0] == 0) continue;
        size_t lk = std::strlen(k);
        int d = wordlen <= 39 ? editdistance(word, k) : 99;
        if (wordlen > lk && std::strncmp(word, k, lk) == 0) d = 1;  // characters behind it
        if (d < bestdist) bestdist = d, best = k;
    }
    if (!best) return;
    char t[40];
    int64_t off = tokenstart(p.z, 0);
    tokentext(p.z, off, t, sizeof t);
    turningpoint(p, keywordslip, off, off, "»%s« ist kein Schlüsselwort (gemeint »%s«?): nur das "
                 "genaue Wort zählt, die Datei wird als eine ohne Hindernis gelesen", t, best);
}

}  // namespace checker
