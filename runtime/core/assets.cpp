// Templates and assets, cached by path relative to the content folder.
#include "runtime/core/engine.h"

#include <algorithm>
#include "runtime/core/json_text.h"
#include "runtime/core/loader.h"

namespace rb {

AssetLoaders& assetLoaders() {
    static AssetLoaders l;
    return l;
}

Template* Engine::loadTemplate(const std::string& relPath, std::vector<LoadError>& errors) {
    auto it = templates_.find(relPath);
    if (it != templates_.end()) {
        onDemand_.erase(relPath);  // wanted for keeps now
        return it->second.get();
    }
    if (std::find(templatesLoading_.begin(), templatesLoading_.end(), relPath) != templatesLoading_.end()) {
        errors.push_back({relPath, "", "template refers to itself"});
        return nullptr;
    }
    templatesLoading_.push_back(relPath);
    SceneLoader loader(*this, errors);
    std::unique_ptr<Node> root = loader.loadTemplateTree(relPath);
    templatesLoading_.pop_back();
    if (!root) return nullptr;
    auto t = std::make_unique<Template>();
    t->path_ = relPath;
    t->root_ = std::move(root);
    Template* raw = t.get();
    templates_[relPath] = std::move(t);
    return raw;
}

Template* Engine::loadTemplateOnDemand(const std::string& relPath, std::vector<LoadError>& errors) {
    if (auto it = templates_.find(relPath); it != templates_.end()) return it->second.get();
    Template* t = loadTemplate(relPath, errors);
    if (t) onDemand_.insert(relPath);
    return t;
}

void Engine::dropOnDemandTemplates() {
    for (const std::string& p : onDemand_) templates_.erase(p);
    onDemand_.clear();
}

Template* TemplateRef::load(std::string& error) const {
    error.clear();
    Engine* e = Engine::current();
    if (path_.empty() || !e) {
        error = path_.empty() ? "no template named" : "no engine running";
        return nullptr;
    }
    std::vector<LoadError> errors;
    Template* t = e->loadTemplateOnDemand(path_, errors);
    for (const LoadError& le : errors) error += (error.empty() ? "" : "\n") + le.str();
    // A template with problems is still built (bad fields keep their defaults); the
    // caller decides, from the error, whether to play it.
    if (!t && error.empty()) error = path_ + ": /: could not be loaded";
    return t;
}

Asset* Engine::loadAsset(const std::string& typeName, const std::string& relPath, std::string& error) {
    std::string key = typeName + ":" + relPath;
    auto it = assets_.find(key);
    if (it != assets_.end()) {
        error = it->second->loadError();
        return it->second.get();
    }
    const AssetLoaders::Loader* l = assetLoaders().find(typeName);
    if (!l) {
        error = "no loader for assets of type " + typeName;
        return nullptr;
    }
    std::string full;
    if (!contentFilePath(cfg_.contentDir, relPath, full, error)) return nullptr;
    // Loaders find the content folder as full minus rel, so they get the normalised rel.
    std::unique_ptr<Asset> a = (*l)(full, full.substr(cfg_.contentDir.size() + 1), error);
    if (!a) return nullptr;
    a->setPath(relPath);
    a->setLoadError(error);  // a loader may hand back a stand-in along with its error
    Asset* raw = a.get();
    assets_[key] = std::move(a);
    return raw;
}

}  // namespace rb
