// at T drag PATH DX DY SECONDS: one finger goes down on the centre of the control at
// PATH, moves DX, DY window pixels (y up) at an even speed over SECONDS of unscaled
// time, and lifts. The touches go through the input state, so the UI presses and
// releases the control and the game reads the moving finger, as with a real touch.
#include <cstdlib>
#include <memory>

#include "platform/engine/ui.h"
#include "runtime/input/input_state.h"
#include "runtime/services/script.h"

namespace rb {

namespace {

struct Drag {
    Vec2 start, move, last;
    double t0 = 0, seconds = 0;
    int stage = 0;  // 0 moving, 1 lifted (ended touch reported), 2 done
};

}  // namespace

void registerDragScriptVerb() {
    registerScriptVerb("drag", [](const ScriptContext& c) {
        const auto& w = c.line.words;
        double dx, dy, secs;
        if (w.size() != 5 || !scriptNumber(w[2], dx) || !scriptNumber(w[3], dy) || !scriptNumber(w[4], secs) || secs < 0) {
            c.fail("expected: drag PATH DX DY SECONDS");
            return false;
        }
        Node* n = findNode(w[1]);
        if (!n || !n->activeInHierarchy()) {
            c.fail("no active node at " + w[1]);
            return false;
        }
        InputState* in = Engine::current()->system<InputState>();
        auto d = std::make_shared<Drag>();
        d->start = d->last = ui().screenRect(*n).center();
        d->move = {static_cast<float>(dx), static_cast<float>(dy)};
        d->t0 = time().unscaledTime();
        d->seconds = secs;
        Touch t;
        t.id = 0;
        t.position = d->start;
        t.phase = TouchPhase::Began;
        in->setTouches({t});
        continueScript([d, in] {
            Touch t;
            t.id = 0;
            if (d->stage == 1) {
                in->setTouches({});
                return false;
            }
            double u = d->seconds > 0 ? (time().unscaledTime() - d->t0) / d->seconds : 1;
            if (u >= 1) u = 1;
            Vec2 p = d->start + d->move * static_cast<float>(u);
            t.position = p;
            t.delta = p - d->last;
            d->last = p;
            t.phase = u >= 1 && t.delta.x == 0 && t.delta.y == 0 ? TouchPhase::Ended : TouchPhase::Moved;
            if (t.phase == TouchPhase::Ended) d->stage = 1;
            in->setTouches({t});
            return true;
        });
        return true;
    });
}

}  // namespace rb
