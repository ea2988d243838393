#pragma once
// What --validate checks in every level layout (content/templates/levels/*.json) beyond
// loading it: a spawn point where the gameplay scene looks for it, a "finish" trigger, a
// route inside the world's bounds and a terrain whose size and heights can be used.
#include <string>
#include <vector>

#include "runtime/core/engine.h"

void checkLevelLayouts(const std::string& contentDir, std::vector<rb::LoadError>& errors);
