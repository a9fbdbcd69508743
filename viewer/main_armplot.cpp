// armplot: the 640 x 480 viewer.
#include "platform/device.h"
#include "viewer/console.h"
#include "viewer/driver.h"

// Runs the two start-up calls, then the driver with this viewer's deliverable, and returns its
// result as exit status.
int main(int argc, char** argv) {
    startprogram(argc, argv);
    startmessages();
    return armplot_main(argc, argv, armplot_deliverable);
}
