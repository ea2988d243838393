/*
 * Turns content paths and JSON text into values a loader can use, or into messages that say what
 * is wrong. A relative path is normalised and joined to the content folder, bytes come from
 * readFileBytes, and parse failures are reworded with a line and column. Failures come back as
 * false; those of paths and parsing also carry a message.
 */
#include "runtime/core/json_text.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "runtime/core/engine.h"
#include "runtime/core/file_seam.h"

namespace rb {

bool readTextFile(const std::string& path, std::string& out) {
    std::string error;
    return readFileBytes(path, out, error);
}

bool contentFilePath(const std::string& contentDir, const std::string& relPath, std::string& full, std::string& error) {
    namespace fs = std::filesystem;
    if (relPath.empty() || relPath.find('\0') != std::string::npos) {
        error = "'" + relPath + "' is not a file path";
        return false;
    }
    const fs::path p(relPath);
    if (p.has_root_path()) {
        error = "'" + relPath + "' is outside the content folder (paths are relative to it)";
        return false;
    }
    // "a/../b.json" becomes "b.json" and is accepted; "a/.." becomes "." and "../b.json" keeps its
    // "..", so both are refused.
    const fs::path n = p.lexically_normal();
    if (n.empty() || *n.begin() == ".." || n == ".") {
        error = "'" + relPath + "' leaves the content folder";
        return false;
    }
    full = contentDir + "/" + n.generic_string();
    return true;
}

std::string malformedJsonMessage(const std::string& text, std::size_t byte, const std::string& what) {
    std::size_t line = 1, col = 1;
    for (std::size_t i = 0; i + 1 < byte && i < text.size(); ++i) {
        if (text[i] == '\n') { ++line; col = 1; } else ++col;
    }
    auto pos = what.find("syntax error");
    return "malformed JSON at line " + std::to_string(line) + ", column " + std::to_string(col) + ": " +
           (pos != std::string::npos ? what.substr(pos) : what);
}

std::string escapePointer(const std::string& key) {
    std::string o;
    // One pass, so an added "~" isn't escaped again: "a/b~c" gives "a~1b~0c".
    for (char c : key) {
        if (c == '~') o += "~0";
        else if (c == '/') o += "~1";
        else o += c;
    }
    return o;
}

bool parseJsonObject(const std::string& text, const std::string& file, nlohmann::json& out,
                     std::vector<LoadError>& errors) {
    std::string msg;
    if (!parseJson(text, out, msg)) {
        errors.push_back({file, "", msg});
        return false;
    }
    if (!out.is_object()) {
        errors.push_back({file, "", "expected an object, found " + describeJson(out)});
        return false;
    }
    return true;
}

}  // namespace rb
