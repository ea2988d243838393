#pragma once
// The engine as the game sees it.
#include "platform/engine/app.h"
#include "platform/engine/input.h"
#include "platform/engine/math.h"
#include "platform/engine/reflect.h"
#include "platform/engine/scene.h"
#include "platform/engine/store.h"
#include "platform/engine/time.h"
