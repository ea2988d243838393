#pragma once
// Minimap: a small top-down map in a corner of the screen. MinimapView sits on a node
// with an orthographic Camera; each frame, after the frame steps, it puts that node
// above its target looking straight down and turned with the target's heading, and
// keeps the camera's viewport on the screen rect of its `frame` (a UI node anchored in
// the corner), shown while the view is enabled. MinimapIcon marks a tracked object: the view draws one UI marker per
// icon over the map, in the icon's colour, for every icon that is enabled, not hidden,
// on an active object and inside the map.
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/scene.h"

namespace rb {

class MinimapIcon : public Component {
public:
    Color color{1, 1, 1, 1};
    float size = 26;             ///< marker edge in canvas units (1920x1080 reference)
    bool hidden = false;
    bool clampToEdge = false;    ///< beyond the map: drawn on its edge, in the object's direction

    // Hiding is separate from enabling: a hidden icon stays hidden while it is enabled
    // and disabled again, until it is shown.
    void hide(bool on) { hidden = on; }
    void Hide() { hidden = true; }
    void Show() { hidden = false; }
    bool isHidden() const { return hidden; }
    // Drawn now: enabled, not hidden, object active.
    bool visible() const { return !hidden && isActiveAndEnabled(); }

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    static void describe(TypeBuilder<MinimapIcon>& t);
};

class MinimapView : public Component {
public:
    Node* target = nullptr;      ///< followed object (the player's vehicle)
    Node* frame = nullptr;       ///< UI node whose rect the map fills; markers go under it
    float height = 120;          ///< world units above the target
    float viewSize = 90;         ///< half the map's height in world units
    bool turnWithTarget = true;  ///< the target's heading points up on the map

    void setTarget(Node* t) { target = t; }
    // Icons drawn on the last frame, and where (canvas units from the map's centre).
    int drawnIcons() const { return drawn_; }
    // The map position of a world point, in canvas units from the map's centre, and
    // whether it lies inside the map.
    bool mapPoint(Vec3 world, Vec2& out) const;

    void onEnable() override;
    void onStart() override;
    void onAfterFrame() override;
    void onDisable() override;
    static void describe(TypeBuilder<MinimapView>& t);

private:
    void ensureMarkers(std::size_t count);
    std::vector<Node*> markers_;  // pooled UI markers, one per icon slot
    int drawn_ = 0;
};

void registerMinimapTypes();

}  // namespace rb
