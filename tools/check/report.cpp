// The report of one file: the findings in file order with the causes and
// their consequences, the summary line, and the check of one file.
#include <cerrno>
#include <charconv>

#include "platform/sys/sysfile.h"

#include "tools/check/check.h"
#include "trajectory/stdin.h"

namespace checker {

// Set by checkfirst: the first line of the report goes here, and nothing
// is printed.
static std::string* firstline = nullptr;

static void printat(Check& p, int64_t off, const char* text) {
    Place st = placeof(p.z, off);
    if (firstline) {
        char line[1024];
        std::snprintf(line, sizeof line, "%s:%lld:%lld: %s", p.name, static_cast<long long>(st.line),
                      static_cast<long long>(st.column), text);
        if (firstline->empty()) *firstline = line;
        return;
    }
    std::printf("%s:%lld:%lld: %s\n", p.name, static_cast<long long>(st.line),
                static_cast<long long>(st.column), text);
}

// The notes kept so far in file order, each cause before the notes at and
// behind its place. Before the end of the report (a full store of notes
// with every finding shown), a cause behind the last note waits: notes
// still to come may stand before it.
void printnotes(Check& p, bool atend) {
    std::stable_sort(p.notes, p.notes + p.nnotes,
                     [](const Note& a, const Note& b) { return a.off < b.off; });
    int m = 0;
    for (; p.nextcause < p.ncauses; p.nextcause++) {
        const Cause& u = p.causes[p.nextcause];
        for (; m < p.nnotes && p.notes[m].off < u.off; m++)
            printat(p, p.notes[m].off, p.notes[m].text);
        if (!atend && m == p.nnotes) break;
        printat(p, u.off, u.text);
        if (u.consequences > 0 && !firstline)
            std::printf(trn("  … und %lld weiterer Befund %s, der daraus folgt\n",
                            "  … und %lld weitere Befunde %s, die daraus folgen\n", u.consequences),
                        static_cast<long long>(u.consequences), tr(u.span));
    }
    for (; m < p.nnotes; m++) printat(p, p.notes[m].off, p.notes[m].text);
    p.nnotes = 0;
}

static void summary(const Check& p, const Pass& l, int64_t findings, int64_t hidden) {
    int64_t links = l.anz > 0 ? l.anz - 1 : 0;
    // Piece by piece, each count with the word of its number.
    std::printf("%s: %s, ", p.name, modename(l.hflag, l.dflag));
    std::printf(trn("%lld Punkt", "%lld Punkte", l.anz), static_cast<long long>(l.anz));
    std::printf(trn(" (%lld Glied), ", " (%lld Glieder), ", links), static_cast<long long>(links));
    std::printf(trn("%lld Hindernispunkt, ", "%lld Hindernispunkte, ", l.hind),
                static_cast<long long>(l.hind));
    std::printf(trn("%lld Datensatz", "%lld Datensätze", l.records), static_cast<long long>(l.records));
    if (l.records > 0) std::printf(tr(", Zeit 0 bis %g"), l.tlast);
    std::printf(" (tmax %g): ", l.tmax);
    if (findings == 0)
        std::printf("%s\n", tr("in Ordnung"));
    else if (hidden == 0)
        std::printf(trn("%lld Befund\n", "%lld Befunde\n", findings), static_cast<long long>(findings));
    else
        std::printf(tr("%lld Befunde, %lld davon nicht einzeln gezeigt\n"),
                    static_cast<long long>(findings), static_cast<long long>(hidden));
}

// The columns of the table, named for a spreadsheet or pandas.
void printtablehead() {
    std::fputs("datei\tform\tpunkte\tdatensaetze\tzeit_erster\tzeit_letzter\tkosten_erster\t"
               "kosten_letzter\tkosten_kleinste\tdatensatz_kleinste_kosten\tmass_letzter\t"
               "mass_kleinstes\tbahnlaenge\tgliedlaenge_aenderung_max\tbefunde\tgrund\n",
               stdout);
}

// The text of a field with tabs and line ends made blanks, so that a row
// stays one line of its columns.
static void tabletext(const char* text) {
    for (const char* c = text; *c; c++)
        std::putchar(*c == '\t' || *c == '\n' || *c == '\r' ? ' ' : *c);
}

// A field after the first: a tab, then its text.
static void tablefield(const char* text) {
    std::putchar('\t');
    tabletext(text);
}

// A number in its shortest form that reads back exactly, with a point in
// any locale; empty where the file has no such value.
static void tablenumber(bool has, double v) {
    char buf[64] = "";
    if (has) *std::to_chars(buf, buf + sizeof buf - 1, v).ptr = 0;
    tablefield(buf);
}

static void tablecount(bool has, long long n) {
    char buf[32] = "";
    if (has) std::snprintf(buf, sizeof buf, "%lld", n);
    tablefield(buf);
}

// One row: the file's name, then what the viewer reads of it, the number of
// findings and, for a file that cannot be read, why.
static void tablerow(const char* name, const Pass* l, int64_t findings, const char* why) {
    tabletext(name);
    bool read = l != nullptr, records = read && l->records > 0;
    tablefield(!read ? "" : l->hflag == 0 ? "ohne" : modename(l->hflag, l->dflag));
    tablecount(read, read ? l->anz : 0);
    tablecount(read, read ? l->records : 0);
    tablenumber(records, records ? l->firsttime : 0);
    tablenumber(records, records ? l->tlast : 0);
    tablenumber(records, records ? l->firstcost : 0);
    tablenumber(records, records ? l->lastcost : 0);
    tablenumber(records, records ? l->mincost : 0);
    tablecount(records, records ? l->mincostrecord : 0);
    bool measure = records && l->hasmeasure;
    tablenumber(measure, measure ? l->lastmeasure : 0);
    tablenumber(measure, measure ? l->minmeasure : 0);
    tablenumber(records, records ? l->tippath : 0);
    bool links = records && l->startread && l->anz >= 2;
    tablenumber(links, links ? l->maxlinkchange : 0);
    tablecount(read, findings);
    tablefield(why);
    std::putchar('\n');
}

// Why a file the reader refused cannot be read: the system's own words for
// a missing file, a folder or a missing permission; for "-" those about
// standard input, when it is closed, a folder or open only for writing.
static void whyunreadable(const char* name, char* why, size_t cap) {
    int err = 0;
    if (std::strcmp(name, "-") == 0 && (err = sys_stdinproblem()) != 0) {
        std::snprintf(why, cap, tr("die Standardeingabe: %s"), std::strerror(err));
        return;
    }
    bool again = false;
    err = sys_openproblem(name, again);
    if (err != 0) std::snprintf(why, cap, "%s", std::strerror(err));
    else if (!again)
        std::snprintf(why, cap, "%s", tr("sie lässt sich nicht wieder von vorn lesen (eine Pipe, "
                                         "eine FIFO oder ein Gerät)"));
    else std::snprintf(why, cap, "%s", std::strerror(EIO));
}

// 0 clean, 1 findings, 2 unreadable.
int checkfile(const char* name, bool all, bool table) {
    static Check p;
    static Pass d, r;
    p.name = name;
    p.ncauses = 0;
    p.nnotes = 0;
    p.nextcause = 0;
    p.all = all;
    p.table = table;
    p.digits = 0;
    p.z.base = p.z.len = 0;
    p.z.countedto = p.z.lines = 0;
    p.z.lastend = -1;
    if (opendat(p.tr, name) != OpenResult::ok || (p.z.fd = openinput(name, false)) < 0) {
        closedat(p.tr);
        char why[160];
        whyunreadable(name, why, sizeof why);
        if (firstline) *firstline = std::string(name) + tr(": Datei kann nicht gelesen werden: ") + why;
        else if (table) tablerow(name, nullptr, 0, why);
        else std::printf(tr("%s: Datei kann nicht gelesen werden: %s\n"), name, why);
        return 2;
    }
    // How many digits the numbers of the arm carry.
    d = Pass{};
    d.purpose = Purpose::digits;
    readpass(p, d);
    p.digits = d.digits;
    // The viewer's reading, with every test.
    d = Pass{};
    readpass(p, d);
    if (d.derail != never && d.headerread && d.anz >= 1 && d.anz <= MAXANZ && d.hind <= MAXHIND)
        tryassumptions(p, d);
    if (!d.headerread) headerassumptions(p, d);
    if (!anglesfirstcheck(p, d)) swapcheck(p, d);
    degreecheck(p, d);
    choosecauses(p);
    // The reading that reports, with the causes known.
    r = Pass{};
    r.purpose = Purpose::report;
    readpass(p, r);
    int64_t findings = r.findings, hidden = r.hidden;
    for (int i = 0; i < p.ncauses; i++)
        if (p.causes[i].inferred) findings++;
    if (table) {
        tablerow(name, &r, findings, "");
    } else {
        printnotes(p, true);
        if (!firstline) summary(p, r, findings, hidden);
    }
    closedat(p.tr);
    sys_close(p.z.fd);
    return findings > 0 ? 1 : 0;
}

int checkfirst(const char* name, std::string& first) {
    first.clear();
    firstline = &first;
    int status = checkfile(name, false, false);
    firstline = nullptr;
    return status;
}

}  // namespace checker
