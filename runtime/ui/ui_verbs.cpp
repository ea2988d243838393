// Script verbs and probes of the presentation layer: screenshots, the selected object
// and where a control sits on screen.
#include <sstream>

#include "runtime/render/render_system.h"
#include "runtime/services/script.h"
#include "runtime/ui/ui_system.h"

namespace rb {

namespace {
std::string num(float v) {
    std::ostringstream s;
    s << v;
    return s.str();
}
}  // namespace

void registerUiScriptVerbs() {
    // at T screenshot FILE.png: the frame drawn at T, before it is shown.
    registerScriptVerb("screenshot", [](const ScriptContext& c) {
        if (c.line.words.size() != 2) { c.fail("expected 'screenshot FILE'"); return false; }
        RenderSystem* r = RenderSystem::instance();
        if (!r || !r->gpu()) {
            c.fail("screenshot needs a window (run without --headless)");
            return false;
        }
        r->requestScreenshot(c.line.words[1]);
        return true;
    });
    registerScriptProbe("selected", [](const ScriptContext& c) {
        Node* n = ui().selected();
        c.probe("selected", std::string("\"path\":") + (n ? jsonQuote(n->path()) : "null"));
        return true;
    });
    // print rect PATH: the element's rectangle in window pixels.
    registerScriptProbe("rect", [](const ScriptContext& c) {
        if (c.line.words.size() != 3) return false;
        Node* n = findNode(c.line.words[2]);
        if (!n) {
            c.fail("no node at " + c.line.words[2]);
            return true;
        }
        Rect r = ui().screenRect(*n);
        c.probe("rect", "\"path\":" + jsonQuote(c.line.words[2]) + ",\"x\":" + num(r.x) + ",\"y\":" + num(r.y) +
                            ",\"w\":" + num(r.w) + ",\"h\":" + num(r.h));
        return true;
    });
}

}  // namespace rb
