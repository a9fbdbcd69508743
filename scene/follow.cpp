// Follow mode (see follow.h): the record loop's reading of a file that may
// still grow. A record is handed to the loop only when it is complete;
// otherwise the playback waits for the file, one key poll per wait, with the
// keys of the record loop. Where the file at the name was replaced or cut
// short, it starts anew as with the final key 'w', but without a start key.
#include "scene/follow.h"

#include "scene/scene.h"
#include "trajectory/follow.h"

namespace {

// One wait for the file counts as one key poll of the record loop, so that
// a headless key script's "q@N" comes after a bounded time.
constexpr int WAIT_MS = 20;

const char* filename(const Run& r) { return r.argv[r.argnr]; }

bool leave(Run& r) {
    setfollowwait(*r.dev, false);
    return false;
}

// One turn of waiting: the record loop's key poll, then a wait until the
// file changes or WAIT_MS pass. False when the following ends: 'q' or a
// closed window set quit; a headless script that is used up ends it as 'q'
// does.
bool waitturn(Run& r, void (*poll)(Run&)) {
    poll(r);
    if (r.pl.quit != 0) return false;
    if (nokeyahead(*r.dev)) {
        r.pl.quit = 1;
        return false;
    }
    if (!watching(r.follow.watch, filename(r))) watchstart(r.follow.watch, filename(r));
    setfollowwait(*r.dev, true);
    waitchange(*r.dev, r.follow.watch, WAIT_MS);
    return true;
}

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
// again. False when the following ended while it waited.
bool startanew(Run& r, void (*poll)(Run&), bool reopen) {
    Traj& tr = *r.tr;
    int64_t pos = 0;
    for (;;) {
        // The new file is watched in place of the old one.
        if (reopen && opendat(tr, filename(r)) == OpenResult::ok) watchstart(r.follow.watch, filename(r));
        if (streamisopen(tr.robodat) && headcomplete(tr, pos)) break;
        if (!waitturn(r, poll)) return false;
        reopen = filechange(tr, filename(r)) == FileChange::replaced;
    }
    rereadhead(tr);
    setfollowwait(*r.dev, false);
    drawscene(r);
    playanew(r);
    return true;
}

}  // namespace

bool followrecord(Run& r, void (*poll)(Run&)) {
    Traj& tr = *r.tr;
    for (;;) {
        GrowRead got = readcomplete(tr);
        if (got == GrowRead::record) {
            // The read ahead at the start may have found the first record
            // incomplete.
            if (r.pl.nt == 0) takefirst(r);
            setfollowwait(*r.dev, false);
            return true;
        }
        bool headok = r.pl.nt > 0 || sceneheadok(tr);
        if (got == GrowRead::end && headok) return leave(r);
        FileChange change = filechange(tr, filename(r));
        if (change != FileChange::same || !headok) {
            if (!startanew(r, poll, change == FileChange::replaced)) return leave(r);
            continue;
        }
        if (!waitturn(r, poll)) return leave(r);
    }
}

void followend(Run& r) {
    watchstop(r.follow.watch);
    setfollowwait(*r.dev, false);
}
