// Follow mode: the playback of a file that the optimiser is still writing.
// Where the record loop meets the end of the data it waits for the file to
// grow and goes on with each record as soon as it is complete; a file that
// is replaced or cut short under its name starts anew. The reader's side is
// trajectory/follow.h, the waiting the device's (platform/watch.h).
#pragma once

#include "platform/watch.h"

// What the run keeps for following.
struct Follow {
    bool on = false;  // the run follows its files
    FileWatch watch;  // notification about the file being followed
};
