// Synthesises the game's sound clips as WAV files (mono, 16-bit, 22050 Hz):
//   make_clips OUTDIR
// Everything is computed from fixed seeds, so a rerun rewrites the same files. The loops
// (music, engine layers) hold a whole number of every period in them, so they join
// seamlessly. The engine layers are firing-pulse trains at the rpm named in their
// template: idle 900, low 2100, mid 3900, high 6300 (two firings per turn).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kTau = 6.283185307179586;

using Buffer = std::vector<double>;

// Small fixed generator: the same noise on every machine and every run.
struct Lcg {
    std::uint32_t s;
    explicit Lcg(std::uint32_t seed) : s(seed) {}
    double next() {  // -1..1
        s = s * 1664525u + 1013904223u;
        return static_cast<double>(s >> 8) / 8388608.0 - 1.0;
    }
};

bool writeWav(const std::string& path, const Buffer& b, double peak) {
    double m = 0;
    for (double v : b) m = std::fmax(m, std::fabs(v));
    double k = m > 0 ? peak / m : 0;
    std::vector<std::int16_t> pcm(b.size());
    for (std::size_t i = 0; i < b.size(); ++i) pcm[i] = static_cast<std::int16_t>(std::lround(b[i] * k * 32767.0));
    std::ofstream f(path, std::ios::binary);
    if (!f) return false;
    auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) f.put(static_cast<char>(v >> (8 * i))); };
    auto u16 = [&](std::uint16_t v) { f.put(static_cast<char>(v)); f.put(static_cast<char>(v >> 8)); };
    auto bytes = static_cast<std::uint32_t>(pcm.size() * 2);
    f.write("RIFF", 4); u32(36 + bytes); f.write("WAVE", 4);
    f.write("fmt ", 4); u32(16); u16(1); u16(1); u32(kRate); u32(kRate * 2); u16(2); u16(16);
    f.write("data", 4); u32(bytes);
    for (std::int16_t s : pcm) u16(static_cast<std::uint16_t>(s));
    return static_cast<bool>(f);
}

Buffer coin() {
    // Two bright bell partials, the second a fourth up: a short "ching" that also reads as
    // a tick when looped at double speed during the count-up.
    Buffer b(static_cast<std::size_t>(0.14 * kRate));
    for (std::size_t i = 0; i < b.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        double f = t < 0.045 ? 1975.5 : 2637.0;  // B6 then E7
        double local = t < 0.045 ? t : t - 0.045;
        double env = std::exp(-local * 38.0) * std::fmin(1.0, local * 2000.0);
        b[i] = env * (std::sin(kTau * f * t) + 0.35 * std::sin(kTau * 2.76 * f * t));
    }
    return b;
}

Buffer click() {
    Buffer b(static_cast<std::size_t>(0.035 * kRate));
    Lcg r(7);
    for (std::size_t i = 0; i < b.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        double env = std::exp(-t * 180.0);
        b[i] = env * (std::sin(kTau * 1800.0 * t) + 0.25 * r.next());
    }
    return b;
}

Buffer impact() {
    Buffer b(static_cast<std::size_t>(0.5 * kRate));
    Lcg r(11);
    double phase = 0, low = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        double f = 40.0 + 60.0 * std::exp(-t * 18.0);  // the body's thump sags in pitch
        phase += kTau * f / kRate;
        low += (r.next() - low) * 0.08;                 // a dull crunch
        b[i] = std::exp(-t * 9.0) * std::sin(phase) + 1.6 * std::exp(-t * 30.0) * low;
    }
    return b;
}

double noteHz(int semitonesFromA4) { return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0); }

Buffer music() {
    // 120 bpm, 16 beats in eighth notes: a square-wave lead over a triangle bass, with a
    // noise hat on the off-beats. Every note ends inside its own slot, so the loop joins.
    constexpr int kEighth = kRate / 4;  // 0.25 s
    const int lead[32] = {3, 7, 10, 7, 15, 14, 10, 7, 5, 8, 12, 8, 17, 15, 12, 10,
                          3, 7, 10, 15, 14, 10, 12, 14, 15, 12, 10, 7, 8, 7, 5, -99};
    const int bass[8] = {-21, -21, -16, -16, -14, -14, -19, -19};  // per half bar
    Buffer b(static_cast<std::size_t>(32 * kEighth), 0.0);
    Lcg r(3);
    for (int n = 0; n < 32; ++n) {
        for (int i = 0; i < kEighth; ++i) {
            double t = static_cast<double>(i) / kRate;
            double env = std::fmin(1.0, t * 400.0) * std::fmax(0.0, 1.0 - t / 0.23);
            double v = 0;
            if (lead[n] > -99) {
                double ph = std::fmod(noteHz(lead[n]) * t, 1.0);
                v += 0.30 * env * (ph < 0.25 ? 1.0 : -1.0 / 3.0);
            }
            double bph = std::fmod(noteHz(bass[n / 4]) * t, 1.0);
            double tri = bph < 0.5 ? 4 * bph - 1 : 3 - 4 * bph;
            v += 0.45 * tri * std::fmin(1.0, t * 400.0) * std::fmax(0.0, 1.0 - t / 0.245);
            if (n % 2 == 1) v += 0.12 * r.next() * std::exp(-t * 60.0);
            b[static_cast<std::size_t>(n * kEighth + i)] += v;
        }
    }
    return b;
}

Buffer engine(int firingHz, std::uint32_t seed) {
    // One second holding firingHz firings; each firing is a burst of decaying partials
    // locked to the firing rate, with a little cycle-to-cycle unevenness. Bursts that
    // run past the end wrap to the start, so the loop has no seam.
    const std::size_t n = kRate;
    Buffer b(n, 0.0);
    Lcg r(seed);
    const double period = static_cast<double>(kRate) / firingHz;
    const double tau = 0.35 / firingHz;  // decay, a third of a firing
    const auto len = static_cast<std::size_t>(5 * tau * kRate);
    for (int k = 0; k < firingHz; ++k) {
        double amp = 1.0 + 0.18 * r.next();
        auto start = static_cast<std::size_t>(std::lround(k * period));
        for (std::size_t i = 0; i < len; ++i) {
            double t = static_cast<double>(i) / kRate;
            double e = std::exp(-t / tau);
            double v = std::sin(kTau * 2 * firingHz * t) + 0.6 * std::sin(kTau * 3 * firingHz * t) +
                       0.3 * std::sin(kTau * 5 * firingHz * t) + 0.15 * std::sin(kTau * 9 * firingHz * t);
            b[(start + i) % n] += amp * e * v;
        }
    }
    // The half-order rumble of the crank: integer Hz only, so it also closes the loop.
    const int half = firingHz / 2;
    for (std::size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / kRate;
        b[i] += 0.35 * std::sin(kTau * half * t) + 0.5 * std::sin(kTau * firingHz * t);
    }
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_clips OUTDIR\n");
        return 2;
    }
    std::string dir = argv[1];
    struct Clip { const char* name; Buffer data; double peak; };
    Clip clips[] = {
        {"coin.wav", coin(), 0.7},
        {"click.wav", click(), 0.6},
        {"impact.wav", impact(), 0.9},
        {"music.wav", music(), 0.6},
        {"engine_idle.wav", engine(30, 101), 0.8},   // 900 rpm
        {"engine_low.wav", engine(70, 102), 0.8},    // 2100 rpm
        {"engine_mid.wav", engine(130, 103), 0.8},   // 3900 rpm
        {"engine_high.wav", engine(210, 104), 0.8},  // 6300 rpm
    };
    for (auto& c : clips) {
        std::string p = dir + "/" + c.name;
        if (!writeWav(p, c.data, c.peak)) {
            std::fprintf(stderr, "make_clips: cannot write %s\n", p.c_str());
            return 1;
        }
    }
    return 0;
}
