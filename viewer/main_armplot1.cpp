// armplot1: the 1024 x 768 viewer with picture export.
#include "platform/device.h"
#include "viewer/console.h"
#include "viewer/driver.h"

int main(int argc, char** argv) {
    startprogram(argc, argv);
    startmessages();
    return armplot_main(argc, argv, armplot1_deliverable);
}
