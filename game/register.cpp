#include "game/register.h"

#include "game/flow/introLoader.h"
#include "platform/engine.h"

void registerGameTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    rb::registerComponent<introLoader>("introLoader");
}
