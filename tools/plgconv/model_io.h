// A model and the reader's report as bytes, so that an import made in a
// child process comes back whole.
#pragma once

#include <string>

#include "tools/plgconv/model.h"

namespace plgconv {

std::string pack_model(const Model& model, const Report& report);
// False when the bytes are not a whole packed model.
bool unpack_model(const std::string& bytes, Model* model, Report* report);

}  // namespace plgconv
