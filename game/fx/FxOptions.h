#pragma once
// Choices from the command line for the scene utilities (--show-fps). In memory only.
struct FxOptions {
    static inline bool showFps = false;   ///< the FPS readout shows whatever the stored setting
};
