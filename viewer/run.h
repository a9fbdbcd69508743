// The run state: what the driver keeps for the whole run (the command line,
// the file being opened, the option string's colour scheme, whether the
// files are compared) and the scene
// state it hands to drawing and playback.
#pragma once
#include <cstdint>

#include "scene/state.h"
#include "viewer/deliverable.h"

struct Run {
    const Deliverable* del = nullptr;
    int argc = 0;
    char** argv = nullptr;
    int32_t argnr = 1;   // argv index of the current file; as wide as argc
    // 1 once an option string was recognised, else 0; counted as a number:
    // the option string takes one of the arguments, so the files are
    // argc - 1 - wflag.
    int16_t wflag = 0;
    int8_t negja = 0;    // "negative, yes": 1 for the negative colour scheme (dark on white)
    bool compare = false;  // --compare: each later file in a colour of its own
    bool screen = false;   // the graphics screen has been started
    int16_t joint = 0;     // --joint K: K, else 0

    Scene scene;
};
