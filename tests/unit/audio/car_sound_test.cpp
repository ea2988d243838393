// The vehicles' sounds as a player hears them: a shipped vehicle from its template on
// real ground, driven through its controller, its output rendered on the mono loopback
// device and measured.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "game/flow/SaveData.h"
#include "game/vehicle/CarController.h"
#include "game/vehicle/CarDamage.h"
#include "game/vehicle/CarSoundSystem.h"
#include "game/vehicle/DriverInput.h"
#include "tests/support/wheel_rig.h"
#include "tests/unit/audio/audio_fixture.h"

struct CarControllerAccess {
    static void setCarRpm(CarController& c, float v) { c.carRpm_ = v; }
};

namespace {

namespace fs = std::filesystem;
using audiotest::kRate;

struct Relay final : DriverInput {
    DriverRelay r;
    DriverRelay relay() const override { return r; }
};

// Firings per crank turn of each shipped family (tools/make_clips.cpp).
int firingsPerTurn(const std::string& clip) {
    if (clip.find("petrol_big") != std::string::npos) return 4;
    if (clip.find("diesel") != std::string::npos) return 3;
    return 2;
}

// The rate at which the sound repeats, searched between lo and hi Hz: the lag of the best
// autocorrelation. For an engine it is the crank's cycle (its half-order beat), which
// the firings and their harmonics all repeat within.
double repeatRate(const std::vector<float>& s, double lo, double hi) {
    const int minLag = static_cast<int>(kRate / hi), maxLag = static_cast<int>(kRate / lo);
    const std::size_t n = s.size() - static_cast<std::size_t>(maxLag);
    std::vector<double> r(static_cast<std::size_t>(maxLag) + 1, 0.0);
    double best = -1;
    int bestLag = 0;
    for (int lag = minLag; lag <= maxLag; ++lag) {
        double acc = 0, e0 = 0, e1 = 0;
        for (std::size_t i = 0; i < n; ++i) {
            acc += static_cast<double>(s[i]) * s[i + lag];
            e0 += static_cast<double>(s[i]) * s[i];
            e1 += static_cast<double>(s[i + lag]) * s[i + lag];
        }
        r[lag] = e0 > 0 && e1 > 0 ? acc / std::sqrt(e0 * e1) : 0;
        if (r[lag] > best) best = r[lag], bestLag = lag;
    }
    return bestLag ? static_cast<double>(kRate) / bestLag : 0;
}

// One shipped vehicle on a 3 km square of ground, an ear above it, no music.
class CarOnGround {
public:
    // carComponents: more components on the car node (a traffic driver, say).
    explicit CarOnGround(int vehicle, const std::string& surface = "dirt", const std::string& carComponents = "",
                         float height = 1.2f)
        : content_(std::map<std::string, std::string>{{"scenes/build.json", R"({"scenes": ["scenes/c.json"]})"}}) {
        const fs::path src = RB_CONTENT;
        for (const char* d : {"templates/vehicles", "materials/vehicles", "meshes/vehicles", "templates/audio", "audio"}) {
            fs::create_directories(fs::path(content_.path()) / d);
            fs::copy(src / d, fs::path(content_.path()) / d, fs::copy_options::recursive);
        }
        fs::create_directories(fs::path(content_.path()) / "meshes");
        for (const char* m : {"meshes/box.json", "meshes/wedge.json", "meshes/cylinder.json"})
            fs::copy_file(src / m, fs::path(content_.path()) / m);
        char name[64];
        std::snprintf(name, sizeof name, "templates/vehicles/vehicle%02d.json", vehicle);
        content_.write("scenes/c.json", std::string(R"({"name": "C", "nodes": [)") + wheeltest::slopeGround(0, 0, surface) +
                                            R"(, {"name": "Ears", "position": [0, 3, -6], "components": [{"type": "AudioListener"}]})" +
                                            R"(, {"name": "Car", "template": ")" + name + R"(", "position": [0, )" + std::to_string(height) + R"(, 0])" +
                                            (carComponents.empty() ? "" : R"(, "components": [)" + carComponents + "]") + "}]}");
        relay_.r.isMobile = true;
        DriverInput::current = &relay_;
        SaveData::IsGameCompleted = SaveData::IsGameFailed = false;
        SaveData::Mode_Selected = 0;
        rb::AudioSystem::defaultOptions().loopbackChannels = 1;
        rb::AudioSystem::defaultOptions().loopbackRate = kRate;
        rbtest::HarnessOptions o;
        o.contentDir = content_.path();
        h_ = std::make_unique<rbtest::Harness>(o);
        sys_ = h_->engine().system<rb::AudioSystem>();
        sys_->setAutoRender(false);
    }
    ~CarOnGround() {
        h_.reset();
        DriverInput::current = nullptr;
        SaveData::IsGameCompleted = SaveData::IsGameFailed = false;
        rb::AudioSystem::defaultOptions() = {};
    }
    bool start() {
        if (!h_->start()) return false;
        rb::time().setFixedDeltaTime(1.0f / 60.0f);
        cc = h_->node("/Car")->get<CarController>();
        sound = h_->node("/Car/CarSoundSystem")->get<CarSoundSystem>();
        drive = h_->node("/Car/DriveSounds")->get<CarDriveSounds>();
        return cc && sound && drive && sound->RC;
    }
    // Game frames with their sound mixed as they pass (so sound and game share a clock).
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            h_->frame();
            sys_->render(scratch_.data(), kRate / 60);
        }
    }
    std::vector<float> listen(double seconds) {
        h_->frame();
        std::vector<float> drop(kRate / 20);
        sys_->render(drop.data(), static_cast<int>(drop.size()));
        std::vector<float> out(static_cast<std::size_t>(seconds * kRate));
        sys_->render(out.data(), static_cast<int>(out.size()));
        return out;
    }
    rbtest::Harness& h() { return *h_; }
    Relay& relay() { return relay_; }
    rb::AudioMixer& mixer() {
        std::string err;
        return *dynamic_cast<rb::AudioMixer*>(h_->engine().loadAsset("AudioMixer", "audio/mixer.json", err));
    }
    // The crank's cycle rate at an engine rpm for this vehicle's family: half its firing
    // rate (its partials are whole multiples of that).
    double expectedRate(float rpm) const { return rpm * firingsPerTurn(sound->RC->layers[0].clip->path()) / 120.0; }
    // What the output repeats at, looked for within 0.7 to 1.4 times the rate the engine
    // should have: a sound pitched 6% off already fails the tests below.
    double cycleRateNow() { return cycleRateNear(sound->RC->engineRpm); }
    double cycleRateNear(float rpm) {
        double e = expectedRate(rpm);
        return repeatRate(listen(0.3), e * 0.7, e * 1.4);
    }

    CarController* cc = nullptr;
    CarSoundSystem* sound = nullptr;
    CarDriveSounds* drive = nullptr;

private:
    rbtest::ContentDir content_;
    Relay relay_;
    std::unique_ptr<rbtest::Harness> h_;
    rb::AudioSystem* sys_ = nullptr;
    std::vector<float> scratch_ = std::vector<float>(kRate / 60 + 1);
};

// Sets carRpm so that the vehicle's engine turns at rpm.
void CControlRpm(CarOnGround& car, float rpm) { CarControllerAccess::setCarRpm(*car.cc, rpm / car.sound->accelerationSpeed); }

}  // namespace

TEST(CarSound, EngineIdlesAtRestRisesWithSpeedAndReachesItsLimitOnlyNearTopSpeed) {
    CarOnGround car(0);  // the cheapest: small petrol, limit at 28 m/s
    ASSERT_TRUE(car.start());
    car.frames(120);     // settled on its springs
    CarSoundSystem& s = *car.sound;
    EXPECT_EQ(s.rpm, s.idle);
    EXPECT_EQ(s.idle, 900);
    EXPECT_EQ(s.maxRPM, 7200);
    double rest = car.cycleRateNow();
    EXPECT_NEAR(rest, car.expectedRate(s.idle), car.expectedRate(s.idle) * 0.05);

    const float top = 28;
    car.relay().r.isRace = true;
    double lastRate = rest;
    float lastRpm = s.rpm;
    for (float frac : {0.25f, 0.5f, 0.75f, 0.9f}) {
        ASSERT_TRUE(car.h().until([&] { return car.cc->velocity() >= frac * top; }, 60)) << frac;
        double rate = car.cycleRateNow();
        std::printf("%4.1f m/s: engine %5.0f rpm, cycle %5.1f Hz\n", car.cc->velocity(), s.rpm, rate);
        EXPECT_GT(s.rpm, lastRpm) << "at " << frac << " of top speed";
        EXPECT_GT(rate, lastRate * 1.05) << "at " << frac << " of top speed";
        EXPECT_NEAR(rate, car.expectedRate(s.rpm), car.expectedRate(s.rpm) * 0.06) << "at " << frac << " of top speed";
        EXPECT_LT(s.rpm, s.maxRPM) << "no limit yet at " << frac << " of top speed";
        lastRate = rate;
        lastRpm = s.rpm;
    }
    ASSERT_TRUE(car.h().until([&] { return car.cc->velocity() >= top; }, 60));
    car.frames(2);
    EXPECT_EQ(s.rpm, s.maxRPM);
}

TEST(CarSound, EveryVehicleIdlesAtRestAndIsFarFromItsLimitAtTenMetresASecond) {
    // The slowest vehicles reach their limit at 24 m/s, the fastest at 42: at 10 m/s every
    // engine is clear of idle and below 60% of its limit (1000 x carRpm would scream).
    for (int v = 0; v < 15; ++v) {
        CarOnGround car(v);
        ASSERT_TRUE(car.start()) << "vehicle " << v;
        car.frames(90);
        CarSoundSystem& s = *car.sound;
        EXPECT_EQ(s.rpm, s.idle) << "vehicle " << v;
        EXPECT_GT(audiotest::rms(car.listen(0.1)), 0.01) << "vehicle " << v << " idles audibly";
        car.relay().r.isRace = true;
        ASSERT_TRUE(car.h().until([&] { return car.cc->velocity() >= 10; }, 30)) << "vehicle " << v;
        EXPECT_GT(s.rpm, s.idle * 1.1f) << "vehicle " << v;
        EXPECT_LT(s.rpm, s.maxRPM * 0.6f) << "vehicle " << v;
        EXPECT_NEAR(car.cycleRateNow(), car.expectedRate(s.rpm), car.expectedRate(s.rpm) * 0.06) << "vehicle " << v;
    }
}

TEST(CarSound, NegativeCarRpmCountsByItsMagnitudeAndOverTheLimitIsHeld) {
    CarOnGround car(0);
    ASSERT_TRUE(car.start());
    car.frames(30);
    SaveData::IsGameCompleted = true;  // the controller stops updating carRpm
    CarSoundSystem& s = *car.sound;
    struct Case { float carRpm; float rpm; };
    const Case cases[] = {
        {-1000, s.accelerationSpeed * 1000},
        {1000, s.accelerationSpeed * 1000},
        {-100000, s.maxRPM},
        {0, s.idle},
    };
    for (const Case& c : cases) {
        CarControllerAccess::setCarRpm(*car.cc, c.carRpm);
        car.frames(1);
        EXPECT_FLOAT_EQ(s.rpm, c.rpm) << c.carRpm;
        EXPECT_FLOAT_EQ(s.RC->engineRpm, c.rpm) << c.carRpm;
    }
}

// Spectral centroid (Hz) over 10 Hz bins up to 4 kHz: how bright a sound is.
double centroid(const std::vector<float>& s) {
    double num = 0, den = 0;
    for (int f = 10; f <= 4000; f += 10) {
        double re = 0, im = 0, w = 6.283185307179586 * f / kRate;
        for (std::size_t i = 0; i < s.size(); ++i) re += s[i] * std::cos(w * i), im += s[i] * std::sin(w * i);
        double mag = std::sqrt(re * re + im * im);
        num += mag * f;
        den += mag;
    }
    return den > 0 ? num / den : 0;
}

TEST(CarSound, EngineFamiliesSoundDifferentAtTheSameRpm) {
    struct Family { int vehicle; const char* name; double cycle; double centroid; };
    Family f[] = {{0, "small petrol", 0, 0}, {1, "big petrol", 0, 0}, {2, "diesel", 0, 0}};
    for (Family& fam : f) {
        CarOnGround car(fam.vehicle);
        ASSERT_TRUE(car.start());
        car.drive->node().setActive(false);
        car.frames(30);
        SaveData::IsGameCompleted = true;  // carRpm stays as set
        CControlRpm(car, 3000);
        car.frames(10);
        ASSERT_FLOAT_EQ(car.sound->rpm, 3000) << fam.name;
        auto out = car.listen(0.3);
        fam.cycle = car.cycleRateNow();
        EXPECT_NEAR(fam.cycle, car.expectedRate(3000), car.expectedRate(3000) * 0.06) << fam.name;
        fam.centroid = centroid(out);
        std::printf("%-12s at 3000 rpm: cycle %5.1f Hz, centroid %5.0f Hz\n", fam.name, fam.cycle, fam.centroid);
    }
    for (int a = 0; a < 3; ++a)
        for (int b = a + 1; b < 3; ++b) {
            bool pitch = std::fabs(f[a].cycle - f[b].cycle) > 0.2 * std::min(f[a].cycle, f[b].cycle);
            bool colour = std::fabs(f[a].centroid - f[b].centroid) > 0.15 * std::min(f[a].centroid, f[b].centroid);
            EXPECT_TRUE(pitch || colour) << f[a].name << " and " << f[b].name << " sound alike";
        }
}

TEST(CarSound, GarageExhibitIsSilentEveryFrame) {
    CarOnGround car(5);
    ASSERT_TRUE(car.start());
    car.cc->garageMode = true;  // as the showroom sets it before the first frame
    rb::Node& engine = car.sound->RC->node();
    for (int i = 0; i < 20; ++i) {
        if (i == 10) engine.setActive(true);  // whoever switches it on, the next frame undoes it
        auto out = car.listen(0.05);
        EXPECT_FALSE(engine.activeSelf()) << "frame " << i;
        EXPECT_LT(audiotest::peak(out), 1e-6) << "frame " << i;
    }
}

TEST(CarSound, WreckAndFinishSilenceTheEngineWithinAFrame) {
    for (const char* end : {"wreck", "finish"}) {
        CarOnGround car(1);
        ASSERT_TRUE(car.start());
        car.frames(60);
        ASSERT_GT(audiotest::rms(car.listen(0.2)), 0.02) << end << ": the engine runs before";
        auto* damage = car.h().node("/Car")->get<CarDamage>();
        ASSERT_NE(damage, nullptr);
        if (std::string(end) == "wreck") damage->impact(60);  // 120 damage
        else {
            rb::Node volume("finish");
            damage->trigger(volume);
        }
        EXPECT_FALSE(car.sound->node().activeInHierarchy()) << end;
        // The engine alone: the crash of the wreck and the tyres of the still-rolling car
        // are the drive sounds', which outlive the engine.
        car.drive->node().setActive(false);
        EXPECT_LT(audiotest::peak(car.listen(0.2)), 1e-6) << end;
    }
}

TEST(CarSound, EngineOffWindsTheRpmDown) {
    CarOnGround car(2);  // diesel
    ASSERT_TRUE(car.start());
    car.relay().r.isRace = true;
    ASSERT_TRUE(car.h().until([&] { return car.cc->velocity() >= 15; }, 60));
    car.drive->node().setActive(false);  // a coasting car's tyres still rumble
    CarSoundSystem& s = *car.sound;
    const float before = s.RC->engineRpm;
    const double rateBefore = car.cycleRateNow();
    s.FinishDedect__OnFinishLine();
    car.frames(60);  // one second: the rpm keeps (1 - 1/60)^60 of itself
    EXPECT_NEAR(s.RC->engineRpm, before * std::pow(1 - 1 / 60.0f, 61), before * 0.02f);
    EXPECT_GT(s.rpm, s.RC->engineRpm) << "rpm keeps its last value";
    // The player's rpm is read before the frame that listen() runs, hence one more step.
    const float now = s.RC->engineRpm * (1 - 1 / 60.0f);
    EXPECT_NEAR(car.cycleRateNow(), rateBefore * now / before, rateBefore * now / before * 0.06);
    car.frames(600);
    EXPECT_LT(s.RC->engineRpm, 1);
    EXPECT_LT(audiotest::rms(car.listen(0.2)), 1e-3) << "wound down to silence";
}

TEST(CarSound, TheGamePausedHoldsTheVehicleSounds) {
    CarOnGround car(0);
    ASSERT_TRUE(car.start());
    car.frames(30);
    ASSERT_GT(audiotest::rms(car.listen(0.2)), 0.02);
    rb::time().setTimeScale(0);
    EXPECT_LT(audiotest::peak(car.listen(0.2)), 1e-6);
    rb::time().setTimeScale(1);
    EXPECT_GT(audiotest::rms(car.listen(0.2)), 0.02);
}

TEST(DriveSounds, ImpactAndSkidAtFullLockOnDirtAreHeardAndFollowTheSoundsGroup) {
    CarOnGround car(0, "dirt");
    ASSERT_TRUE(car.start());
    car.frames(60);
    car.sound->node().setActive(false);  // the engine out of the way
    EXPECT_LT(audiotest::rms(car.listen(0.2)), 1e-3) << "at rest the tyres are quiet";

    car.drive->onImpact(4);
    double impact4 = audiotest::rms(car.listen(0.15));
    EXPECT_GT(impact4, 0.01) << "an impact of 4 is heard";
    car.frames(60);
    car.drive->onImpact(30);
    EXPECT_GT(audiotest::rms(car.listen(0.15)), impact4 * 1.5) << "a harder one is louder";
    car.frames(60);
    car.drive->onImpact(3.4f);
    EXPECT_LT(audiotest::rms(car.listen(0.15)), 1e-3) << "below 4 no impact";

    car.relay().r.isRace = true;
    ASSERT_TRUE(car.h().until([&] { return car.cc->velocity() >= 14; }, 60));
    car.relay().r.isRace = false;
    car.relay().r.LR = 1;  // full lock
    car.frames(20);
    EXPECT_GT(car.drive->skidLevel(), 0.3f);
    double skid = audiotest::rms(car.listen(0.2));
    EXPECT_GT(skid, 0.02) << "the skid is heard";
    car.drive->node().setActive(false);
    EXPECT_LT(audiotest::peak(car.listen(0.1)), 1e-6);
    car.drive->node().setActive(true);
    car.frames(10);
    EXPECT_GT(audiotest::rms(car.listen(0.2)), skid * 0.5) << "shown again, the loops run again";

    car.mixer().setFloat("sounds", rb::kSilentDb);
    car.drive->onImpact(30);
    EXPECT_LT(audiotest::peak(car.listen(0.2)), 1e-6) << "\"sounds\" at -80 dB silences skid and impact";
}

TEST(DriveSounds, TrafficIsPlacedAndThePlayerIsNot) {
    // The ear is 6.7 units from the car: a placed sound there is quieter than beside it.
    double level[2] = {};
    for (int traffic = 0; traffic < 2; ++traffic) {
        CarOnGround car(0, "dirt", traffic ? R"({"type": "CarAIDriver"})" : "");
        ASSERT_TRUE(car.start());
        car.frames(2);
        EXPECT_EQ(car.sound->RC->spatial, traffic == 1);
        EXPECT_EQ(car.drive->skid->spatial, traffic == 1);
        EXPECT_EQ(car.drive->impact->spatial, traffic == 1);
        level[traffic] = audiotest::rms(car.listen(0.3));
    }
    EXPECT_GT(level[0], 0.02);
    EXPECT_LT(level[1], level[0] * 0.8) << "traffic fades with distance";
}

TEST(DriveSounds, ASpringReachingItsStopKnocks) {
    // Dropped from 3.5 m the springs run out of travel on landing; standing, they do not.
    CarOnGround car(0, "dirt", "", 3.5f);
    ASSERT_TRUE(car.start());
    car.sound->node().setActive(false);
    bool bottomed = false, knocked = false;
    for (int i = 0; i < 120 && !knocked; ++i) {
        car.frames(1);
        for (const _Wheel& w : car.cc->wheels()) bottomed |= w.wc->isBottomedOut();
        knocked |= car.drive->knock->isPlaying();
    }
    EXPECT_TRUE(bottomed);
    EXPECT_TRUE(knocked);
    EXPECT_GT(audiotest::rms(car.listen(0.1)), 0.01) << "the knock is heard";
    car.frames(180);  // settled
    for (int i = 0; i < 120; ++i) {
        car.frames(1);
        EXPECT_FALSE(car.drive->knock->isPlaying()) << "standing still, frame " << i;
    }
}

TEST(DriveSounds, GroundRumbleGrowsWithSpeedAndFollowsTheGroundKind) {
    struct Case { const char* surface; float level; };
    Case cases[] = {{"tarmac", 0}, {"mud", 0}, {"dirt", 0}, {"rock", 0}};
    for (Case& c : cases) {
        CarOnGround car(3, c.surface);
        ASSERT_TRUE(car.start());
        car.sound->node().setActive(false);
        car.frames(60);
        EXPECT_LT(car.drive->rumbleLevel(), 0.01f) << c.surface << " at rest";
        car.relay().r.isRace = true;
        ASSERT_TRUE(car.h().until([&] { return car.cc->velocity() >= 8; }, 30)) << c.surface;
        car.frames(30);
        c.level = car.drive->rumbleLevel();
        EXPECT_GT(audiotest::rms(car.listen(0.2)), 0.005) << c.surface << " heard";
    }
    // Smooth tarmac hums least, loose rock rattles most.
    for (int i = 1; i < 4; ++i) EXPECT_GT(cases[i].level, cases[i - 1].level) << cases[i].surface;
}

TEST(DriveSounds, ThePlayersReverseGearClunksInAndOut) {
    for (int traffic = 0; traffic < 2; ++traffic) {
        CarOnGround car(0, "dirt", traffic ? R"({"type": "CarAIDriver"})" : "");
        ASSERT_TRUE(car.start());
        car.sound->node().setActive(false);
        car.frames(30);
        EXPECT_FALSE(car.drive->gear->isPlaying()) << "no clunk for the gear the run starts in";
        for (bool reverse : {true, false}) {
            car.relay().r._gear_status = reverse;
            car.frames(1);
            EXPECT_EQ(car.drive->gear->isPlaying(), traffic == 0) << "reverse " << reverse << ", traffic " << traffic;
            if (traffic == 0) {
                EXPECT_GT(audiotest::peak(car.listen(0.1)), 0.02) << "heard over a standing car";
            }
            car.frames(30);
        }
    }
}
