#pragma once
#include "platform/engine.h"

// Shared base of the game's camera post effects (components on a camera's node whose
// onRenderImage draws the camera's image into the next one).
class PostEffectsBase : public rb::Component {};
