#include "game/fx/FpsGui.h"

#include <cstdio>
#include <random>

#include "game/fx/FpsText.h"

std::string newGuidText() {
    // Its own generator: the game's seeded one must not shift with how many readouts exist.
    static std::mt19937_64 gen{std::random_device{}()};
    std::uint64_t a = gen(), b = gen();
    a = (a & 0xFFFFFFFFFFFF0FFFull) | 0x4000ull;
    b = (b & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;
    char s[40];
    std::snprintf(s, sizeof s, "%08x-%04x-%04x-%04x-%012llx", unsigned(a >> 32), unsigned((a >> 16) & 0xFFFF),
                  unsigned(a & 0xFFFF), unsigned(b >> 48), static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFull));
    return s;
}

FpsGui::FpsGui() : groupName(newGuidText()) {}

void FpsGui::onStart() {
    started_ = true;
    chained_ = true;
    Execute([this] { CallGui(); }, groupName, kRefreshMs, false);
}

// A readout switched off drops its pending refresh; switched on again it starts a new
// chain, so there is never more than one.
void FpsGui::onDisable() {
    CancelExecute(groupName);
    chained_ = false;
}

void FpsGui::onEnable() {
    if (started_ && !chained_) onStart();
}

void FpsGui::CallGui() {
    if (Text) {
        char buf[48];
        std::size_t n = formatFps(fps, buf, sizeof buf);
        Text->text.assign(buf, n);
    }
    Execute([this] { CallGui(); }, groupName, kRefreshMs, false);
}

void FpsGui::onFrame() {
    step();
    frameCount += 1;
    dt += rb::time().deltaTime();
    float window = 1.0f / updateRate;
    if (dt > window) {
        // Frames over the time they took: the carried-in remainder was a part of the
        // last window's final frame, already counted there.
        fps = static_cast<float>(frameCount) / (dt - carried_);
        frameCount = 0;
        dt -= window;
        if (dt > window) dt = 0;  // one long frame spanned several windows: start afresh
        carried_ = dt;
    }
}

void FpsGui::describe(rb::TypeBuilder<FpsGui>& t) {
    t.field("Text", &FpsGui::Text);
    t.field("frameCount", &FpsGui::frameCount).range(0, 1e9);
    t.field("dt", &FpsGui::dt).range(0, 1e6);
    t.field("fps", &FpsGui::fps).range(0, 1e6);
    t.field("updateRate", &FpsGui::updateRate).range(0.1, 1000);
    t.field("groupName", &FpsGui::groupName);
    t.op("CallGui", &FpsGui::CallGui);
}
