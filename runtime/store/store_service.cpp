#include "runtime/store/store_service.h"

#include <cstdio>
#include <cstdlib>

namespace rb {
namespace {
Store* active = nullptr;  // main thread only, like every store call
}  // namespace

void setActiveStore(Store* store) { active = store; }

Store& store() {
    if (!active) {
        // Reading progress without a store would silently show a fresh install.
        std::fputs("rb::store() called before the runtime set a store (rb::setActiveStore)\n",
                   stderr);
        std::abort();
    }
    return *active;
}

}  // namespace rb
