/*
 * Reads and writes the window placement as a small JSON object of optional keys. load() takes a
 * missing file as nothing to do and gives the text to parse(), which sets the fields it can use
 * and appends an error for each key it cannot. json() writes only the fields that are set, size
 * and corner as pairs, and save() puts that text in place through a temporary file.
 */
#include "runtime/render/window_settings.h"

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "runtime/core/json_text.h"

namespace rb {

namespace {

// A whole number within [lo, hi], else the reason.
std::optional<int> wholeIn(const nlohmann::json& v, int lo, int hi, std::string& why) {
    if (!v.is_number()) {
        why = "expected a number, found " + describeJson(v);
        return std::nullopt;
    }
    const double d = v.get<double>();
    // 80.0 passes as 80 while 80.5 is refused. The range is checked before the cast because
    // converting a double that does not fit an int is undefined.
    if (!std::isfinite(d) || d != std::floor(d) || d < lo || d > hi) {
        why = "expected a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) + ", found " + v.dump();
        return std::nullopt;
    }
    return static_cast<int>(d);
}

}  // namespace

void WindowPlacement::parse(const std::string& text, const std::string& file, std::vector<LoadError>& errors) {
    nlohmann::json root;
    if (!parseJsonObject(text, file, root, errors)) return;
    for (auto it = root.begin(); it != root.end(); ++it) {
        const std::string& k = it.key();
        const std::string path = "/" + escapePointer(k);
        std::string why;
        if (k == "width" || k == "height") {
            auto v = wholeIn(*it, kMinWindowSide, kMaxWindowSide, why);
            // A refused value leaves the field as it was, and the reason in why becomes an error
            // below.
            if (v) (k == "width" ? width : height) = v;
        } else if (k == "x" || k == "y") {
            auto v = wholeIn(*it, -kMaxWindowSide, kMaxWindowSide, why);
            if (v) (k == "x" ? x : y) = v;
        } else if (k == "fullscreen") {
            if (it->is_boolean()) fullscreen = it->get<bool>();
            else why = "expected true or false, found " + describeJson(*it);
        } else {
            why = "unknown key (expected width, height, x, y, fullscreen)";
        }
        if (!why.empty()) errors.push_back({file, path, why});
    }
    // A size is only of use whole.
    if (width.has_value() != height.has_value()) width = height = std::nullopt;
    // A corner too: x = 80 beside an unusable y ends with neither set.
    if (x.has_value() != y.has_value()) x = y = std::nullopt;
}

void WindowPlacement::load(const std::string& path, std::vector<LoadError>& errors) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return;
    std::string text;
    if (!readTextFile(path, text)) {
        errors.push_back({path, "", "cannot be read"});
        return;
    }
    parse(text, path, errors);
}

std::string WindowPlacement::json() const {
    nlohmann::json j = nlohmann::json::object();
    if (width && height) {
        j["width"] = *width;
        j["height"] = *height;
    }
    if (x && y) {
        j["x"] = *x;
        j["y"] = *y;
    }
    if (fullscreen) j["fullscreen"] = *fullscreen;
    return j.dump(2) + "\n";
}

bool WindowPlacement::save(const std::string& path, std::string& error) const {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path target(path);
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    // The process id keeps two running copies off the same temporary file, and sharing the
    // target's folder lets the rename replace it in one step.
    const fs::path tmp = target.string() + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << json();
        // Flushed before the check so that a failed write shows in the stream's state; the
        // enclosing block then closes the file before the rename.
        out.flush();
        if (!out) {
            error = "cannot write " + tmp.string();
            fs::remove(tmp, ec);
            return false;
        }
    }
    fs::rename(tmp, target, ec);
    if (ec) {
        // The message is built first because the remove below reuses ec.
        error = "cannot replace " + path + ": " + ec.message();
        fs::remove(tmp, ec);
        return false;
    }
    return true;
}

}  // namespace rb
