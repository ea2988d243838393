#pragma once
#include <string>
#include <vector>

#include "runtime/core/engine.h"

namespace rb {

// Loads every scene of the build list and every template under templates/, without
// running anything, and returns every problem found.
std::vector<LoadError> validateContent(const std::string& contentDir);

}  // namespace rb
