/*
 * Supplies the built-in shader descriptions and turns JSON files into effect shaders and
 * materials. Both loaders read the text, parse it, require an object and walk its keys; a wrong
 * key or value stops the load with a null result and a message that gives the file and key path. A
 * material settles its shader before anything else, trying the built-in names first and then the
 * current engine's loadAsset. No GLSL is compiled here: ShaderImpl only carries the source text
 * and the declared defaults.
 */
#include "runtime/render/shader_data.h"
#include "runtime/core/json_text.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/engine/app.h"
#include "runtime/core/engine.h"
#include "runtime/core/loader.h"

namespace rb {

namespace {
using json = nlohmann::json;


// The "builtin:" prefix, as in "builtin:sky", keeps these paths distinct from the relative paths
// used for content files.
ShaderImpl makeBuiltin(ShaderKind k, const char* name, std::vector<std::pair<std::string, float>> props,
                       std::vector<std::string> colors) {
    ShaderImpl s;
    s.kind = k;
    s.name = name;
    s.props = std::move(props);
    s.colorProps = std::move(colors);
    s.setPath(std::string("builtin:") + name);
    return s;
}
}  // namespace

// Searches the declared floats alone: colour names live in colorProps, so asking sky for
// "_HorizonColor" gives false.
bool ShaderImpl::hasProperty(std::string_view n) const {
    for (auto& p : props)
        if (p.first == n) return true;
    return false;
}

// An undeclared name yields 0, the same as a real default of 0 such as standard's "_Reflectivity";
// hasProperty tells the two apart.
float ShaderImpl::defaultValue(std::string_view n) const {
    for (auto& p : props)
        if (p.first == n) return p.second;
    return 0;
}

// The objects are function-local statics, built on the first call and kept until the program ends.
// Callers share them and must not delete them. Names match exactly, including case.
ShaderImpl* builtinShader(std::string_view name) {
    static ShaderImpl standard = makeBuiltin(ShaderKind::Standard, "standard",
                                             {{"_Glossiness", 0.3f}, {"_Reflectivity", 0.0f}}, {});
    static ShaderImpl sky = makeBuiltin(ShaderKind::Sky, "sky", {{"_Exposure", 1.0f}},
                                        {"_HorizonColor", "_GroundColor"});
    static ShaderImpl unlit = makeBuiltin(ShaderKind::Unlit, "unlit", {}, {});
    if (name == "standard") return &standard;
    if (name == "sky") return &sky;
    if (name == "unlit") return &unlit;
    return nullptr;
}

std::unique_ptr<Asset> loadShaderFile(const std::string& fullPath, const std::string& relPath, std::string& error) {
    std::string text;
    if (!readTextFile(fullPath, text)) { error = "cannot read shader file " + relPath; return nullptr; }
    json doc;
    if (!parseJson(text, doc, error)) return nullptr;
    if (!doc.is_object()) { error = relPath + ": expected an object, found " + describeJson(doc); return nullptr; }
    auto s = std::make_unique<ShaderImpl>();
    s->kind = ShaderKind::Effect;
    s->name = relPath;
    // Unknown keys are refused rather than skipped, so a misspelt "fragmnt" is reported by name.
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const std::string& k = it.key();
        if (k == "fragment") {
            if (!it->is_string()) { error = relPath + ": /fragment: expected a file path"; return nullptr; }
            s->fragmentFile = it->get<std::string>();
        } else if (k == "properties") {
            if (!it->is_object()) { error = relPath + ": /properties: expected {name: default}"; return nullptr; }
            for (auto p = it->begin(); p != it->end(); ++p) {
                if (!p->is_number()) { error = relPath + ": /properties/" + p.key() + ": expected a number"; return nullptr; }
                s->props.emplace_back(p.key(), p->get<float>());
            }
        } else {
            error = relPath + ": /" + k + ": unknown key (expected fragment, properties)";
            return nullptr;
        }
    }
    // Catches both an absent key and an empty string, since either leaves fragmentFile empty.
    if (s->fragmentFile.empty()) { error = relPath + ": /fragment: missing"; return nullptr; }
    // Needs fullPath to end with relPath: "/data/content/shaders/x.json" with "shaders/x.json"
    // leaves "/data/content/". The fragment path is therefore relative to the content root, not to
    // the JSON file's own folder.
    std::string dir = fullPath.substr(0, fullPath.size() - relPath.size()), fragment, why;
    if (!contentFilePath(dir, s->fragmentFile, fragment, why)) {
        error = relPath + ": /fragment: " + why;
        return nullptr;
    }
    if (!readTextFile(fragment, s->fragmentSource)) {
        error = relPath + ": /fragment: cannot read " + s->fragmentFile;
        return nullptr;
    }
    return s;
}

std::unique_ptr<Asset> loadMaterialFile(const std::string& fullPath, const std::string& relPath, std::string& error) {
    std::string text;
    if (!readTextFile(fullPath, text)) { error = "cannot read material file " + relPath; return nullptr; }
    json doc;
    if (!parseJson(text, doc, error)) return nullptr;
    if (!doc.is_object()) { error = relPath + ": expected an object, found " + describeJson(doc); return nullptr; }
    // May be null. Materials on a built-in shader without a texture still load then; anything that
    // needs loadAsset fails.
    Engine* eng = Engine::current();
    // Returns nullptr so that a caller can set the message and leave in one statement. Nested keys
    // are joined by the caller: "floats/_Exposure" is reported as "/floats/_Exposure".
    auto fail = [&](const std::string& key, const std::string& what) {
        error = relPath + ": /" + key + ": " + what;
        return nullptr;
    };
    // Accepts colour text or an array of three or four numbers. The array starts as all ones, so
    // [1, 0.5, 0] becomes (1, 0.5, 0, 1), opaque.
    auto color = [&](const json& v, Color& out) {
        if (v.is_string()) return parseColorText(v.get<std::string>(), out);
        if (!v.is_array() || (v.size() != 3 && v.size() != 4)) return false;
        float c[4] = {1, 1, 1, 1};
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (!v[i].is_number()) return false;
            c[i] = v[i].get<float>();
        }
        out = {c[0], c[1], c[2], c[3]};
        return true;
    };
    Shader* shader = builtinShader("standard");
    if (auto it = doc.find("shader"); it != doc.end()) {
        if (!it->is_string()) return fail("shader", "expected standard, sky, unlit or a shader file");
        std::string name = it->get<std::string>();
        // Built-in names win, so a content file called exactly "sky" could not be reached from
        // here.
        if (ShaderImpl* b = builtinShader(name)) shader = b;
        else {
            std::string e;
            Asset* a = eng ? eng->loadAsset("Shader", name, e) : nullptr;
            if (!a) return fail("shader", "Shader '" + name + "': " + (e.empty() ? "no engine" : e));
            shader = dynamic_cast<Shader*>(a);
        }
    }
    auto m = std::make_unique<Material>(shader);
    // The shader had to be found ahead of this loop: Material takes it in its constructor, and
    // "color" comes before "shader" in the parser's sorted key order.
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const std::string& k = it.key();
        const json& v = it.value();
        if (k == "shader") continue;
        if (k == "color") {
            if (!color(v, m->color)) return fail(k, "expected [r, g, b(, a)] in 0..1 or \"#rrggbb\"");
        } else if (k == "texture") {
            if (!v.is_string()) return fail(k, "expected a texture path");
            std::string e;
            Asset* a = eng ? eng->loadAsset("Texture", v.get<std::string>(), e) : nullptr;
            if (!a) return fail(k, "Texture '" + v.get<std::string>() + "': " + e);
            m->mainTexture = dynamic_cast<Texture*>(a);
            // The material still loads, drawn with the stand-in; its users report this.
            if (!e.empty()) error = relPath + ": /texture: Texture '" + v.get<std::string>() + "': " + e;
        } else if (k == "tiling" || k == "offset") {
            if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) return fail(k, "expected [x, y]");
            (k == "tiling" ? m->tiling : m->offset) = {v[0].get<float>(), v[1].get<float>()};
        } else if (k == "floats") {
            if (!v.is_object()) return fail(k, "expected {name: number}");
            for (auto p = v.begin(); p != v.end(); ++p) {
                if (!p->is_number()) return fail(k + "/" + p.key(), "expected a number");
                m->setFloat(p.key(), p->get<float>());
            }
        } else if (k == "colors") {
            if (!v.is_object()) return fail(k, "expected {name: colour}");
            for (auto p = v.begin(); p != v.end(); ++p) {
                Color c;
                if (!color(*p, c)) return fail(k + "/" + p.key(), "expected a colour");
                m->setColor(p.key(), c);
            }
        } else {
            return fail(k, "unknown key (expected shader, color, texture, tiling, offset, floats, colors)");
        }
    }
    return m;
}

}  // namespace rb
