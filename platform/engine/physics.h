#pragma once
// Rigid-body physics as the game sees it: bodies, colliders, contact and trigger events,
// ray casts. Bodies and colliders join the world when their components are enabled and
// leave it when disabled or destroyed.
//
// Frame conventions: a body's node is the body frame. Colliders on that node and on its
// child nodes (down to the next node with its own body) form one compound shape; each
// child shape maps back to its collider, so every contact and ray hit names a node.
// Trigger colliders never push; they report each body entering them, once per entry.
//
// Events are gathered during the step and dispatched after it, on the main thread, in a
// fixed order (the order the world found the touching pairs), to the components of the
// body's node (or the static collider's node): onContact for pairs that start touching,
// onTrigger for bodies entering a trigger.
#include <cstdint>

#include "platform/engine/math.h"
#include "platform/engine/scene.h"

namespace rb {

class RigidBody;
class Collider;

// One point of a contact, seen from the receiving side.
struct ContactPoint {
    Vec3 point;                    ///< world position
    Vec3 normal;                   ///< world, pointing from the other side toward this one
    float separation = 0;          ///< negative when penetrating, world units
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

// Two colliders started touching. Delivered to each side that has a node.
struct Contact {
    static constexpr int kMaxPoints = 4;
    RigidBody* body = nullptr;          ///< this side's body; null for a static collider
    RigidBody* otherBody = nullptr;     ///< null when the other side is static
    Node* otherNode = nullptr;          ///< node of the other side's first touching collider
    // Velocity of this side relative to the other at the first point, read before the
    // solver acted on the step (the closing speed of the impact).
    Vec3 relativeVelocity;
    int pointCount = 0;
    ContactPoint points[kMaxPoints];
};

// A body entered a trigger volume. Delivered to the components of the body's node.
struct TriggerEvent {
    Collider* trigger = nullptr;        ///< the trigger collider entered
    Node* triggerNode = nullptr;        ///< its node (compare names with this)
    RigidBody* body = nullptr;          ///< the body that entered
};

struct RaycastHit {
    Vec3 point;
    Vec3 normal;
    float distance = 0;
    Collider* collider = nullptr;
    Node* node = nullptr;               ///< the collider's node
    RigidBody* body = nullptr;          ///< null for a static collider
};

// Ground kinds that change tyre grip (see platform/wheel_physics.h).
enum class Surface : std::uint8_t { Dirt, Mud, Rock, Tarmac, Count };

class RigidBody : public Component {
public:
    float mass = 1;                     ///< kg, > 0
    float drag = 0;                     ///< linear drag, 1/s: v *= 1 / (1 + drag·dt)
    float angularDrag = 0.05f;          ///< 1/s, as drag
    bool isKinematic = false;           ///< moved by its node only; pushes, is not pushed
    bool useGravity = true;
    bool freezePositionX = false, freezePositionY = false, freezePositionZ = false;
    bool autoCenterOfMass = true;       ///< centre of mass at the colliders' centroid
    Vec3 centerOfMass;                  ///< local, used when autoCenterOfMass is false
    // Each frame, from the end of the frame steps through rendering, the node shows the
    // pose between the last two physics steps, so motion is even at any frame rate; the
    // physics steps, frame steps and scheduled calls see the simulated pose. A move of
    // the node or setPosition/setRotation is shown as it is, never blended across.
    bool interpolate = false;

    // World velocity of the centre of mass.
    Vec3 velocity() const;
    void setVelocity(Vec3 v);
    Vec3 angularVelocity() const;       ///< rad/s, world
    void setAngularVelocity(Vec3 w);
    // Velocity of a world point moving with the body.
    Vec3 pointVelocity(Vec3 worldPoint) const;

    // Forces act for the next step only (continuous forces: apply each step).
    void addForce(Vec3 worldForce);
    void addForceAt(Vec3 worldForce, Vec3 worldPoint);
    void addTorque(Vec3 worldTorque);
    void addImpulseAt(Vec3 worldImpulse, Vec3 worldPoint);  ///< changes velocity now

    void setKinematic(bool on);
    void setDrag(float d) { drag = d; }
    void setFreezePosition(bool x, bool y, bool z);
    // Moves the body (and its node) now; velocities are kept.
    void setPosition(Vec3 p);
    void setRotation(Quat q);
    Vec3 worldCenterOfMass() const;
    Vec3 localCenterOfMass() const;

    // Direction conversions between the world and the body frame.
    Vec3 inverseTransformDirection(Vec3 world) const { return node().inverseTransformDirection(world); }
    Vec3 transformDirection(Vec3 local) const { return node().transformDirection(local); }

    // Rebuilds the compound shape after colliders were added, removed or resized.
    void refreshShape();
    bool inWorld() const { return impl_ != nullptr; }

    void onEnable() override;
    void onDisable() override;
    static void describe(TypeBuilder<RigidBody>& t);

    void* impl_ = nullptr;              ///< owned by the physics world
};

class Collider : public Component {
public:
    bool isTrigger = false;
    Vec3 center;                        ///< local offset of the shape
    float friction = 0.6f;
    float bounciness = 0;
    std::string surface = "dirt";       ///< "dirt", "mud", "rock" or "tarmac"

    Surface surfaceKind() const { return surfaceKind_; }
    // The body this collider belongs to (on its node or a parent), or null.
    RigidBody* attachedBody() const { return body_; }
    // Call after changing the shape's fields on an enabled collider.
    void refresh();

    void onEnable() override;
    void onDisable() override;

    // Physics bookkeeping.
    RigidBody* body_ = nullptr;
    Surface surfaceKind_ = Surface::Dirt;
    void* impl_ = nullptr;              ///< standalone object (static or trigger) or null
    int childIndex_ = -1;               ///< index in the body's compound, or -1
};

class BoxCollider : public Collider {
public:
    Vec3 size{1, 1, 1};
    static void describe(TypeBuilder<BoxCollider>& t);
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f;
    static void describe(TypeBuilder<SphereCollider>& t);
};

class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 2;                   ///< end to end, including the caps
    int direction = 1;                  ///< axis: 0 x, 1 y, 2 z
    static void describe(TypeBuilder<CapsuleCollider>& t);
};

// Convex hull of a point cloud (local coordinates).
class ConvexHullCollider : public Collider {
public:
    std::vector<Vec3> points;
    static void describe(TypeBuilder<ConvexHullCollider>& t);
};

// A triangle mesh. Convex: the hull of its vertices (may move with a body). Otherwise
// static only: a mesh under a dynamic body is reported and skipped.
class MeshCollider : public Collider {
public:
    std::vector<Vec3> vertices;
    std::vector<int> triangles;         ///< three vertex indices per triangle
    bool convex = false;
    static void describe(TypeBuilder<MeshCollider>& t);
};

// A regular grid of heights, centred on the node; heights are 0..size.y. Static only.
class TerrainCollider : public Collider {
public:
    int columns = 2, rows = 2;          ///< samples along x and z, >= 2
    Vec3 size{10, 1, 10};               ///< world extent
    std::vector<float> heights;         ///< rows·columns, row-major from -z to +z, 0..1
    static void describe(TypeBuilder<TerrainCollider>& t);
    // Heights for every sample and a positive extent; checked when the data is loaded.
    std::string validate() const;
};

class Physics {
public:
    virtual ~Physics() = default;
    // Closest non-trigger collider hit along the ray, within maxDistance.
    virtual bool raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit) const = 0;
    virtual Vec3 gravity() const = 0;
    virtual void setGravity(Vec3 g) = 0;
};
// The world of the running engine; only valid while one runs.
Physics& physics();

}  // namespace rb
