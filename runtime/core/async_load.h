#pragma once
// A scene load spread over frames: built in one frame, swapped in a later one.
#include <memory>

#include "runtime/core/engine.h"

namespace rb {

class Engine::AsyncLoadImpl final : public AsyncLoad {
public:
    int position = -1;
    int stage = 0;
    float prog = 0;
    bool done = false;
    std::unique_ptr<Scene> built;
    float progress() const override { return prog; }
    bool isDone() const override { return done; }
};

}  // namespace rb
