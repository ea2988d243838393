#pragma once
// Building UI nodes in code, for the runtime's own overlays (ad creatives, the share
// sheet) that cannot come from scene files: the game itself never builds panels.
#include "platform/engine/scene.h"
#include "platform/engine/ui.h"

namespace rb::uibuild {

inline void place(RectTransform& rt, Vec2 aMin, Vec2 aMax, Vec2 pivot, Vec2 pos, Vec2 size) {
    rt.anchorMin = aMin;
    rt.anchorMax = aMax;
    rt.pivot = pivot;
    rt.position = pos;
    rt.size = size;
}

// A child with its rectangle; the parent owns it.
inline Node* make(Node& parent, const char* name, bool active = true) {
    Node* n = new Node(name);
    n->setActive(active);
    n->setParent(&parent, false);
    n->add<RectTransform>();
    return n;
}

inline RectTransform& rt(Node& n) { return *n.get<RectTransform>(); }

inline Image& image(Node& n, Color c, bool raycast = false) {
    Image& im = n.add<Image>();
    im.color = c;
    im.raycastTarget = raycast;
    return im;
}

}  // namespace rb::uibuild
