// demo: the viewer's entry point.
#include "demo/app/viewer.h"

int main(int argc, char* argv[]) { return viewer::viewer_main(argc, argv); }
