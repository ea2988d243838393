// Audio per frame: 20 looping sources (10 positional, moving) and an engine-sound
// player whose rpm sweeps, on the loopback device at 44.1 kHz stereo. The baseline is
// the same scene with the sound components left out, in the same run; allocations are
// counted over every timed frame.
// The fleet: seven shipped vehicles on dirt, the player's in circles at full lock and six
// traffic vehicles (placed in the world) lapping tight squares, so engines, skids and
// rumble all sound; its baseline is the same run with the vehicles' sound objects off.
#define RB_COUNT_ALLOCATIONS
#include "bench/alloc_counter.h"
#include "bench/temp_folder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "game/flow/SaveData.h"
#include "game/register.h"
#include "game/vehicle/CarSoundSystem.h"
#include "game/vehicle/DriverInput.h"
#include "platform/engine.h"
#include "platform/engine_sound.h"
#include "runtime/audio/audio_system.h"
#include "runtime/runtime.h"

namespace {

// Moves its node on a circle, so positional sources change every frame.
class Circler : public rb::Component {
public:
    // Angle on the circle in radians. It is described as a field so the scene text can set it:
    // source i starts at phase i, which spreads the 20 sources round the circle.
    float phase = 0;
    static void describe(rb::TypeBuilder<Circler>& t) { t.field("phase", &Circler::phase); }
    void onFrame() override {
        // One radian per second on a radius of 10 is 10 units per second, or about 0.17 units in a
        // 60 Hz frame.
        phase += rb::time().deltaTime();
        node().setPosition({10 * std::cos(phase), 0, 10 * std::sin(phase)});
    }
};

// Sweeps an engine-sound player's rpm between idle and the top.
class Revver : public rb::Component {
public:
    float t = 0;
    void onFrame() override {
        t += rb::time().deltaTime();
        // The sine is mapped to 0..1, so the rpm runs from 900 to 6300, the same span as the
        // layers in Fixture, and starts near 3600. In the silent scene there is no player to find,
        // yet the lookup still runs, so the baseline carries that cost too.
        if (auto* p = node().get<rb::EngineSoundPlayer>()) p->engineRpm = 900 + 5400 * (0.5f + 0.5f * std::sin(t));
    }
};

// Writes one second of mono 16-bit sound. With a whole number of hertz the second holds whole
// cycles, so the clip loops without a jump at the seam. The numbers go out in the machine's own
// byte order, which has to be little-endian for a WAV file.
void writeTone(const std::string& path, double hz) {
    const int rate = 22050;
    std::vector<std::int16_t> s(rate);
    for (int i = 0; i < rate; ++i) s[i] = static_cast<std::int16_t>(8000 * std::sin(6.283185307 * hz * i / rate));
    std::ofstream f(path, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    // The RIFF size leaves out its own first 8 bytes: 44 bytes of header less 8 is 36, plus 44100
    // bytes of samples makes 44136.
    f.write("RIFF", 4); u32(36 + rate * 2); f.write("WAVE", 4);
    f.write("fmt ", 4); u32(16); u16(1); u16(1); u32(rate); u32(rate * 2); u16(2); u16(16);
    f.write("data", 4); u32(rate * 2);
    f.write(reinterpret_cast<const char*>(s.data()), rate * 2);
}

// Builds a small project in a temporary folder (mixer, tones, scene) and starts a runtime on it.
// Both variants get the same nodes and movers; withSound only adds the listener, the sources and
// the engine player, so the difference between the two runs is the cost of sound.
struct Fixture {
    rbbench::TempFolder dir{"audio"};
    std::unique_ptr<rb::Runtime> rt;
    explicit Fixture(bool withSound) {
        dir.writeContent("audio/mix.json",
                         R"({"groups": [{"name": "sounds"}, {"name": "musics"}], "exposed": {"sounds": "sounds", "musics": "musics"}})");
        // Four tones at 110, 220, 330 and 440 Hz, shared by the 20 sources (i % 4) and the four
        // engine layers.
        for (int i = 0; i < 4; ++i) writeTone(dir.content() + "/audio/t" + std::to_string(i) + ".wav", 110 * (i + 1));
        dir.writeContent("scenes/build.json", R"({"scenes": ["scenes/s.json"]})");
        std::ostringstream s;
        s << R"({"name": "Bench", "nodes": [{"name": "Ears", "components": [)"
          << (withSound ? R"({"type": "AudioListener"})" : "") << "]}";
        for (int i = 0; i < 20; ++i) {
            bool spatial = i % 2 == 0;
            s << R"(, {"name": "S)" << i << R"(", "components": [{"type": "Circler", "phase": )" << i;
            // The Circler object is still open here. With sound, this text closes it and opens an
            // AudioSource; the shared ending below then closes whichever component came last, so
            // both variants stay valid JSON.
            if (withSound)
                s << R"(}, {"type": "AudioSource", "clip": "audio/t)" << i % 4 << R"(.wav", "mixer": "audio/mix.json",
                     "output": "sounds", "loop": true, "playOnAwake": true, "spatial": )"
                  << (spatial ? "true" : "false");
            s << "}]}";
        }
        s << R"(, {"name": "Engine", "components": [{"type": "Revver"})";
        if (withSound)
            s << R"(, {"type": "EngineSoundPlayer", "mixer": "audio/mix.json", "layers": [
                 {"clip": "audio/t0.wav", "rpm": 900}, {"clip": "audio/t1.wav", "rpm": 2100},
                 {"clip": "audio/t2.wav", "rpm": 3900}, {"clip": "audio/t3.wav", "rpm": 6300}]})";
        s << "]}]}";
        dir.writeContent("scenes/s.json", s.str());
        std::string err;
        rt = rb::Runtime::create(dir.options(), err);
        std::vector<rb::LoadError> errors;
        if (!rt || !rt->engine().start(errors)) {
            for (auto& e : errors) std::fprintf(stderr, "%s\n", e.str().c_str());
            std::abort();
        }
    }
    // The runtime goes first, while the folder it was started on still exists.
    ~Fixture() { rt.reset(); }
};

void runFrames(benchmark::State& st, bool withSound) {
    Fixture f(withSound);
    auto& e = f.rt->engine();
    // 120 frames are two seconds of game time. Starting up and the first playing of the sources
    // fall before a0 is read, so they do not count as per-frame allocations.
    for (int i = 0; i < 120; ++i) e.frame(1.0 / 60);  // steady state
    long long a0 = rbbench::allocations();
    for (auto _ : st) e.frame(1.0 / 60);
    // The counter covers the whole process, so allocations on other threads are included. A
    // fraction means that only some frames allocate: 50 over 1000 frames gives 0.05.
    st.counters["allocs/frame"] = static_cast<double>(rbbench::allocations() - a0) / static_cast<double>(st.iterations());
    if (auto* a = e.system<rb::AudioSystem>()) st.counters["voices"] = static_cast<double>(a->voiceCount());
}

void BM_FrameBaselineNoSound(benchmark::State& st) { runFrames(st, false); }
void BM_Frame20SourcesAndEngine(benchmark::State& st) { runFrames(st, true); }

// The audio system alone: hand every voice to OpenAL and mix one 60 Hz frame of sound.
void BM_AudioSyncAndMix(benchmark::State& st) {
    Fixture f(true);
    auto& e = f.rt->engine();
    for (int i = 0; i < 120; ++i) e.frame(1.0 / 60);
    auto* a = e.system<rb::AudioSystem>();
    // At 44.1 kHz stereo this is 735 + 1 frames times 2 channels, 1472 floats. The loop asks for
    // 735 frames, so one frame is spare.
    std::vector<float> buf(static_cast<std::size_t>(a->sampleRate() / 60 + 1) * static_cast<std::size_t>(a->channels()));
    long long a0 = rbbench::allocations();
    for (auto _ : st) a->render(buf.data(), a->sampleRate() / 60);
    st.counters["allocs/frame"] = static_cast<double>(rbbench::allocations() - a0) / static_cast<double>(st.iterations());
}

// Gives the same answer on every call, so the player's car is driven alike with sound on and off.
struct FleetRelay final : DriverInput {
    DriverRelay relay() const override { return {true, 1, true, false, false}; }
};

struct Fleet {
    rbbench::TempFolder dir{"fleet"};
    std::unique_ptr<rb::Runtime> rt;
    // DriverInput::current points at this member while the runtime lives, so a Fleet must stay
    // where it was built until its destructor has cleared the pointer.
    FleetRelay relay;
    explicit Fleet(bool withSound) {
        namespace fs = std::filesystem;
        const fs::path src = RB_CONTENT;
        for (const char* d : {"templates/vehicles", "materials/vehicles", "templates/audio", "audio", "meshes"}) {
            // The copy makes the last folder of a path but not its missing parents, such as
            // templates in templates/vehicles.
            fs::create_directories(fs::path(dir.content()) / d);
            fs::copy(src / d, fs::path(dir.content()) / d, fs::copy_options::recursive);
        }
        dir.writeContent("scenes/build.json", R"({"scenes": ["scenes/f.json"]})");
        std::ostringstream s;
        // The ground box is 1 high and centred at -0.5, so its top lies at y = 0 and the cars,
        // placed at 1.2, drop onto it.
        s << R"({"name": "Fleet", "nodes": [{"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [3000, 1, 3000], "surface": "dirt"}]},)"
          << R"({"name": "Ears", "position": [0, 3, -8], "components": [{"type": "AudioListener"}]})";
        const int vehicles[7] = {0, 1, 2, 5, 6, 8, 14};  // every family, cheap to dear
        for (int i = 0; i < 7; ++i) {
            // Cars stand 40 apart, from -120 to 120, which leaves 28 units between one 12-unit
            // route square and the next.
            const int x = i * 40 - 120;
            s << R"(, {"name": "Car)" << i << R"(", "template": "templates/vehicles/vehicle)" << (vehicles[i] < 10 ? "0" : "")
              << vehicles[i] << R"(.json", "position": [)" << x << ", 1.2, 0]";
            // Traffic laps a tight square too fast for its corners, so its tyres skid too.
            if (i > 0)
                s << R"(, "components": [{"type": "CarAIDriver", "route": "/Route)" << i
                  << R"(", "loop": true, "cruiseSpeed": 16, "cornerSpeed": 12}])";
            s << "}";
            if (i > 0) {
                // The route is a root node beside the car, not under it, so its waypoints stay put
                // while the car moves and the path /Route1 finds it.
                s << R"(, {"name": "Route)" << i << R"(", "children": [)";
                // Offsets from the car's start. Car 1, at x = -80, heads for (-80, 12), (-68, 12),
                // (-68, 0) and back to its start at (-80, 0). Car 0 gets no route, since the relay
                // drives it.
                const int corner[4][2] = {{0, 12}, {12, 12}, {12, 0}, {0, 0}};
                for (int k = 0; k < 4; ++k)
                    s << (k ? ", " : "") << R"({"name": "W)" << k << R"(", "position": [)" << x + corner[k][0] << ", 0, "
                      << corner[k][1] << "]}";
                s << "]}";
            }
        }
        s << "]}";
        dir.writeContent("scenes/f.json", s.str());
        // The scene names game components by type, so they have to be registered before the engine
        // starts and loads it.
        registerGameTypes();
        std::string err;
        rt = rb::Runtime::create(dir.options(), err);  // fresh game state: no run has ended
        // Set before the start, so the input is in place from the first frame.
        DriverInput::current = &relay;
        std::vector<rb::LoadError> errors;
        if (!rt || !rt->engine().start(errors)) {
            for (auto& e : errors) std::fprintf(stderr, "%s\n", e.str().c_str());
            std::abort();
        }
        // The physics step matches the 1/60 s frames below, so the physics work is spread evenly
        // over the timed frames.
        rb::time().setFixedDeltaTime(1.0f / 60.0f);
        rt->engine().frame(1.0 / 60);
        // The sound objects are loaded in both variants and only switched off here, so the scene,
        // the vehicles and the driving input stay the same and the baseline leaves out just their
        // running cost.
        if (!withSound)
            for (int i = 0; i < 7; ++i) {
                rb::Node* car = rb::findNode("/Car" + std::to_string(i));
                car->find("CarSoundSystem")->setActive(false);
                car->find("DriveSounds")->setActive(false);
            }
    }
    ~Fleet() {
        // The runtime is torn down while the relay is still installed; the pointer is cleared
        // after that, before the member it points at is gone.
        rt.reset();
        DriverInput::current = nullptr;
    }
};

void runFleet(benchmark::State& st, bool withSound) {
    Fleet f(withSound);
    auto& e = f.rt->engine();
    for (int i = 0; i < 300; ++i) e.frame(1.0 / 60);  // up to speed and skidding in circles
    long long a0 = rbbench::allocations();
    for (auto _ : st) e.frame(1.0 / 60);
    st.counters["allocs/frame"] = static_cast<double>(rbbench::allocations() - a0) / static_cast<double>(st.iterations());
    if (auto* a = e.system<rb::AudioSystem>()) st.counters["voices"] = static_cast<double>(a->voiceCount());
    // Sampled once, after the last timed frame, so it is the mean over the seven cars at that
    // moment and not over the run.
    float skid = 0;
    for (int i = 0; i < 7; ++i)
        skid += rb::findNode("/Car" + std::to_string(i))->find("DriveSounds")->get<CarDriveSounds>()->skidLevel();
    st.counters["meanSkid"] = skid / 7;
    if (withSound) {
        // Engine clips of every family, as decoded in memory.
        std::size_t bytes = 0;
        // Vehicles may share a clip; remembering the pointers counts each clip's memory once.
        std::vector<const rb::AudioClip*> seen;
        for (int i = 0; i < 7; ++i) {
            auto* p = rb::findNode("/Car" + std::to_string(i))->find("CarSoundSystem/Engine")->get<rb::EngineSoundPlayer>();
            for (auto& l : p->layers)
                if (l.clip && std::find(seen.begin(), seen.end(), l.clip) == seen.end()) {
                    seen.push_back(l.clip);
                    // Two bytes a sample: one second of 44.1 kHz stereo would be 176400 bytes,
                    // about 172 KiB.
                    bytes += l.clip->frames() * static_cast<std::size_t>(l.clip->channels()) * sizeof(std::int16_t);
                }
        }
        st.counters["engineClipKiB"] = static_cast<double>(bytes) / 1024.0;
    }
}

void BM_FleetBaselineSoundOff(benchmark::State& st) { runFleet(st, false); }
void BM_FleetSevenVehiclesWithSound(benchmark::State& st) { runFleet(st, true); }

// The audio system alone for the fleet: hand every voice to OpenAL and mix one 60 Hz frame.
void BM_FleetAudioSyncAndMix(benchmark::State& st) {
    Fleet f(true);
    auto& e = f.rt->engine();
    for (int i = 0; i < 300; ++i) e.frame(1.0 / 60);
    auto* a = e.system<rb::AudioSystem>();
    // From here the loop calls sync and render itself and no engine frame runs, so game logic and
    // physics stay out of the time and the scene stands still as the 300 frames left it.
    a->setAutoRender(false);
    std::vector<float> buf(static_cast<std::size_t>(a->sampleRate() / 60 + 1) * static_cast<std::size_t>(a->channels()));
    long long a0 = rbbench::allocations();
    for (auto _ : st) {
        a->sync();
        a->render(buf.data(), a->sampleRate() / 60);
    }
    st.counters["allocs/frame"] = static_cast<double>(rbbench::allocations() - a0) / static_cast<double>(st.iterations());
}

// Each baseline is registered just before its version with sound, so the two figures to subtract
// are printed together.
BENCHMARK(BM_FrameBaselineNoSound)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame20SourcesAndEngine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AudioSyncAndMix)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FleetBaselineSoundOff)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FleetSevenVehiclesWithSound)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FleetAudioSyncAndMix)->Unit(benchmark::kMicrosecond);

}  // namespace

// A main of its own, because the fixture's scene needs Circler and Revver registered before any
// benchmark runs. Fleet registers the game's types itself.
int main(int argc, char** argv) {
    rb::registerComponent<Circler>("Circler");
    rb::registerComponent<Revver>("Revver");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
