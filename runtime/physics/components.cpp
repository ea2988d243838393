// RigidBody and collider components: field tables and their view of the world.
#include <cmath>

#include "runtime/physics/physics_world.h"

namespace rb {

namespace {

// Null until addBody has registered the component, and again after removeBody or shutdown, so
// callers test the result first.
BodyImpl* implOf(const RigidBody& b) { return static_cast<BodyImpl*>(b.impl_); }

// The members belong to the Collider base, so each member pointer is cast to one of T before the
// builder of the derived type takes it. The types that call this share one set of names and
// ranges.
template <class T>
void colliderFields(TypeBuilder<T>& t) {
    t.field("isTrigger", static_cast<bool T::*>(&Collider::isTrigger));
    t.field("center", static_cast<Vec3 T::*>(&Collider::center));
    t.field("friction", static_cast<float T::*>(&Collider::friction)).range(0, 10);
    t.field("bounciness", static_cast<float T::*>(&Collider::bounciness)).range(0, 1);
    t.field("surface", static_cast<std::string T::*>(&Collider::surface));
}

// Matches exactly, case included. Any other text, an empty one too, gives Dirt with ok false, so
// the caller still has a usable value and can report the bad name.
Surface surfaceFromName(const std::string& s, bool& ok) {
    ok = true;
    if (s == "dirt") return Surface::Dirt;
    if (s == "mud") return Surface::Mud;
    if (s == "rock") return Surface::Rock;
    if (s == "tarmac") return Surface::Tarmac;
    ok = false;
    return Surface::Dirt;
}

}  // namespace

// ---- RigidBody ----

void RigidBody::describe(TypeBuilder<RigidBody>& t) {
    t.field("mass", &RigidBody::mass).range(1e-4, 1e7);
    t.field("drag", &RigidBody::drag).range(0, 1e4);
    t.field("angularDrag", &RigidBody::angularDrag).range(0, 1e4);
    t.field("isKinematic", &RigidBody::isKinematic);
    t.field("useGravity", &RigidBody::useGravity);
    t.field("freezePositionX", &RigidBody::freezePositionX);
    t.field("freezePositionY", &RigidBody::freezePositionY);
    t.field("freezePositionZ", &RigidBody::freezePositionZ);
    t.field("autoCenterOfMass", &RigidBody::autoCenterOfMass);
    t.field("centerOfMass", &RigidBody::centerOfMass);
    t.field("interpolate", &RigidBody::interpolate);
}

void RigidBody::onEnable() {
    if (auto* w = PhysicsSystem::current()) w->addBody(*this);
}

void RigidBody::onDisable() {
    if (auto* w = PhysicsSystem::current()) w->removeBody(*this);
}

// Reads the live Bullet velocity; a component with no body in the world reports zero.
Vec3 RigidBody::velocity() const {
    auto* b = implOf(*this);
    return b ? fromBt(b->body->getLinearVelocity()) : Vec3{};
}

void RigidBody::setVelocity(Vec3 v) {
    // Kinematic bodies ignore the call: the world holds them at zero mass and they follow their
    // node.
    if (auto* b = implOf(*this); b && !isKinematic) b->body->setLinearVelocity(toBt(v));
}

Vec3 RigidBody::angularVelocity() const {
    auto* b = implOf(*this);
    return b ? fromBt(b->body->getAngularVelocity()) : Vec3{};
}

void RigidBody::setAngularVelocity(Vec3 w) {
    if (auto* b = implOf(*this); b && !isKinematic) b->body->setAngularVelocity(toBt(w));
}

// Takes a world point and passes Bullet the offset from the centre of mass, so spin is included.
// With the centre at the origin, no linear velocity and a spin of (0, 2, 0), the point (3, 0, 0)
// moves at (0, 0, -6).
Vec3 RigidBody::pointVelocity(Vec3 p) const {
    auto* b = implOf(*this);
    if (!b) return {};
    return fromBt(b->body->getVelocityInLocalPoint(toBt(p) - b->body->getCenterOfMassPosition()));
}

void RigidBody::addForce(Vec3 f) {
    if (auto* b = implOf(*this); b && !isKinematic) b->body->applyCentralForce(toBt(f));
}

void RigidBody::addForceAt(Vec3 f, Vec3 p) {
    if (auto* b = implOf(*this); b && !isKinematic)
        b->body->applyForce(toBt(f), toBt(p) - b->body->getCenterOfMassPosition());
}

void RigidBody::addTorque(Vec3 t) {
    if (auto* b = implOf(*this); b && !isKinematic) b->body->applyTorque(toBt(t));
}

// Changes velocity at once, with no time step involved: an impulse of 10 through the centre of a
// body of mass 2 adds 5. Off centre it adds spin as well.
void RigidBody::addImpulseAt(Vec3 j, Vec3 p) {
    if (auto* b = implOf(*this); b && !isKinematic)
        b->body->applyImpulse(toBt(j), toBt(p) - b->body->getCenterOfMassPosition());
}

void RigidBody::setKinematic(bool on) {
    auto* w = PhysicsSystem::current();
    auto* b = implOf(*this);
    // With no body yet, only the flag is stored; rebuildNow reads it when the body is made.
    if (!w || !b) {
        isKinematic = on;
        return;
    }
    // Must come before the world call, which writes isKinematic itself. An unchanged value avoids
    // taking the body out of the world and back in.
    if (on == isKinematic) return;
    w->setKinematic(*b, on);
}

void RigidBody::setFreezePosition(bool x, bool y, bool z) {
    freezePositionX = x;
    freezePositionY = y;
    freezePositionZ = z;
    if (auto* b = implOf(*this)) {
        // A factor of 0 stops the solver from moving the body along that axis. The node's present
        // position is kept as the spot to which writeNodes returns frozen axes.
        b->body->setLinearFactor(btVector3(x ? 0.0f : 1.0f, y ? 0.0f : 1.0f, z ? 0.0f : 1.0f));
        b->frozen = toBt(node().position());
    }
}

void RigidBody::setPosition(Vec3 p) {
    // The node goes first, because syncBodyFromNode reads the pose from it. Syncing now lets a
    // raycast before the next step meet the body in its new place.
    node().setPosition(p);
    auto* w = PhysicsSystem::current();
    if (auto* b = implOf(*this); w && b) w->syncBodyFromNode(*b);
}

void RigidBody::setRotation(Quat q) {
    node().setRotation(q.normalized());
    auto* w = PhysicsSystem::current();
    if (auto* b = implOf(*this); w && b) w->syncBodyFromNode(*b);
}

Vec3 RigidBody::worldCenterOfMass() const {
    auto* b = implOf(*this);
    // The Bullet body is centred on its centre of mass, so its position is the answer; without a
    // body the node's origin stands in.
    return b ? fromBt(b->body->getCenterOfMassPosition()) : node().position();
}

Vec3 RigidBody::localCenterOfMass() const {
    auto* b = implOf(*this);
    return b ? fromBt(b->com) : Vec3{};
}

// Rebuilds at once, whereas markDirty waits for the next step.
void RigidBody::refreshShape() {
    auto* w = PhysicsSystem::current();
    if (auto* b = implOf(*this); w && b) w->rebuildNow(*b);
}

// ---- colliders ----

void Collider::onEnable() {
    bool ok = true;
    surfaceKind_ = surfaceFromName(surface, ok);
    if (!ok) logError("physics", node().path() + ": unknown surface '" + surface + "'; using dirt");
    auto* w = PhysicsSystem::current();
    if (!w) return;
    body_ = node().getInParent<RigidBody>();
    // A disabled body counts as none, so the collider joins the world as a standalone static one.
    if (body_ && !body_->isActiveAndEnabled()) body_ = nullptr;
    // A trigger gets its own object even under a body, and keeps body_ so that its own body does
    // not set it off. A solid collider under a body is only gathered by that body's next rebuild.
    if (isTrigger || !body_) {
        w->addCollider(*this);
        return;
    }
    w->markDirty(*body_);
}

void Collider::onDisable() {
    auto* w = PhysicsSystem::current();
    if (!w) return;
    if (impl_) {
        w->removeCollider(*this);
    } else if (body_ && body_->impl_) {
        auto* b = static_cast<BodyImpl*>(body_->impl_);
        // Emptying the slot, not erasing it, keeps the other indices in line with the compound's
        // children until the rebuild. Lookups of this child give null meanwhile.
        if (childIndex_ >= 0 && static_cast<std::size_t>(childIndex_) < b->children.size())
            b->children[static_cast<std::size_t>(childIndex_)] = nullptr;
        w->markDirty(*body_);
    }
    childIndex_ = -1;
    body_ = nullptr;
}

void Collider::refresh() {
    auto* w = PhysicsSystem::current();
    if (!w || !isActiveAndEnabled()) return;
    // impl_ is tested first because a trigger under a body has both pointers set, and its own
    // object is the one to rebuild.
    if (impl_) w->markDirty(*this);
    else if (body_) w->markDirty(*body_);
}

void BoxCollider::describe(TypeBuilder<BoxCollider>& t) {
    colliderFields(t);
    t.field("size", &BoxCollider::size);
}
void SphereCollider::describe(TypeBuilder<SphereCollider>& t) {
    colliderFields(t);
    t.field("radius", &SphereCollider::radius).range(0, 1e5);
}
void CapsuleCollider::describe(TypeBuilder<CapsuleCollider>& t) {
    colliderFields(t);
    t.field("radius", &CapsuleCollider::radius).range(0, 1e5);
    t.field("height", &CapsuleCollider::height).range(0, 1e5);
    t.field("direction", &CapsuleCollider::direction).range(0, 2);
}
void ConvexHullCollider::describe(TypeBuilder<ConvexHullCollider>& t) {
    colliderFields(t);
    t.field("points", &ConvexHullCollider::points);
}
void MeshCollider::describe(TypeBuilder<MeshCollider>& t) {
    colliderFields(t);
    t.field("vertices", &MeshCollider::vertices);
    t.field("triangles", &MeshCollider::triangles);
    t.field("convex", &MeshCollider::convex);
}
void TerrainCollider::describe(TypeBuilder<TerrainCollider>& t) {
    colliderFields(t);
    t.field("columns", &TerrainCollider::columns).range(2, 1 << 14);
    t.field("rows", &TerrainCollider::rows).range(2, 1 << 14);
    t.field("size", &TerrainCollider::size);
    t.field("heights", &TerrainCollider::heights);
}

std::string TerrainCollider::validate() const {
    // One height per grid point: 3 columns by 4 rows need 12. Widening comes before the product,
    // so it is formed in size_t.
    const std::size_t want = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
    if (heights.size() != want)
        return "heights: expected columns x rows = " + std::to_string(want) + " heights, found " + std::to_string(heights.size());
    // Written as a negated test so that NaN fails too, since comparisons with NaN are false.
    if (!(size.x > 0 && size.y >= 0 && size.z > 0)) return "size: expected a positive extent (height may be 0)";
    return {};
}

void PhysicsSystem::registerTypes() {
    // Later calls return at once, so each type is registered a single time per process.
    static bool done = false;
    if (done) return;
    done = true;
    registerComponent<RigidBody>("RigidBody");
    registerComponent<BoxCollider>("BoxCollider");
    registerComponent<SphereCollider>("SphereCollider");
    registerComponent<CapsuleCollider>("CapsuleCollider");
    registerComponent<ConvexHullCollider>("ConvexHullCollider");
    registerComponent<MeshCollider>("MeshCollider");
    registerComponent<TerrainCollider>("TerrainCollider");
}

}  // namespace rb
