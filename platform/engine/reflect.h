#pragma once
// Field and operation tables of component types. A component type declares each field
// once; the same table loads it from scene data, clones it when a template is spawned,
// and describes it to the validator. Operations registered by name serve button
// bindings and calls scheduled by name.
#include <cstdint>
#include <concepts>
#include <functional>
#include <memory>
#include <source_location>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/engine/math.h"

namespace rb {

class Component;
class Node;
class Template;
class TemplateRef;
class Asset;

enum class FieldKind : std::uint8_t {
    Int, Float, Bool, Text, Vec2, Vec3, Color, Quat,
    Node,       // Node*
    Component,  // pointer to a component type
    Template,   // Template*
    TemplateRef,  // TemplateRef: a template file read when first asked for
    Asset,      // pointer to an asset type (material, texture, clip...)
    Record,     // a plain struct with its own field table
    Call,       // a binding: target component, operation, argument
};
const char* fieldKindName(FieldKind k);

// Argument of a call by name: none, or one small value.
struct CallArg {
    enum class Kind : std::uint8_t { None, Int, Float, Bool, Text };
    Kind kind = Kind::None;
    int i = 0;
    float f = 0;
    bool b = false;
    std::string s;

    static CallArg none() { return {}; }
    static CallArg ofInt(int v) { CallArg a; a.kind = Kind::Int; a.i = v; return a; }
    static CallArg ofFloat(float v) { CallArg a; a.kind = Kind::Float; a.f = v; return a; }
    static CallArg ofBool(bool v) { CallArg a; a.kind = Kind::Bool; a.b = v; return a; }
    static CallArg ofText(std::string v) { CallArg a; a.kind = Kind::Text; a.s = std::move(v); return a; }
};
const char* argKindName(CallArg::Kind k);

struct OpInfo {
    std::string name;
    CallArg::Kind arg = CallArg::Kind::None;
    std::function<void(Component&, const CallArg&)> invoke;
    // The member function behind it, so code can name the operation by member.
    std::type_index memberType = typeid(void);
    std::shared_ptr<const void> member;

    template <class F> bool calls(F fn) const {
        return memberType == std::type_index(typeid(F)) && *static_cast<const F*>(member.get()) == fn;
    }
};

// A binding from scene data, e.g. a button's press calling GameManager.Race(true).
struct Call {
    Component* target = nullptr;
    const OpInfo* op = nullptr;
    CallArg arg;
    // Runs the operation; a binding whose target is gone does nothing.
    void run() const;
};

// Type-erased access to one member; implemented by MemberAccess below.
struct FieldAccess {
    virtual ~FieldAccess() = default;
    virtual void* slot(void* base) const = 0;
    // Lists (std::vector members).
    virtual std::size_t size(void* slot) const = 0;
    virtual void resize(void* slot, std::size_t n) const = 0;
    virtual void* elem(void* slot, std::size_t i) const = 0;
    // Component and asset pointers: set rejects a target of the wrong type.
    virtual bool setPtr(void* elemSlot, void* componentOrAsset) const = 0;
    virtual void* getPtr(void* elemSlot) const = 0;
};

struct RecordInfo;

struct FieldInfo {
    std::string name;
    FieldKind kind = FieldKind::Int;
    bool list = false;
    bool required = false;
    std::size_t minCount = 0;        // lists: fewer entries is a load error
    bool hasRange = false;
    double min = 0, max = 0;
    std::string refType;             // component or asset type name; empty = any
    const RecordInfo* record = nullptr;
    std::shared_ptr<FieldAccess> access;

    FieldInfo& require() { required = true; return *this; }
    FieldInfo& atLeast(std::size_t n) { minCount = n; return *this; }
    FieldInfo& range(double lo, double hi) { hasRange = true; min = lo; max = hi; return *this; }
};

struct RecordInfo {
    std::string name;
    std::vector<FieldInfo> fields;
    const FieldInfo* findField(std::string_view n) const;
};

struct TypeInfo {
    std::string name;
    std::vector<FieldInfo> fields;
    std::vector<OpInfo> ops;
    std::unique_ptr<Component> (*create)() = nullptr;
    void* (*toDerived)(Component*) = nullptr;  // base pointer for field access
    bool (*isA)(const Component*) = nullptr;
    // Checks across fields that no single range expresses, run once a component's data is
    // loaded: empty when sound, else "json/pointer/below/it: message" or "message".
    std::string (*check)(const Component*) = nullptr;
    std::type_index cppType = typeid(void);

    const FieldInfo* findField(std::string_view n) const;
    const OpInfo* findOp(std::string_view n) const;
    template <class F> const OpInfo* findOpByMember(F fn) const {
        for (const OpInfo& o : ops)
            if (o.calls(fn)) return &o;
        return nullptr;
    }
};

namespace detail {

template <class T> struct IsVector : std::false_type {};
template <class T, class A> struct IsVector<std::vector<T, A>> : std::true_type { using elem = T; };

template <class M> struct Elem { using type = M; };
template <class T, class A> struct Elem<std::vector<T, A>> { using type = T; };

template <class R>
concept Describable = requires { R::describe; };

template <class E> constexpr FieldKind kindOf() {
    if constexpr (std::is_same_v<E, int>) return FieldKind::Int;
    else if constexpr (std::is_same_v<E, float>) return FieldKind::Float;
    else if constexpr (std::is_same_v<E, bool>) return FieldKind::Bool;
    else if constexpr (std::is_same_v<E, std::string>) return FieldKind::Text;
    else if constexpr (std::is_same_v<E, Vec2>) return FieldKind::Vec2;
    else if constexpr (std::is_same_v<E, Vec3>) return FieldKind::Vec3;
    else if constexpr (std::is_same_v<E, Color>) return FieldKind::Color;
    else if constexpr (std::is_same_v<E, Quat>) return FieldKind::Quat;
    else if constexpr (std::is_same_v<E, Node*>) return FieldKind::Node;
    else if constexpr (std::is_same_v<E, Template*>) return FieldKind::Template;
    else if constexpr (std::is_same_v<E, TemplateRef>) return FieldKind::TemplateRef;
    else if constexpr (std::is_same_v<E, Call>) return FieldKind::Call;
    else if constexpr (std::is_pointer_v<E> &&
                       std::is_base_of_v<Component, std::remove_pointer_t<E>>)
        return FieldKind::Component;
    else if constexpr (std::is_pointer_v<E> &&
                       std::is_base_of_v<Asset, std::remove_pointer_t<E>>)
        return FieldKind::Asset;
    else if constexpr (std::is_class_v<E>) return FieldKind::Record;
    else static_assert(sizeof(E) == 0, "unsupported field type");
}

template <class T, class M>
struct MemberAccess final : FieldAccess {
    using E = typename Elem<M>::type;
    M T::*member;
    explicit MemberAccess(M T::*m) : member(m) {}
    void* slot(void* base) const override { return &(static_cast<T*>(base)->*member); }
    std::size_t size(void* s) const override {
        if constexpr (IsVector<M>::value) return static_cast<M*>(s)->size();
        else return 1;
    }
    void resize(void* s, std::size_t n) const override {
        if constexpr (IsVector<M>::value) static_cast<M*>(s)->resize(n);
    }
    void* elem(void* s, std::size_t i) const override {
        if constexpr (IsVector<M>::value) return &(*static_cast<M*>(s))[i];
        else return s;
    }
    bool setPtr(void* e, void* p) const override {
        if constexpr (std::is_pointer_v<E> &&
                      std::is_base_of_v<Component, std::remove_pointer_t<E>>) {
            auto* c = static_cast<Component*>(p);
            auto* d = c ? dynamic_cast<E>(c) : nullptr;
            *static_cast<E*>(e) = d;
            return c == nullptr || d != nullptr;
        } else if constexpr (std::is_pointer_v<E> &&
                             std::is_base_of_v<Asset, std::remove_pointer_t<E>>) {
            auto* a = static_cast<Asset*>(p);
            auto* d = a ? dynamic_cast<E>(a) : nullptr;
            *static_cast<E*>(e) = d;
            return a == nullptr || d != nullptr;
        } else {
            return false;
        }
    }
    void* getPtr(void* e) const override {
        if constexpr (std::is_pointer_v<E> &&
                      std::is_base_of_v<Component, std::remove_pointer_t<E>>)
            return static_cast<Component*>(*static_cast<E*>(e));
        else if constexpr (std::is_pointer_v<E> &&
                           std::is_base_of_v<Asset, std::remove_pointer_t<E>>)
            return static_cast<Asset*>(*static_cast<E*>(e));
        else
            return nullptr;
    }
};

template <class E> std::string refTypeName();
template <class R> const RecordInfo& recordInfo();

template <class T, class M>
FieldInfo makeField(const char* name, M T::*member) {
    using E = typename Elem<M>::type;
    FieldInfo f;
    f.name = name;
    f.kind = kindOf<E>();
    f.list = IsVector<M>::value;
    f.access = std::make_shared<MemberAccess<T, M>>(member);
    if constexpr (kindOf<E>() == FieldKind::Record) f.record = &recordInfo<E>();
    if constexpr (kindOf<E>() == FieldKind::Component || kindOf<E>() == FieldKind::Asset)
        f.refType = refTypeName<E>();
    return f;
}

}  // namespace detail

// Builds the field table of a plain struct used as a record field.
template <class R>
class RecordBuilder {
public:
    explicit RecordBuilder(RecordInfo& info) : info_(info) {}
    template <class M>
    FieldInfo& field(const char* name, M R::*member) {
        info_.fields.push_back(detail::makeField(name, member));
        return info_.fields.back();
    }
private:
    RecordInfo& info_;
};

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    template <class M>
    FieldInfo& field(const char* name, M T::*member) {
        info_.fields.push_back(detail::makeField(name, member));
        return info_.fields.back();
    }

    void op(const char* name, void (T::*fn)()) {
        add(name, CallArg::Kind::None, [fn](Component& c, const CallArg&) { (self(c).*fn)(); }, fn);
    }
    void op(const char* name, void (T::*fn)(int)) {
        add(name, CallArg::Kind::Int, [fn](Component& c, const CallArg& a) { (self(c).*fn)(a.i); }, fn);
    }
    void op(const char* name, void (T::*fn)(float)) {
        add(name, CallArg::Kind::Float, [fn](Component& c, const CallArg& a) { (self(c).*fn)(a.f); }, fn);
    }
    void op(const char* name, void (T::*fn)(bool)) {
        add(name, CallArg::Kind::Bool, [fn](Component& c, const CallArg& a) { (self(c).*fn)(a.b); }, fn);
    }
    void op(const char* name, void (T::*fn)(std::string)) {
        add(name, CallArg::Kind::Text, [fn](Component& c, const CallArg& a) { (self(c).*fn)(a.s); }, fn);
    }
    void op(const char* name, void (T::*fn)(const std::string&)) {
        add(name, CallArg::Kind::Text, [fn](Component& c, const CallArg& a) { (self(c).*fn)(a.s); }, fn);
    }

private:
    static T& self(Component& c) { return static_cast<T&>(c); }
    template <class F>
    void add(const char* name, CallArg::Kind k, std::function<void(Component&, const CallArg&)> f, F fn) {
        info_.ops.push_back(OpInfo{name, k, std::move(f), std::type_index(typeid(F)), std::make_shared<const F>(fn)});
    }
    TypeInfo& info_;
};

// The registry of component types.
class Registry {
public:
    template <class T>
    TypeInfo& add(const char* name) {
        auto info = std::make_unique<TypeInfo>();
        info->name = name;
        info->cppType = typeid(T);
        info->create = []() -> std::unique_ptr<Component> { return std::make_unique<T>(); };
        info->toDerived = [](Component* c) -> void* { return static_cast<T*>(c); };
        info->isA = [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; };
        if constexpr (requires(const T& t) { { t.validate() } -> std::convertible_to<std::string>; })
            info->check = [](const Component* c) -> std::string { return static_cast<const T*>(c)->validate(); };
        TypeBuilder<T> b(*info);
        if constexpr (detail::Describable<T>) T::describe(b);
        return insert(std::move(info));
    }
    const TypeInfo* find(std::string_view name) const;
    const TypeInfo* find(std::type_index t) const;
    const std::vector<std::unique_ptr<TypeInfo>>& types() const { return types_; }

    // Asset type names by C++ type, registered by the runtime area that loads them.
    void addAssetType(std::type_index t, std::string name);
    std::string assetTypeName(std::type_index t) const;

private:
    TypeInfo& insert(std::unique_ptr<TypeInfo> info);
    std::vector<std::unique_ptr<TypeInfo>> types_;
    std::vector<std::pair<std::type_index, std::string>> assetNames_;
};

Registry& registry();

template <class T>
TypeInfo& registerComponent(const char* name) { return registry().add<T>(name); }

template <class T>
const TypeInfo& typeOf() {
    const TypeInfo* t = registry().find(std::type_index(typeid(T)));
    if (!t) throw std::logic_error(std::string("component type not registered: ") + typeid(T).name());
    return *t;
}

// Member functions that code schedules by member (Component::invoke<&T::Op>), listed
// as the program starts so Engine::start can report one that is not registered.
struct ScheduledMember {
    std::type_index owner;
    std::string_view name;  // "GameManager::LoadScene"
    bool (*registeredIn)(const TypeInfo&);
};
std::vector<ScheduledMember>& scheduledMembers();
// Members listed above whose type is registered without them as an operation.
std::vector<std::string> unregisteredScheduledMembers();

namespace detail {

template <class F> struct MemberOf;
template <class T, class... P> struct MemberOf<void (T::*)(P...)> {
    using Class = T;
    static constexpr std::size_t arity = sizeof...(P);
};

// "GameManager::LoadScene" from the compiler's name of this function.
template <auto Fn> constexpr std::string_view memberName() {
    std::string_view s = std::source_location::current().function_name();
    std::size_t at = s.find("Fn = &");
    if (at == std::string_view::npos) return s;
    s.remove_prefix(at + 6);
    return s.substr(0, s.find_first_of(";]"));
}

template <auto Fn> struct ScheduledBy {
    static inline const bool listed = [] {
        using T = typename MemberOf<decltype(Fn)>::Class;
        scheduledMembers().push_back({std::type_index(typeid(T)), memberName<Fn>(),
                                      [](const TypeInfo& t) { return t.findOpByMember(Fn) != nullptr; }});
        return true;
    }();
};

template <class P, class A> CallArg callArgOf(A&& a) {
    using V = std::remove_cvref_t<P>;
    if constexpr (std::is_same_v<V, int>) return CallArg::ofInt(static_cast<int>(a));
    else if constexpr (std::is_same_v<V, float>) return CallArg::ofFloat(static_cast<float>(a));
    else if constexpr (std::is_same_v<V, bool>) return CallArg::ofBool(static_cast<bool>(a));
    else if constexpr (std::is_same_v<V, std::string>) return CallArg::ofText(std::string(std::forward<A>(a)));
    else static_assert(sizeof(V) == 0, "operations take int, float, bool or text");
}

template <class T, class P, class A> CallArg callArgFor(void (T::*)(P), A&& a) {
    return callArgOf<P>(std::forward<A>(a));
}

template <class E> std::string refTypeName() {
    using U = std::remove_pointer_t<E>;
    if constexpr (std::is_base_of_v<Asset, U>) return U::kAssetType;
    else return {};  // component types: resolved by C++ type when loading
}
template <class R> const RecordInfo& recordInfo() {
    static const RecordInfo info = [] {
        RecordInfo r;
        r.name = typeid(R).name();
        RecordBuilder<R> b(r);
        if constexpr (Describable<R>) R::describe(b);
        return r;
    }();
    return info;
}
}  // namespace detail

}  // namespace rb
