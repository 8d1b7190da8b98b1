// The module map (FILES.md) held against the tree: every source file has a
// line, the programs include only the PC's entry points and run-time
// headers, the PC's core includes nothing of a platform, neither includes a
// system header, and no program folder's modules include each other in a
// circle.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace module_map {

// One line for each problem, naming the file (relative to root) and what is
// wrong; empty when the tree keeps the map and the rules.
std::vector<std::string> problems(const std::filesystem::path& root);

}  // namespace module_map
