/*
 * Passes opened links to the system through SDL in a windowed run, and lets a script print the
 * links the engine has recorded.
 */
#include "runtime/services/links.h"

#include <SDL.h>

#include <string>

#include "runtime/services/script.h"

namespace rb {

void installLinkOpener(Engine& e) {
    if (e.headless()) return;
    e.urlOpener = [](std::string_view url) {
        // SDL needs a terminated string, which a string_view does not promise.
        std::string u(url);
        // SDL reports success once the opener has started, not whether anything opened.
        if (SDL_OpenURL(u.c_str()) != 0) logWarn("links", "cannot open " + u + ": " + SDL_GetError());
    };
}

void registerLinkProbes() {
    registerScriptProbe("links", [](const ScriptContext& c) {
        std::string list = "[";
        for (const std::string& u : Engine::current()->openedUrls) {
            // A length above 1 means an entry already follows the bracket.
            if (list.size() > 1) list += ",";
            list += jsonQuote(u);
        }
        c.probe("links", "\"links\":" + list + "]");
        return true;
    });
}

}  // namespace rb
