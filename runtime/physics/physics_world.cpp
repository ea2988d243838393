/*
 * Runs rigid bodies and colliders in a Bullet world and keeps scene nodes and simulation in
 * agreement. Bodies and standalone colliders have heap records owned here, which their components
 * reach through impl_. physicsStep carries the flow: node changes enter Bullet, drag and listeners
 * act, Bullet steps, poses return to the nodes, and new touches are collected, then delivered.
 * Shape changes can set a dirty flag that the start of the next step resolves. Between steps
 * presentFrame may put blended poses on nodes, which afterRender must take back before the next
 * step reads them.
 */
#include "runtime/physics/physics_world.h"
#include "runtime/core/service.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace rb {

namespace {

// Set at the end of the constructor and cleared by the destructor. Component hooks reach the world
// through it and do nothing when it is null.
PhysicsSystem* g_physics = nullptr;

// Broadphase groups: statics and triggers never pair with each other.
constexpr int kGroupDynamic = btBroadphaseProxy::DefaultFilter;
constexpr int kGroupStatic = btBroadphaseProxy::StaticFilter;
constexpr int kGroupKinematic = btBroadphaseProxy::KinematicFilter;
constexpr int kGroupTrigger = btBroadphaseProxy::SensorTrigger;
// Bullet keeps a pair only when each side's mask holds the other's group. A dynamic mask of
// everything therefore still depends on what the other side accepts.
constexpr int kMaskDynamic = btBroadphaseProxy::AllFilter;
// Statics are left out, so a kinematic body and a static collider never pair, while kinematic
// bodies still set off triggers.
constexpr int kMaskKinematic = kGroupDynamic | kGroupTrigger;
constexpr int kMaskStatic = kGroupDynamic;
constexpr int kMaskTrigger = kGroupDynamic | kGroupKinematic;

// A new pair counts as touching only when it actually meets; once touching it stays so
// while the manifold keeps points, so a resting contact does not flicker.
constexpr btScalar kTouchTolerance = 0.001f;

// Carries no scale, as a Bullet transform is rigid; scale is worked into the shapes and offsets
// instead. The rotation is normalized so that the basis stays a pure rotation.
btTransform nodeTransform(const Node& n) {
    return btTransform(toBt(n.rotation().normalized()), toBt(n.position()));
}

// Replaces only NaN and infinity, by 1; zero and negative scales pass through unchanged.
Vec3 safeScale(Vec3 s) {
    auto f = [](float v) { return std::isfinite(v) ? v : 1.0f; };
    return {f(s.x), f(s.y), f(s.z)};
}

void deliverContact(Node* n, const Contact& c) {
    if (!n || n->destroying() || !n->activeInHierarchy()) return;
    // Handlers may change the component list, so the loop goes by index and reads the size again
    // each time. The enabled test is made per component because an earlier handler may have
    // switched off a later one.
    for (std::size_t i = 0; i < n->components().size(); ++i) {
        Component* comp = n->components()[i].get();
        if (comp->isActiveAndEnabled()) comp->onContact(c);
    }
}

void deliverTrigger(Node* n, const TriggerEvent& e) {
    if (!n || n->destroying() || !n->activeInHierarchy()) return;
    for (std::size_t i = 0; i < n->components().size(); ++i) {
        Component* comp = n->components()[i].get();
        if (comp->isActiveAndEnabled()) comp->onTrigger(e);
    }
}

// Keeps the nearest hit of a ray, with its world normal and the compound child that was struck.
struct ClosestRay final : btCollisionWorld::RayResultCallback {
    btVector3 normal{0, 1, 0};
    int child = -1;
    bool needsCollision(btBroadphaseProxy* p) const override {
        auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
        // Triggers carry this flag, so rays pass through them.
        if (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) return false;
        return RayResultCallback::needsCollision(p);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        // Storing and returning the fraction shortens the ray, so that Bullet ignores what lies
        // farther away.
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        normal = normalInWorld ? r.m_hitNormalLocal
                               : m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // For a convex child of a compound, Bullet gives the child's index in m_triangleIndex.
        // Without shape info it stays -1, and colliderOf falls back to the first child.
        child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return r.m_hitFraction;
    }
};

}  // namespace

Physics& physics() { return serviceOrStop<Physics>(g_physics, "physics"); }

PhysicsSystem* PhysicsSystem::current() { return g_physics; }

PhysicsSystem::PhysicsSystem() {
    // Bullet's default pools (4096 contact manifolds, 4096 pair algorithms) are written
    // through at creation: about 4.4 MB resident for scenes that use a handful (seven
    // vehicles on the arena: six manifolds). Past a pool Bullet takes the heap.
    btDefaultCollisionConstructionInfo pools;
    pools.m_defaultMaxPersistentManifoldPoolSize = 512;
    pools.m_defaultMaxCollisionAlgorithmPoolSize = 1024;
    // Each later object holds raw pointers to earlier ones, so the order is fixed here and
    // shutdown frees them in reverse.
    config_ = std::make_unique<btDefaultCollisionConfiguration>(pools);
    dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                                       config_.get());
    world_->setGravity(btVector3(0, -9.81f, 0));
    // Moved statics update their bounds themselves (see syncFromNodes).
    world_->setForceUpdateAllAabbs(false);
    // Starting capacities, not limits: the vectors grow past them when needed.
    bodies_.reserve(64);
    colliders_.reserve(256);
    contactPairs_.reserve(256);
    prevContactPairs_.reserve(256);
    triggerPairs_.reserve(64);
    prevTriggerPairs_.reserve(64);
    pendingContacts_.reserve(64);
    pendingTriggers_.reserve(32);
    // Bodies and wheels register with the world through this pointer; a second world would
    // take them over (see Engine: one per process).
    if (g_physics) {
        std::fprintf(stderr, "rb::PhysicsSystem created while another one is alive: end the first one first\n");
        std::fflush(stderr);
        std::abort();
    }
    g_physics = this;
}

PhysicsSystem::~PhysicsSystem() {
    // Components must lose their impl_ pointers before the records die with this object.
    shutdown();
    if (g_physics == this) g_physics = nullptr;
}

void PhysicsSystem::shutdown() {
    // A second call, such as the destructor's after an explicit shutdown, ends here.
    if (!world_) return;
    for (auto& b : bodies_) {
        // Objects leave the world before their records are freed, as Bullet holds plain pointers
        // to them. Clearing impl_ makes a later disable hook find nothing to remove.
        if (b->inWorld) world_->removeRigidBody(b->body.get());
        if (b->comp) b->comp->impl_ = nullptr;
    }
    for (auto& c : colliders_) {
        world_->removeCollisionObject(&c->object);
        if (c->comp) c->comp->impl_ = nullptr;
    }
    bodies_.clear();
    colliders_.clear();
    listeners_.clear();
    world_.reset();
    solver_.reset();
    broadphase_.reset();
    dispatcher_.reset();
    config_.reset();
}

void PhysicsSystem::sceneUnloading() {
    // Components leave the world through their disabled hooks; nothing may be pending.
    pendingContacts_.clear();
    pendingTriggers_.clear();
}

Vec3 PhysicsSystem::gravity() const { return fromBt(world_->getGravity()); }
void PhysicsSystem::setGravity(Vec3 g) {
    world_->setGravity(toBt(g));
    for (auto& b : bodies_)
        if (b->body && b->comp->useGravity && !b->comp->isKinematic) b->body->setGravity(toBt(g));
}

void PhysicsSystem::addListener(PhysicsStepListener* l) {
    // A listener is held once however often it is added. Listeners are called in the order they
    // were added.
    if (std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end()) listeners_.push_back(l);
}
void PhysicsSystem::removeListener(PhysicsStepListener* l) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), l), listeners_.end());
}

// ---- bodies ----

void PhysicsSystem::addBody(RigidBody& rb) {
    // A component that already has a record keeps it, and after shutdown nothing can be added.
    if (rb.impl_ || !world_) return;
    auto b = std::make_unique<BodyImpl>();
    b->comp = &rb;
    b->id = rb.id();
    b->tag.kind = ObjectTag::Body;
    b->tag.body = b.get();
    // Must be set before rebuildNow, which ends in setFreezePosition; that finds the Bullet body
    // through impl_.
    rb.impl_ = b.get();
    // The record lives on the heap, so this reference, impl_ and the tag stay valid when the
    // vector grows or the unique_ptr moves.
    BodyImpl& ref = *b;
    bodies_.push_back(std::move(b));
    rebuildNow(ref);
}

namespace {
// Walks the whole subtree but clears only links to this owner, so colliders that belong to a
// nested body keep theirs.
void releaseColliders(Node& n, RigidBody& owner) {
    for (auto& c : n.components())
        if (auto* col = dynamic_cast<Collider*>(c.get()); col && col->body_ == &owner) col->body_ = nullptr;
    for (std::size_t i = 0; i < n.childCount(); ++i) releaseColliders(*n.child(i), owner);
}
}  // namespace

void PhysicsSystem::removeBody(RigidBody& rb) {
    auto* b = static_cast<BodyImpl*>(rb.impl_);
    if (!b) return;
    const void* obj = b->body.get();
    auto drop = [obj](std::vector<PairKey>& v) {
        v.erase(std::remove_if(v.begin(), v.end(), [obj](const PairKey& k) { return k.a == obj || k.b == obj; }),
                v.end());
    };
    // Pairs are known by object address. A stale key could match a later object at the same
    // address and hide its first touch.
    drop(prevContactPairs_);
    drop(prevTriggerPairs_);
    // Takes back a blended display pose first, or the node would be left where it was last drawn.
    restorePose(*b);
    if (b->inWorld) world_->removeRigidBody(b->body.get());
    for (Collider* c : b->children)
        if (c) c->childIndex_ = -1;
    releaseColliders(rb.node(), rb);
    rb.impl_ = nullptr;
    // Destroys the record together with its Bullet body and shapes, so it comes after the last use
    // of b.
    bodies_.erase(std::remove_if(bodies_.begin(), bodies_.end(), [b](const auto& p) { return p.get() == b; }),
                  bodies_.end());
}

void PhysicsSystem::markDirty(RigidBody& rb) {
    // Only a flag, so several changes between two steps cost one rebuild.
    if (auto* b = static_cast<BodyImpl*>(rb.impl_)) b->dirty = true;
}

namespace {
void gatherColliders(Node& n, RigidBody& owner, std::vector<Collider*>& out, bool isRoot) {
    // A nested node with another RigidBody ends the walk, and its colliders go to that body. The
    // root is exempt because it holds the owner itself.
    if (!isRoot)
        if (RigidBody* other = n.get<RigidBody>(); other && other != &owner) return;  // a body of its own
    if (!n.activeInHierarchy()) return;
    for (auto& c : n.components()) {
        auto* col = dynamic_cast<Collider*>(c.get());
        if (!col || !col->isActiveAndEnabled()) continue;
        // Triggers are linked to the body too but stay out of the list, as they have no part in
        // the compound or the mass.
        col->body_ = &owner;
        if (!col->isTrigger) out.push_back(col);
    }
    for (std::size_t i = 0; i < n.childCount(); ++i) gatherColliders(*n.child(i), owner, out, false);
}
}  // namespace

void PhysicsSystem::rebuildNow(BodyImpl& b) {
    RigidBody& rb = *b.comp;
    Node& node = rb.node();
    btVector3 v(0, 0, 0), w(0, 0, 0);
    if (b.body) {
        // Kept so that a dynamic body carries on at its old speed after a change of shape; a new
        // body starts from zero.
        v = b.body->getLinearVelocity();
        w = b.body->getAngularVelocity();
        const void* obj = b.body.get();
        auto drop = [obj](std::vector<PairKey>& vec) {
            vec.erase(std::remove_if(vec.begin(), vec.end(),
                                     [obj](const PairKey& k) { return k.a == obj || k.b == obj; }),
                      vec.end());
        };
        // Contacts that were already running count as new after a rebuild, so handlers hear of
        // them again if the objects still touch.
        drop(prevContactPairs_);
        drop(prevTriggerPairs_);
        // The Bullet body itself is kept, so code holding it (a raycast vehicle) stays valid.
        if (b.inWorld) world_->removeRigidBody(b.body.get());
        b.inWorld = false;
    }
    for (Collider* c : b.children)
        if (c) c->childIndex_ = -1;
    b.children.clear();
    // The kept Bullet body still points at its old shape here. It is out of the world and must
    // stay so until setCollisionShape gives it the new one.
    b.store.clear();
    b.dirty = false;

    std::vector<Collider*> cols;
    gatherColliders(node, rb, cols, true);

    // Shapes in the body-node frame, then the centre of mass, then the compound.
    struct Part {
        btCollisionShape* shape;
        // Pose of the shape in the body node's frame, before the shift to the centre of mass.
        btTransform local;
        btVector3 massCentre;
        // Weight of this part when the centroid and the mass are shared out.
        float volume;
        Collider* col;
    };
    std::vector<Part> parts;
    const btTransform bodyT = nodeTransform(node);
    const btTransform inv = bodyT.inverse();
    float totalVolume = 0;
    btVector3 centroid(0, 0, 0);
    for (Collider* c : cols) {
        btVector3 mc, origin;
        float vol = 0;
        btCollisionShape* sh = buildShape(*c, safeScale(c->node().lossyScale()), b.store, mc, vol, origin);
        // A collider for which no shape can be built is left out, and the others still form the
        // body.
        if (!sh) continue;
        // Terrain and non-convex meshes are accepted only under a kinematic body. The rest of a
        // dynamic body is still built without them.
        if (dynamic_cast<TerrainCollider*>(c) ||
            (dynamic_cast<MeshCollider*>(c) && !static_cast<MeshCollider*>(c)->convex)) {
            if (!rb.isKinematic) {
                logError("physics", c->node().path() + ": a " + c->type().name +
                                        " cannot move with a dynamic body; collider skipped");
                continue;
            }
        }
        Vec3 s = safeScale(c->node().lossyScale());
        btVector3 centre(c->center.x * s.x, c->center.y * s.y, c->center.z * s.z);
        btTransform colT = nodeTransform(c->node());
        // Scale is already in centre and origin, so colT only has to rotate and move them. A
        // centre of (0, 1, 0) on a node scaled by 2 lies 2 units up the node's own y axis.
        btTransform shapeT(colT.getBasis(), colT(centre + origin));
        btTransform local = inv * shapeT;
        // The mass centre is measured from the same point as origin, so origin is subtracted
        // before local, which starts at the shape's own frame.
        btVector3 mcBody = local(mc - origin);
        parts.push_back({sh, local, mcBody, vol, c});
        totalVolume += vol;
        centroid += mcBody * vol;
    }
    // Volume-weighted mean: volume 1 at x = 0 and volume 3 at x = 4 give 12 / 4 = 3. With no
    // volume at all the node's origin serves, which avoids a division by zero.
    if (rb.autoCenterOfMass) b.com = totalVolume > 0 ? centroid / totalVolume : btVector3(0, 0, 0);
    else b.com = toBt(rb.centerOfMass);

    float mass = rb.mass;
    // The negated comparison also catches NaN. Only the local copy falls back to 1; the
    // component's field is left as it was.
    if (!(mass > 0) || !std::isfinite(mass)) {
        logError("physics", node.path() + ": RigidBody mass must be positive; using 1");
        mass = 1;
    }
    btVector3 inertia(0, 0, 0);
    // A body without colliders can still move and turn: it gets the inertia of a solid sphere of
    // radius 0.5. For mass 10 that is 0.4 x 10 x 0.25 = 1 about each axis.
    if (parts.empty()) {
        b.store.shapes.emplace_back(new btEmptyShape());
        b.shape = b.store.shapes.back().get();
        float r = 0.5f;
        inertia.setValue(0.4f * mass * r * r, 0.4f * mass * r * r, 0.4f * mass * r * r);
    } else {
        auto* compound = new btCompoundShape(true, static_cast<int>(parts.size()));
        b.children.resize(parts.size(), nullptr);
        for (std::size_t i = 0; i < parts.size(); ++i) {
            btTransform t = parts[i].local;
            // Bullet takes a body's origin as its centre of mass, so children are shifted by it.
            // With com.y = 0.5, a part at y = 0.5 ends up at 0.
            t.setOrigin(t.getOrigin() - b.com);
            compound->addChildShape(t, parts[i].shape);
            // Slot i must match compound child i, since colliderOf turns Bullet's child index back
            // into a component through this list.
            b.children[i] = parts[i].col;
            parts[i].col->childIndex_ = static_cast<int>(i);
            // Box approximation of each part, split by volume, moved to the centre of mass.
            btVector3 lo, hi;
            parts[i].shape->getAabb(t, lo, hi);
            btVector3 e = hi - lo, c = (lo + hi) * 0.5f;
            // Parts share the mass by volume, or equally when no part has any.
            float m = totalVolume > 0 ? mass * parts[i].volume / totalVolume : mass / static_cast<float>(parts.size());
            // Box inertia plus the shift to the centre of mass, diagonal terms only. A part of
            // mass 12 with edges 1, 2, 3 gives 4 + 9 = 13 about x; if its centre lies 1 up in y,
            // 12 more makes 25.
            inertia += btVector3(m / 12 * (e.y() * e.y() + e.z() * e.z()) + m * (c.y() * c.y() + c.z() * c.z()),
                                 m / 12 * (e.x() * e.x() + e.z() * e.z()) + m * (c.x() * c.x() + c.z() * c.z()),
                                 m / 12 * (e.x() * e.x() + e.y() * e.y()) + m * (c.x() * c.x() + c.y() * c.y()));
        }
        b.store.shapes.emplace_back(compound);
        b.shape = compound;
        // A compound has one friction and one bounciness in Bullet, so the first part decides for
        // the whole body.
        b.friction = parts[0].col->friction;
    }

    btRigidBody::btRigidBodyConstructionInfo info(rb.isKinematic ? 0.0f : mass, nullptr, b.shape,
                                                  rb.isKinematic ? btVector3(0, 0, 0) : inertia);
    // Bullet's pose is that of the centre of mass, so the node's pose is moved along by com.
    info.m_startWorldTransform = btTransform(bodyT.getBasis(), bodyT(b.com));
    info.m_friction = b.friction;
    info.m_restitution = parts.empty() ? 0.0f : parts[0].col->bounciness;
    info.m_linearDamping = 0;   // drag is ours, see physicsStep
    info.m_angularDamping = 0;
    if (!b.body) {
        b.body = std::make_unique<btRigidBody>(info);
    } else {
        // From here on the kept body uses the new shapes. Both of its poses are set so that Bullet
        // does not read the change as movement between them.
        b.body->setCollisionShape(b.shape);
        b.body->setWorldTransform(info.m_startWorldTransform);
        b.body->setInterpolationWorldTransform(info.m_startWorldTransform);
        b.body->setFriction(info.m_friction);
        b.body->setRestitution(info.m_restitution);
    }
    b.body->setUserPointer(&b.tag);
    // Keeps the body from falling asleep, so slow bodies stay in the simulation.
    b.body->setActivationState(DISABLE_DEACTIVATION);
    // Stored before setKinematic, which reads both, and stored for kinematic bodies too, so that
    // switching to dynamic later needs no rebuild.
    b.inertiaDiag = inertia;
    b.mass = mass;
    setKinematic(b, rb.isKinematic);
    if (!rb.isKinematic) {
        b.body->setLinearVelocity(v);
        b.body->setAngularVelocity(w);
    }
    // Applies the freeze flags to the Bullet body and takes the node's present position as the
    // frozen spot.
    rb.setFreezePosition(rb.freezePositionX, rb.freezePositionY, rb.freezePositionZ);
    // Without this the next syncFromNodes could take the pose just used for an outside move.
    b.version = node.transformVersion();
}

void PhysicsSystem::setKinematic(BodyImpl& b, bool on) {
    RigidBody& rb = *b.comp;
    rb.isKinematic = on;
    // Group and mask are fixed when a body is added, so a change of kind means taking it out and
    // adding it again.
    if (b.inWorld) world_->removeRigidBody(b.body.get());
    int flags = b.body->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT);
    if (on) {
        b.body->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        b.body->setMassProps(0, btVector3(0, 0, 0));
        b.body->setLinearVelocity(btVector3(0, 0, 0));
        b.body->setAngularVelocity(btVector3(0, 0, 0));
    } else {
        b.body->setCollisionFlags(flags);
        b.body->setMassProps(b.mass, b.inertiaDiag);
    }
    // setMassProps changes only the local inertia; this carries it over to the world frame.
    b.body->updateInertiaTensor();
    b.body->clearForces();
    // Flags and mass must be settled by now, because addRigidBody gives gravity only to bodies
    // that are neither static nor kinematic.
    world_->addRigidBody(b.body.get(), on ? kGroupKinematic : kGroupDynamic, on ? kMaskKinematic : kMaskDynamic);
    // addRigidBody sets the world's gravity; a body without gravity keeps none.
    if (!rb.useGravity || on) b.body->setGravity(btVector3(0, 0, 0));
    b.body->setActivationState(DISABLE_DEACTIVATION);
    b.inWorld = true;
}

void PhysicsSystem::syncBodyFromNode(BodyImpl& b) {
    Node& n = b.comp->node();
    btTransform t = nodeTransform(n);
    // From node pose to centre-of-mass pose: an unrotated node at (1, 0, 0) with com (0, 0.5, 0)
    // puts the body at (1, 0.5, 0). Velocity is left alone.
    btTransform bt(t.getBasis(), t(b.com));
    b.body->setWorldTransform(bt);
    b.body->setInterpolationWorldTransform(bt);
    // The frozen spot moves with the teleport, or writeNodes would pull the node back to the old
    // one.
    if (b.comp->freezePositionX || b.comp->freezePositionY || b.comp->freezePositionZ) b.frozen = t.getOrigin();
    if (b.inWorld) world_->updateSingleAabb(b.body.get());
    b.version = n.transformVersion();
    // Stops presentFrame from blending across the jump; the next step clears it.
    b.moved = true;
}

// ---- standalone colliders ----

void PhysicsSystem::addCollider(Collider& c) {
    if (c.impl_ || !world_) return;
    auto o = std::make_unique<ColliderObject>();
    o->comp = &c;
    o->id = c.id();
    o->tag.kind = c.isTrigger ? ObjectTag::Trigger : ObjectTag::StaticCollider;
    o->tag.collider = o.get();
    btVector3 mc, origin;
    float vol;
    Vec3 s = safeScale(c.node().lossyScale());
    btCollisionShape* sh = buildShape(c, s, o->store, mc, vol, origin);
    // Without a shape the record is dropped and impl_ stays null, so the collider is simply absent
    // from the world.
    if (!sh) return;
    // Offset in the node's frame with scale included, so syncFromNodes can place the object from
    // the node's pose alone.
    o->offset = btVector3(c.center.x * s.x, c.center.y * s.y, c.center.z * s.z) + origin;
    o->object.setCollisionShape(sh);
    o->object.setUserPointer(&o->tag);
    o->object.setFriction(c.friction);
    o->object.setRestitution(c.bounciness);
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    // Bullet still finds overlaps with a trigger but does not push anything apart.
    if (c.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    o->object.setCollisionFlags(flags);
    btTransform t = nodeTransform(c.node());
    o->object.setWorldTransform(btTransform(t.getBasis(), t(o->offset)));
    o->version = c.node().transformVersion();
    world_->addCollisionObject(&o->object, c.isTrigger ? kGroupTrigger : kGroupStatic,
                               c.isTrigger ? kMaskTrigger : kMaskStatic);
    c.impl_ = o.get();
    colliders_.push_back(std::move(o));
}

void PhysicsSystem::removeCollider(Collider& c) {
    auto* o = static_cast<ColliderObject*>(c.impl_);
    if (!o) return;
    const void* obj = &o->object;
    auto drop = [obj](std::vector<PairKey>& v) {
        v.erase(std::remove_if(v.begin(), v.end(), [obj](const PairKey& k) { return k.a == obj || k.b == obj; }),
                v.end());
    };
    // Forgets the address before the object is freed, as in removeBody.
    drop(prevContactPairs_);
    drop(prevTriggerPairs_);
    world_->removeCollisionObject(&o->object);
    c.impl_ = nullptr;
    colliders_.erase(std::remove_if(colliders_.begin(), colliders_.end(), [o](const auto& p) { return p.get() == o; }),
                     colliders_.end());
}

void PhysicsSystem::markDirty(Collider& c) {
    if (auto* o = static_cast<ColliderObject*>(c.impl_)) o->dirty = true;
}

// ---- lookups ----

Collider* PhysicsSystem::colliderOf(const btCollisionObject* o, int childIndex) {
    auto* tag = o ? static_cast<ObjectTag*>(o->getUserPointer()) : nullptr;
    if (!tag) return nullptr;
    // A standalone object has a single collider, so the child index does not matter.
    if (tag->kind != ObjectTag::Body) return tag->collider->comp;
    auto& ch = tag->body->children;
    if (childIndex >= 0 && static_cast<std::size_t>(childIndex) < ch.size()) return ch[static_cast<std::size_t>(childIndex)];
    // An unknown index falls back to the first child, which may itself be null after a disable.
    return ch.empty() ? nullptr : ch.front();
}

RigidBody* PhysicsSystem::bodyOf(const btCollisionObject* o) {
    auto* tag = o ? static_cast<ObjectTag*>(o->getUserPointer()) : nullptr;
    return tag && tag->kind == ObjectTag::Body ? tag->body->comp : nullptr;
}

bool PhysicsSystem::raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit) const {
    Vec3 d = direction.normalized();
    // Refuses a zero direction, and a distance that is zero, negative or NaN.
    if (!world_ || d.lengthSq() == 0 || !(maxDistance > 0)) return false;
    // An infinite length times a zero component of the direction would give NaN, so the ray is cut
    // to a finite one.
    if (!std::isfinite(maxDistance)) maxDistance = 1e6f;
    btVector3 from = toBt(origin), to = toBt(origin + d * maxDistance);
    ClosestRay cb;
    // The ray poses as a dynamic object because the static mask accepts only that group. The
    // exclusive-or clears the trigger bit from the full mask.
    cb.m_collisionFilterGroup = kGroupDynamic;
    cb.m_collisionFilterMask = btBroadphaseProxy::AllFilter ^ kGroupTrigger;
    world_->rayTest(from, to, cb);
    if (!cb.hasHit()) return false;
    // The fraction runs along the ray: 0.25 of a 40-unit ray is a hit at distance 10.
    hit.distance = cb.m_closestHitFraction * maxDistance;
    hit.point = origin + d * hit.distance;
    hit.normal = fromBt(cb.normal.normalized());
    hit.collider = colliderOf(cb.m_collisionObject, cb.child);
    hit.body = bodyOf(cb.m_collisionObject);
    hit.node = hit.collider ? &hit.collider->node() : hit.body ? &hit.body->node() : nullptr;
    return true;
}

// ---- the step ----

void PhysicsSystem::syncFromNodes() {
    for (auto& bp : bodies_) {
        BodyImpl& b = *bp;
        // A rebuild already takes the node's pose and version, so the check below then finds
        // nothing left to do.
        if (b.dirty) rebuildNow(b);
        if (b.comp->node().transformVersion() != b.version) syncBodyFromNode(b);
    }
    for (auto& op : colliders_) {
        ColliderObject& o = *op;
        Node& n = o.comp->node();
        if (o.dirty) {
            // Shape fields changed: rebuild this object only.
            Collider* c = o.comp;
            removeCollider(*c);
            addCollider(*c);
            // The rebuilt record goes to the end of the list and the loop's iterators are no
            // longer valid. Each restart has one dirty collider fewer, so the recursion ends.
            return syncFromNodes();  // the list changed under us; rare, start over
        }
        if (n.transformVersion() != o.version) {
            btTransform t = nodeTransform(n);
            o.object.setWorldTransform(btTransform(t.getBasis(), t(o.offset)));
            // Bullet is told not to refresh every bound by itself, so a moved static must do it
            // here or queries would use its old place.
            world_->updateSingleAabb(&o.object);
            o.version = n.transformVersion();
        }
    }
}

void PhysicsSystem::writeNodes() {
    for (auto& bp : bodies_) {
        BodyImpl& b = *bp;
        // Kinematic bodies are led by their nodes, so nothing is written back for them.
        if (!b.inWorld || b.comp->isKinematic) continue;
        RigidBody& rb = *b.comp;
        btTransform t = b.body->getWorldTransform();
        // Undoes the shift made in syncBodyFromNode: the turned com is taken off the body's
        // position to get the node's origin.
        btVector3 origin = t.getOrigin() - t.getBasis() * b.com;
        if (rb.freezePositionX || rb.freezePositionY || rb.freezePositionZ) {
            // Frozen axes hold the node's origin, not the centre of mass, so a tilting
            // body keeps its spot.
            btVector3 v = b.body->getLinearVelocity();
            if (rb.freezePositionX) { origin.setX(b.frozen.x()); v.setX(0); }
            if (rb.freezePositionY) { origin.setY(b.frozen.y()); v.setY(0); }
            if (rb.freezePositionZ) { origin.setZ(b.frozen.z()); v.setZ(0); }
            // The centre of mass is worked out again from the corrected origin, so that Bullet and
            // the node agree on the pose.
            t.setOrigin(origin + t.getBasis() * b.com);
            b.body->setWorldTransform(t);
            b.body->setLinearVelocity(v);
        }
        Node& n = rb.node();
        n.setPosition(fromBt(origin));
        n.setRotation(fromBt(t.getRotation()));
        // Marks the write as our own; otherwise the next step would take it for a teleport.
        b.version = n.transformVersion();
    }
}

// Needs prev sorted. collectEvents sorts before swapping, and the removals elsewhere keep the
// order.
bool PhysicsSystem::isNew(const std::vector<PairKey>& prev, PairKey k) const {
    return !std::binary_search(prev.begin(), prev.end(), k);
}

void PhysicsSystem::collectEvents() {
    contactPairs_.clear();
    triggerPairs_.clear();
    pendingContacts_.clear();
    pendingTriggers_.clear();
    const int n = dispatcher_->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        const int np = m->getNumContacts();
        if (np == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        auto* t0 = static_cast<ObjectTag*>(o0->getUserPointer());
        auto* t1 = static_cast<ObjectTag*>(o1->getUserPointer());
        if (!t0 || !t1) continue;
        btScalar minDist = BT_LARGE_FLOAT;
        // Negative distance means overlap, so the smallest one is the deepest: 0.02 and -0.003
        // give -0.003, which counts as touching.
        for (int p = 0; p < np; ++p) minDist = std::min(minDist, m->getContactPoint(p).getDistance());

        if (t0->kind == ObjectTag::Trigger || t1->kind == ObjectTag::Trigger) {
            const bool trigIs0 = t0->kind == ObjectTag::Trigger;
            ObjectTag* trig = trigIs0 ? t0 : t1;
            ObjectTag* other = trigIs0 ? t1 : t0;
            if (other->kind != ObjectTag::Body) continue;
            if (trig->collider->comp->body_ == other->body->comp) continue;  // its own trigger
            // Trigger first, then body, whichever way round Bullet reports them, so the key is the
            // same from step to step.
            PairKey k{trigIs0 ? o0 : o1, trigIs0 ? o1 : o0};
            bool was = !isNew(prevTriggerPairs_, k);
            if (!was && minDist > kTouchTolerance) continue;
            if (std::find(triggerPairs_.begin(), triggerPairs_.end(), k) != triggerPairs_.end()) continue;
            triggerPairs_.push_back(k);
            // Only the first touch is queued; a pair that goes on is just remembered. Ids are
            // stored because handlers may destroy components before delivery.
            if (!was) pendingTriggers_.push_back({trig->collider->id, other->body->id});
            continue;
        }

        // Ordered by address, so a swap of the two bodies in Bullet's report does not look like a
        // new pair.
        PairKey k{std::min<const void*>(o0, o1), std::max<const void*>(o0, o1)};
        bool was = !isNew(prevContactPairs_, k);
        // A gap of 0.005 is too wide for a new pair but keeps a known one alive.
        if (!was && minDist > kTouchTolerance) continue;
        if (std::find(contactPairs_.begin(), contactPairs_.end(), k) != contactPairs_.end()) continue;
        contactPairs_.push_back(k);
        if (was) continue;

        PendingContact pc{};
        BodyImpl* b0 = t0->kind == ObjectTag::Body ? t0->body : nullptr;
        BodyImpl* b1 = t1->kind == ObjectTag::Body ? t1->body : nullptr;
        pc.bodyA = b0 ? b0->id : ComponentId{};
        pc.bodyB = b1 ? b1->id : ComponentId{};
        pc.count = std::min(np, Contact::kMaxPoints);
        for (int p = 0; p < pc.count; ++p) {
            const btManifoldPoint& mp = m->getContactPoint(p);
            ContactPoint& cp = pc.pts[p];
            cp.point = fromBt(mp.getPositionWorldOnA());
            cp.normal = fromBt(mp.m_normalWorldOnB);
            cp.separation = mp.getDistance();
            cp.thisCollider = colliderOf(o0, mp.m_index0);
            cp.otherCollider = colliderOf(o1, mp.m_index1);
        }
        // The ids come from the first point alone, although later points may belong to other
        // children of a compound.
        pc.colA = pc.pts[0].thisCollider ? pc.pts[0].thisCollider->id() : ComponentId{};
        pc.colB = pc.pts[0].otherCollider ? pc.pts[0].otherCollider->id() : ComponentId{};
        pc.nodeA = b0 ? &b0->comp->node() : &t0->collider->comp->node();
        pc.nodeB = b1 ? &b1->comp->node() : &t1->collider->comp->node();
        btVector3 at = m->getContactPoint(0).getPositionWorldOnA();
        auto pointVel = [&](BodyImpl* b) {
            if (!b) return btVector3(0, 0, 0);
            // Uses the velocity saved before the solver ran, since the solver has by now taken out
            // most of the approach. A body falling at 5 onto static ground thus reports 5, not its
            // speed after the hit.
            btVector3 r = at - b->body->getCenterOfMassPosition();
            return b->preV + b->preW.cross(r);
        };
        pc.velA = fromBt(pointVel(b0));
        pc.velB = fromBt(pointVel(b1));
        pendingContacts_.push_back(pc);
    }
    // Sorted for the binary search in the next step. Swapping then keeps the storage of both
    // vectors in use.
    std::sort(contactPairs_.begin(), contactPairs_.end());
    std::sort(triggerPairs_.begin(), triggerPairs_.end());
    prevContactPairs_.swap(contactPairs_);
    prevTriggerPairs_.swap(triggerPairs_);
}

void PhysicsSystem::dispatchEvents() {
    Engine* e = Engine::current();
    if (!e) return;
    // Handlers may disable bodies or load scenes: every reference is re-resolved by id.
    for (std::size_t i = 0; i < pendingContacts_.size(); ++i) {
        // A copy, because a handler that unloads the scene clears this list while the loop runs.
        const PendingContact pc = pendingContacts_[i];
        auto* ba = static_cast<RigidBody*>(e->resolve(pc.bodyA));
        auto* bb = static_cast<RigidBody*>(e->resolve(pc.bodyB));
        auto* ca = static_cast<Collider*>(e->resolve(pc.colA));
        auto* cb = static_cast<Collider*>(e->resolve(pc.colB));
        // A zero gen means that side never had such a component, which is fine. An id that was set
        // but no longer resolves drops the contact.
        if ((pc.bodyA.gen && !ba) || (pc.bodyB.gen && !bb) || (pc.colA.gen && !ca) || (pc.colB.gen && !cb)) continue;
        Contact c;
        c.body = ba;
        c.otherBody = bb;
        c.otherNode = cb ? &cb->node() : pc.nodeB;
        c.relativeVelocity = pc.velA - pc.velB;
        c.pointCount = pc.count;
        for (int p = 0; p < pc.count; ++p) c.points[p] = pc.pts[p];
        deliverContact(pc.nodeA, c);
        // The same contact from the other side.
        if (pc.bodyA.gen && !e->resolve(pc.bodyA)) continue;
        // The first handlers may have destroyed either body, so both are looked up again before
        // the other side hears of it.
        if (pc.bodyB.gen && !e->resolve(pc.bodyB)) continue;
        Contact o;
        o.body = bb;
        o.otherBody = ba;
        o.otherNode = ca ? &ca->node() : pc.nodeA;
        o.relativeVelocity = pc.velB - pc.velA;
        o.pointCount = pc.count;
        for (int p = 0; p < pc.count; ++p) {
            o.points[p] = pc.pts[p];
            // Bullet's normal points from the second object to the first. Flipping it here means
            // each side receives a normal that points towards itself.
            o.points[p].normal = -pc.pts[p].normal;
            std::swap(o.points[p].thisCollider, o.points[p].otherCollider);
        }
        deliverContact(pc.nodeB, o);
    }
    for (std::size_t i = 0; i < pendingTriggers_.size(); ++i) {
        const PendingTrigger pt = pendingTriggers_[i];
        auto* trig = static_cast<Collider*>(e->resolve(pt.trigger));
        auto* body = static_cast<RigidBody*>(e->resolve(pt.body));
        if (!trig || !body) continue;
        TriggerEvent ev;
        ev.trigger = trig;
        ev.triggerNode = &trig->node();
        ev.body = body;
        // Only the body's node is told, not the trigger's.
        deliverTrigger(&body->node(), ev);
    }
    pendingContacts_.clear();
    pendingTriggers_.clear();
}

void PhysicsSystem::physicsStep(float dt) {
    // The negated test also turns away a NaN step.
    if (!world_ || !(dt > 0)) return;
    dt_ = dt;
    // Comes first, so that rebuilds and teleports are in place before poses and velocities are
    // read below.
    syncFromNodes();
    // The pose the step starts from, a teleport included, is where the blend starts.
    for (auto& bp : bodies_) {
        BodyImpl& b = *bp;
        if (!b.comp->interpolate) continue;
        const Node& n = b.comp->node();
        b.prevPos = n.localPosition();
        b.prevRot = n.localRotation();
    }
    for (auto& bp : bodies_) {
        BodyImpl& b = *bp;
        if (!b.inWorld || b.comp->isKinematic) continue;
        RigidBody& rb = *b.comp;
        // This form of damping never reverses the motion, however large drag is. With drag 2 and
        // dt 0.02 the factor is 1 / 1.04, so a speed of 10 drops to about 9.62.
        if (rb.drag > 0) b.body->setLinearVelocity(b.body->getLinearVelocity() * (1.0f / (1.0f + rb.drag * dt)));
        if (rb.angularDrag > 0)
            b.body->setAngularVelocity(b.body->getAngularVelocity() * (1.0f / (1.0f + rb.angularDrag * dt)));
        // Taken after drag and before listeners and solver, for the impact speeds that
        // collectEvents reports.
        b.preV = b.body->getLinearVelocity();
        b.preW = b.body->getAngularVelocity();
    }
    // Each phase runs through the whole list before the next begins, so forces are applied only
    // after every listener has prepared.
    for (std::size_t i = 0; i < listeners_.size(); ++i) listeners_[i]->prepareStep(dt);
    for (std::size_t i = 0; i < listeners_.size(); ++i) listeners_[i]->applyForces(dt);
    // Iterations are the outer loop, so listeners take turns and can react to one another's
    // results.
    for (int it = 0; it < solverIterations; ++it)
        for (std::size_t i = 0; i < listeners_.size(); ++i) listeners_[i]->solveStep(dt, it);
    // With zero substeps allowed, Bullet takes a single step of exactly dt and keeps no leftover
    // time.
    world_->stepSimulation(dt, 0, dt);
    ++steps_;
    writeNodes();
    for (auto& bp : bodies_) {
        BodyImpl& b = *bp;
        // The step has absorbed any teleport made before it, so blending may resume.
        b.moved = false;
        if (!b.comp->interpolate) continue;
        const Node& n = b.comp->node();
        b.currPos = n.localPosition();
        b.currRot = n.localRotation();
        b.posesReady = true;
    }
    // Follows writeNodes so that handlers see the new poses. Collecting is finished before the
    // first handler runs, because handlers may change bodies and colliders.
    collectEvents();
    dispatchEvents();
}

// Between the frame steps and the end of rendering, interpolating bodies show the pose
// stepFraction of the way from the step before last to the last one: one step behind the
// simulation, and even from frame to frame. A node moved since the last step (a reset,
// a respawn) shows where it was put.
void PhysicsSystem::presentFrame(float stepFraction) {
    for (auto& bp : bodies_) {
        BodyImpl& b = *bp;
        RigidBody& rb = *b.comp;
        if (!rb.interpolate || !b.posesReady || !b.inWorld || rb.isKinematic || b.moved) continue;
        Node& n = rb.node();
        // Something has moved the node since the step, so its own pose is shown. A second call
        // before afterRender also stops here.
        if (n.transformVersion() != b.version) continue;
        // With x at 0 before the step and 4 after it, a fraction of 0.25 shows 1.
        n.setLocalPosition(lerp(b.prevPos, b.currPos, stepFraction));
        n.setLocalRotation(slerp(b.prevRot, b.currRot, stepFraction));
        // b.version is left alone on purpose: this separate number lets restorePose tell our
        // blended pose from a later move by someone else.
        b.shownVersion = n.transformVersion();
        b.shown = true;
    }
}

void PhysicsSystem::afterRender() {
    for (auto& bp : bodies_) restorePose(*bp);
}

// Back to the simulated pose, unless something moved the node meanwhile: the next step
// then takes the node's pose as a teleport.
void PhysicsSystem::restorePose(BodyImpl& b) {
    if (!b.shown) return;
    b.shown = false;
    Node& n = b.comp->node();
    if (n.transformVersion() != b.shownVersion) return;
    n.setLocalPosition(b.currPos);
    n.setLocalRotation(b.currRot);
    // Restoring changes the node's version too, so it is recorded again, or the next step would
    // see a teleport.
    b.version = n.transformVersion();
}

}  // namespace rb
