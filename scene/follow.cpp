// Follow mode (see follow.h): the record loop's reading of a file that may
// still grow. A record is handed to the loop only when it is complete;
// otherwise the playback waits for the file, one key poll per wait, with the
// keys of the record loop. Where the file at the name was replaced or cut
// short, it starts anew as with the final key 'w', but without a start key.
#include "scene/follow.h"

#include <cstdio>

#include "scene/keytable.h"
#include "scene/scene.h"
#include "scene/title.h"
#include "trajectory/follow.h"
#include "gfx/picture/language.h"

namespace {

// One wait for the file counts as one key poll of the record loop, so that
// a headless key script's "q@N" comes after a bounded time.
constexpr int WAIT_MS = 20;

// How a turn of waiting ends.
enum class Turn : uint8_t { waited, end, gone };

FollowRead leave(Scene& st, FollowRead how) {
    setfollowwait(*st.dev, false);
    return how;
}

// The record loop's key poll, looked up in its table. A step asked for in a
// pause goes on through the waits, so that it still lets the next record
// through.
KeyAction waitpoll(Scene& st) {
    if (!kbhitwaiting(*st.dev)) return KeyAction::none;
    return takekey(st, KeyPhase::record);
}

// One turn of waiting: the record loop's key poll, then a wait until the
// file changes or WAIT_MS pass. The following ends at 'q'; a headless
// script that is used up ends it as 'q' does; a keyboard that is gone ends
// the run.
Turn waitturn(Scene& st) {
    KeyAction a = waitpoll(st);
    if (a == KeyAction::gone) return Turn::gone;
    playkey(st, a);
    if (st.play.quit != 0) return Turn::end;
    if (nokeyahead(*st.dev)) {
        st.play.quit = 1;
        return Turn::end;
    }
    FileWatch& w = st.follow.watch;
    if (!watching(w, st.arg)) watchstart(w, st.arg);
    setfollowwait(*st.dev, true);
    waitchange(*st.dev, w, WAIT_MS);
    return Turn::waited;
}

FollowRead ended(Turn t) { return t == Turn::gone ? FollowRead::gone : FollowRead::end; }

// Whether the scene on the screen was drawn from the complete head: the
// head, read once more, is complete and ends where the first record was
// found. Only before the first record, when the start configuration still
// holds what the scene read; the stream goes back to the first record.
bool sceneheadok(Traj& tr) {
    int64_t pos = 0;
    bool ok = headcomplete(tr, pos) && pos == tr.rpos;
    restorepos(tr);
    return ok;
}

// Reads the file at the name from its start, opened anew when another file
// lies there now, once its head, obstacle block and start configuration are
// complete; then draws its scene over the picture and starts the playback
// again. Turn::waited once it plays again, else how the following ended
// while it waited.
Turn startanew(Scene& st, bool reopen) {
    Traj& tr = *st.traj;
    int64_t pos = 0;
    for (;;) {
        // The new file is watched in place of the old one.
        if (reopen && opendat(tr, st.arg) == OpenResult::ok) watchstart(st.follow.watch, st.arg);
        if (streamisopen(tr.robodat) && headcomplete(tr, pos)) break;
        Turn t = waitturn(st);
        if (t != Turn::waited) return t;
        reopen = filechange(tr, st.arg) == FileChange::replaced;
    }
    rereadhead(tr);
    setfollowwait(*st.dev, false);
    drawscene(st);
    playanew(st);
    return Turn::waited;
}

// The data ended for good where a record was due: the title says why, and
// standard error names the place as the checker does.
void tellend(Scene& st, int64_t at) {
    DataEnd e = dataend(*st.traj, at);
    char note[96];
    if (e.token[0] == 0) {
        std::snprintf(note, sizeof note, tr("%s in Zeile %lld, Spalte %lld: Ende der Daten"),
                      e.ctrlz ? tr("Strg-Z") : tr("Dateiende"), static_cast<long long>(e.line),
                      static_cast<long long>(e.column));
        std::fprintf(stderr, tr("%s:%lld:%lld: %s beendet die Daten: die Datei wird nicht weiter verfolgt\n"),
                     st.arg, static_cast<long long>(e.line), static_cast<long long>(e.column),
                     e.ctrlz ? tr("Strg-Z") : tr("das Dateiende"));
    } else {
        std::snprintf(note, sizeof note, tr("keine Zahl in Zeile %lld, Spalte %lld: Ende der Daten"),
                      static_cast<long long>(e.line), static_cast<long long>(e.column));
        std::fprintf(stderr, tr("%s:%lld:%lld: »%s« ist keine Zahl: die Daten enden hier, die Datei "
                                "wird nicht weiter verfolgt\n"),
                     st.arg, static_cast<long long>(e.line), static_cast<long long>(e.column), e.token);
    }
    std::fflush(stderr);
    title_note(*st.dev, note);
}

}  // namespace

FollowRead awaitfile(Scene& st, const char* name) {
    Traj& tr = *st.traj;
    FileWatch& w = st.follow.watch;
    FileWait was = FileWait::refused;
    for (;;) {
        // Another file moved onto the name, or the file cut short, is read
        // from its start.
        if (streamisopen(tr.robodat) && filechange(tr, name) != FileChange::same) closedat(tr);
        FileWait now = filewait(tr, name);
        if (now != FileWait::missing && now != FileWait::incomplete) return FollowRead::record;
        // A file that appeared is watched itself from now on.
        if (now != was || !watching(w, name)) watchstart(w, name);
        was = now;
        KeyAction a = waitpoll(st);
        if (a == KeyAction::gone) return FollowRead::gone;
        playkey(st, a);
        if (st.play.quit != 0 || keysusedup(*st.dev)) {
            st.play.quit = 0;
            return FollowRead::end;
        }
        waitchange(*st.dev, w, WAIT_MS);
    }
}

FollowRead followrecord(Scene& st) {
    Traj& tr = *st.traj;
    for (;;) {
        int64_t at = streampos(tr.robodat);
        GrowRead got = readcomplete(tr);
        if (got == GrowRead::record) {
            // The read ahead at the start may have found the first record
            // incomplete.
            if (st.play.nt == 0) takefirst(st);
            return leave(st, FollowRead::record);
        }
        bool headok = st.play.nt > 0 || sceneheadok(tr);
        if (got == GrowRead::end && headok) {
            tellend(st, at);
            return leave(st, FollowRead::end);
        }
        FileChange change = filechange(tr, st.arg);
        Turn t = change != FileChange::same || !headok ? startanew(st, change == FileChange::replaced)
                                                        : waitturn(st);
        if (t != Turn::waited) return leave(st, ended(t));
        // The stream stands at the record it waits for: the record loop
        // may seek from here.
        if (seekpending(*st.dev) || viewpending(*st.dev)) return leave(st, FollowRead::seek);
    }
}

void followend(Scene& st) {
    watchstop(st.follow.watch);
    setfollowwait(*st.dev, false);
    // Why this file's following ended says nothing of the next one.
    title_note(*st.dev, "");
}
