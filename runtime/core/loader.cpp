/*
 * Builds node trees for scenes and templates from JSON files. Loading has two passes: buildNode
 * creates nodes and bare components while queuing the components' JSON, then applyPending fills
 * the fields, because a field may refer to a node that comes later in the file. Between the passes
 * the caller must put the roots in roots_, where references are looked up. The parsed document has
 * to outlive both passes, since the queue points into it. Problems are appended to a shared error
 * list and loading goes on where it can, so a returned tree doesn't mean there were no errors.
 */
#include "runtime/core/loader.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "runtime/core/clone.h"
#include "runtime/core/file_seam.h"
#include "runtime/core/json_text.h"

namespace rb {

using json = nlohmann::json;

// A missing file, a folder and a short read are all reported with one fixed text.
bool readContentFile(const std::string& fullPath, std::string& out, std::string& error) {
    if (readTextFile(fullPath, out)) return true;
    error = "cannot open file";
    return false;
}

namespace {

// Resolves, reads and parses in turn, stopping at the first failure with one error. The error
// carries the content-relative path and an empty pointer, since it concerns the file as a whole.
bool parseFile(const std::string& contentDir, const std::string& rel, json& out, std::vector<LoadError>& errors) {
    std::string full, text, err;
    if (!contentFilePath(contentDir, rel, full, err)) {
        errors.push_back({rel, "", err});
        return false;
    }
    if (!readContentFile(full, text, err)) {
        errors.push_back({rel, "", err});
        return false;
    }
    std::string msg;
    if (!parseJson(text, out, msg)) {
        errors.push_back({rel, "", msg});
        return false;
    }
    return true;
}

// A JSON number that survives the trip to float: 1e39 would become infinity.
bool finiteFloat(const json& v, float& out) {
    if (!v.is_number()) return false;
    const double d = v.get<double>();
    out = static_cast<float>(d);
    return std::isfinite(d) && std::fabs(d) <= std::numeric_limits<float>::max();
}

// The length must be exactly n, which lets callers try 3 and then 4 to tell two forms apart. On
// false, out may be partly written: [1, 2, "x"] leaves two values in it. Callers therefore read
// into a local array and copy it on success.
bool readFloats(const json& v, float* out, std::size_t n) {
    if (!v.is_array() || v.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (!finiteFloat(v[i], out[i])) return false;
    return true;
}

int hexVal(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Seven characters mean three channels and nine mean four, so "#ff8000" gives 1, about 0.502 (128
// / 255) and 0, with alpha left at 1. c is written after the digits have parsed, so a bad text
// leaves it as it was.
bool parseColorText(const std::string& s, Color& c) {
    if (s.size() != 7 && s.size() != 9) return false;
    if (s[0] != '#') return false;
    float ch[4] = {1, 1, 1, 1};
    for (std::size_t i = 0; i < (s.size() - 1) / 2; ++i) {
        int hi = hexVal(s[1 + i * 2]), lo = hexVal(s[2 + i * 2]);
        if (hi < 0 || lo < 0) return false;
        ch[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    c = {ch[0], ch[1], ch[2], ch[3]};
    return true;
}

// Implementation details live in one class scope to reach Node internals.
class LoaderImpl {
public:
    // Depth counts from 0 at the root, so levels 0 to 63 are built.
    static constexpr int kMaxNodeDepth = 64;

    LoaderImpl(Engine& e, std::vector<LoadError>& errs, const std::string& file, bool isTemplate)
        : engine_(e), errors_(errs), file_(file), isTemplate_(isTemplate) {}

    void error(const std::string& path, const std::string& msg) { errors_.push_back({file_, path, msg}); }

    // Returns a node the caller must take over, or null when j isn't an object or lies too deep.
    // Other mistakes are reported and the node is still built, so one run can show several errors
    // of a file. path is the JSON pointer of j and grows with the recursion, as in
    // "/nodes/0/children/2".
    Node* buildNode(const json& j, const std::string& path, int depth = 0) {
        if (!j.is_object()) {
            error(path, "expected a node object, found " + describeJson(j));
            return nullptr;
        }
        // The tree is built (and later cloned, activated, destroyed) by recursion: a
        // bound keeps a hostile file from overflowing the stack.
        if (depth >= kMaxNodeDepth) {
            error(path, "nodes nested deeper than " + std::to_string(kMaxNodeDepth) + " levels; this one and its children are left out");
            return nullptr;
        }
        Node* n = nullptr;
        if (auto it = j.find("template"); it != j.end()) {
            if (!it->is_string()) {
                error(path + "/template", "expected a template file, found " + describeJson(*it));
            } else {
                // Errors inside the template keep that file's own name and paths; the extra error
                // below adds the place that refers to it.
                std::vector<LoadError> errs;
                Template* t = engine_.loadTemplate(it->get<std::string>(), errs);
                for (auto& e : errs) errors_.push_back(e);
                if (!t) error(path + "/template", "template '" + it->get<std::string>() + "' could not be loaded");
                else n = cloneTree(t->root()).release();
            }
        }
        // Reached without a template or when it couldn't be loaded, so a name is needed here,
        // while a clone already has one. The "?" node keeps the load going, so the children and
        // components of an unnamed node are checked too.
        if (!n) {
            auto nameIt = j.find("name");
            if (nameIt == j.end() || !nameIt->is_string()) {
                error(path + "/name", nameIt == j.end() ? "missing node name" : "expected a text, found " + describeJson(*nameIt));
                n = new Node("?");
            } else {
                n = new Node(nameIt->get<std::string>());
            }
        }
        // These keys also apply on top of a template clone: a transform or name replaces the
        // clone's, while components and children are added to those it has.
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& k = it.key();
            const json& v = it.value();
            std::string p = path + "/" + escapePointer(k);
            if (k == "template") continue;
            if (k == "name") {
                if (v.is_string()) n->setName(v.get<std::string>());
            } else if (k == "active") {
                if (!v.is_boolean()) error(p, "expected a boolean, found " + describeJson(v));
                else setActiveRaw(*n, v.get<bool>());
            } else if (k == "static") {
                if (!v.is_boolean()) error(p, "expected a boolean, found " + describeJson(v));
                else n->setStatic(v.get<bool>());
            } else if (k == "position") {
                float f[3];
                if (!readFloats(v, f, 3)) error(p, "expected a 3-vector [x, y, z] of finite numbers, found " + describeJson(v));
                else n->setLocalPosition({f[0], f[1], f[2]});
            } else if (k == "rotation") {
                float f[4];
                // The list length picks the form: three numbers are euler angles, four a
                // quaternion, which is normalised because the file's numbers may not have unit
                // length.
                if (readFloats(v, f, 3)) n->setLocalRotation(Quat::euler(f[0], f[1], f[2]));
                else if (readFloats(v, f, 4)) n->setLocalRotation(Quat{f[0], f[1], f[2], f[3]}.normalized());
                else error(p, "expected euler degrees [x, y, z] or a quaternion [x, y, z, w], found " + describeJson(v));
            } else if (k == "scale") {
                float f[3];
                // A single number scales evenly, so 2 becomes {2, 2, 2}. Otherwise all three
                // values are read as a list.
                if (finiteFloat(v, f[0])) f[1] = f[2] = f[0];
                else if (!readFloats(v, f, 3)) { error(p, "expected a 3-vector [x, y, z] or a number, finite, found " + describeJson(v)); continue; }
                // A zero scale flattens the node: nothing to draw, no inverse for physics.
                if (f[0] == 0 || f[1] == 0 || f[2] == 0) error(p, "a scale of 0 flattens the node; expected a non-zero scale");
                else n->setLocalScale({f[0], f[1], f[2]});
            } else if (k == "components") {
                if (!v.is_array()) { error(p, "expected a list of components, found " + describeJson(v)); continue; }
                for (std::size_t i = 0; i < v.size(); ++i) buildComponent(*n, v[i], p + "/" + std::to_string(i));
            } else if (k == "children") {
                if (!v.is_array()) { error(p, "expected a list of nodes, found " + describeJson(v)); continue; }
                for (std::size_t i = 0; i < v.size(); ++i) {
                    Node* c = buildNode(v[i], p + "/" + std::to_string(i), depth + 1);
                    if (c) attachChild(*n, c);
                }
            } else {
                error(p, "unknown node key '" + k + "' (expected name, active, static, position, rotation, scale, components, children, template)");
            }
        }
        return n;
    }

    // Creates the component bare and queues its JSON. Fields must wait for applyPending, as the
    // nodes they name may not be built yet. An unknown type is reported and adds nothing.
    void buildComponent(Node& n, const json& j, const std::string& path) {
        if (!j.is_object()) { error(path, "expected a component object, found " + describeJson(j)); return; }
        auto t = j.find("type");
        if (t == j.end() || !t->is_string()) { error(path + "/type", "missing component type"); return; }
        const TypeInfo* info = registry().find(t->get<std::string>());
        if (!info) { error(path + "/type", "unknown component type '" + t->get<std::string>() + "'"); return; }
        Component* c = addRaw(n, *info);
        if (auto e = j.find("enabled"); e != j.end()) {
            if (!e->is_boolean()) error(path + "/enabled", "expected a boolean, found " + describeJson(*e));
            else setEnabledRaw(*c, e->get<bool>());
        }
        pending_.push_back({c, &j, path});
    }

    // With roots_ still empty no node path would resolve. Components are filled in the order
    // buildNode met them; those that came with a template clone aren't in the queue.
    void applyPending() {
        for (auto& p : pending_) {
            const TypeInfo& t = p.comp->type();
            // Field access works on the address of the derived object, which may differ from that
            // of its Component base.
            void* base = t.toDerived(p.comp);
            for (auto it = p.j->begin(); it != p.j->end(); ++it) {
                if (it.key() == "type" || it.key() == "enabled") continue;
                const FieldInfo* f = t.findField(it.key());
                std::string fp = p.path + "/" + escapePointer(it.key());
                if (!f) { error(fp, "unknown field '" + it.key() + "' of " + t.name); continue; }
                parseField(*f, base, it.value(), fp);
            }
            // Presence alone counts here; a field that is there with a wrong value has had its
            // error from parseField.
            for (const FieldInfo& f : t.fields)
                if (f.required && !p.j->contains(f.name))
                    error(p.path, "missing required field '" + f.name + "' of " + t.name);
            // Runs even after field errors and before later components in the queue are filled, so
            // a check may see fields left at their earlier values and other components still bare.
            if (t.check) reportCheck(t.check(p.comp), p.path);
        }
    }

    // "below/the/component: message" names where under the component; else its own path.
    void reportCheck(const std::string& problem, const std::string& path) {
        if (problem.empty()) return;
        // For a component at "/nodes/0/components/1", "wheels/2: no radius" becomes the error "no
        // radius" at "/nodes/0/components/1/wheels/2". A space before the colon marks plain prose:
        // "too few wheels: 1" is kept whole at the component's own path.
        const std::size_t colon = problem.find(": ");
        const std::string where = colon == std::string::npos ? std::string() : problem.substr(0, colon);
        if (!where.empty() && where.find(' ') == std::string::npos) error(path + "/" + where, problem.substr(colon + 2));
        else error(path, problem);
    }

    // Sizes the slot's container to a JSON list and parses its entries one by one, or treats the
    // value as a single element. The fields of a nested record come back through here with the
    // record as base.
    void parseField(const FieldInfo& f, void* base, const json& v, const std::string& path) {
        void* slot = f.access->slot(base);
        if (f.list) {
            if (!v.is_array()) {
                error(path, std::string("expected a list of ") + fieldKindName(f.kind) + ", found " + describeJson(v));
                return;
            }
            // A required list must hold something: an empty one is as good as missing.
            if (f.required && v.empty()) {
                error(path, "expected at least one entry in '" + f.name + "'");
                return;
            }
            // This is reported without returning, so the entries of a list that is too short are
            // still stored and checked.
            if (v.size() < f.minCount)
                error(path, "expected at least " + std::to_string(f.minCount) + " entries for '" + f.name + "', found " +
                                std::to_string(v.size()));
            // An entry that fails to parse keeps its place, so later indices still match the file.
            f.access->resize(slot, v.size());
            for (std::size_t i = 0; i < v.size(); ++i)
                parseElem(f, f.access->elem(slot, i), v[i], path + "/" + std::to_string(i));
        } else {
            parseElem(f, slot, v, path);
        }
    }

    // Both ends are allowed: with [0, 1], 1 passes and 1.5 is refused. ok is only ever set to
    // false, so the caller must start it at true.
    void checkRange(const FieldInfo& f, double x, const std::string& path, bool& ok) {
        if (f.hasRange && (x < f.min || x > f.max)) {
            std::ostringstream m;
            m << "value " << x << " out of range [" << f.min << ", " << f.max << "] for '" << f.name << "'";
            error(path, m.str());
            ok = false;
        }
    }

    // Checks one value against the field's kind and writes it to slot, whose real type must match
    // that kind because the casts aren't checked. A value of the wrong JSON type is reported and
    // the slot keeps what it had, except for a call, which is reset first.
    void parseElem(const FieldInfo& f, void* slot, const json& v, const std::string& path) {
        auto expected = [&] { error(path, std::string("expected ") + fieldKindName(f.kind) + ", found " + describeJson(v)); };
        switch (f.kind) {
            case FieldKind::Int: {
                // A number written as 3.0 is refused, since the JSON library holds it as floating
                // point.
                if (!v.is_number_integer()) return expected();
                auto x = v.get<long long>();
                if (x < std::numeric_limits<int>::min() || x > std::numeric_limits<int>::max()) {
                    error(path, "integer out of range");
                    return;
                }
                bool ok = true;
                checkRange(f, static_cast<double>(x), path, ok);
                if (ok) *static_cast<int*>(slot) = static_cast<int>(x);
                return;
            }
            case FieldKind::Float: {
                if (!v.is_number()) return expected();
                double x = v.get<double>();
                float asFloat;
                if (!finiteFloat(v, asFloat)) { error(path, "value " + v.dump() + " is beyond the range of a number here"); return; }
                bool ok = true;
                checkRange(f, x, path, ok);
                if (ok) *static_cast<float*>(slot) = static_cast<float>(x);
                return;
            }
            case FieldKind::Bool:
                if (!v.is_boolean()) return expected();
                *static_cast<bool*>(slot) = v.get<bool>();
                return;
            case FieldKind::Text:
                if (!v.is_string()) return expected();
                *static_cast<std::string*>(slot) = v.get<std::string>();
                return;
            case FieldKind::Vec2: {
                float a[2];
                if (!readFloats(v, a, 2)) return expected();
                *static_cast<Vec2*>(slot) = {a[0], a[1]};
                return;
            }
            case FieldKind::Vec3: {
                float a[3];
                if (!readFloats(v, a, 3)) return expected();
                *static_cast<Vec3*>(slot) = {a[0], a[1], a[2]};
                return;
            }
            case FieldKind::Color: {
                float a[4];
                Color c;
                // List numbers are taken as channel values without dividing by 255, so [1, 0, 0]
                // equals "#ff0000". A list of three gets alpha 1.
                if (v.is_string() && parseColorText(v.get<std::string>(), c)) *static_cast<Color*>(slot) = c;
                else if (readFloats(v, a, 3)) *static_cast<Color*>(slot) = {a[0], a[1], a[2], 1};
                else if (readFloats(v, a, 4)) *static_cast<Color*>(slot) = {a[0], a[1], a[2], a[3]};
                else expected();
                return;
            }
            case FieldKind::Quat: {
                float a[4];
                if (readFloats(v, a, 3)) *static_cast<Quat*>(slot) = Quat::euler(a[0], a[1], a[2]);
                else if (readFloats(v, a, 4)) *static_cast<Quat*>(slot) = Quat{a[0], a[1], a[2], a[3]}.normalized();
                else expected();
                return;
            }
            case FieldKind::Node: {
                if (v.is_null()) { *static_cast<Node**>(slot) = nullptr; return; }
                if (!v.is_string()) return expected();
                Node* n = resolveNode(v.get<std::string>());
                if (!n) { error(path, "no node at '" + v.get<std::string>() + "'"); return; }
                *static_cast<Node**>(slot) = n;
                return;
            }
            case FieldKind::Component: {
                if (v.is_null()) { f.access->setPtr(slot, nullptr); return; }
                if (!v.is_string()) return expected();
                std::string s = v.get<std::string>();
                std::string typeName;
                // The last colon splits off an optional type name: "/Car/Body:Wheel" means the
                // Wheel on node "/Car/Body". Splitting at the last one lets a node name hold
                // colons, provided a type follows.
                if (auto colon = s.rfind(':'); colon != std::string::npos) {
                    typeName = s.substr(colon + 1);
                    s = s.substr(0, colon);
                }
                Node* n = resolveNode(s);
                if (!n) { error(path, "no node at '" + s + "'"); return; }
                // Components are tried in the node's order. When setPtr returns false for one that
                // doesn't fit the field, the search goes on, so the first that fits wins.
                for (auto& c : n->components()) {
                    if (!typeName.empty() && c->type().name != typeName) continue;
                    if (f.access->setPtr(slot, c.get())) return;
                }
                // Failed tries end with an explicit null, so the slot doesn't keep an earlier
                // reference.
                f.access->setPtr(slot, nullptr);
                error(path, "node '" + s + "' has no component " + (typeName.empty() ? std::string("of the field's type") : "'" + typeName + "' of the field's type"));
                return;
            }
            case FieldKind::Template: {
                if (v.is_null()) { *static_cast<Template**>(slot) = nullptr; return; }
                if (!v.is_string()) return expected();
                std::vector<LoadError> errs;
                Template* t = engine_.loadTemplate(v.get<std::string>(), errs);
                for (auto& e : errs) errors_.push_back(e);
                if (!t) { error(path, "template '" + v.get<std::string>() + "' could not be loaded"); return; }
                *static_cast<Template**>(slot) = t;
                return;
            }
            case FieldKind::TemplateRef: {
                if (v.is_null()) { *static_cast<TemplateRef*>(slot) = TemplateRef(); return; }
                if (!v.is_string()) return expected();
                // Only that the file is there: its content is read and checked when played.
                const std::string rel = v.get<std::string>();
                std::string full, err;
                if (!contentFilePath(engine_.contentDir(), rel, full, err)) { error(path, "template '" + rel + "' could not be loaded: " + err); return; }
                if (!fileReadable(full)) { error(path, "template '" + rel + "' could not be loaded: no such file"); return; }
                *static_cast<TemplateRef*>(slot) = TemplateRef(rel);
                return;
            }
            case FieldKind::Asset: {
                if (v.is_null()) { f.access->setPtr(slot, nullptr); return; }
                if (!v.is_string()) return expected();
                std::string err;
                Asset* a = engine_.loadAsset(f.refType, v.get<std::string>(), err);
                // The two results are judged apart: an asset returned along with an error text is
                // reported and still stored. Without an asset the slot stays as it was.
                if (!err.empty() || !a) error(path, f.refType + " '" + v.get<std::string>() + "': " + err);
                if (!a) return;
                if (!f.access->setPtr(slot, a)) error(path, "asset '" + v.get<std::string>() + "' is not a " + f.refType);
                return;
            }
            case FieldKind::Record: {
                if (!v.is_object()) return expected();
                // The record's own address is the base for its fields, so records can nest. In a
                // list the paths carry the index, as in "wheels/1/radius".
                for (auto it = v.begin(); it != v.end(); ++it) {
                    const FieldInfo* rf = f.record->findField(it.key());
                    std::string p = path + "/" + escapePointer(it.key());
                    if (!rf) { error(p, "unknown field '" + it.key() + "'"); continue; }
                    parseField(*rf, slot, it.value(), p);
                }
                for (const FieldInfo& rf : f.record->fields)
                    if (rf.required && !v.contains(rf.name)) error(path, "missing required field '" + rf.name + "'");
                return;
            }
            case FieldKind::Call: parseCall(*static_cast<Call*>(slot), v, path); return;
        }
    }

    // Reset first and filled at the very end, so a failed call stays empty rather than half set.
    // Node, operation and argument are checked against the target's type here, which makes a wrong
    // name a load error instead of a surprise when the call is made.
    void parseCall(Call& call, const json& v, const std::string& path) {
        call = Call{};
        if (!v.is_object()) { error(path, "expected a call {node, component, op, arg}, found " + describeJson(v)); return; }
        for (auto it = v.begin(); it != v.end(); ++it)
            if (it.key() != "node" && it.key() != "component" && it.key() != "op" && it.key() != "arg")
                error(path + "/" + escapePointer(it.key()), "unknown key '" + it.key() + "' of a call (expected node, component, op, arg)");
        auto nIt = v.find("node");
        auto oIt = v.find("op");
        if (nIt == v.end() || !nIt->is_string()) { error(path + "/node", "missing node path of the call"); return; }
        if (oIt == v.end() || !oIt->is_string()) { error(path + "/op", "missing operation name of the call"); return; }
        Node* n = resolveNode(nIt->get<std::string>());
        if (!n) { error(path + "/node", "no node at '" + nIt->get<std::string>() + "'"); return; }
        std::string op = oIt->get<std::string>();
        Component* target = nullptr;
        const OpInfo* info = nullptr;
        if (auto cIt = v.find("component"); cIt != v.end()) {
            if (!cIt->is_string()) { error(path + "/component", "expected a component type name"); return; }
            target = n->getComponent(cIt->get<std::string>());
            if (!target) { error(path + "/component", "node '" + nIt->get<std::string>() + "' has no component '" + cIt->get<std::string>() + "'"); return; }
            info = target->type().findOp(op);
        } else {
            // Without a component name, the first component in order whose type has the operation
            // is taken. A miss sets info back to null, so after the loop info is non-null just
            // when target was set.
            for (auto& c : n->components())
                if ((info = c->type().findOp(op))) { target = c.get(); break; }
        }
        if (!info) { error(path + "/op", "no operation '" + op + "' on node '" + nIt->get<std::string>() + "'"); return; }
        CallArg arg;
        auto aIt = v.find("arg");
        // The operation declares its argument, and a missing one is as wrong as one of another
        // type. An integer such as 2 serves a Float operation, but 2.0 doesn't serve an Int one.
        switch (info->arg) {
            case CallArg::Kind::None:
                if (aIt != v.end()) { error(path + "/arg", "operation '" + op + "' takes no argument"); return; }
                break;
            case CallArg::Kind::Int:
                if (aIt == v.end() || !aIt->is_number_integer()) { error(path + "/arg", "operation '" + op + "' takes an integer argument"); return; }
                arg = CallArg::ofInt(aIt->get<int>());
                break;
            case CallArg::Kind::Float:
                if (aIt == v.end() || !aIt->is_number()) { error(path + "/arg", "operation '" + op + "' takes a number argument"); return; }
                arg = CallArg::ofFloat(aIt->get<float>());
                break;
            case CallArg::Kind::Bool:
                if (aIt == v.end() || !aIt->is_boolean()) { error(path + "/arg", "operation '" + op + "' takes a boolean argument"); return; }
                arg = CallArg::ofBool(aIt->get<bool>());
                break;
            case CallArg::Kind::Text:
                if (aIt == v.end() || !aIt->is_string()) { error(path + "/arg", "operation '" + op + "' takes a text argument"); return; }
                arg = CallArg::ofText(aIt->get<std::string>());
                break;
        }
        call.target = target;
        call.op = info;
        call.arg = std::move(arg);
    }

    // Paths must start with "/". In a template the root's name is left out, so "/Body/Wheel" is
    // searched as "Body/Wheel" from the root; in a scene the first part names the root, so
    // "/Car/Body" looks for "Body" under "Car". Null means not found, and the caller reports it.
    Node* resolveNode(const std::string& p) {
        if (p.empty() || p[0] != '/') return nullptr;
        if (isTemplate_) {
            Node* r = roots_.empty() ? nullptr : roots_[0];
            return r ? r->find(std::string_view(p).substr(1)) : nullptr;
        }
        std::string_view s(p);
        s.remove_prefix(1);
        std::size_t slash = s.find('/');
        std::string_view first = s.substr(0, slash);
        std::string_view rest = slash == std::string_view::npos ? std::string_view{} : s.substr(slash + 1);
        // Roots may share a name, so the search goes on until rest is found: with two "Car" roots
        // of which the second alone has "Body", the second answers.
        for (Node* r : roots_)
            if (r->name() == first)
                if (Node* f = r->find(rest)) return f;
        return nullptr;
    }

    // Not owned. The caller fills it between buildNode and applyPending; a template has one entry.
    std::vector<Node*> roots_;

private:
    struct Pending {
        Component* comp;
        const json* j;
        std::string path;
    };
    static void setActiveRaw(Node& n, bool on);
    static void setEnabledRaw(Component& c, bool on);
    static void attachChild(Node& parent, Node* child);
    static Component* addRaw(Node& n, const TypeInfo& t);

    Engine& engine_;
    std::vector<LoadError>& errors_;
    std::string file_;
    bool isTemplate_;
    std::vector<Pending> pending_;
};

}  // namespace rb

// Raw tree edits for nodes that are not live yet (no hooks may run).
namespace rb {
// Writes the members directly, so nothing here touches the engine's component table or its pending
// starts; activateTree does that later for trees that become active.
struct TreeAccess {
    static void setActive(Node& n, bool on) { n.active_ = on; }
    static void setEnabled(Component& c, bool on) { c.enabled_ = on; }
    // Links both ways, as parent_ and children_ must agree, and keeps the children in file order.
    // The child is marked dirty because its place in the tree has changed.
    static void attach(Node& p, Node* c) { c->parent_ = &p; p.children_.push_back(c); c->markDirty(); }
    // The node takes ownership through components_, and the returned pointer is a plain view of
    // it. id_ is left unset, which is how activateTree knows that the component still has to be
    // attached.
    static Component* add(Node& n, const TypeInfo& t) {
        auto c = t.create();
        c->type_ = &t;
        c->node_ = &n;
        Component* raw = c.get();
        n.components_.push_back(std::move(c));
        return raw;
    }
    // Marks the whole subtree, clones of nested templates included. activateTree turns back at a
    // prototype node, so it runs no hooks on a template's own tree.
    static void markPrototype(Node& n) {
        n.prototype_ = true;
        for (Node* c : n.children_) markPrototype(*c);
    }
};
void LoaderImpl::setActiveRaw(Node& n, bool on) { TreeAccess::setActive(n, on); }
void LoaderImpl::setEnabledRaw(Component& c, bool on) { TreeAccess::setEnabled(c, on); }
void LoaderImpl::attachChild(Node& p, Node* c) { TreeAccess::attach(p, c); }
Component* LoaderImpl::addRaw(Node& n, const TypeInfo& t) { return TreeAccess::add(n, t); }

// Appends to out in file order, which gives the scenes their positions. A wrong entry ends the
// read with false, and the entries before it stay in out.
bool SceneLoader::readBuildList(const std::string& relPath, std::vector<std::string>& out) {
    json doc;
    if (!parseFile(engine_.contentDir(), relPath, doc, errors_)) return false;
    auto it = doc.is_object() ? doc.find("scenes") : doc.end();
    if (it == doc.end() || !it->is_array() || it->empty()) {
        errors_.push_back({relPath, "/scenes", "expected a non-empty list of scene files"});
        return false;
    }
    for (std::size_t i = 0; i < it->size(); ++i) {
        if (!(*it)[i].is_string()) {
            errors_.push_back({relPath, "/scenes/" + std::to_string(i), "expected a scene file"});
            return false;
        }
        out.push_back((*it)[i].get<std::string>());
    }
    return true;
}

// False means the file as a whole was unusable. True can still come with errors for single nodes
// or fields, so the caller has to look at the error list as well.
bool SceneLoader::loadScene(const std::string& relPath, std::string& name,
                            std::vector<std::unique_ptr<Node>>& roots) {
    json doc;
    if (!parseFile(engine_.contentDir(), relPath, doc, errors_)) return false;
    if (!doc.is_object()) {
        errors_.push_back({relPath, "", "expected a scene object {name, nodes}"});
        return false;
    }
    LoaderImpl impl(engine_, errors_, relPath, false);
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "name" && it.key() != "nodes")
            errors_.push_back({relPath, "/" + escapePointer(it.key()), "unknown scene key '" + it.key() + "' (expected name, nodes)"});
    auto n = doc.find("name");
    if (n == doc.end() || !n->is_string()) {
        errors_.push_back({relPath, "/name", "missing scene name"});
        return false;
    }
    name = n->get<std::string>();
    auto nodes = doc.find("nodes");
    if (nodes == doc.end() || !nodes->is_array()) {
        errors_.push_back({relPath, "/nodes", "expected a list of nodes"});
        return false;
    }
    for (std::size_t i = 0; i < nodes->size(); ++i) {
        // A node that can't be built is left out, but i goes on counting, so error paths keep
        // matching the file.
        Node* r = impl.buildNode((*nodes)[i], "/nodes/" + std::to_string(i));
        if (r) {
            roots.emplace_back(r);
            impl.roots_.push_back(r);
        }
    }
    // Placed after the loop, since a field in the first root may name a node in the last.
    impl.applyPending();
    return true;
}

// The document itself is the root node, so its path is empty and errors below it read
// "/components/0". Null means a file that couldn't be read or parsed, or a root that isn't an
// object; otherwise the tree is returned even when errors were added.
std::unique_ptr<Node> SceneLoader::loadTemplateTree(const std::string& relPath) {
    json doc;
    if (!parseFile(engine_.contentDir(), relPath, doc, errors_)) return nullptr;
    LoaderImpl impl(engine_, errors_, relPath, true);
    std::unique_ptr<Node> root(impl.buildNode(doc, ""));
    if (!root) return nullptr;
    TreeAccess::markPrototype(*root);
    impl.roots_.push_back(root.get());
    impl.applyPending();
    return root;
}

}  // namespace rb
