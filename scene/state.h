// The state the scene draws and plays from: the device and the trajectory,
// the program's scales, colours and layout, the file being shown, what holds
// for the whole run (keep interval, delay, follow mode), and the state of one
// playback.
// The driver fills it and hands it over; drawing and playback read and
// write nothing else. Tests build one to drive the scene directly.
#pragma once
#include <cstdint>
#include <type_traits>

#include "platform/device.h"
#include "scene/follow.h"
#include "plot/layout.h"
#include "scene/legend.h"
#include "trajectory/traj.h"
#include "plot/colours.h"
#include "plot/mapping.h"

// The arm modes of a record.
constexpr int32_t ARM_ERASE = 0;    // the previous arm painted over, the new one drawn
constexpr int32_t ARM_KEEP = 1;     // the new arm drawn, the arms before kept
constexpr int32_t ARM_TIPONLY = 2;  // the arms kept, only the pen moved to the new tip

// Everything that one record draws, in screen coordinates: the arm mode,
// the new and the previous arm, and the ends of the curve segments (NOPOS
// where a segment is left out). Two records with equal frames draw the
// same pixels in the same colours and order.
//
// A frame is mapped into entries 0 .. anz-1 of the arms and 0 .. anz-2 of
// the angle rows; the entries beyond stay as the start of the playback set
// them (zero), since anz holds for a whole playback. So two frames are
// compared whole, byte for byte: a field added here takes part without
// being named anywhere else.
//
// The frame of the record before is also where the curves go on from: its
// ortw2, gw2 and gs are this record's ortw1, galtw2 and galts.
struct Frame {
    int32_t armmode;              // ARM_ERASE, ARM_KEEP or ARM_TIPONLY
    Pt arm[MAXANZ];               // points of the new arm
    Pt old[MAXANZ];               // points of the previous arm
    int32_t ortw1;                // time column of the previous record
    int32_t galtw2;               // cost row of the previous record
    int32_t ortw2;                // time column of this record
    int32_t gw2;                  // cost row of this record
    int32_t galts;                // measure row of the previous record
    int32_t gs;                   // measure row of this record
    int32_t jalt[MAXANZ - 1];     // angle rows of the previous record
    int32_t jnew[MAXANZ - 1];     // and of this one
};
// Byte equality is value equality only without padding and floating point.
static_assert(std::has_unique_object_representations_v<Frame>);

// State of one playback, set up anew at every start of playback.
struct Play {
    double t = 0;        // time of the record being drawn
    double tjmpdt = 0;   // time between two records
    double tf = 0;       // pixels per time unit
    int32_t nt = 0;      // number of records drawn so far in this playback
    int8_t quit = 0;     // 1 once 'q' ended the playback
    int32_t wegv = 0;    // keep interval in force in this playback (weg, or 0 after 'c'); 0 is erase mode
    double gssingul = 0;  // the measure the last gs was mapped from
    double sx = 0, sy = 0;  // tip of the first record
    int16_t col = 0;     // current colour of the joint cycle
    int16_t gchar = 0;   // character code of the last key read
    bool penok = false;  // the current position is a screen position
    // Nothing looks at the picture between two records (no window, no
    // pause, no recording): an erasing record's new arm is drawn only once
    // the arm is not erased by the next record after all (armlater), and
    // armowed says that the last frame drawn still owes its arm.
    bool armlater = false;
    bool armowed = false;
    // This record's frame and the one before, which holds the rows the
    // curves go on from (before the first record: those of takefirst).
    Frame frame[2] = {};
    int cur = 0;          // index of this record's frame
    int32_t rows[2][MAXANZ - 1] = {};  // angle rows of each frame's record
};

// The layer under the arms (--clean): the base cross, the obstacle outline,
// the start configuration and the tip path of every file drawn so far, in
// their colours, each pixel above 15 where none of them lies. An erased arm
// gives back from it what it covered.
constexpr uint8_t LAYER_NONE = 0xFF;
struct Clean {
    bool on = false;
    Screen* layer = nullptr;  // in ScenePictures
};

// --fit: the workspace's scale and origin chosen for the file, so that the
// start configuration, the obstacle and every arm fit, and the time at the
// strip's right edge when the records run past tmax. The scales of the
// scene point at profile then.
struct Fit {
    bool on = false;
    bool taken = false;    // fitted holds a fit for the picture
    bool view = false;     // fitted holds a view the mouse chose (zoom, pan): no fit is taken
    const Profile* own = nullptr;  // the program's profile
    Profile fitted{};      // the program's profile with the fitted mx, my, zoom
    double tmax = 0;       // time at the right edge of the strip (0: the file's tmax)
};

// A change of the keep interval in force ('c'): from the record after the
// nt-th on, wegv holds.
struct KeepChange {
    int32_t nt;
    int32_t wegv;
};
constexpr int32_t MAXKEEPCHANGES = 4096;

// What a seek plays the records again from: the picture, the playback state
// and the arm before the first record as the records began, and the changes
// of the keep interval made since, so that the records played again are
// drawn as they were. Fixed in size: a seek costs no memory however long
// the file.
struct SeekBase {
    bool ok = false;       // taken at the start of this playback's records
    Screen* scr = nullptr;    // the picture then (in ScenePictures)
    Play play;                // the playback state then
    Screen* layer = nullptr;  // the layer under the arms then (--clean; in ScenePictures)
    double ortalt[MAXANZ][2] = {};
    double winkelalt[MAXANZ - 1] = {};
    int32_t nchanges = 0;
    int32_t cur = 0;       // the first change not yet in force in the picture
    bool lost = false;     // more changes than the table holds: the later ones are not replayed
    KeepChange changes[MAXKEEPCHANGES] = {};
};

// The pictures the scene keeps besides the screen: the layer under the arms
// and the copies a seek starts from. Large, so held once by the program in
// static storage; the scene points at them.
struct ScenePictures {
    Screen layer;
    Screen seekscr;
    Screen seeklayer;
};

struct Scene {
    Device* dev = nullptr;
    Traj* traj = nullptr;
    const Layout* layout = nullptr;
    bool pictureexport = false;  // the final key 's' saves the screen as BMP
    Scales scales{};
    Colours colours{};

    const char* label = "";  // the file's name as the picture shows it
    const char* arg = "";    // the file argument as typed; the saved picture is named after it
    // False for a later file of a comparison of runs: its mode title and
    // measure legend would print over the first file's.
    bool drawtitle = true;
    // A comparison of runs: its legend, in place of the name column (no
    // runs without one), and the pattern of this file's tip path and cost
    // curve.
    Legend legend;
    uint16_t pattern = LINE_SOLID;
    // --joint: the one joint whose curve and number are drawn (1 for the
    // first), 0 for all of them; with jointown its curve has the file's
    // colour (colpath) and pattern, not the joint's colour.
    int16_t joint = 0;
    bool jointown = false;
    bool nextfile = false;   // another file follows this one (for the window title)
    // A counter, not a flag: the files that passed the header tests so far,
    // so also the position of the current one (1 for the first). 0 means
    // the screen is not open yet.
    int32_t grflag = 0;
    int32_t weg = 0;         // keep interval of the option string: every weg-th arm is kept; 0 erases each arm
    uint16_t wait = 0;       // delay per record in milliseconds
    uint16_t wf = 6;         // delay factor: digit key d sets wait = wf * d * d milliseconds

    Play play;
    Follow follow;           // follow mode: on, and the watch of the file
    // A seek can come: in a window, or with a pause in the key script. Only
    // then (or for a fit taken again, --fit --follow) is the base of a
    // seek kept, as it costs a copy of the picture per playback.
    bool seekable = false;
    SeekBase seek;           // what a seek in a pause plays again from
    Clean clean;             // --clean: the layer an erased arm gives back
    Fit fit;                 // --fit: the scales chosen for the file
};
