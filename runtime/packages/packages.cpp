/*
 * Hands registration to each package's own function, once per process; done is set before those
 * calls, so a nested call returns at once.
 */
#include "runtime/packages/packages.h"

#include "platform/camera_rig.h"
#include "platform/car_ai.h"
#include "platform/engine_sound.h"
#include "platform/minimap.h"
#include "platform/wheel_physics.h"

namespace rb {

void registerPackageTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    registerCameraRigTypes();
    registerCarAiTypes();
    registerEngineSoundTypes();
    registerMinimapTypes();
    registerWheelTypes();
}

}  // namespace rb
