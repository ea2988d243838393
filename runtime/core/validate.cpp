#include "runtime/core/validate.h"

#include <algorithm>
#include <filesystem>

#include "runtime/core/loader.h"

namespace rb {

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
