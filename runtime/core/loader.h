#pragma once
// Scene and template files (JSON) into node trees. Every problem is reported with the
// file, the JSON pointer of the offending value and what was expected; what can be
// built is built, nothing is silently filled with a default.
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/engine.h"

namespace rb {

class SceneLoader {
public:
    SceneLoader(Engine& e, std::vector<LoadError>& errors) : engine_(e), errors_(errors) {}

    bool readBuildList(const std::string& relPath, std::vector<std::string>& out);
    // Builds the roots of a scene file; they are not live yet.
    bool loadScene(const std::string& relPath, std::string& name, std::vector<std::unique_ptr<Node>>& roots);
    // Builds the prototype tree of a template file.
    std::unique_ptr<Node> loadTemplateTree(const std::string& relPath);

private:
    Engine& engine_;
    std::vector<LoadError>& errors_;
};

// "#rrggbb" or "#rrggbbaa".
bool parseColorText(const std::string& s, Color& c);

// Reads a content file as text; false with a message when it cannot be read.
bool readContentFile(const std::string& fullPath, std::string& out, std::string& error);

}  // namespace rb
