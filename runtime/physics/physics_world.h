#pragma once
// The physics world on Bullet: one dynamics world per engine, bodies and standalone
// colliders kept in step with their nodes, contact and trigger events dispatched after
// each step. Runtime code (the wheel package) may reach the Bullet objects through here;
// the game never does.
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/physics.h"
#include "runtime/core/engine.h"

namespace rb {

// Code that acts between the components' physics step and the world step, in stages so
// every wheel's spring force is known before any friction is solved.
class PhysicsStepListener {
public:
    virtual ~PhysicsStepListener() = default;
    virtual void prepareStep(float /*dt*/) {}               // casts, springs
    virtual void applyForces(float /*dt*/) {}               // force-based friction
    virtual void solveStep(float /*dt*/, int /*iteration*/) {}    // velocity constraints
};

// What a Bullet object's user pointer leads to.
struct ObjectTag {
    enum Kind : std::uint8_t { Body, StaticCollider, Trigger } kind = Body;
    struct BodyImpl* body = nullptr;
    struct ColliderObject* collider = nullptr;
};

struct ShapeStore {
    std::vector<std::unique_ptr<btCollisionShape>> shapes;   // children first, compound last
    std::vector<std::unique_ptr<btStridingMeshInterface>> meshes;
    std::vector<std::vector<btScalar>> floats;               // vertex and height arrays
    std::vector<std::vector<int>> ints;
    void clear() { shapes.clear(); meshes.clear(); floats.clear(); ints.clear(); }
};

struct BodyImpl {
    RigidBody* comp = nullptr;
    ComponentId id;
    ObjectTag tag;
    std::unique_ptr<btRigidBody> body;
    ShapeStore store;
    btCollisionShape* shape = nullptr;
    std::vector<Collider*> children;     // compound child index -> collider
    btVector3 com{0, 0, 0};              // centre of mass in the node frame
    std::uint32_t version = 0;           // node transform version last synced
    btVector3 preV{0, 0, 0}, preW{0, 0, 0};
    btVector3 frozen{0, 0, 0};
    bool dirty = false;
    bool inWorld = false;
    float friction = 0.6f;
    float mass = 1;
    btVector3 inertiaDiag{1, 1, 1};
    // Interpolation: the node's local pose before and after the last step.
    Vec3 prevPos, currPos;
    Quat prevRot, currRot;
    std::uint32_t shownVersion = 0;      // node version once the in-between pose was set
    bool posesReady = false;             // a step has filled both poses
    bool moved = false;                  // synced from its node since the last step
    bool shown = false;                  // the node shows the in-between pose now
};

struct ColliderObject {
    Collider* comp = nullptr;
    ComponentId id;
    ObjectTag tag;
    btCollisionObject object;
    ShapeStore store;
    btVector3 offset{0, 0, 0};           // shape origin in the node frame
    std::uint32_t version = 0;
    bool dirty = false;
};

class PhysicsSystem final : public EngineSystem, public Physics {
public:
    PhysicsSystem();
    ~PhysicsSystem() override;
    static PhysicsSystem* current();
    static void registerTypes();

    btDiscreteDynamicsWorld& world() { return *world_; }
    int solverIterations = 4;            // wheel constraint iterations per step

    // EngineSystem
    void physicsStep(float dt) override;
    void presentFrame(float stepFraction) override;
    void afterRender() override;
    void sceneUnloading() override;
    void shutdown() override;

    // Physics
    bool raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit) const override;
    Vec3 gravity() const override;
    void setGravity(Vec3 g) override;

    // Components
    void addBody(RigidBody& b);
    void removeBody(RigidBody& b);
    void markDirty(RigidBody& b);
    void rebuildNow(BodyImpl& b);
    void addCollider(Collider& c);       // static or trigger
    void removeCollider(Collider& c);
    void markDirty(Collider& c);
    void syncBodyFromNode(BodyImpl& b);
    void setKinematic(BodyImpl& b, bool on);

    void addListener(PhysicsStepListener* l);
    void removeListener(PhysicsStepListener* l);

    // Maps a Bullet object and compound child index to its collider.
    static Collider* colliderOf(const btCollisionObject* o, int childIndex);
    static RigidBody* bodyOf(const btCollisionObject* o);

    std::uint64_t stepCount() const { return steps_; }

private:
    struct PairKey {
        const void* a;
        const void* b;
        bool operator<(const PairKey& o) const { return a != o.a ? a < o.a : b < o.b; }
        bool operator==(const PairKey& o) const { return a == o.a && b == o.b; }
    };
    struct ContactEvent {
        int manifold;                    // index into this step's manifolds
        bool swapped;
    };
    struct PendingContact {
        ComponentId bodyA, bodyB, colA, colB;
        Node* nodeA;
        Node* nodeB;
        Vec3 velA, velB;                 // pre-step velocity of each side at the point
        int count;
        ContactPoint pts[Contact::kMaxPoints];  // as seen from A
    };
    struct PendingTrigger {
        ComponentId trigger, body;
    };

    void syncFromNodes();
    void writeNodes();
    void restorePose(BodyImpl& b);
    void collectEvents();
    void dispatchEvents();
    bool isNew(const std::vector<PairKey>& prev, PairKey k) const;

    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btBroadphaseInterface> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;

    std::vector<std::unique_ptr<BodyImpl>> bodies_;
    std::vector<std::unique_ptr<ColliderObject>> colliders_;
    std::vector<PhysicsStepListener*> listeners_;

    std::vector<PairKey> contactPairs_, prevContactPairs_;
    std::vector<PairKey> triggerPairs_, prevTriggerPairs_;
    std::vector<PendingContact> pendingContacts_;
    std::vector<PendingTrigger> pendingTriggers_;
    std::uint64_t steps_ = 0;
    float dt_ = 0.02f;
};

// Shape helpers shared by bodies and standalone colliders.
// massCentre: centroid for the mass split; origin: where the shape's origin sits in the
// collider's frame (a terrain is centred on its height range).
btCollisionShape* buildShape(Collider& c, Vec3 scale, ShapeStore& store, btVector3& massCentre,
                             float& volume, btVector3& origin);

inline btVector3 toBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 fromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion toBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Quat fromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

}  // namespace rb
