/*
 * Reads the .json level layouts of the content folder in name order and appends what it finds
 * wrong to the caller's error list. Each document that parses gets its own Checker, which looks in
 * turn at the spawn point, the finish, the ground and the route. A finding does not stop the
 * checks after it unless they have nothing left to work on: route points are compared last,
 * because the pass over the root's children must first settle the bounds. The helpers answer null
 * or false for a node of the wrong shape, so the checks can ask without testing first.
 */
#include "app/level_check.h"

#include "runtime/core/json_text.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include <nlohmann/json.hpp>

namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

// On false, out may be partly written: [1, "a", 3] sets out[0] and stops. Callers must not read it
// unless this returned true.
bool finite3(const json& v, double out[3]) {
    if (!v.is_array() || v.size() != 3) return false;
    for (int i = 0; i < 3; ++i) {
        if (!v[i].is_number()) return false;
        out[i] = v[i].get<double>();
        if (!std::isfinite(out[i])) return false;
    }
    return true;
}

// Finds the first component of that type. The index is its place in the components array, which
// callers need to build an error path. The contains() tests come first because operator[] on a
// const json object must not be given a missing key.
const json* component(const json& n, const char* type, std::size_t* index = nullptr) {
    if (!n.is_object() || !n.contains("components") || !n["components"].is_array()) return nullptr;
    for (std::size_t i = 0; i < n["components"].size(); ++i)
        if (n["components"][i].is_object() && n["components"][i].value("type", "") == type) {
            if (index) *index = i;
            return &n["components"][i];
        }
    return nullptr;
}

const json* child(const json& n, std::size_t i) {
    if (!n.is_object() || !n.contains("children") || !n["children"].is_array() || n["children"].size() <= i) return nullptr;
    return &n["children"][i];
}

// Lives for one file. The "at" of a problem is a slash path into the document, such as
// /children/2/components/0/size, so the author can find the value.
struct Checker {
    std::string file;
    std::vector<rb::LoadError>& errors;
    void fail(const std::string& at, const std::string& what) { errors.push_back({file, at, what}); }

    // The terrain's usable extent (half sizes) from its collider, or false.
    bool terrain(const json& n, const std::string& at, double& hx, double& hz) {
        std::size_t ci = 0;
        const json* tc = component(n, "TerrainCollider", &ci);
        if (!tc) return false;
        std::string c = at + "/components/" + std::to_string(ci);
        bool ok = true;
        double size[3];
        // The order matters: size is uninitialised until finite3 succeeds, and || stops before
        // reading it otherwise.
        if (!finite3(tc->value("size", json()), size) || size[0] <= 0 || size[1] <= 0 || size[2] <= 0) {
            fail(c + "/size", "expected three finite sizes above 0");
            ok = false;
        }
        long cols = tc->value("columns", 0L), rows = tc->value("rows", 0L);
        if (cols < 2 || rows < 2) { fail(c + "/columns", "expected at least 2 columns and 2 rows"); ok = false; }
        const json& h = tc->value("heights", json());
        // The count is compared only when both dimensions are usable, so a bad grid is not
        // reported a second time as a wrong count. With 3 columns and 4 rows the array must hold
        // 12 heights.
        if (!h.is_array() || (cols >= 2 && rows >= 2 && h.size() != std::size_t(cols * rows))) {
            fail(c + "/heights", "expected columns x rows = " + std::to_string(cols * rows) + " heights, found " +
                                     std::to_string(h.is_array() ? h.size() : 0));
            ok = false;
        } else {
            for (std::size_t i = 0; i < h.size(); ++i)
                if (!h[i].is_number() || !std::isfinite(h[i].get<double>()) || h[i].get<double>() < 0 || h[i].get<double>() > 1) {
                    fail(c + "/heights/" + std::to_string(i), "expected a height from 0 to 1");
                    ok = false;
                    // One bad height is enough to report; a large grid would otherwise flood the
                    // list.
                    break;
                }
        }
        if (!ok) return false;
        // Written only when every check passed. The extent is half the size, since positions are
        // compared by absolute value: a size of 200 by 100 allows |x| <= 100 and |z| <= 50.
        hx = size[0] / 2;
        hz = size[2] / 2;
        return true;
    }

    void check(const json& root) {
        if (!root.is_object()) { fail("/", "a level layout is a node object"); return; }
        const json* start = child(root, 0);
        // When the root has no first child, start is null, and the first test keeps it from being
        // dereferenced.
        if (!child(root, 0) || !child(*start, 0))
            fail(start ? "/children/0" : "/", "no spawn point: the layout's first child needs a first child");

        // The finish: a node named "finish" with a trigger collider.
        bool finish = false;
        // A std::function, because the lambda has to call itself. Each "finish" without a trigger
        // is reported, even if another one satisfies the check.
        std::function<void(const json&, const std::string&)> walk = [&](const json& n, const std::string& at) {
            if (!n.is_object()) return;
            if (n.value("name", "") == "finish") {
                bool trigger = false;
                for (auto& c : n.value("components", json::array()))
                    if (c.is_object() && c.value("type", "").find("Collider") != std::string::npos && c.value("isTrigger", false))
                        trigger = true;
                if (trigger) finish = true;
                else fail(at, "\"finish\" has no trigger collider");
            }
            if (n.contains("children") && n["children"].is_array())
                for (std::size_t i = 0; i < n["children"].size(); ++i) walk(n["children"][i], at + "/children/" + std::to_string(i));
        };
        walk(root, "");
        if (!finish) fail("/", "no \"finish\" trigger: the run could never be won");

        // Bounds: the world bounds if the layout has them, else the terrain's extent.
        double hx = 0, hz = 0;
        bool bounded = false, hasTerrain = false;
        std::string routePath;
        // WorldBounds wins wherever it stands: it overwrites a terrain's extent, while a terrain
        // sets the extent only if nothing has done so yet. terrain() is called before bounded is
        // tested, so its own problems are reported even when its extent is not needed.
        for (std::size_t i = 0; root.contains("children") && root["children"].is_array() && i < root["children"].size(); ++i) {
            const json& n = root["children"][i];
            std::string at = "/children/" + std::to_string(i);
            double tx, tz;
            if (component(n, "TerrainCollider")) {
                hasTerrain = true;
                if (terrain(n, at, tx, tz) && !bounded) hx = tx, hz = tz, bounded = true;
            }
            if (const json* wb = component(n, "WorldBounds")) {
                const json& s = wb->value("halfSize", json());
                if (s.is_array() && s.size() == 2 && s[0].is_number() && s[1].is_number()) {
                    hx = s[0].get<double>();
                    hz = s[1].get<double>();
                    bounded = true;
                }
            }
        }
        if (!hasTerrain) fail("/", "no ground: no node carries a TerrainCollider");
        const json* data = component(root, "LevelData");
        if (!data) return;  // the loader reports a layout without its LevelData's fields
        std::string route = data->value("route", "");
        const json* r = nullptr;
        std::string rat;
        // The route is written as a path to a direct child of the root, so "/Path" matches the
        // child named "Path". If several share the name, the last one is used.
        for (std::size_t i = 0; root.contains("children") && root["children"].is_array() && i < root["children"].size(); ++i)
            if ("/" + root["children"][i].value("name", "") == route) r = &root["children"][i], rat = "/children/" + std::to_string(i);
        if (!r || !r->contains("children") || !(*r)["children"].is_array() || (*r)["children"].size() < 2) {
            fail("/components", "LevelData's route '" + route + "' is not a node with at least two waypoints");
            return;
        }
        // Without a usable extent there is nothing to compare the points with.
        if (!bounded) return;
        for (std::size_t i = 0; i < (*r)["children"].size(); ++i) {
            double p[3];
            std::string at = rat + "/children/" + std::to_string(i) + "/position";
            // Only x and z are compared, and the edge itself counts as inside: with hx = 100, x =
            // 100 passes and x = 100.5 is reported.
            if (!finite3((*r)["children"][i].value("position", json()), p)) fail(at, "expected a finite position");
            else if (std::abs(p[0]) > hx || std::abs(p[2]) > hz)
                fail(at, "route point outside the world (|x| <= " + std::to_string(hx) + ", |z| <= " + std::to_string(hz) + ")");
        }
    }
};

}  // namespace

void checkLevelLayouts(const std::string& contentDir, std::vector<rb::LoadError>& errors) {
    fs::path dir = fs::path(contentDir) / "templates/levels";
    std::vector<fs::path> files;
    // With an error code, a missing folder gives an empty iteration instead of an exception, so no
    // layouts are checked.
    std::error_code ec;
    for (auto& e : fs::directory_iterator(dir, ec))
        if (e.path().extension() == ".json") files.push_back(e.path());
    // Directory order is unspecified; sorting keeps the report the same from run to run.
    std::sort(files.begin(), files.end());
    for (auto& f : files) {
        std::string text;
        rb::readTextFile(f.string(), text);
        // The last argument turns parse exceptions off; bad text gives a discarded value, tested
        // below.
        json doc = json::parse(text, nullptr, false);
        std::string rel = "templates/levels/" + f.filename().string();
        if (doc.is_discarded()) continue;  // the loader reports it
        Checker{rel, errors}.check(doc);
    }
}
