// What the programs say to --help and --version: their own usage text, the
// settings of the platform they run on, and where to read more.
#pragma once

namespace pc {

// The project's version, e.g. "0.1.0".
const char* version();

// When a word of the command line is --help or --version, prints the usage
// (`usage`, then the platform's settings, switches and keys, and where the
// README is) or the version on standard output and ends the program with
// status 0. Then takes the platform's own switches out of the command line
// (`argc` shrinks). Words beginning with "--" are none of the programs' own
// switches.
void answer_help(int& argc, char** argv, const char* name, const char* usage);

}  // namespace pc
