#pragma once
// Which store rb::store() hands to the game. The runtime sets it at start-up, before any
// game code runs, and clears it (nullptr) before destroying the store.
#include "platform/engine/store.h"

namespace rb {

void setActiveStore(Store* store);

}  // namespace rb
