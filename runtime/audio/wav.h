#pragma once
// RIFF/WAVE decoding: PCM, 8 or 16 bit, mono or stereo, to 16-bit samples.
#include <cstdint>
#include <string>
#include <vector>

namespace rb {

struct WavData {
    std::vector<std::int16_t> samples;  // interleaved
    int channels = 0;
    int sampleRate = 0;
};

// False with a message saying what is wrong with the bytes.
bool decodeWav(const std::uint8_t* bytes, std::size_t size, WavData& out, std::string& error);
bool readWavFile(const std::string& path, WavData& out, std::string& error);

}  // namespace rb
