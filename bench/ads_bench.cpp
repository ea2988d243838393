// Per-frame cost of the ad manager and of both simulated networks, and heap
// allocations per frame in steady state: all four banners showing, and a full-screen ad
// on screen. The baseline is the same scene without the ad objects. The Window* cases
// draw the creatives in a real 1280x720 GL context (SDL's offscreen driver on llvmpipe
// when there is no display) and wait for the GPU each frame.
#define RB_COUNT_ALLOCATIONS
#include "bench/alloc_counter.h"
#include "bench/temp_folder.h"
#include "bench/window_bench.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "game/ads/AdsManager.h"
#include "game/register.h"
#include "platform/engine.h"
#include "runtime/render/registry.h"
#include "runtime/render/window.h"
#include "runtime/runtime.h"
#include "runtime/services/ads/ads_overlay.h"
#include "runtime/services/ads/ads_system.h"

namespace {

// The controller fields are absolute node paths into this same tree, so "/AdsManager/Banners" must
// match the root's name and a child's name. Renaming a node means changing both places.
const char* kManager = R"({
  "name": "AdsManager",
  "components": [{
    "type": "AdsManager",
    "bannerViewController": "/AdsManager/Banners",
    "interstitialAdController": "/AdsManager/Interstitial",
    "rewardedAdController": "/AdsManager/Rewarded",
    "appOpenAdController": "/AdsManager/AppOpen",
    "rewardedInterstitialAdController": "/AdsManager/RewardedInterstitial",
    "appOpenId": "b/app-open", "smallBannerId": "b/small", "smallBanner2Id": "b/small-2",
    "smallBannerGamePlayId": "b/gameplay", "largeBannerId": "b/large", "interstitialId": "b/interstitial",
    "rewardVideoId": "b/rewarded", "rewardInterstitialId": "b/rewarded-interstitial",
    "videoNetworkId": "bench-game", "testDevices": ["SIMULATOR"]
  }],
  "children": [
    {"name": "Banners", "components": [{"type": "BannerController"}]},
    {"name": "Interstitial", "components": [{"type": "InterstitialController"}]},
    {"name": "Rewarded", "components": [{"type": "RewardedController"}]},
    {"name": "RewardedInterstitial", "components": [{"type": "RewardedInterstitialController"}]},
    {"name": "AppOpen", "components": [{"type": "AppOpenController"}]}
  ]
})";

// Certain fills and short latencies, so the steady state is reached in a second.
const char* kConfig = R"({
  "primary": {
    "initialization": {"latency": 0.1},
    "banner": {"fill": 1, "latency": 0.1},
    "interstitial": {"fill": 1, "latency": 0.1, "showFailure": 0, "duration": 1000},
    "rewarded": {"fill": 1, "latency": 0.1, "showFailure": 0},
    "rewardedInterstitial": {"fill": 1, "latency": 0.1, "showFailure": 0},
    "appOpen": {"fill": 1, "latency": 0.1, "showFailure": 0}
  },
  "video": {"initialization": {"latency": 0.1},
            "placements": {"video": {"fill": 1, "latency": 0.1, "showFailure": 0, "duration": 1000},
                           "rewardedVideo": {"fill": 1, "latency": 0.1, "showFailure": 0, "rewarded": true}}},
  "autoComplete": false
})";

// Builds a complete small game in a temporary folder and brings it to a steady state before
// anything is measured. A set-up step that fails aborts the program, since timings of a half-built
// scene would look valid and mean nothing.
struct Fixture {
    rbbench::TempFolder dir{"ads"};
    std::unique_ptr<rb::Window> window;
    std::unique_ptr<rb::Runtime> rt;
    explicit Fixture(bool withAds, bool windowed = false) {
        if (windowed) {
            std::string err;
            rb::WindowOptions wo;
            // Waiting for the display would otherwise set the frame time instead of the work being
            // measured.
            wo.vsync = false;
            window = rb::Window::open(wo, err);
            if (!window) std::abort();
            rb::setScreenSize(1280, 720);
        }
        dir.writeContent("scenes/build.json", R"({"scenes": ["scenes/boot.json"]})");
        // Both variants share the Splash node and differ only in the manager appended after it, so
        // the difference between two benchmarks is the cost of the ads.
        dir.writeContent("scenes/boot.json", R"({"name": "Boot", "nodes": [{"name": "Splash"})" +
                                                 (withAds ? std::string(",") + kManager : "") + "]}");
        dir.writeContent("config/ads.json", kConfig);
        registerGameTypes();
        std::string err;
        rt = rb::Runtime::create(dir.options(!windowed), err);
        std::vector<rb::LoadError> errors;
        if (!rt || !rt->engine().start(errors)) std::abort();
        // 120 frames of 1/60 s, far more than the 0.1 s latencies in kConfig need. Start-up
        // allocations fall in here and stay out of the measured loops.
        run(2.0);  // both networks started, start-up loads settled
        if (withAds) {
            AdsManager& m = *AdsManager::Instance;
            m.SmallBannerShow(rb::AdPosition::TopLeft);
            m.SmallBannerShow2(rb::AdPosition::BottomLeft);
            m.SmallBannerShowGamePlay(rb::AdPosition::Top);
            m.LargeBannerShow();
            run(1.0);  // loaded, impressions and paid events delivered
            // Checks each of the four slots, because a banner that did not load would make the
            // frame look cheaper than it is.
            for (int i = 0; i < 4; ++i)
                if (!m.bannerViewController->view(static_cast<rb::BannerSlot>(i)).loaded) std::abort();
        }
    }
    // Game time, not real time: run(0.5) is 30 frames of 1/60 s, played as fast as they can be
    // computed.
    void run(double s) {
        for (int i = 0; i < static_cast<int>(s * 60); ++i) frame();
    }
    void frame() {
        rt->engine().frame(1.0 / 60);
        if (window) glFinish();  // the GPU's work too, not just its submission
    }
    rb::AdsSystem& ads() { return *rt->engine().system<rb::AdsSystem>(); }
    // The runtime goes first, while the window and its GL context still exist. The folder is a
    // member, so it is destroyed after this body.
    ~Fixture() {
        rt.reset();
        window.reset();
    }
};

// a0 must be read after the fixture is built and right before the loop, or set-up would be counted
// as well. Called after the loop, when iterations() is final: 300 allocations over 150 iterations
// are reported as 2 per frame.
void countAllocations(benchmark::State& st, long long a0) {
    st.counters["allocs/frame"] =
        static_cast<double>(rbbench::allocations() - a0) / static_cast<double>(st.iterations());
}

void BM_FrameWithoutAds(benchmark::State& st) {
    Fixture f(false);
    long long a0 = rbbench::allocations();
    // Calls the engine directly instead of f.frame(): without a window there is no GPU work to
    // wait for.
    for (auto _ : st) f.rt->engine().frame(1.0 / 60);
    countAllocations(st, a0);
}
BENCHMARK(BM_FrameWithoutAds)->Unit(benchmark::kMicrosecond);

void BM_FrameManagerAllBanners(benchmark::State& st) {
    Fixture f(true);
    long long a0 = rbbench::allocations();
    for (auto _ : st) f.rt->engine().frame(1.0 / 60);
    countAllocations(st, a0);
}
BENCHMARK(BM_FrameManagerAllBanners)->Unit(benchmark::kMicrosecond);

// The simulations' own step (both networks, the screen, event delivery), alone.
void BM_NetworksStepAllBanners(benchmark::State& st) {
    // Only these two calls of the ad system are timed. The rest of the engine stands still, so
    // comparing this with the whole-frame case shows how much of the cost is the simulation's.
    Fixture f(true);
    rb::AdsSystem& ads = f.ads();
    long long a0 = rbbench::allocations();
    for (auto _ : st) {
        ads.readInput();
        ads.endFrame();
    }
    countAllocations(st, a0);
}
BENCHMARK(BM_NetworksStepAllBanners)->Unit(benchmark::kMicrosecond);

void BM_FrameInterstitialOnScreen(benchmark::State& st) {
    Fixture f(true);
    AdsManager::Instance->ShowInterstitialAd();
    // Half a second of frames gives the ad time to appear, and the check then confirms that it
    // did. Without it the loop could time a frame with banners alone.
    f.run(0.5);
    if (!f.ads().showing().active) std::abort();
    long long a0 = rbbench::allocations();
    for (auto _ : st) f.rt->engine().frame(1.0 / 60);
    countAllocations(st, a0);
    // The library chooses how many frames the loop runs, so this confirms that the ad was still up
    // at the end.
    if (!f.ads().showing().active) std::abort();
}
BENCHMARK(BM_FrameInterstitialOnScreen)->Unit(benchmark::kMicrosecond);

void BM_FrameVideoOnScreen(benchmark::State& st) {
    Fixture f(true);
    AdsManager::Instance->ShowAd();
    f.run(0.5);
    if (!f.ads().showing().active) std::abort();
    long long a0 = rbbench::allocations();
    for (auto _ : st) f.rt->engine().frame(1.0 / 60);
    countAllocations(st, a0);
}
BENCHMARK(BM_FrameVideoOnScreen)->Unit(benchmark::kMicrosecond);

// ---- drawn in a window ----

void windowFrames(benchmark::State& st, Fixture& f) {
    // The count starts here, after the caller has built the fixture and put up its ad. f.frame()
    // is used so that each iteration includes the glFinish.
    long long a0 = rbbench::allocations();
    for (auto _ : st) f.frame();
    countAllocations(st, a0);
}

void BM_WindowFrameWithoutAds(benchmark::State& st) {
    Fixture f(false, true);
    windowFrames(st, f);
}
// At least two seconds of measuring, so that the average covers many frames even though a drawn
// frame is slow.
BENCHMARK(BM_WindowFrameWithoutAds)->Unit(benchmark::kMicrosecond)->MinTime(2);

void BM_WindowFrameAllBanners(benchmark::State& st) {
    Fixture f(true, true);
    // Without an overlay there would be no creatives in the frame, and the result would say
    // nothing about drawing them.
    if (!f.ads().overlay()) std::abort();
    windowFrames(st, f);
}
BENCHMARK(BM_WindowFrameAllBanners)->Unit(benchmark::kMicrosecond)->MinTime(2);

void BM_WindowFrameVideoOnScreen(benchmark::State& st) {
    Fixture f(true, true);
    AdsManager::Instance->ShowAd();
    f.run(0.5);
    if (!f.ads().showing().active) std::abort();
    windowFrames(st, f);
    if (!f.ads().showing().active) std::abort();  // the window waits for the player
}
BENCHMARK(BM_WindowFrameVideoOnScreen)->Unit(benchmark::kMicrosecond)->MinTime(2);

// The creatives following the networks (banners placed, countdown, progress), alone.
void BM_OverlaySyncVideoAndBanners(benchmark::State& st) {
    // Windowed because the overlay is what is being measured, and it is dereferenced below. The
    // fixture's banners are already up, and the video is added to them.
    Fixture f(true, true);
    AdsManager::Instance->ShowAd();
    f.run(0.5);
    rb::AdsOverlay& o = *f.ads().overlay();
    long long a0 = rbbench::allocations();
    // The engine is not stepped between calls, so every sync() meets the same banners and the same
    // ad; the result is the cost of following a screen that does not change.
    for (auto _ : st) o.sync();
    countAllocations(st, a0);
}
BENCHMARK(BM_OverlaySyncVideoAndBanners)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return rbbench::windowBenchMain(argc, argv); }
