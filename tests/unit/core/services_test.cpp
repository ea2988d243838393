// Every rb::xxx() accessor stops with a message naming itself and the fix when its
// service is not there: before the runtime exists and after it is gone.
#include <gtest/gtest.h>

#include <functional>

#include "platform/analytics.h"
#include "platform/engine.h"
#include "platform/engine/audio.h"
#include "platform/engine/physics.h"
#include "platform/engine/ui.h"
#include "platform/primary_ads.h"
#include "platform/video_ads.h"
#include "runtime/core/engine.h"
#include "runtime/physics/physics_world.h"
#include "runtime/runtime.h"
#include "tests/support/harness.h"
#include "tests/support/temp_dir.h"

namespace {

struct Case {
    const char* message;
    std::function<void()> use;
};

const std::vector<Case>& accessors() {
    static const std::vector<Case> cases = {
        {"rb::time\\(\\) used before Runtime::create", [] { rb::time(); }},
        {"rb::scenes\\(\\) used before Runtime::create", [] { rb::scenes(); }},
        {"rb::app\\(\\) used before Runtime::create", [] { rb::app(); }},
        {"rb::random\\(\\) used before Runtime::create", [] { rb::random(); }},
        {"rb::findNode\\(\\) used before Runtime::create", [] { rb::findNode("/Canvas"); }},
        {"rb::input\\(\\) used before Runtime::create", [] { rb::input(); }},
        {"rb::ui\\(\\) used before Runtime::create", [] { rb::ui(); }},
        {"rb::audio\\(\\) used before Runtime::create", [] { rb::audio(); }},
        {"rb::physics\\(\\) used before Runtime::create", [] { rb::physics(); }},
        {"rb::primaryAds\\(\\) used before Runtime::create", [] { rb::primaryAds(); }},
        {"rb::videoAds\\(\\) used before Runtime::create", [] { rb::videoAds(); }},
        {"rb::analytics\\(\\) used before Runtime::create", [] { rb::analytics(); }},
        {"rb::store\\(\\) used before Runtime::create", [] { rb::store(); }},
    };
    return cases;
}

TEST(ServicesDeathTest, EveryAccessorBeforeTheRuntimeStopsNamingTheFix) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Case& c : accessors()) {
        SCOPED_TRACE(c.message);
        EXPECT_DEATH(c.use(), c.message);
    }
}

TEST(ServicesDeathTest, AccessorsAfterTheRuntimeIsGoneStopToo) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    {
        rbtest::Harness h;
        ASSERT_TRUE(h.start());
        h.frame();
        // While it runs every service answers.
        EXPECT_GE(rb::time().frameCount(), 1u);
        EXPECT_FALSE(rb::audio().hasOutputDevice());
        EXPECT_FLOAT_EQ(rb::physics().gravity().y, -9.81f);
    }
    for (const Case& c : accessors()) {
        SCOPED_TRACE(c.message);
        EXPECT_DEATH(c.use(), c.message);
    }
}

// The services are process-wide: a second runtime would take the first one's components
// over, and the first one's shutdown would then write through freed memory.
TEST(ServicesDeathTest, OneRuntimePerProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    rbtest::TempDir data;
    rb::RuntimeOptions ro;
    ro.headless = true;
    ro.dataDir = data.path();
    {
        rbtest::Harness h;
        ASSERT_TRUE(h.start());
        h.frame();
        std::string err;
        EXPECT_EQ(rb::Runtime::create(ro, err), nullptr);
        EXPECT_NE(err.find("a runtime is already alive"), std::string::npos) << err;
        EXPECT_DEATH(rb::Engine second{rb::EngineConfig{}}, "rb::Engine created while another one is alive");
        EXPECT_DEATH(rb::PhysicsSystem second, "rb::PhysicsSystem created while another one is alive");
        // The first one is untouched and keeps running.
        std::uint64_t before = rb::time().frameCount();
        h.frame();
        EXPECT_EQ(rb::time().frameCount(), before + 1);
    }
    // Once it is gone the next one starts.
    std::string err;
    std::unique_ptr<rb::Runtime> next = rb::Runtime::create(ro, err);
    ASSERT_NE(next, nullptr) << err;
}

}  // namespace
