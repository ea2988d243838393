/*
 * Walks the chunks of a WAV file held in memory and converts the first data chunk to interleaved
 * 16-bit samples. The fmt chunk has to come before it, as it gives the sample size and channel
 * count the conversion needs; other chunks are skipped. The bodies of fmt and data are checked
 * against the buffer size before they are read, and out is written only once the checks have
 * passed.
 */
#include "runtime/audio/wav.h"

#include "runtime/core/file_seam.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace rb {

namespace {
std::uint32_t u32(const std::uint8_t* p) {
    // Least significant byte first: 44 AC 00 00 gives 0xAC44, or 44100. Each byte is widened
    // before its shift, as a promoted int could overflow at 24 bits.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
}  // namespace

bool decodeWav(const std::uint8_t* b, std::size_t size, WavData& out, std::string& error) {
    if (size < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0) {
        error = "not a WAV file (no RIFF/WAVE header)";
        return false;
    }
    bool haveFmt = false;
    int channels = 0, rate = 0, bits = 0, blockAlign = 0;
    std::size_t pos = 12;
    while (pos + 8 <= size) {
        const std::uint8_t* id = b + pos;
        std::size_t len = u32(b + pos + 4);
        std::size_t body = pos + 8;
        if (std::memcmp(id, "fmt ", 4) == 0) {
            if (len < 16 || body + len > size) { error = "truncated fmt chunk"; return false; }
            std::uint16_t format = u16(b + body);
            channels = u16(b + body + 2);
            rate = static_cast<int>(u32(b + body + 4));
            blockAlign = u16(b + body + 12);
            bits = u16(b + body + 14);
            // The extensible form keeps the real encoding in the first two bytes of its subformat,
            // at offset 24, so the chunk needs at least 26 bytes.
            if (format == kFormatExtensible && len >= 26) format = u16(b + body + 24);
            if (format != kFormatPcm) { error = "unsupported encoding " + std::to_string(format) + " (only PCM)"; return false; }
            if (bits != 8 && bits != 16) { error = "unsupported " + std::to_string(bits) + "-bit samples (8 or 16)"; return false; }
            if (channels != 1 && channels != 2) { error = "unsupported " + std::to_string(channels) + " channels (1 or 2)"; return false; }
            // A rate too large for int turns negative in the cast above and fails the lower bound
            // here.
            if (rate < 1000 || rate > 192000) { error = "implausible sample rate " + std::to_string(rate); return false; }
            if (blockAlign != channels * bits / 8) { error = "block size does not match channels and bits"; return false; }
            haveFmt = true;
        } else if (std::memcmp(id, "data", 4) == 0) {
            if (!haveFmt) { error = "data chunk before fmt chunk"; return false; }
            if (body + len > size) { error = "truncated data chunk (" + std::to_string(size - body) + " of " + std::to_string(len) + " bytes)"; return false; }
            std::size_t count = len / static_cast<std::size_t>(bits / 8);
            // Drops an incomplete last frame: 10 bytes of 16-bit stereo make 5 samples, of which 4
            // are kept.
            count -= count % static_cast<std::size_t>(channels);
            if (count == 0) { error = "no samples"; return false; }
            out.samples.resize(count);
            const std::uint8_t* d = b + body;
            if (bits == 8) {
                // 8-bit WAV is unsigned around 128.
                for (std::size_t i = 0; i < count; ++i) out.samples[i] = static_cast<std::int16_t>((d[i] - 128) * 256);
            } else {
                // The cast gives the upper half of the range its sign, so 0xFFFF becomes -1.
                for (std::size_t i = 0; i < count; ++i) out.samples[i] = static_cast<std::int16_t>(u16(d + 2 * i));
            }
            out.channels = channels;
            out.sampleRate = rate;
            return true;
        }
        pos = body + len + (len & 1);  // chunks are padded to even sizes
    }
    // Also reached when a skipped chunk's length runs past the end of the buffer, which ends the
    // loop.
    error = haveFmt ? "no data chunk" : "no fmt chunk";
    return false;
}

bool readWavFile(const std::string& path, WavData& out, std::string& error) {
    std::string bytes, why;
    if (!readFileBytes(path, bytes, why)) { error = "cannot open " + path + " (" + why + ")"; return false; }
    return decodeWav(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), out, error);
}

}  // namespace rb
