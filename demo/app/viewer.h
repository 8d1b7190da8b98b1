// The viewer: start-up, command line, main loop and shutdown of demo.
#pragma once

namespace viewer {

// demo's main: start-up, main loop; returns when the loop ends.
int viewer_main(int argc, char* argv[]);
// The program's name from the first command-line word, extension cut off.
void set_progname(char* word);
// The command-line words from the second on: switches set flags and stereo
// values, other words name PLG files (names containing ".plg") or figure
// files, loaded into world_list.
void viewer_args(int argc, char* argv[]);

}  // namespace viewer
