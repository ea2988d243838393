#pragma once
// Scene objects: nodes in a tree, components attached to them, templates spawned from
// data, and the scene list. Changes to the tree made during a pass (spawns, destroys)
// are safe: destroys happen at the end of the frame, scene loads after that.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/reflect.h"

namespace rb {

class Node;
class Scene;
class RenderImage;
struct Contact;
struct TriggerEvent;
class Sequence;

// Assets are shared, never copied by a spawn.
class Asset {
public:
    virtual ~Asset() = default;
    const std::string& path() const { return path_; }
    void setPath(std::string p) { path_ = std::move(p); }
    // Set on a stand-in for a file that failed to load; every reference reports it.
    const std::string& loadError() const { return loadError_; }
    void setLoadError(std::string e) { loadError_ = std::move(e); }
private:
    std::string path_;
    std::string loadError_;
};

struct ComponentId {
    std::uint32_t slot = 0;
    std::uint32_t gen = 0;
    bool operator==(const ComponentId&) const = default;
};

struct SequenceHandle {
    std::uint32_t slot = 0;
    std::uint32_t gen = 0;
    bool valid() const { return gen != 0; }
};

class Component {
public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component();

    Node& node() const { return *node_; }
    const TypeInfo& type() const { return *type_; }
    ComponentId id() const { return id_; }

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    // Enabled and its node active in hierarchy: the component receives steps.
    bool isActiveAndEnabled() const;

    // Lifecycle hooks, in frame order.
    virtual void onCreate() {}
    virtual void onEnable() {}
    virtual void onStart() {}
    virtual void onPhysicsStep() {}
    virtual void onContact(const Contact&) {}
    virtual void onTrigger(const TriggerEvent&) {}
    virtual void onFrame() {}
    virtual void onAfterFrame() {}
    // Post effect on a camera's node: return true when dst was written.
    virtual bool onRenderImage(RenderImage& /*src*/, RenderImage& /*dst*/) { return false; }
    // True when onRenderImage would write dst now. A camera with no such component draws
    // straight to its target, without an off-screen image at its size.
    virtual bool drawsRenderImage() const { return false; }
    virtual void onFocus(bool /*focused*/) {}
    virtual void onDisable() {}
    virtual void onDestroy() {}

    // Calls by name after seconds of game time (operation must be registered).
    void invoke(std::string_view op, float seconds);
    void invoke(std::string_view op, float seconds, const CallArg& arg);
    void cancelInvoke();                    // every call of this component
    void cancelInvoke(std::string_view op); // this component's calls of one operation
    bool isInvoking(std::string_view op) const;
    // The same naming the operation by its member, invoke<&GameManager::LoadScene>(1.0f):
    // a rename fails to compile, and a member not registered as an operation of a
    // registered type fails Engine::start.
    template <auto Fn, class... A> void invoke(float seconds, A&&... arg);

    // Timed sequences owned by this component (see time.h).
    SequenceHandle startSequence(Sequence seq);
    void stopSequence(SequenceHandle h);
    void stopAllSequences();

    // Runs an operation by name now; false when the type has no such operation.
    bool call(std::string_view op, const CallArg& arg = {});

private:
    void scheduleOp(const OpInfo* op, std::string_view name, float seconds, const CallArg& arg);
    friend class Node;
    friend class Engine;
    friend class SceneLoader;
    friend struct TreeAccess;
    Node* node_ = nullptr;
    const TypeInfo* type_ = nullptr;
    ComponentId id_{};
    bool enabled_ = true;
    bool created_ = false;
    bool started_ = false;
    bool live_ = false;          // hooks of an enabled component have run
    bool destroying_ = false;
};

template <auto Fn, class... A> void Component::invoke(float seconds, A&&... arg) {
    using M = detail::MemberOf<decltype(Fn)>;
    static_assert(std::is_base_of_v<Component, typename M::Class>, "invoke names a member of a component type");
    static_assert(M::arity == sizeof...(A), "invoke passes exactly the operation's argument");
    (void)detail::ScheduledBy<Fn>::listed;
    const OpInfo* op = type_ ? type_->findOpByMember(Fn) : nullptr;
    if constexpr (sizeof...(A) == 0) scheduleOp(op, detail::memberName<Fn>(), seconds, CallArg{});
    else scheduleOp(op, detail::memberName<Fn>(), seconds, detail::callArgFor(Fn, std::forward<A>(arg)...));
}

class Node {
public:
    explicit Node(std::string name = "Node");
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    ~Node();

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }

    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool on);

    Node* parent() const { return parent_; }
    std::size_t childCount() const { return children_.size(); }
    Node* child(std::size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
    std::size_t siblingIndex() const;
    // Reparents keeping the world placement (or the local one when keepWorld is false).
    void setParent(Node* p, bool keepWorld = true);
    // Child by name, or a relative path "a/b/c".
    Node* find(std::string_view path) const;
    // Path from the root of its tree, "/Canvas/menu_panel/PlayButton".
    std::string path() const;
    Node* root();

    // Local transform.
    Vec3 localPosition() const { return localPos_; }
    Quat localRotation() const { return localRot_; }
    Vec3 localScale() const { return localScale_; }
    void setLocalPosition(Vec3 p) { localPos_ = p; markDirty(); }
    void setLocalRotation(Quat q) { localRot_ = q; markDirty(); }
    void setLocalScale(Vec3 s) { localScale_ = s; markDirty(); }
    void setLocalEulerAngles(Vec3 deg) { setLocalRotation(Quat::euler(deg)); }
    Vec3 localEulerAngles() const { return localRot_.eulerAngles(); }

    // World transform, derived from the parents.
    Vec3 position() const;
    Quat rotation() const;
    Vec3 lossyScale() const;
    // All three at once: one refresh of the world transform instead of one per reading.
    void worldTransform(Vec3& position, Quat& rotation, Vec3& scale) const {
        updateWorld();
        position = worldPos_;
        rotation = worldRot_;
        scale = worldScale_;
    }
    void setPosition(Vec3 p);
    void setRotation(Quat q);
    Vec3 eulerAngles() const { return rotation().eulerAngles(); }
    void setEulerAngles(Vec3 deg) { setRotation(Quat::euler(deg)); }
    Vec3 forward() const { return rotation() * Vec3::forward(); }
    Vec3 up() const { return rotation() * Vec3::up(); }
    Vec3 right() const { return rotation() * Vec3::right(); }
    Vec3 transformPoint(Vec3 local) const;
    Vec3 inverseTransformPoint(Vec3 world) const;
    Vec3 transformDirection(Vec3 local) const { return rotation() * local; }
    Vec3 inverseTransformDirection(Vec3 world) const { return rotation().conjugate() * world; }
    void translate(Vec3 worldDelta) { setPosition(position() + worldDelta); }
    void rotate(Vec3 axis, float degrees, bool worldSpace = false);
    void lookAt(Vec3 target, Vec3 up = Vec3::up());
    // Bumped whenever the world transform of this node may have changed.
    std::uint32_t transformVersion() const { return version_; }

    // Components.
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    template <class T> T* get() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroying_) return t;
        return nullptr;
    }
    template <class T> T* getInChildren(bool includeInactive = false) const;
    template <class T> T* getInParent() const;
    template <class T> void getAllInChildren(std::vector<T*>& out, bool includeInactive = false) const;
    template <class T> T& add() { return static_cast<T&>(addComponent(typeOf<T>())); }
    Component& addComponent(const TypeInfo& type);
    Component* getComponent(std::string_view typeName) const;

    bool persistent() const { return persistent_; }
    Scene* scene() const { return scene_; }
    bool isPrototype() const { return prototype_; }
    bool destroying() const { return destroying_; }
    // Static geometry, which the renderer may batch.
    bool isStatic() const { return static_; }
    void setStatic(bool s) { static_ = s; }

private:
    friend class Engine;
    friend class SceneLoader;
    friend class Scene;
    friend struct TreeAccess;
    void markDirty();
    void updateWorld() const;
    void refreshActive(bool parentActive);

    std::string name_;
    bool active_ = true;
    bool activeInHierarchy_ = false;  // true only inside a live scene
    bool persistent_ = false;
    bool prototype_ = false;          // inside a template; never live
    bool destroying_ = false;
    bool static_ = false;
    Node* parent_ = nullptr;
    Scene* scene_ = nullptr;
    std::vector<Node*> children_;     // owned
    std::vector<std::unique_ptr<Component>> components_;

    Vec3 localPos_{};
    Quat localRot_{};
    Vec3 localScale_{1, 1, 1};
    mutable Vec3 worldPos_{};
    mutable Quat worldRot_{};
    mutable Vec3 worldScale_{1, 1, 1};
    mutable bool dirty_ = true;
    std::uint32_t version_ = 1;
};

// A node tree kept as data; spawning clones it with its components.
class Template {
public:
    const std::string& path() const { return path_; }
    Node& root() const { return *root_; }
private:
    friend class SceneLoader;
    friend class Engine;
    std::string path_;
    std::unique_ptr<Node> root_;
};

// A template a field names without parsing it: read when first asked for, so a list of
// fifty level layouts costs fifty paths until one is played. The loaded copy lasts until
// the next scene load, unless a template field or a node loaded the same file for keeps.
class TemplateRef {
public:
    TemplateRef() = default;
    explicit TemplateRef(std::string path) : path_(std::move(path)) {}
    const std::string& path() const { return path_; }
    bool empty() const { return path_.empty(); }
    // The template, or nullptr with each problem in `error`, "file: /json/pointer: message"
    // one a line. An empty reference loads nothing and says so.
    Template* load(std::string& error) const;
private:
    std::string path_;
};

// Spawning: references inside the template point into the clone; assets stay shared.
Node* spawn(const Template& t);                                     // template's own placement
Node* spawn(const Template& t, Vec3 position, Quat rotation, Node* parent = nullptr);
Node* spawn(const Template& t, Node* parent);                        // local placement kept
Node* clone(const Node& n, Node* parent = nullptr);
// Deferred to the end of the frame.
void destroy(Node* n);
void destroy(Component* c);
// Keeps a root node alive across scene loads.
void keepAcrossLoads(Node* n);

// Searches the live scene and the kept nodes. "/a/b" is a path from a root; a bare name
// matches the first node of that name in tree order.
Node* findNode(std::string_view nameOrPath);
template <class T> T* findComponent();               // first in tree order
template <class T> void findComponents(std::vector<T*>& out, bool includeInactive = false);

// Every root node of the live scene followed by the kept nodes.
void rootNodes(std::vector<Node*>& out);

// Asynchronous scene load in progress.
class AsyncLoad {
public:
    virtual ~AsyncLoad() = default;
    virtual float progress() const = 0;  // 0..1, 1 once the scene is active
    virtual bool isDone() const = 0;
};

class Scenes {
public:
    virtual ~Scenes() = default;
    virtual int count() const = 0;
    virtual int activePosition() const = 0;
    virtual const std::string& activeName() const = 0;
    // Replaces the scene at the end of the frame.
    virtual void load(int position) = 0;
    // Loads over several frames; the returned object lives until the load completes
    // and the next scene has run one frame.
    virtual AsyncLoad& loadAsync(int position) = 0;
};
Scenes& scenes();

// ---- template bodies ----
namespace detail {
template <class T, class F> bool walk(const Node& n, bool includeInactive, F&& f) {
    if (!includeInactive && !n.activeInHierarchy()) return false;
    for (auto& c : n.components())
        if (auto* t = dynamic_cast<T*>(c.get()))
            if (f(t)) return true;
    for (std::size_t i = 0; i < n.childCount(); ++i)
        if (walk<T>(*n.child(i), includeInactive, f)) return true;
    return false;
}
}  // namespace detail

template <class T> T* Node::getInChildren(bool includeInactive) const {
    T* found = nullptr;
    detail::walk<T>(*this, includeInactive, [&](T* t) { found = t; return true; });
    return found;
}
template <class T> T* Node::getInParent() const {
    for (const Node* n = this; n; n = n->parent())
        if (auto* t = n->get<T>()) return t;
    return nullptr;
}
template <class T> void Node::getAllInChildren(std::vector<T*>& out, bool includeInactive) const {
    detail::walk<T>(*this, includeInactive, [&](T* t) { out.push_back(t); return false; });
}
template <class T> T* findComponent() {
    std::vector<Node*> roots;
    rootNodes(roots);
    for (Node* r : roots)
        if (T* t = r->getInChildren<T>()) return t;
    return nullptr;
}
template <class T> void findComponents(std::vector<T*>& out, bool includeInactive) {
    std::vector<Node*> roots;
    rootNodes(roots);
    for (Node* r : roots) r->getAllInChildren<T>(out, includeInactive);
}

}  // namespace rb
