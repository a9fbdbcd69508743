// Builds a run of one program over a trajectory file in memory, with the
// headless screen, so that tests can drive the scene and the playback
// directly and look at the framebuffer.
#pragma once
#include <string>
#include <vector>

#include "scene/scene.h"
#include "viewer/driver.h"

struct SceneRun {
    Device dev;
    Traj tr;
    Run run;
    Scene& r = run.scene;  // what drawing and playback take
    std::vector<std::string> args;
    std::vector<char*> argv;
};

// Opens file (a path) for the given program with the key script; grflag is
// the file's position (1 for the first file), negja the scheme. The head is
// read; the screen started; nothing is drawn yet.
SceneRun& scenerun(const Deliverable& del, const std::string& file, int32_t grflag = 1,
                   int8_t negja = 0, const char* keys = "", int32_t weg = 0);

// Colour of a pixel, and how many pixels of a colour lie in a rectangle.
int px(const SceneRun& s, int x, int y);
int countcolour(const SceneRun& s, int l, int t, int r, int b, int colour);
