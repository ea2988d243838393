#include "runtime/core/validate.h"

#include <algorithm>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "runtime/core/json_text.h"
#include "runtime/core/loader.h"

namespace rb {

namespace {

using json = nlohmann::json;

// The UI's element types: each is laid out, drawn and pressed only under a node with a
// Canvas component, so one outside every canvas never shows (a screen whose root lacks
// the component stays blank).
bool isUiType(const std::string& t) {
    static const char* const kTypes[] = {"RectTransform", "Image", "Text", "Button", "Toggle",
                                         "Slider", "ScrollView", "SteeringWheel", "AxisButton"};
    return std::any_of(std::begin(kTypes), std::end(kTypes), [&](const char* k) { return t == k; });
}

bool hasType(const json& node, bool (*pred)(const std::string&)) {
    auto comps = node.find("components");
    if (comps == node.end() || !comps->is_array()) return false;
    for (const json& c : *comps)
        if (c.is_object())
            if (auto t = c.find("type"); t != c.end() && t->is_string() && pred(t->get<std::string>())) return true;
    return false;
}

bool isCanvasType(const std::string& t) { return t == "Canvas"; }

std::string nameOf(const json& node) {
    auto n = node.find("name");
    return n != node.end() && n->is_string() ? n->get<std::string>() : std::string("?");
}

// Walks the nodes outside every canvas. A UI element met there is reported once, at the
// top of its subtree: as a node that holds UI children without being a canvas when it
// has a parent, else as an element outside every canvas.
void checkOutsideCanvas(const json& node, const std::string& path, const std::string& file,
                        std::vector<LoadError>& errors, int depth) {
    if (!node.is_object() || depth > 64 || node.contains("template")) return;  // templates: checked where spawned
    if (hasType(node, isCanvasType)) return;
    auto kids = node.find("children");
    if (kids == node.end() || !kids->is_array()) return;
    std::string firstUi;
    for (const json& k : *kids)
        if (k.is_object() && !hasType(k, isCanvasType) && hasType(k, isUiType)) {
            firstUi = nameOf(k);
            break;
        }
    if (!firstUi.empty()) {
        errors.push_back({file, path, "node '" + nameOf(node) + "' holds UI elements ('" + firstUi +
                                          "') but has no Canvas component, so none of them is drawn or pressed"});
        return;
    }
    for (std::size_t i = 0; i < kids->size(); ++i)
        checkOutsideCanvas((*kids)[i], path + "/children/" + std::to_string(i), file, errors, depth + 1);
}

void checkCanvases(const std::string& contentDir, const std::string& file, std::vector<LoadError>& errors) {
    std::string full, text, err;
    json doc;
    // Unreadable or malformed files were reported by the loader already.
    if (!contentFilePath(contentDir, file, full, err) || !readContentFile(full, text, err) || !parseJson(text, doc, err))
        return;
    auto nodes = doc.is_object() ? doc.find("nodes") : doc.end();
    if (!doc.is_object() || nodes == doc.end() || !nodes->is_array()) return;
    for (std::size_t i = 0; i < nodes->size(); ++i) {
        const json& n = (*nodes)[i];
        const std::string path = "/nodes/" + std::to_string(i);
        if (n.is_object() && !n.contains("template") && !hasType(n, isCanvasType) && hasType(n, isUiType))
            errors.push_back({file, path, "UI element '" + nameOf(n) + "' is outside every canvas, so it is never drawn or pressed"});
        else
            checkOutsideCanvas(n, path, file, errors, 0);
    }
}

}  // namespace

std::vector<LoadError> validateContent(const std::string& contentDir) {
    std::vector<LoadError> errors;
    EngineConfig cfg;
    cfg.contentDir = contentDir;
    Engine engine(cfg);
    SceneLoader loader(engine, errors);
    std::vector<std::string> scenes;
    if (loader.readBuildList(cfg.buildList, scenes)) {
        for (auto& s : scenes) {
            std::string name;
            std::vector<std::unique_ptr<Node>> roots;
            loader.loadScene(s, name, roots);
            checkCanvases(contentDir, s, errors);
        }
    }
    namespace fs = std::filesystem;
    fs::path tdir = fs::path(contentDir) / "templates";
    std::vector<std::string> files;
    std::error_code ec;
    if (fs::is_directory(tdir, ec))
        for (auto& e : fs::recursive_directory_iterator(tdir, ec))
            if (e.is_regular_file() && e.path().extension() == ".json")
                files.push_back(fs::relative(e.path(), contentDir).generic_string());
    std::sort(files.begin(), files.end());
    for (auto& f : files) engine.loadTemplate(f, errors);
    // A template that fails is reported once per reference; keep each problem once.
    std::vector<LoadError> unique;
    for (auto& e : errors)
        if (std::none_of(unique.begin(), unique.end(), [&](const LoadError& u) { return u.str() == e.str(); }))
            unique.push_back(e);
    return unique;
}

}  // namespace rb
