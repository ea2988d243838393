/*
 * Holds small scene components that work independently of one another. Batching runs once after
 * each enabling, the probe follows the main camera every frame, and the rotator advances with the
 * physics step. The rest copies a node's local placement into a record and lists fields for the
 * engine's type tables.
 */
#include "game/fx/SceneUtils.h"

void Static_Batching::onFrame() {
    if (!pending_) return;
    // Cleared before the work, so one enabling gives one batching pass until onEnable sets it
    // again.
    pending_ = false;
    combined_ = rb::staticBatch(&node());
}

void ProbeRef::onCreate() { _probe = node().get<rb::ReflectionProbe>(); }

void ProbeRef::onFrame() {
    rb::Camera* cam = rb::Camera::main();
    if (!_probe || !cam) return;
    rb::Vec3 p = cam->node().position();
    // The node moves before the capture, so the probe renders from this frame's place: a camera at
    // (3, 2, 5) puts it at (3, -2, 5).
    node().setPosition({p.x, -p.y, p.z});
    _probe->renderNow();
}

// The turn is a fixed angle per step, not scaled by time: with YSpeed 2 a full turn takes 180
// steps. Normalizing keeps rounding errors from building up in the quaternion over many products.
void SimpleRotater::onPhysicsStep() {
    rb::Node& n = node();
    // Local axes: the turn is applied after the node's own rotation.
    n.setLocalRotation((n.localRotation() * rb::Quat::euler({XSpeed, YSpeed, ZSpeed})).normalized());
}

void SimpleRotater::describe(rb::TypeBuilder<SimpleRotater>& t) {
    t.field("XSpeed", &SimpleRotater::XSpeed).range(-360, 360);
    t.field("YSpeed", &SimpleRotater::YSpeed).range(-360, 360);
    t.field("ZSpeed", &SimpleRotater::ZSpeed).range(-360, 360);
}

StoreTransform TransformExt::SaveLocal(const rb::Node& n) {
    StoreTransform s;
    s.position = n.localPosition();
    s.eulerAngles = n.localEulerAngles();
    s.rotation = n.localRotation();
    s.localScale = n.localScale();
    return s;
}

void StoreTransform::describe(rb::RecordBuilder<StoreTransform>& r) {
    r.field("position", &StoreTransform::position);
    r.field("eulerAngles", &StoreTransform::eulerAngles);
    r.field("rotation", &StoreTransform::rotation);
    r.field("localScale", &StoreTransform::localScale);
}

void StoredPlacement::describe(rb::TypeBuilder<StoredPlacement>& t) {
    t.field("saved", &StoredPlacement::saved);
    t.op("Save", &StoredPlacement::Save);
}

void LightMatHolder::describe(rb::RecordBuilder<LightMatHolder>& r) {
    r.field("IsOpen", &LightMatHolder::IsOpen);
    r.field("MeshRenderer", &LightMatHolder::MeshRenderer);
    r.field("NormalMaterial", &LightMatHolder::NormalMaterial);
    r.field("LightMaterial", &LightMatHolder::LightMaterial);
    r.field("Lights", &LightMatHolder::Lights);
}

void LightMatHolders::describe(rb::TypeBuilder<LightMatHolders>& t) { t.field("holders", &LightMatHolders::holders); }
