// Synthesises the game's sound clips as WAV files (mono, 16-bit, 22050 Hz):
//   make_clips OUTDIR
// Everything is computed from fixed seeds, so a rerun rewrites the same files. The loops
// (music, engine layers) hold a whole number of every period in them, so they join
// seamlessly. Each engine family has five layers (idle, low, medium and high load, rev
// limit) made at the rpm its template names (tools/make_vehicles.py, ENGINE_FAMILIES):
// firing-pulse trains with the family's harmonics, exhaust noise carried by the pulses
// and, for the diesel, injector clatter. One reverse-gear whine serves every family.
#include <algorithm>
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

Buffer music(const int (&lead)[32], const int (&bass)[8], std::uint32_t seed) {
    // 120 bpm, 16 beats in eighth notes: a square-wave lead over a triangle bass, with a
    // noise hat on the off-beats. Every note ends inside its own slot, so the loop joins.
    constexpr int kEighth = kRate / 4;  // 0.25 s
    Buffer b(static_cast<std::size_t>(32 * kEighth), 0.0);
    Lcg r(seed);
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

// One engine family: how it fires and what it sounds like.
struct Family {
    const char* name;
    int firingsPerTurn;       // cylinders / 2 for a four-stroke
    int rpm[5];               // idle, low, mid, high, limiter; rpm * firingsPerTurn / 60 is whole
    double harmonic[4];       // partials 2, 3, 5, 9 of the firing rate
    double halfOrder;         // the crank's uneven beat (a V8's burble)
    double exhaust;           // noise riding on each firing pulse
    double clatter;           // a sharp tick at each firing (injection knock)
    double decay;             // pulse length in firings
};

const Family kFamilies[] = {
    {"petrol_small", 2, {900, 2100, 3900, 6300, 7200}, {1.0, 0.6, 0.35, 0.18}, 0.30, 0.25, 0.0, 0.35},
    {"petrol_big", 4, {750, 1800, 3300, 5100, 6000}, {0.8, 0.35, 0.12, 0.04}, 0.85, 0.45, 0.0, 0.45},
    {"diesel", 3, {700, 1400, 2400, 3400, 4000}, {0.7, 0.5, 0.3, 0.25}, 0.35, 0.30, 0.55, 0.30},
};

// Adds one firing at sample `start` into b, wrapping at the end so the loop has no seam.
void firing(Buffer& b, std::size_t start, int firingHz, const Family& f, double amp, double load, Lcg& r) {
    const std::size_t n = b.size();
    const double tau = f.decay / firingHz;
    const auto len = static_cast<std::size_t>(5 * tau * kRate);
    double noise = 0;
    const double bright = 0.6 + 0.4 * load;  // more load, more upper partials
    for (std::size_t i = 0; i < len; ++i) {
        double t = static_cast<double>(i) / kRate;
        double e = std::exp(-t / tau);
        double v = f.harmonic[0] * std::sin(kTau * 2 * firingHz * t) + bright * f.harmonic[1] * std::sin(kTau * 3 * firingHz * t) +
                   bright * f.harmonic[2] * std::sin(kTau * 5 * firingHz * t) +
                   bright * bright * f.harmonic[3] * std::sin(kTau * 9 * firingHz * t);
        noise += (r.next() - noise) * 0.35;  // exhaust roar, low-passed
        v += f.exhaust * (0.5 + load) * noise;
        if (f.clatter > 0 && i < static_cast<std::size_t>(0.004 * kRate))
            v += f.clatter * std::exp(-t * 900.0) * r.next() * 3.0;  // the injector's tick, bright and short
        b[(start + i) % n] += amp * e * v;
    }
}

// A second of the family at layer `layer` (0 idle .. 3 high load, 4 the rev limiter).
Buffer engine(const Family& f, int layer, std::uint32_t seed) {
    const std::size_t n = kRate;
    Buffer b(n, 0.0);
    Lcg r(seed);
    const int firingHz = f.rpm[layer] * f.firingsPerTurn / 60;
    const double period = static_cast<double>(kRate) / firingHz;
    const double load = layer == 0 ? 0.2 : std::min(1.0, 0.35 + 0.25 * layer);
    for (int k = 0; k < firingHz; ++k) {
        double at = k * period;
        // On the limiter the ignition is cut 30 ms in every 100 ms (ten bounces a second).
        if (layer == 4 && std::fmod(at / kRate, 0.1) > 0.07) continue;
        double amp = 1.0 + 0.18 * r.next();
        firing(b, static_cast<std::size_t>(std::lround(at)), firingHz, f, amp, load, r);
    }
    // The half-order beat of the crank and the firing rate itself: whole Hz, so they close the loop.
    const int half = firingHz / 2;
    for (std::size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / kRate;
        b[i] += f.halfOrder * std::sin(kTau * half * t) + 0.5 * std::sin(kTau * firingHz * t);
    }
    return b;
}

// Noise that repeats every b.size() samples: the one-pole filter is run round the loop
// twice, so its state at the start is the one it has at the end.
Buffer loopNoise(std::size_t n, double smoothing, std::uint32_t seed) {
    Buffer raw(n);
    Lcg r(seed);
    for (double& v : raw) v = r.next();
    Buffer out(n);
    double y = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t i = 0; i < n; ++i) out[i] = y += (raw[i] - y) * smoothing;
    return out;
}

Buffer reverseWhine() {
    // Straight-cut reverse gears: 600 Hz and its octave, a slow 3 Hz wobble. Made at 3000 rpm.
    Buffer b(kRate);
    for (std::size_t i = 0; i < b.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        b[i] = (1 + 0.2 * std::sin(kTau * 3 * t)) * (std::sin(kTau * 600 * t) + 0.4 * std::sin(kTau * 1200 * t));
    }
    return b;
}

Buffer skid() {
    // Tyre squeal: a partial near 900 Hz bent by a 6 Hz flutter, over a hiss of rubber.
    Buffer b = loopNoise(kRate, 0.5, 21);
    for (std::size_t i = 0; i < b.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        double ph = kTau * 900 * t + 1.5 * std::sin(kTau * 6 * t);
        b[i] = 0.5 * b[i] + std::sin(ph) + 0.3 * std::sin(2 * ph);
    }
    return b;
}

Buffer rumble() {
    // Tyres on a loose surface: a low roar with the crackle of stones.
    Buffer b = loopNoise(kRate, 0.04, 31);
    Lcg r(32);
    for (int k = 0; k < 40; ++k) {
        auto at = static_cast<std::size_t>((r.next() * 0.5 + 0.5) * (kRate - 1));
        for (std::size_t i = 0; i < 60; ++i) b[(at + i) % b.size()] += 0.6 * std::exp(-static_cast<double>(i) / 12) * r.next();
    }
    return b;
}

Buffer knock() {
    // The suspension hitting its stop: a short dull thud.
    Buffer b(static_cast<std::size_t>(0.18 * kRate));
    Lcg r(41);
    double low = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        low += (r.next() - low) * 0.15;
        b[i] = std::exp(-t * 28.0) * (std::sin(kTau * 70 * t) + 0.8 * low);
    }
    return b;
}

Buffer gearClunk() {
    // Reverse engaged or left: a dull clack of dogs meeting, and a short metallic ring.
    Buffer b(static_cast<std::size_t>(0.16 * kRate));
    Lcg r(51);
    for (std::size_t i = 0; i < b.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        double clack = std::exp(-t * 120.0) * r.next();
        double ring = std::exp(-t * 35.0) * (std::sin(kTau * 1250 * t) + 0.5 * std::sin(kTau * 2710 * t));
        b[i] = 0.9 * clack + 0.35 * ring + std::exp(-t * 40.0) * std::sin(kTau * 110 * t);
    }
    return b;
}

Buffer sweep(double from, double to, double seconds) {
    // A short rising or falling blip for a panel sliding in or out.
    Buffer b(static_cast<std::size_t>(seconds * kRate));
    double phase = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        double t = static_cast<double>(i) / kRate, u = t / seconds;
        phase += kTau * (from + (to - from) * u) / kRate;
        double env = std::fmin(1.0, t * 800.0) * (1 - u) * (1 - u);
        b[i] = env * (std::sin(phase) + 0.2 * std::sin(2 * phase));
    }
    return b;
}

Buffer denied() {
    // Not enough coins: two low buzzes.
    Buffer b(static_cast<std::size_t>(0.32 * kRate));
    for (std::size_t i = 0; i < b.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        double local = std::fmod(t, 0.16);
        double env = local < 0.12 ? std::fmin(1.0, local * 500.0) * (1 - local / 0.12) : 0.0;
        b[i] = env * (std::fmod(180.0 * t, 1.0) < 0.5 ? 1.0 : -1.0) * 0.6;
    }
    return b;
}

Buffer purchase() {
    // A rising major arpeggio with a bell on top.
    Buffer b(static_cast<std::size_t>(0.5 * kRate), 0.0);
    const double notes[] = {1046.5, 1318.5, 1568.0, 2093.0};
    for (int k = 0; k < 4; ++k) {
        auto start = static_cast<std::size_t>(k * 0.07 * kRate);
        for (std::size_t i = start; i < b.size(); ++i) {
            double t = static_cast<double>(i - start) / kRate;
            b[i] += std::exp(-t * 9.0) * std::fmin(1.0, t * 1500.0) * (std::sin(kTau * notes[k] * t) + 0.2 * std::sin(kTau * 3 * notes[k] * t));
        }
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
    const int gameLead[32] = {3, 7, 10, 7, 15, 14, 10, 7, 5, 8, 12, 8, 17, 15, 12, 10,
                              3, 7, 10, 15, 14, 10, 12, 14, 15, 12, 10, 7, 8, 7, 5, -99};
    const int gameBass[8] = {-21, -21, -16, -16, -14, -14, -19, -19};  // per half bar
    // The garage: calmer, in the relative major.
    const int menuLead[32] = {7, -99, 10, 12, 14, -99, 12, 10, 7, -99, 5, 7, 10, -99, -99, -99,
                              7, -99, 10, 12, 15, 14, 12, 10, 12, -99, 10, 7, 5, -99, -99, -99};
    const int menuBass[8] = {-14, -14, -9, -9, -11, -11, -16, -16};
    struct Clip { std::string name; Buffer data; double peak; };
    std::vector<Clip> clips = {
        {"coin.wav", coin(), 0.7},
        {"click.wav", click(), 0.6},
        {"impact.wav", impact(), 0.9},
        {"music.wav", music(gameLead, gameBass, 3), 0.6},
        {"menu_music.wav", music(menuLead, menuBass, 4), 0.5},
        {"reverse_whine.wav", reverseWhine(), 0.5},
        {"skid.wav", skid(), 0.7},
        {"rumble.wav", rumble(), 0.7},
        {"knock.wav", knock(), 0.8},
        {"gear.wav", gearClunk(), 0.7},
        {"panel_open.wav", sweep(600, 950, 0.09), 0.5},
        {"panel_close.wav", sweep(950, 600, 0.09), 0.5},
        {"denied.wav", denied(), 0.6},
        {"purchase.wav", purchase(), 0.7},
    };
    const char* layerNames[5] = {"idle", "low", "mid", "high", "limiter"};
    std::uint32_t seed = 100;
    for (const Family& f : kFamilies)
        for (int layer = 0; layer < 5; ++layer)
            clips.push_back({std::string("engine_") + f.name + "_" + layerNames[layer] + ".wav", engine(f, layer, ++seed), 0.8});
    for (auto& c : clips) {
        std::string p = dir + "/" + c.name;
        if (!writeWav(p, c.data, c.peak)) {
            std::fprintf(stderr, "make_clips: cannot write %s\n", p.c_str());
            return 1;
        }
    }
    return 0;
}
