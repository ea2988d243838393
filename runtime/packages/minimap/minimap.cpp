/*
 * Keeps a list of enabled icons and, after each frame, draws them as UI markers over a top-down
 * camera view. Icons add themselves on enable and leave on disable or destroy, so the list holds
 * plain pointers it does not own. The view moves its camera above the target, turns each visible
 * icon's world position into an offset from the map's centre, and gives it the next marker from a
 * pool that grows but never shrinks. Markers carry no tie to an icon: they are dealt out afresh
 * each pass.
 */
#include "platform/minimap.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/render.h"
#include "platform/engine/ui.h"

namespace rb {

namespace {
// Icons that are enabled on an active object; the view draws the ones not hidden.
std::vector<MinimapIcon*>& icons() {
    static std::vector<MinimapIcon*> list = [] {
        std::vector<MinimapIcon*> v;
        v.reserve(64);
        return v;
    }();
    return list;
}
void unlist(MinimapIcon* i) { std::erase(icons(), i); }

Vec3 flatForward(const Node& n) {
    Vec3 f = n.forward();
    f.y = 0;
    // Looking straight up or down leaves no horizontal part to normalize, so the heading falls
    // back to +z.
    return f.lengthSq() > 1e-8f ? f.normalized() : Vec3{0, 0, 1};
}
}  // namespace

void MinimapIcon::describe(TypeBuilder<MinimapIcon>& t) {
    t.field("color", &MinimapIcon::color);
    t.field("size", &MinimapIcon::size).range(1, 400);
    t.field("hidden", &MinimapIcon::hidden);
    t.field("clampToEdge", &MinimapIcon::clampToEdge);
    t.op("Hide", &MinimapIcon::Hide);
    t.op("Show", &MinimapIcon::Show);
    t.op("hide", &MinimapIcon::hide);
}

void MinimapIcon::onEnable() {
    // A second entry would use up two markers for one icon.
    if (std::find(icons().begin(), icons().end(), this) == icons().end()) icons().push_back(this);
}
void MinimapIcon::onDisable() { unlist(this); }
void MinimapIcon::onDestroy() { unlist(this); }

void MinimapView::describe(TypeBuilder<MinimapView>& t) {
    t.field("target", &MinimapView::target);
    t.field("frame", &MinimapView::frame);
    t.field("height", &MinimapView::height).range(1, 10000);
    t.field("viewSize", &MinimapView::viewSize).range(1, 10000);
    t.field("turnWithTarget", &MinimapView::turnWithTarget);
}

void registerMinimapTypes() {
    registerComponent<MinimapIcon>("MinimapIcon");
    registerComponent<MinimapView>("MinimapView");
}

void MinimapView::onEnable() {
    if (frame) frame->setActive(true);
}

void MinimapView::onStart() {
    // One marker for every icon in the scene, enabled or not, so icons switched on later
    // (traffic let in during a run) find theirs made.
    std::vector<MinimapIcon*> all;
    findComponents(all, true);
    ensureMarkers(all.size());
}

void MinimapView::ensureMarkers(std::size_t count) {
    // The frame's first child is the marker prototype; the rest are its clones.
    if (!frame || frame->childCount() == 0) return;
    Node* proto = frame->child(0);
    // At least one, so the prototype itself joins the pool and is hidden even when there are no
    // icons.
    count = std::max<std::size_t>(count, 1);
    while (markers_.size() < count) {
        Node* m = markers_.empty() ? proto : clone(*proto, frame);
        m->setActive(false);
        markers_.push_back(m);
    }
}

// Fills out even for a point beyond the map, because onAfterFrame needs that offset to pull the
// icon to the edge.
bool MinimapView::mapPoint(Vec3 world, Vec2& out) const {
    out = {0, 0};
    if (!target || !frame) return false;
    auto* rt = frame->get<RectTransform>();
    if (!rt || rt->rect().h <= 0) return false;
    Vec3 d = world - target->position();
    Vec3 f = turnWithTarget ? flatForward(*target) : Vec3{0, 0, 1};
    // Forward turned a quarter to the right: heading +z gives +x, heading +x gives -z.
    Vec3 r{f.z, 0, -f.x};
    // viewSize is half the visible height, as in the camera's orthographicSize. With a rect 200
    // high and viewSize 50, k is 2, so a point 10 ahead lands 20 up.
    float k = rt->rect().h * 0.5f / viewSize;  // canvas units per world unit
    out = {(d.x * r.x + d.z * r.z) * k, (d.x * f.x + d.z * f.z) * k};
    return std::fabs(out.x) <= rt->rect().w * 0.5f && std::fabs(out.y) <= rt->rect().h * 0.5f;
}

void MinimapView::onAfterFrame() {
    drawn_ = 0;
    if (!target) return;
    // The camera: straight down over the target, its heading pointing up the map.
    Vec3 p = target->position();
    float yaw = 0;
    if (turnWithTarget) {
        Vec3 f = flatForward(*target);
        yaw = std::atan2(f.x, f.z) * kRad2Deg;
    }
    node().setPosition(p + Vec3{0, height, 0});
    node().setRotation(Quat::euler(90, yaw, 0));
    if (auto* cam = node().get<Camera>()) {
        cam->orthographic = true;
        cam->orthographicSize = viewSize;
        // Reaches height + 50 below the target: at height 100 the far plane is 250 away.
        cam->farClip = height * 2 + 50;
        if (frame)
            if (auto* rt = frame->get<RectTransform>()) {
                cam->viewportPosition = rt->anchorMin;
                cam->viewportSize = {rt->anchorMax.x - rt->anchorMin.x, rt->anchorMax.y - rt->anchorMin.y};
            }
    }

    if (markers_.size() < icons().size()) ensureMarkers(icons().size());
    std::size_t used = 0;
    for (MinimapIcon* icon : icons()) {
        // The pool stays short when the frame is missing or has no prototype child.
        if (used >= markers_.size()) break;
        if (!icon->visible()) continue;
        Vec2 at;
        if (!mapPoint(icon->node().position(), at)) {
            auto* frt = frame ? frame->get<RectTransform>() : nullptr;
            if (!icon->clampToEdge || !frt || frt->rect().h <= 0) continue;
            // Pulled in along its direction until it sits on the map's edge.
            const Rect& r = frt->rect();
            float hw = r.w * 0.5f - icon->size * 0.5f, hh = r.h * 0.5f - icon->size * 0.5f;
            // The tighter axis sets the scale for both, which keeps the direction. On a 200 by 200
            // map with size 20, (200, 50) gets k = 0.45 and lands at (90, 22.5).
            float k = std::min(std::fabs(at.x) > 1e-3f ? hw / std::fabs(at.x) : 1e9f,
                               std::fabs(at.y) > 1e-3f ? hh / std::fabs(at.y) : 1e9f);
            // An icon as large as the map or larger leaves no room inside the edge and is skipped.
            if (!(k > 0) || !std::isfinite(k)) continue;
            at = {at.x * k, at.y * k};
        }
        Node* m = markers_[used++];
        if (auto* rt = m->get<RectTransform>()) {
            rt->anchorMin = rt->anchorMax = {0.5f, 0.5f};
            rt->position = at;
            rt->size = {icon->size, icon->size};
        }
        if (auto* img = m->get<Image>()) img->color = icon->color;
        if (!m->activeSelf()) m->setActive(true);
    }
    // Used markers are packed at the front, so everything after them is left over from an earlier
    // pass.
    for (std::size_t i = used; i < markers_.size(); ++i)
        if (markers_[i]->activeSelf()) markers_[i]->setActive(false);
    drawn_ = static_cast<int>(used);
}

void MinimapView::onDisable() {
    for (Node* m : markers_)
        if (m) m->setActive(false);
    if (frame) frame->setActive(false);
}

}  // namespace rb
