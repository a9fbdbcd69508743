// armplot1: the 1024 x 768 viewer with picture export.
#include "viewer/driver.h"

int main(int argc, char** argv) { return armplot_main(argc, argv, armplot1_deliverable); }
