#include "runtime/store/store_service.h"
#include "runtime/core/service.h"

#include <cstdio>
#include <cstdlib>

namespace rb {
namespace {
Store* active = nullptr;  // main thread only, like every store call
}  // namespace

void setActiveStore(Store* store) { active = store; }

Store& store() { return serviceOrStop(active, "store", "Runtime::create (or rb::setActiveStore)"); }

}  // namespace rb
