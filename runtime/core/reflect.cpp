/*
 * Holds the table of registered types and answers lookups of fields, operations and asset names in
 * it. Lookups are linear scans that give null, or an empty string for asset names, when nothing
 * matches. Members scheduled directly are collected in a separate list and compared with the
 * registry, which Engine::start does before it loads a scene.
 */
#include "platform/engine/reflect.h"

#include "platform/engine/scene.h"

namespace rb {

// The phrases carry their own article so that they fit into a sentence.
const char* fieldKindName(FieldKind k) {
    switch (k) {
        case FieldKind::Int: return "an integer";
        case FieldKind::Float: return "a number";
        case FieldKind::Bool: return "a boolean";
        case FieldKind::Text: return "a text";
        case FieldKind::Vec2: return "a 2-vector [x, y]";
        case FieldKind::Vec3: return "a 3-vector [x, y, z]";
        case FieldKind::Color: return "a colour [r, g, b(, a)] or \"#rrggbb(aa)\"";
        case FieldKind::Quat: return "a rotation: euler degrees [x, y, z] or a quaternion [x, y, z, w]";
        case FieldKind::Node: return "a node path";
        case FieldKind::Component: return "a component reference (node path, or path:Type)";
        case FieldKind::Template: return "a template file";
        case FieldKind::TemplateRef: return "a template file";
        case FieldKind::Asset: return "an asset file";
        case FieldKind::Record: return "an object";
        case FieldKind::Call: return "a call {node, component, op, arg}";
    }
    // Reached only by a value outside the listed cases. Without a default label, a compiler can
    // warn when a new kind is left out.
    return "?";
}

const char* argKindName(CallArg::Kind k) {
    switch (k) {
        case CallArg::Kind::None: return "no argument";
        case CallArg::Kind::Int: return "an integer argument";
        case CallArg::Kind::Float: return "a number argument";
        case CallArg::Kind::Bool: return "a boolean argument";
        case CallArg::Kind::Text: return "a text argument";
    }
    return "?";
}

void Call::run() const {
    // A call that was never bound, or whose operation has no function, does nothing.
    if (!target || !op || !op->invoke) return;
    op->invoke(*target, arg);
}

const FieldInfo* RecordInfo::findField(std::string_view n) const {
    for (auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const FieldInfo* TypeInfo::findField(std::string_view n) const {
    for (auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const OpInfo* TypeInfo::findOp(std::string_view n) const {
    for (auto& o : ops)
        if (o.name == n) return &o;
    return nullptr;
}

// A match on either the name or the C++ type counts as a duplicate; the new info is then discarded
// and the earlier entry returned. Entries are held by pointer, so references to them survive
// growth of the list.
TypeInfo& Registry::insert(std::unique_ptr<TypeInfo> info) {
    for (auto& t : types_)
        if (t->name == info->name || t->cppType == info->cppType) {
            // Registering twice (tests re-running set-up) keeps the first entry, so
            // operation pointers held by bindings stay valid.
            return *t;
        }
    types_.push_back(std::move(info));
    return *types_.back();
}

const TypeInfo* Registry::find(std::string_view name) const {
    for (auto& t : types_)
        if (t->name == name) return t.get();
    return nullptr;
}

const TypeInfo* Registry::find(std::type_index ti) const {
    for (auto& t : types_)
        if (t->cppType == ti) return t.get();
    return nullptr;
}

void Registry::addAssetType(std::type_index t, std::string name) {
    // Unlike insert, a repeated registration here replaces the earlier name.
    for (auto& [k, v] : assetNames_)
        if (k == t) { v = std::move(name); return; }
    assetNames_.emplace_back(t, std::move(name));
}

std::string Registry::assetTypeName(std::type_index t) const {
    for (auto& [k, v] : assetNames_)
        if (k == t) return v;
    return {};
}

std::vector<ScheduledMember>& scheduledMembers() {
    // Built on first use, so static initialisers in other source files can reach the list whatever
    // order they run in.
    static std::vector<ScheduledMember> v;
    return v;
}

std::vector<std::string> unregisteredScheduledMembers() {
    std::vector<std::string> out;
    for (const ScheduledMember& m : scheduledMembers()) {
        // A type that is not registered never has a live component to schedule on.
        const TypeInfo* t = registry().find(m.owner);
        // An empty result means the check passed; Engine::start refuses to run on any entry.
        if (t && !m.registeredIn(*t))
            out.push_back(std::string(m.name) + " is scheduled by member but is not an operation of " + t->name);
    }
    return out;
}

Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace rb
