#pragma once
// The engine as the game sees it. Every service accessor (rb::time(), rb::scenes(),
// rb::physics(), rb::audio(), rb::store()...) answers with the running runtime's
// service; used before Runtime::create or after the runtime is gone, it stops the
// program with a message naming the accessor and the fix.
#include "platform/engine/app.h"
#include "platform/engine/input.h"
#include "platform/engine/math.h"
#include "platform/engine/reflect.h"
#include "platform/engine/scene.h"
#include "platform/engine/store.h"
#include "platform/engine/time.h"
