/*
 * Hangs the camera on a mount found by name among the active nodes under the scene roots; with
 * none found, it keeps its parent and pose.
 */
#include "game/cameras/BonnetCam.h"

#include <vector>

namespace {
// Depth-first; an inactive node ends the search below it, so mounts on switched-off vehicles are
// passed over.
rb::Node* findActive(rb::Node& n, std::string_view name) {
    if (!n.activeInHierarchy()) return nullptr;
    if (n.name() == name) return &n;
    for (std::size_t i = 0; i < n.childCount(); ++i)
        if (rb::Node* f = findActive(*n.child(i), name)) return f;
    return nullptr;
}
}  // namespace

void BonnetCam::onStart() {
    std::vector<rb::Node*> roots;
    rb::rootNodes(roots);
    rb::Node* mount = nullptr;
    for (rb::Node* r : roots)
        if ((mount = findActive(*r, "CAR_BONNET"))) break;
    if (!mount) return;
    target = mount;
    node().setParent(target, false);
    node().setLocalRotation(rb::Quat::identity());
    node().setLocalPosition({0, 0, 0});
}

void BonnetCam::describe(rb::TypeBuilder<BonnetCam>& t) { t.field("target", &BonnetCam::target); }
