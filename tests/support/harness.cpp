/*
 * Builds a headless runtime on a content and a data folder and drives it by hand, in frames of a
 * fixed length. The constructor creates the runtime, start loads a scene, and the other helpers
 * then step it or reach its nodes by path. Load errors and refused presses are reported as test
 * failures and also returned as false, so callers can stop.
 */
#include "tests/support/harness.h"

#include "runtime/services/ads/ads_system.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "game/register.h"

namespace rbtest {

Harness::Harness(HarnessOptions opt) : opt_(std::move(opt)) {
    if (opt_.dataDir.empty()) {
        temp_ = std::make_unique<TempDir>();
        dataDir_ = temp_->path();
    } else {
        dataDir_ = opt_.dataDir;
    }
    registerGameTypes();
    rb::RuntimeOptions ro;
    ro.contentDir = opt_.contentDir;
    ro.dataDir = dataDir_;
    ro.headless = true;
    ro.seed = opt_.seed;
    std::string err;
    rt_ = rb::Runtime::create(ro, err);
    if (!rt_) throw std::runtime_error(err);
    // The config is copied, its two caps emptied and the copy set again, before any scene starts.
    if (!opt_.adsFrequencyCap) {
        if (rb::AdsSystem* ads = engine().system<rb::AdsSystem>()) {
            rb::AdsConfig c = ads->config();
            c.primary.frequencyCap = {};
            c.video.frequencyCap = {};
            ads->configure(c, {});
        }
    }
}

// The runtime goes first, while temp_ still holds the data folder.
Harness::~Harness() { rt_.reset(); }

bool Harness::startAtMenu() {
    if (!start(0)) return false;
    if (!until([] { return rb::scenes().activeName() == "MainMenu"; }, 20)) return false;
    frame();
    return true;
}

bool Harness::start(int scene) {
    bool ok = engine().start(errors, scene);
    for (auto& e : errors) ADD_FAILURE() << e.str();
    // Load errors count as a failed start even when the engine goes on.
    return ok && errors.empty();
}

void Harness::frame(int n) {
    for (int i = 0; i < n; ++i) engine().frame(opt_.frameDt);
}

void Harness::seconds(double s) {
    // Summed frame times can fall a hair short of s; without the tolerance that would cost an
    // extra frame.
    double end = engine().timeState().unscaledTime() + s - 1e-9;
    while (engine().timeState().unscaledTime() < end) frame();
}

bool Harness::press(const std::string& path) {
    rb::Node* n = node(path);
    if (!n) {
        ADD_FAILURE() << "no node at " << path;
        return false;
    }
    if (!rb::ui().click(*n)) {
        ADD_FAILURE() << "no active, interactable control at " << path;
        return false;
    }
    return true;
}

std::string Harness::text(const std::string& path) {
    rb::Node* n = node(path);
    rb::Text* t = n ? n->get<rb::Text>() : nullptr;
    if (!t) ADD_FAILURE() << "no text at " << path;
    return t ? t->text : std::string();
}

bool Harness::active(const std::string& path) {
    // A missing node reads as inactive, with no failure added, unlike in text().
    rb::Node* n = node(path);
    return n && n->activeInHierarchy();
}

}  // namespace rbtest
