// armplot: the 640 x 480 viewer.
#include "viewer/driver.h"

int main(int argc, char** argv) { return armplot_main(argc, argv, armplot_deliverable); }
