#pragma once
// Small scene utilities: the static-batching trigger, the mirror probe below the
// ground, the constant rotator, a snapshot of a node's local placement, the light and
// material record and the scene marker.
#include <vector>

#include "platform/engine.h"
#include "platform/engine/render.h"

// Combines the static meshes below its node into batches each time it is enabled. The
// call waits for the frame step after the enabling: a node's components are enabled
// before its children's, whose renderers are not live yet at that moment.
class Static_Batching : public rb::Component {
public:
    void onEnable() override { pending_ = true; }
    void onFrame() override;
    int combined() const { return combined_; }   ///< renderers combined at the last enabling
private:
    bool pending_ = false;
    int combined_ = 0;
};

// Keeps the reflection probe on its node mirrored below the ground plane: at (x, -y, z)
// for the main camera at (x, y, z), captured anew every frame.
class ProbeRef : public rb::Component {
public:
    rb::ReflectionProbe* _probe = nullptr;   ///< found on the same node at creation
    void onCreate() override;
    void onFrame() override;
};

// Turns its node about its own axes every physics step.
class SimpleRotater : public rb::Component {
public:
    float XSpeed = 0;   ///< degrees per physics step about the local x axis
    float YSpeed = 0;
    float ZSpeed = 0;
    void onPhysicsStep() override;
    static void describe(rb::TypeBuilder<SimpleRotater>& t);
};

// A node's placement relative to its parent at one moment.
struct StoreTransform {
    rb::Vec3 position{};
    rb::Vec3 eulerAngles{};        ///< degrees
    rb::Quat rotation{};
    rb::Vec3 localScale{1, 1, 1};
    static void describe(rb::RecordBuilder<StoreTransform>& r);
};

struct TransformExt {
    static StoreTransform SaveLocal(const rb::Node& n);
};

// A node's placement kept in the scene (a StoreTransform as scene data).
class StoredPlacement : public rb::Component {
public:
    StoreTransform saved;
    void Save() { saved = TransformExt::SaveLocal(node()); }
    static void describe(rb::TypeBuilder<StoredPlacement>& t);
};

// A lamp's two looks: the renderer, its normal and lit materials and its lights.
struct LightMatHolder {
    bool IsOpen = false;
    rb::MeshRenderer* MeshRenderer = nullptr;
    rb::Material* NormalMaterial = nullptr;
    rb::Material* LightMaterial = nullptr;
    std::vector<rb::Light*> Lights;
    static void describe(rb::RecordBuilder<LightMatHolder>& r);
};

// Scene data holding lamp records (no behaviour of its own).
class LightMatHolders : public rb::Component {
public:
    std::vector<LightMatHolder> holders;
    static void describe(rb::TypeBuilder<LightMatHolders>& t);
};

// A marker scenes put on objects; no fields, no behaviour.
class ArSceneElement : public rb::Component {};
