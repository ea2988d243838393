#pragma once
// The runtime's access to a clip's device copy.
#include "platform/engine/audio.h"

namespace rb {
struct AudioClipBackend {
    static std::uint32_t& handle(const AudioClip& c) { return c.backendHandle_; }
    static void dropSamples(AudioClip& c) { std::vector<std::int16_t>().swap(c.samples_); }
};
}  // namespace rb
