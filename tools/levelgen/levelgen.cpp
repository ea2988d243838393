// levelgen: builds level layouts (templates, terrain meshes, materials) from compact
// recipes, so a new level is a short JSON file rather than hand-placed nodes.
//
//   levelgen RECIPE_DIR CONTENT_DIR        writes every recipe's layout into CONTENT_DIR
//   levelgen --check RECIPE_DIR CONTENT_DIR  exit 1 when a written file would change
//   levelgen --textures CONTENT_DIR        writes the ground textures (tileable noise)
//
// A recipe is a route (waypoints on the ground plane) and items placed by distance along
// it; see tools/levelgen/README.md for the keys.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRad2Deg = 180.0 / kPi;

struct P2 { double x = 0, z = 0; };
P2 operator+(P2 a, P2 b) { return {a.x + b.x, a.z + b.z}; }
P2 operator-(P2 a, P2 b) { return {a.x - b.x, a.z - b.z}; }
P2 operator*(P2 a, double s) { return {a.x * s, a.z * s}; }
double len(P2 a) { return std::sqrt(a.x * a.x + a.z * a.z); }

struct Failure {
    std::string where, what;
};

// A recipe error names the file and the JSON pointer, like every content error.
struct Reader {
    std::string file;
    std::vector<Failure>& errors;
    void fail(const std::string& at, const std::string& what) { errors.push_back({file + ": " + at, what}); }
    double num(const json& o, const char* key, double def, const std::string& at, double lo, double hi) {
        auto it = o.find(key);
        if (it == o.end()) return def;
        if (!it->is_number()) { fail(at + "/" + key, "expected a number"); return def; }
        double v = it->get<double>();
        if (!(v >= lo && v <= hi)) { fail(at + "/" + key, "expected " + fmt(lo) + ".." + fmt(hi)); return def; }
        return v;
    }
    bool flag(const json& o, const char* key, bool def, const std::string& at) {
        auto it = o.find(key);
        if (it == o.end()) return def;
        if (!it->is_boolean()) { fail(at + "/" + key, "expected true or false"); return def; }
        return it->get<bool>();
    }
    static std::string fmt(double v) {
        std::ostringstream s;
        s << v;
        return s.str();
    }
};

// Terrain: raised-cosine hills on a base level, sampled on a grid exactly as the mesh
// loader builds it, so items can be set on the ground the player will drive on.
struct Hill { double x, z, radius, height; };
struct Terrain {
    double sx = 260, sy = 12, sz = 260;
    int res = 131;                      // samples per side: 2-unit cells
    double base = 0.25;                 // fraction of sy: the level's ground is at y = 0
    std::vector<Hill> hills;
    std::vector<float> grid;
    void build() {
        grid.assign(static_cast<std::size_t>(res * res), 0);
        for (int z = 0; z < res; ++z)
            for (int x = 0; x < res; ++x) {
                double wx = (double(x) / (res - 1) - 0.5) * sx, wz = (double(z) / (res - 1) - 0.5) * sz;
                double h = base;
                for (auto& hl : hills) {
                    double d = std::hypot(wx - hl.x, wz - hl.z);
                    if (d < hl.radius) h += hl.height * 0.5 * (1 + std::cos(kPi * d / hl.radius));
                }
                grid[static_cast<std::size_t>(z * res + x)] = static_cast<float>(std::clamp(h, 0.0, 1.0));
            }
    }
    // World height of the ground, with the terrain node lowered so the base is at 0.
    double height(double x, double z) const {
        double fx = std::clamp((x / sx + 0.5) * (res - 1), 0.0, double(res - 1));
        double fz = std::clamp((z / sz + 0.5) * (res - 1), 0.0, double(res - 1));
        int x0 = std::min(int(fx), res - 2), z0 = std::min(int(fz), res - 2);
        double tx = fx - x0, tz = fz - z0;
        auto h = [&](int cx, int cz) { return double(grid[static_cast<std::size_t>(cz * res + cx)]); };
        double a = h(x0, z0) + (h(x0 + 1, z0) - h(x0, z0)) * tx;
        double b = h(x0, z0 + 1) + (h(x0 + 1, z0 + 1) - h(x0, z0 + 1)) * tx;
        return (a + (b - a) * tz - base) * sy;
    }
};

// A polyline route with placement by distance along it.
struct Route {
    std::vector<P2> pts;
    std::vector<double> speed;  // 0: none
    double length() const {
        double l = 0;
        for (std::size_t i = 1; i < pts.size(); ++i) l += len(pts[i] - pts[i - 1]);
        return l;
    }
    // Index of the stretch that holds distance s.
    std::size_t segmentAt(double s) const {
        for (std::size_t i = 1; i < pts.size(); ++i) {
            double l = len(pts[i] - pts[i - 1]);
            if (s <= l || i + 1 == pts.size()) return i;
            s -= l;
        }
        return pts.size() - 1;
    }
    // Point and unit direction at distance s.
    void at(double s, P2& p, P2& dir) const {
        for (std::size_t i = 1; i < pts.size(); ++i) {
            double l = len(pts[i] - pts[i - 1]);
            if (s <= l || i + 1 == pts.size()) {
                dir = (pts[i] - pts[i - 1]) * (1 / l);
                p = pts[i - 1] + dir * std::min(s, l);
                return;
            }
            s -= l;
        }
    }
};

double yawOf(P2 d) { return std::atan2(d.x, d.z) * kRad2Deg; }
P2 rightOf(P2 d) { return {d.z, -d.x}; }
double round3(double v) { return std::round(v * 1000) / 1000; }
json v3(double x, double y, double z) { return json::array({round3(x), round3(y), round3(z)}); }

// Everything the layouts share lives once in content/: meshes by size, materials by name.
struct Assets {
    std::map<std::string, json> files;         // content-relative path -> document
    std::map<std::string, std::string> blobs;  // content-relative path -> bytes (images)
    std::string mesh(const json& doc, const std::string& stem) {
        std::string p = "meshes/levels/" + stem + ".json";
        files[p] = doc;
        return p;
    }
    std::string box(double x, double y, double z) {
        return mesh({{"shape", "box"}, {"size", v3(x, y, z)}}, "box_" + dims(x, y, z));
    }
    std::string wedge(double x, double y, double z) {
        return mesh({{"shape", "wedge"}, {"size", v3(x, y, z)}}, "wedge_" + dims(x, y, z));
    }
    std::string cylinder(double r, double h) {
        return mesh({{"shape", "cylinder"}, {"radius", round3(r)}, {"height", round3(h)}, {"segments", 12}},
                    "cyl_" + dims(r, h, 0));
    }
    std::string sphere(double r) {
        return mesh({{"shape", "sphere"}, {"radius", round3(r)}, {"segments", 10}}, "sphere_" + dims(r, 0, 0));
    }
    static std::string dims(double a, double b, double c) {
        std::ostringstream s;
        auto one = [&](double v) {
            std::ostringstream t;
            t << round3(v);
            std::string r = t.str();
            for (char& ch : r)
                if (ch == '.') ch = 'p';
            return r;
        };
        s << one(a);
        if (b != 0) s << "x" << one(b);
        if (c != 0) s << "x" << one(c);
        return s.str();
    }
};

constexpr const char* kMatGround = "materials/levels/ground.json";
constexpr const char* kMatRock = "materials/levels/rock.json";
constexpr const char* kMatWood = "materials/levels/wood.json";
constexpr const char* kMatConcrete = "materials/levels/concrete.json";
constexpr const char* kMatStripe = "materials/levels/stripe.json";
constexpr const char* kMatWater = "materials/levels/water.json";
constexpr const char* kMatMud = "materials/levels/mud.json";
constexpr const char* kMatPole = "materials/levels/pole.json";
constexpr const char* kMatLamp = "materials/levels/lamp.json";
// The Light field that holds its kind (point, spot, directional).
constexpr const char* kLightKindKey = "kind";

json renderer(const std::string& mesh, const char* material, bool shadows = true) {
    json r = {{"type", "MeshRenderer"}, {"mesh", mesh}, {"material", material}};
    if (!shadows) r["castShadows"] = false;
    return r;
}
json boxCollider(double x, double y, double z, bool trigger = false) {
    json c = {{"type", "BoxCollider"}, {"size", v3(x, y, z)}};
    if (trigger) c["isTrigger"] = true;
    return c;
}

json node(const std::string& name, double x, double y, double z, double yaw = 0) {
    json n = {{"name", name}, {"position", v3(x, y, z)}};
    if (yaw != 0) n["rotation"] = v3(0, yaw, 0);
    return n;
}

// A solid box sitting on the ground at (x, z): visible mesh and collider on one node.
json solidBox(Assets& a, const std::string& name, double x, double y, double z, double yaw, double sx, double sy,
              double sz, const char* mat) {
    json n = node(name, x, y + sy / 2, z, yaw);
    n["static"] = true;
    n["components"] = json::array({renderer(a.box(sx, sy, sz), mat), boxCollider(sx, sy, sz)});
    return n;
}

// A ramp climbing along dir: the wedge's tall end faces away from the approach.
json ramp(Assets& a, const std::string& name, P2 p, double y, P2 dir, double w, double h, double l, bool up) {
    json n = node(name, p.x, y + h / 2, p.z, yawOf(dir) + (up ? 180 : 0));
    n["static"] = true;
    // The wedge mesh: full height at -z, nothing at +z, centred on the node.
    json hull = json::array();
    for (double x : {-w / 2, w / 2}) {
        hull.push_back(v3(x, -h / 2, -l / 2));
        hull.push_back(v3(x, -h / 2, l / 2));
        hull.push_back(v3(x, h / 2, -l / 2));
    }
    n["components"] = json::array({renderer(a.wedge(w, h, l), kMatConcrete),
                                    {{"type", "ConvexHullCollider"}, {"points", hull}, {"surface", "tarmac"}}});
    return n;
}

struct Level {
    std::string recipe, file, name;
    int number = 0;
    double timeLimit = 120;
    Terrain terrain;
    Route route;
    json items = json::array();
    json lamps = json::array();
    double bayWidth = 4.2, bayLength = 7.5;
    std::string groundStem;
    std::string title;                  // shown under "LEVEL - N"
    // Measured while building, for the level table.
    double narrowest = 1e9;             // clear width of the tightest passage on the route
    double steepest = 0;                // degrees, ground or ramp, along the route
};

// The world's edge: hills rising along every side of the terrain to its full height,
// a fence on top, and a playable area inside them that the route must keep to.
struct Bounds {
    double rimRadius = 28;              // the rim hills' reach into the terrain
    double rimSpacing = 8;              // between rim hill centres along an edge
    double rimHeight = 0.3;             // each rim hill, fraction of the terrain height
    double fenceHeight = 3;
    double wallHeight = 80;             // unseen, above the fence
    double margin = 3;                  // route and bay keep this far inside the rim
    double half(double size) const { return size / 2 - rimRadius - margin; }
};
constexpr Bounds kBounds;

bool parseRecipe(const fs::path& path, Level& lv, std::vector<Failure>& errors) {
    std::ifstream f(path);
    Reader r{path.filename().string(), errors};
    if (!f) { r.fail("/", "cannot read"); return false; }
    std::stringstream ss;
    ss << f.rdbuf();
    json doc = json::parse(ss.str(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) { r.fail("/", "not a JSON object"); return false; }
    static const std::set<std::string> kKeys = {"number", "name", "timeLimit", "terrain", "route", "items", "lamps", "bay"};
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (!kKeys.count(it.key())) r.fail("/" + it.key(), "unknown key (expected number, name, timeLimit, terrain, route, items, lamps, bay)");
    std::size_t before = errors.size();
    lv.recipe = r.file;
    lv.number = int(r.num(doc, "number", 0, "", 1, 999));
    if (!doc.contains("number")) r.fail("/number", "required");
    lv.timeLimit = r.num(doc, "timeLimit", 120, "", 10, 3600);
    char buf[32];
    std::snprintf(buf, sizeof buf, "level%02d", lv.number);
    lv.file = std::string("templates/levels/") + buf + ".json";
    lv.groundStem = std::string("terrain") + (buf + 5);
    std::snprintf(buf, sizeof buf, "Level%02d", lv.number);
    lv.name = buf;
    if (auto t = doc.find("name"); t != doc.end()) {
        if (!t->is_string() || t->get<std::string>().empty() || t->get<std::string>().size() > 24)
            r.fail("/name", "expected a text of 1..24 characters");
        else lv.title = *t;
    } else {
        r.fail("/name", "required: the level's name shown under its number");
    }

    if (auto t = doc.find("terrain"); t != doc.end()) {
        if (!t->is_object()) r.fail("/terrain", "expected {size, resolution, base, hills}");
        else {
            if (auto s = t->find("size"); s != t->end()) {
                if (!s->is_array() || s->size() != 3 || !(*s)[0].is_number() || !(*s)[1].is_number() || !(*s)[2].is_number())
                    r.fail("/terrain/size", "expected [x, y, z]");
                else { lv.terrain.sx = (*s)[0]; lv.terrain.sy = (*s)[1]; lv.terrain.sz = (*s)[2]; }
            }
            lv.terrain.res = int(r.num(*t, "resolution", 111, "/terrain", 2, 1025));
            lv.terrain.base = r.num(*t, "base", 0.25, "/terrain", 0, 1);
            if (auto h = t->find("hills"); h != t->end()) {
                if (!h->is_array()) r.fail("/terrain/hills", "expected a list of [x, z, radius, height]");
                else
                    for (std::size_t i = 0; i < h->size(); ++i) {
                        const json& e = (*h)[i];
                        if (!e.is_array() || e.size() != 4 || !e[0].is_number() || !e[1].is_number() || !e[2].is_number() || !e[3].is_number() || e[2].get<double>() <= 0)
                            r.fail("/terrain/hills/" + std::to_string(i), "expected [x, z, radius > 0, height]");
                        else lv.terrain.hills.push_back({e[0], e[1], e[2], e[3]});
                    }
            }
        }
    }
    auto rt = doc.find("route");
    if (rt == doc.end() || !rt->is_array() || rt->size() < 2) r.fail("/route", "expected at least two points [x, z] or [x, z, speed]");
    else
        for (std::size_t i = 0; i < rt->size(); ++i) {
            const json& e = (*rt)[i];
            if (!e.is_array() || (e.size() != 2 && e.size() != 3) || !e[0].is_number() || !e[1].is_number() || (e.size() == 3 && !e[2].is_number())) {
                r.fail("/route/" + std::to_string(i), "expected [x, z] or [x, z, speed]");
                continue;
            }
            P2 p{e[0], e[1]};
            if (!lv.route.pts.empty() && len(p - lv.route.pts.back()) < 0.5) {
                r.fail("/route/" + std::to_string(i), "closer than 0.5 to the previous point");
                continue;
            }
            lv.route.pts.push_back(p);
            lv.route.speed.push_back(e.size() == 3 ? e[2].get<double>() : 0);
        }
    if (auto it = doc.find("items"); it != doc.end()) {
        if (!it->is_array()) r.fail("/items", "expected a list");
        else lv.items = *it;
    }
    if (auto it = doc.find("lamps"); it != doc.end()) {
        if (!it->is_array()) r.fail("/lamps", "expected a list of [at, side]");
        else lv.lamps = *it;
    }
    if (auto b = doc.find("bay"); b != doc.end()) {
        if (!b->is_object()) r.fail("/bay", "expected {width, length}");
        else {
            lv.bayWidth = r.num(*b, "width", 4.2, "/bay", 2.5, 20);
            lv.bayLength = r.num(*b, "length", 7.5, "/bay", 4, 30);
        }
    }
    return errors.size() == before;
}

// Builds the layout. The spawn point is the first child of the first child ("Start" /
// "SpawnPoint"), which is where the gameplay controller looks for it.
bool buildLevel(Level& lv, Assets& a, json& out, std::vector<Failure>& errors) {
    Reader r{lv.recipe, errors};
    std::size_t before = errors.size();
    Route& rt = lv.route;
    double total = rt.length();

    // Items may dig the ground (a bridge's ditch): collect those before sampling heights.
    for (std::size_t i = 0; i < lv.items.size(); ++i) {
        const json& it = lv.items[i];
        if (it.is_object() && it.value("kind", "") == "bridge") {
            P2 p, d;
            rt.at(r.num(it, "at", 0, "", 0, total), p, d);
            double deck = r.num(it, "deck", 10, "", 2, 60);
            lv.terrain.hills.push_back({p.x, p.z, deck / 2 - 0.5, -r.num(it, "ditch", 1.5, "", 0, 10) / lv.terrain.sy});
        } else if (it.is_object() && it.value("kind", "") == "water") {
            // A shallow dip the water lies in; the vehicle wades through its bottom.
            P2 p, d;
            rt.at(r.num(it, "at", 0, "", 0, total), p, d);
            double l = r.num(it, "length", 8, "", 2, 30);
            lv.terrain.hills.push_back({p.x, p.z, l / 2 + 3, -r.num(it, "depth", 0.5, "", 0.1, 1.5) / lv.terrain.sy});
        }
    }
    // The rim: hills along every edge, centred on it, that saturate at full height.
    const Bounds& bd = kBounds;
    {
        double hx = lv.terrain.sx / 2, hz = lv.terrain.sz / 2;
        for (double x = -hx; x <= hx + 1e-9; x += bd.rimSpacing) {
            lv.terrain.hills.push_back({x, -hz, bd.rimRadius, bd.rimHeight});
            lv.terrain.hills.push_back({x, hz, bd.rimRadius, bd.rimHeight});
        }
        for (double z = -hz + bd.rimSpacing; z < hz - 1e-9; z += bd.rimSpacing) {
            lv.terrain.hills.push_back({-hx, z, bd.rimRadius, bd.rimHeight});
            lv.terrain.hills.push_back({hx, z, bd.rimRadius, bd.rimHeight});
        }
    }
    // The route and the bay keep inside the playable area, clear of the rim.
    {
        double ax = bd.half(lv.terrain.sx), az = bd.half(lv.terrain.sz);
        for (std::size_t i = 0; i < rt.pts.size(); ++i)
            if (std::abs(rt.pts[i].x) > ax || std::abs(rt.pts[i].z) > az)
                r.fail("/route/" + std::to_string(i), "outside the playable area (|x| <= " + Reader::fmt(ax) + ", |z| <= " +
                                                       Reader::fmt(az) + " for this terrain size)");
    }
    if (errors.size() != before) return false;
    // The mesh file carries the hills rounded; sample from exactly those numbers.
    for (auto& h : lv.terrain.hills) h = {round3(h.x), round3(h.z), round3(h.radius), round3(h.height)};
    lv.terrain.base = round3(lv.terrain.base);
    lv.terrain.build();
    auto ground = [&](P2 p) { return lv.terrain.height(p.x, p.z); };

    json children = json::array();
    // Start / SpawnPoint: on the first route point, facing the second.
    P2 d0 = (rt.pts[1] - rt.pts[0]) * (1 / len(rt.pts[1] - rt.pts[0]));
    json spawn = node("SpawnPoint", rt.pts[0].x, ground(rt.pts[0]), rt.pts[0].z, yawOf(d0));
    json start = node("Start", 0, 0, 0);
    start["children"] = json::array({spawn});
    children.push_back(start);

    // Ground.
    // The mesh reads its heights from a grey image of the collider's own samples: a
    // hundred-odd rim hills summed at every sample made each load slow, and the two can
    // differ by no more than half a grey level (under 3 cm at the default height).
    std::string image = "textures/levels/" + lv.groundStem + ".png";
    {
        std::vector<unsigned char> grey(lv.terrain.grid.size());
        for (int z = 0; z < lv.terrain.res; ++z)
            for (int x = 0; x < lv.terrain.res; ++x)  // image rows run from the far (+z) side
                grey[static_cast<std::size_t>((lv.terrain.res - 1 - z) * lv.terrain.res + x)] = static_cast<unsigned char>(
                    std::lround(lv.terrain.grid[static_cast<std::size_t>(z * lv.terrain.res + x)] * 255));
        int bytes = 0;
        unsigned char* png = stbi_write_png_to_mem(grey.data(), lv.terrain.res, lv.terrain.res, lv.terrain.res, 1, &bytes);
        if (!png) r.fail("/terrain", "cannot encode the height image");
        else a.blobs[image] = std::string(reinterpret_cast<char*>(png), static_cast<std::size_t>(bytes));
        STBIW_FREE(png);
    }
    json tmesh = {{"shape", "terrain"},
                  {"size", v3(lv.terrain.sx, lv.terrain.sy, lv.terrain.sz)},
                  {"resolution", lv.terrain.res},
                  {"uvScale", json::array({lv.terrain.sx / 8, lv.terrain.sz / 8})},
                  {"heights", {{"image", image}}}};
    std::string tpath = a.mesh(tmesh, lv.groundStem);
    json terrain = node("Ground", 0, -lv.terrain.base * lv.terrain.sy, 0);
    terrain["static"] = true;
    // The collider takes the same samples the mesh loader makes from the hills.
    json heights = json::array();
    for (float h : lv.terrain.grid) heights.push_back(std::round(double(h) * 1e4) / 1e4);
    terrain["components"] = json::array({renderer(tpath, kMatGround),
                                         {{"type", "TerrainCollider"},
                                          {"columns", lv.terrain.res},
                                          {"rows", lv.terrain.res},
                                          {"size", v3(lv.terrain.sx, lv.terrain.sy, lv.terrain.sz)},
                                          {"surface", "dirt"},
                                          {"heights", heights}},
                                         // Rocks, bushes and trees for the look only: no colliders.
                                         {{"type", "PropScatter"},
                                          {"route", "/Route"},
                                          {"clearOf", json::array({"/Start", "/Course", "/Bay", "/Lamps"})},
                                          {"seed", lv.number}}});
    children.push_back(terrain);

    // Fence on the rim and the playable area the gameplay scene holds the vehicle to.
    {
        double hx = lv.terrain.sx / 2, hz = lv.terrain.sz / 2, top = (1 - lv.terrain.base) * lv.terrain.sy;
        json fence = node("Fence", 0, 0, 0);
        fence["children"] = json::array();
        const double t = 0.5, fh = bd.fenceHeight;
        struct Side { const char* name; double x, z, sx, sz; };
        const Side sides[] = {{"north", 0, hz - t, lv.terrain.sx, t}, {"south", 0, -hz + t, lv.terrain.sx, t},
                              {"east", hx - t, 0, t, lv.terrain.sz}, {"west", -hx + t, 0, t, lv.terrain.sz}};
        for (const Side& sd : sides) {
            json f = solidBox(a, sd.name, sd.x, top - 0.5, sd.z, 0, sd.sx, fh + 0.5, sd.sz, kMatStripe);
            // The rim can launch a fast vehicle: above the fence an unseen wall goes on up.
            json wall = node("wall", 0, (fh + 0.5) / 2 + bd.wallHeight / 2, 0);
            wall["components"] = json::array({boxCollider(sd.sx, bd.wallHeight, sd.sz)});
            f["children"] = json::array({wall});
            fence["children"].push_back(f);
        }
        children.push_back(fence);
        json wb = node("WorldBounds", 0, 0, 0);
        wb["components"] = json::array({{{"type", "WorldBounds"},
                                         {"halfSize", json::array({round3(hx), round3(hz)})},
                                         {"floor", round3(-lv.terrain.base * lv.terrain.sy - 5)}}});
        children.push_back(wb);
    }

    // Steepest ground along the route: the gradient's angle, sampled every metre, except
    // where a bridge deck carries the vehicle over its ditch.
    std::vector<std::pair<double, double>> decks;
    for (const json& it : lv.items)
        if (it.is_object() && it.value("kind", "") == "bridge" && it.contains("at") && it["at"].is_number()) {
            double half = it.value("deck", 10.0) / 2;
            decks.push_back({it["at"].get<double>() - half, it["at"].get<double>() + half});
        }
    for (double s0 = 0; s0 <= total; s0 += 1) {
        if (std::any_of(decks.begin(), decks.end(), [s0](auto& dk) { return s0 >= dk.first && s0 <= dk.second; })) continue;
        P2 p, d;
        rt.at(s0, p, d);
        double gx = (ground(p + P2{0.5, 0}) - ground(p - P2{0.5, 0})), gz = (ground(p + P2{0, 0.5}) - ground(p - P2{0, 0.5}));
        lv.steepest = std::max(lv.steepest, std::atan(std::hypot(gx, gz)) * kRad2Deg);
    }
    std::vector<std::pair<double, double>> wallsL, wallsR;  // clear side offset, at
    std::vector<std::pair<double, double>> slow;            // distance along the route, speed cap

    // Course items, by distance along the route and sideways offset (+ is right).
    json course = node("Course", 0, 0, 0);
    course["children"] = json::array();
    int n = 0;
    for (std::size_t i = 0; i < lv.items.size(); ++i) {
        const json& it = lv.items[i];
        std::string at = "/items/" + std::to_string(i);
        if (!it.is_object() || !it.contains("kind") || !it["kind"].is_string()) { r.fail(at, "expected {kind, at, ...}"); continue; }
        std::string kind = it["kind"];
        double s = r.num(it, "at", 0, at, 0, total);
        double side = r.num(it, "side", 0, at, -100, 100);
        P2 p, d;
        rt.at(s, p, d);
        P2 right = rightOf(d);
        p = p + right * side;
        double yaw = yawOf(d) + r.num(it, "turn", 0, at, -180, 180);
        // Straight pieces must not straddle a bend: they are laid along one stretch.
        double lo = s, hi = s;
        if (kind == "ramp") {
            double l = r.num(it, "length", 5, at, 1, 30);
            lo = s - l / 2;
            hi = s + l * 1.5 + r.num(it, "top", 3, at, 0, 30);
        } else if (kind == "bridge") {
            double half = r.num(it, "deck", 10, at, 2, 60) / 2 + r.num(it, "ramp", 5, at, 1, 30);
            lo = s - half;
            hi = s + half;
        } else if (kind == "wall" && !it.contains("turn")) {
            double half = r.num(it, "length", 10, at, 0.5, 200) / 2;
            lo = s - half;
            hi = s + half;
        } else if (kind == "bumps") {
            hi = s + r.num(it, "spacing", 1.6, at, 0.5, 10) * (r.num(it, "count", 8, at, 1, 60) - 1);
        } else if (kind == "water") {
            lo = s - r.num(it, "length", 8, at, 2, 30) / 2 - 3;
            hi = s + r.num(it, "length", 8, at, 2, 30) / 2 + 3;
        } else if (kind == "rocks") {
            hi = s + r.num(it, "length", 20, at, 2, 100);
        }
        // Rough pieces are taken slowly: the route gets a capped waypoint before and after.
        static const std::map<std::string, double> kSlow = {{"ramp", 4.5}, {"bridge", 4}, {"bumps", 4}, {"water", 3.5}, {"rocks", 4.5}};
        if (double cap = r.num(it, "speed", kSlow.count(kind) ? kSlow.at(kind) : 0, at, 0, 50); cap > 0 && side == 0) {
            slow.push_back({std::max(0.0, lo - 3), cap});
            slow.push_back({std::min(total, hi + 1), cap});
        }
        if (rt.segmentAt(std::max(0.0, lo)) != rt.segmentAt(std::min(total, hi)) || lo < 0 || hi > total) {
            r.fail(at + "/at", kind + " runs across a bend or an end of the route; move it along its stretch");
            continue;
        }
        double y = ground(p);
        std::string nm = kind + std::to_string(++n);
        auto& list = course["children"];
        if (kind == "ramp") {
            // Up, a flat top, and down again.
            double w = r.num(it, "width", 4, at, 1, 20), h = r.num(it, "height", 0.8, at, 0.1, 5);
            double l = r.num(it, "length", 5, at, 1, 30), top = r.num(it, "top", 3, at, 0, 30);
            if (side == 0) {
                lv.steepest = std::max(lv.steepest, std::atan(h / l) * kRad2Deg);
                lv.narrowest = std::min(lv.narrowest, w);
            }
            list.push_back(ramp(a, nm + "_up", p, y, d, w, h, l, true));
            P2 q = p + d * (l / 2);
            if (top > 0) {
                P2 c = q + d * (top / 2);
                list.push_back(solidBox(a, nm + "_top", c.x, ground(c), c.z, yawOf(d), w, h, top, kMatConcrete));
            }
            P2 e = q + d * (top + l / 2);
            list.push_back(ramp(a, nm + "_down", e, ground(e), d, w, h, l, false));
        } else if (kind == "bridge") {
            // Ramps up to a railed deck over a ditch with water in it.
            double w = r.num(it, "width", 4.2, at, 2, 20), h = r.num(it, "height", 1.0, at, 0.2, 5);
            double deck = r.num(it, "deck", 10, at, 2, 60), l = r.num(it, "ramp", 5, at, 1, 30);
            lv.steepest = std::max(lv.steepest, std::atan(h / l) * kRad2Deg);
            lv.narrowest = std::min(lv.narrowest, w - 0.4);  // between the rails
            P2 up = p - d * (deck / 2 + l / 2), down = p + d * (deck / 2 + l / 2);
            list.push_back(ramp(a, nm + "_up", up, ground(up), d, w, h, l, true));
            list.push_back(ramp(a, nm + "_down", down, ground(down), d, w, h, l, false));
            json b = node(nm + "_deck", p.x, h - 0.15, p.z, yawOf(d));
            b["static"] = true;
            b["components"] = json::array({renderer(a.box(w, 0.3, deck), kMatWood), boxCollider(w, 0.3, deck)});
            b["children"] = json::array();
            for (int sgn : {-1, 1}) {
                json rail = node(sgn < 0 ? "rail_left" : "rail_right", sgn * (w / 2 - 0.1), 0.35, 0);
                rail["components"] = json::array({renderer(a.box(0.2, 0.4, deck), kMatWood), boxCollider(0.2, 0.4, deck)});
                b["children"].push_back(rail);
            }
            list.push_back(b);
            json water = node(nm + "_water", p.x, -0.6, p.z, yawOf(d));
            water["components"] = json::array({renderer(a.box(deck + 4, 0.05, deck + 4), kMatWater, false)});
            list.push_back(water);
        } else if (kind == "log") {
            double rad = r.num(it, "radius", 0.18, at, 0.05, 1.5), l = r.num(it, "length", 5, at, 0.5, 30);
            json lg = node(nm, p.x, y + rad, p.z);
            lg["rotation"] = v3(0, yaw, 90);  // lying across the way
            lg["static"] = true;
            lg["components"] = json::array({renderer(a.cylinder(rad, l), kMatWood),
                                            {{"type", "CapsuleCollider"}, {"radius", round3(rad)}, {"height", round3(l)}}});
            list.push_back(lg);
        } else if (kind == "rock") {
            double size = r.num(it, "size", 1.2, at, 0.2, 10);
            json rk = node(nm, p.x, y + size * 0.3, p.z, yaw);
            rk["static"] = true;
            rk["components"] = json::array({renderer(a.sphere(size / 2), kMatRock),
                                            {{"type", "SphereCollider"}, {"radius", round3(size / 2)}}});
            list.push_back(rk);
        } else if (kind == "gate") {
            // Two posts and a bar overhead: the gap is the clear width between the posts.
            double gap = r.num(it, "gap", 3.6, at, 1.5, 20), ph = r.num(it, "height", 2.2, at, 0.5, 6);
            lv.narrowest = std::min(lv.narrowest, gap);
            for (int sgn : {-1, 1}) {
                P2 q = p + right * (sgn * (gap / 2 + 0.2));
                list.push_back(solidBox(a, nm + (sgn < 0 ? "_left" : "_right"), q.x, ground(q), q.z, yawOf(d), 0.4, ph, 0.4, kMatStripe));
            }
            json bar = node(nm + "_bar", p.x, y + ph + 0.1, p.z, yawOf(d));
            bar["static"] = true;
            bar["components"] = json::array({renderer(a.box(gap + 0.8, 0.2, 0.3), kMatStripe)});
            list.push_back(bar);
        } else if (kind == "wall") {
            double l = r.num(it, "length", 10, at, 0.5, 200), h = r.num(it, "height", 1.2, at, 0.2, 10);
            double t = r.num(it, "thickness", 0.4, at, 0.1, 5);
            if (!it.contains("turn") && side != 0)
                (side > 0 ? wallsR : wallsL).push_back({std::abs(side) - t / 2, s});
            // Runs along the route unless turned; centred on its placement.
            list.push_back(solidBox(a, nm, p.x, y, p.z, yaw, t, h, l, kMatConcrete));
        } else if (kind == "mud") {
            // A slick pad: the wheels meet the mud surface while on it.
            double l = r.num(it, "length", 8, at, 1, 60), w = r.num(it, "width", 6, at, 1, 30);
            json m = node(nm, p.x, y - 0.04, p.z, yawOf(d));
            m["static"] = true;
            json c = boxCollider(w, 0.1, l);
            c["surface"] = "mud";
            m["components"] = json::array({renderer(a.box(w, 0.1, l), kMatMud, false), c});
            list.push_back(m);
        } else if (kind == "water") {
            // The dip dug above, water over it and a mud bottom where it is deepest.
            double l = r.num(it, "length", 8, at, 2, 30), w = r.num(it, "width", 8, at, 2, 30);
            double depth = r.num(it, "depth", 0.5, at, 0.1, 1.5);
            json bed = node(nm + "_bed", p.x, y - 0.05, p.z, yawOf(d));
            bed["static"] = true;
            json c = boxCollider(w * 0.5, 0.1, l * 0.5);
            c["surface"] = "mud";
            bed["components"] = json::array({c});
            list.push_back(bed);
            json water = node(nm, p.x, y + depth * 0.6, p.z, yawOf(d));
            water["components"] = json::array({renderer(a.box(w, 0.04, l + 4), kMatWater, false)});
            list.push_back(water);
        } else if (kind == "bumps") {
            // Washboard: low logs across the way at an even spacing.
            int count = int(r.num(it, "count", 8, at, 1, 60));
            double spacing = r.num(it, "spacing", 1.6, at, 0.5, 10), rad = r.num(it, "height", 0.1, at, 0.03, 0.4);
            double l = r.num(it, "length", 6, at, 1, 30);
            if (s + spacing * (count - 1) > total) { r.fail(at + "/count", "the bumps run past the end of the route"); continue; }
            for (int k = 0; k < count; ++k) {
                P2 q, dq;
                rt.at(s + spacing * k, q, dq);
                q = q + rightOf(dq) * side;
                json lg = node(nm + "_" + std::to_string(k + 1), q.x, ground(q), q.z);
                lg["rotation"] = v3(0, yawOf(dq), 90);
                lg["static"] = true;
                lg["components"] = json::array({renderer(a.cylinder(rad, l), kMatWood),
                                                {{"type", "CapsuleCollider"}, {"radius", round3(rad)}, {"height", round3(l)}}});
                list.push_back(lg);
            }
        } else if (kind == "rocks") {
            // A rock garden: rocks both sides of a lane, placed from the level's number so
            // the garden is the same on every build.
            int count = int(r.num(it, "count", 10, at, 1, 80));
            double l = r.num(it, "length", 20, at, 2, 100), lane = r.num(it, "lane", 3.4, at, 1.5, 20);
            double lo2 = r.num(it, "min", 0.8, at, 0.2, 5), hi2 = r.num(it, "max", 1.6, at, 0.2, 6);
            if (s + l > total) { r.fail(at + "/length", "the rock garden runs past the end of the route"); continue; }
            lv.narrowest = std::min(lv.narrowest, lane);
            std::uint32_t seed = std::uint32_t(lv.number) * 2654435761u ^ std::uint32_t(i + 1) * 40503u;
            auto next = [&seed] {
                seed ^= seed << 13;
                seed ^= seed >> 17;
                seed ^= seed << 5;
                return (seed & 0xffffff) / double(0xffffff);
            };
            for (int k = 0; k < count; ++k) {
                double along = s + l * (k + next()) / count;
                double size = std::round((lo2 + (hi2 - lo2) * next()) * 10) / 10;  // a tenth: meshes shared
                double off = lane / 2 + size / 2 + next() * 1.5;
                P2 q, dq;
                rt.at(along, q, dq);
                q = q + rightOf(dq) * (side + (k % 2 ? off : -off));
                json rk = node(nm + "_" + std::to_string(k + 1), q.x, ground(q) + size * 0.3, q.z, next() * 360);
                rk["static"] = true;
                rk["components"] = json::array({renderer(a.sphere(size / 2), kMatRock),
                                                {{"type", "SphereCollider"}, {"radius", round3(size / 2)}}});
                list.push_back(rk);
            }
        } else {
            r.fail(at + "/kind", "unknown kind '" + kind + "' (expected ramp, bridge, log, rock, gate, wall, mud, water, bumps, rocks)");
        }
    }
    children.push_back(course);
    // Walls either side of the way make a corridor where their stretches overlap.
    for (auto& [cl, sl] : wallsL)
        for (auto& [cr, sr] : wallsR)
            if (std::abs(sl - sr) < 5) lv.narrowest = std::min(lv.narrowest, cl + cr);
    lv.narrowest = std::min(lv.narrowest, lv.bayWidth);

    // Parking bay at the end of the route: walls on three sides, stripes, and the finish
    // trigger in its back half so the vehicle has to drive all the way in.
    P2 end = rt.pts.back(), dl = (end - rt.pts[rt.pts.size() - 2]) * (1 / len(end - rt.pts[rt.pts.size() - 2]));
    double bw = lv.bayWidth, bl = lv.bayLength;
    P2 centre = end - dl * (bl / 2 - 1.6);  // the last waypoint lies 1.6 from the back wall
    json bay = node("Bay", centre.x, ground(centre), centre.z, yawOf(dl));
    bay["children"] = json::array();
    auto bayBox = [&](const std::string& name, double x, double z, double sx, double sy, double sz, const char* mat, bool solid) {
        json b = node(name, x, sy / 2, z);
        b["static"] = true;
        b["components"] = json::array({renderer(a.box(sx, sy, sz), mat)});
        if (solid) b["components"].push_back(boxCollider(sx, sy, sz));
        bay["children"].push_back(b);
    };
    bayBox("wall_back", 0, bl / 2 + 0.2, bw + 0.8, 0.7, 0.4, kMatConcrete, true);
    bayBox("wall_left", -(bw / 2 + 0.2), 0, 0.4, 0.7, bl, kMatConcrete, true);
    bayBox("wall_right", bw / 2 + 0.2, 0, 0.4, 0.7, bl, kMatConcrete, true);
    bayBox("stripe_front", 0, -bl / 2, bw, 0.03, 0.15, kMatStripe, false);
    bayBox("pad", 0, 0, bw, 0.02, bl, kMatConcrete, false);
    json fin = node("finish", 0, 1.0, bl / 4);
    fin["components"] = json::array({boxCollider(bw - 0.6, 2.0, bl / 2 - 0.5, true)});
    bay["children"].push_back(fin);
    children.push_back(bay);

    // Lamps: poles with a point light on top. By day the controller switches them off.
    json lamps = node("Lamps", 0, 0, 0);
    lamps["children"] = json::array();
    for (std::size_t i = 0; i < lv.lamps.size(); ++i) {
        const json& l = lv.lamps[i];
        std::string at = "/lamps/" + std::to_string(i);
        if (!l.is_array() || l.size() != 2 || !l[0].is_number() || !l[1].is_number()) { r.fail(at, "expected [at, side]"); continue; }
        P2 p, d;
        rt.at(std::clamp(l[0].get<double>(), 0.0, total), p, d);
        p = p + rightOf(d) * l[1].get<double>();
        json pole = node("Lamp" + std::to_string(i + 1), p.x, ground(p), p.z);
        pole["static"] = true;
        json body = node("pole", 0, 2.25, 0);
        body["components"] = json::array({renderer(a.cylinder(0.08, 4.5), kMatPole)});
        json head = node("head", 0, 4.55, 0);
        head["components"] = json::array({renderer(a.sphere(0.22), kMatLamp, false)});
        json light = node("light", 0, 4.3, 0);
        light["components"] = json::array({{{"type", "Light"}, {kLightKindKey, "point"}, {"color", "#ffd9a0"},
                                             {"intensity", 2.0}, {"range", 16}}});
        pole["children"] = json::array({body, head, light});
        lamps["children"].push_back(pole);
    }
    children.push_back(lamps);

    // Route: the waypoints a route driver follows, at the ground.
    json route = node("Route", 0, 0, 0);
    route["children"] = json::array();
    // The recipe's points and the slow zones' points, in order along the route.
    struct Mark { double s; P2 p; double cap; };
    std::vector<Mark> marks;
    double acc = 0;
    for (std::size_t i = 0; i < rt.pts.size(); ++i) {
        if (i > 0) acc += len(rt.pts[i] - rt.pts[i - 1]);
        marks.push_back({acc, rt.pts[i], rt.speed[i]});
    }
    for (auto& [sz, cap] : slow) {
        P2 p, d;
        rt.at(sz, p, d);
        marks.push_back({sz, p, cap});
    }
    std::stable_sort(marks.begin(), marks.end(), [](const Mark& x, const Mark& y) { return x.s < y.s; });
    // Points closer than a metre merge, keeping the lower cap (the recipe's point wins).
    std::vector<Mark> merged;
    for (const Mark& m : marks) {
        if (!merged.empty() && m.s - merged.back().s < 1) {
            Mark& b = merged.back();
            if (m.cap > 0 && (b.cap <= 0 || m.cap < b.cap)) b.cap = m.cap;
            continue;
        }
        merged.push_back(m);
    }
    if (merged.back().s < total - 1e-6) merged.back() = marks.back();  // the bay's point stays last
    for (std::size_t i = 0; i < merged.size(); ++i) {
        const Mark& m = merged[i];
        json wp = node("WP" + std::to_string(i), m.p.x, ground(m.p) + 0.5, m.p.z);
        if (m.cap > 0) wp["components"] = json::array({{{"type", "Waypoint"}, {"speed", round3(m.cap)}}});
        route["children"].push_back(wp);
    }
    children.push_back(route);

    out = {{"name", lv.name},
           {"components", json::array({{{"type", "LevelData"}, {"route", "/Route"}, {"timeLimit", lv.timeLimit}, {"title", lv.title}},
                                        {{"type", "Static_Batching"}}})},
           {"children", children}};
    return errors.size() == before;
}

// Two-space indentation with short arrays of numbers kept on one line, so a layout
// reads and diffs like hand-written data.
void dumpTo(const json& j, std::string& out, int depth) {
    auto pad = [&](int d) { out.append(static_cast<std::size_t>(d) * 2, ' '); };
    bool flatArray = j.is_array() && std::all_of(j.begin(), j.end(), [](const json& e) { return e.is_primitive(); });
    if (j.is_object() && !j.empty()) {
        out += "{\n";
        std::size_t i = 0;
        for (auto it = j.begin(); it != j.end(); ++it, ++i) {
            pad(depth + 1);
            out += json(it.key()).dump() + ": ";
            dumpTo(it.value(), out, depth + 1);
            out += i + 1 < j.size() ? ",\n" : "\n";
        }
        pad(depth);
        out += "}";
    } else if (flatArray && j.size() > 24) {
        // Long runs of numbers (terrain heights): twenty to a line.
        out += "[\n";
        for (std::size_t i = 0; i < j.size(); ++i) {
            if (i % 20 == 0) pad(depth + 1);
            out += j[i].dump();
            out += i + 1 < j.size() ? (i % 20 == 19 ? ",\n" : ", ") : "\n";
        }
        pad(depth);
        out += "]";
    } else if (j.is_array() && !j.empty() && !flatArray) {
        out += "[\n";
        for (std::size_t i = 0; i < j.size(); ++i) {
            pad(depth + 1);
            dumpTo(j[i], out, depth + 1);
            out += i + 1 < j.size() ? ",\n" : "\n";
        }
        pad(depth);
        out += "]";
    } else {
        out += j.dump(-1, ' ', false);
        if (flatArray) {
            // json's own compact form has no spaces after commas.
            std::string spaced;
            for (char c : out.substr(out.rfind('[')))
                spaced += c == ',' ? std::string(", ") : std::string(1, c);
            out.erase(out.rfind('['));
            out += spaced;
        }
    }
}

std::string dump(const json& j) {
    std::string out;
    dumpTo(j, out, 0);
    return out + "\n";
}

bool sameFile(const fs::path& p, const std::string& text) {
    std::ifstream f(p, std::ios::binary);
    if (!f) return false;
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str() == text;
}

// Tileable value noise in a few octaves, tinted between two colours: ground that reads
// as dirt, grass or gravel from the driver's seat without any artwork.
int writeGroundTextures(const fs::path& content) {
    struct Kind { const char* name; unsigned char a[3], b[3]; int cells; std::uint32_t seed; };
    const Kind kinds[] = {{"dirt", {96, 72, 48}, {150, 118, 82}, 8, 11},
                          {"grass", {58, 84, 38}, {104, 132, 64}, 16, 23},
                          {"gravel", {92, 90, 86}, {158, 154, 146}, 32, 37}};
    const int n = 256;
    fs::create_directories(content / "textures/ground");
    for (const Kind& k : kinds) {
        auto lattice = [&](int x, int y, int cells, std::uint32_t seed) {
            std::uint32_t h = std::uint32_t(x % cells) * 73856093u ^ std::uint32_t(y % cells) * 19349663u ^ seed * 83492791u;
            h ^= h >> 13;
            h *= 0x5bd1e995u;
            h ^= h >> 15;
            return (h & 0xffff) / 65535.0;
        };
        auto noise = [&](double u, double v, int cells, std::uint32_t seed) {
            double x = u * cells, y = v * cells;
            int x0 = int(x), y0 = int(y);
            double tx = x - x0, ty = y - y0;
            tx = tx * tx * (3 - 2 * tx);
            ty = ty * ty * (3 - 2 * ty);
            double a = lattice(x0, y0, cells, seed), b = lattice(x0 + 1, y0, cells, seed);
            double c = lattice(x0, y0 + 1, cells, seed), d = lattice(x0 + 1, y0 + 1, cells, seed);
            return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
        };
        std::vector<unsigned char> px(static_cast<std::size_t>(n * n * 3));
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                double u = double(x) / n, v = double(y) / n, t = 0, w = 0.5;
                for (int o = 0; o < 4; ++o, w *= 0.5) t += w * noise(u, v, k.cells << o, k.seed + o);
                t = std::clamp(t / 0.9375, 0.0, 1.0);
                for (int c = 0; c < 3; ++c)
                    px[static_cast<std::size_t>((y * n + x) * 3 + c)] = static_cast<unsigned char>(k.a[c] + (k.b[c] - k.a[c]) * t);
            }
        fs::path out = content / "textures/ground" / (std::string(k.name) + ".png");
        if (!stbi_write_png(out.c_str(), n, n, 3, px.data(), n * 3)) {
            std::fprintf(stderr, "levelgen: cannot write %s\n", out.c_str());
            return 1;
        }
    }
    std::printf("levelgen: 3 ground textures\n");
    return 0;
}

// The level table: what makes each level hard, measured from its layout, and the
// route driver's time and damage in the cheapest and the dearest vehicle.
constexpr const char* kTableFile = "levels/table.json";
constexpr int kCheapVehicle = 0, kDearVehicle = 14;

// The cheapest vehicle's body width: the figure every gap is held against.
double vehicleWidth(const fs::path& content) {
    std::ifstream f(content / "templates/vehicles/vehicle00.json");
    json doc = json::parse(f, nullptr, false);
    double w = 0;
    std::function<void(const json&)> walk = [&](const json& n) {
        if (!n.is_object()) return;
        if (n.value("name", "").find("collider") != std::string::npos)
            for (auto& c : n.value("components", json::array()))
                if (c.value("type", "") == "BoxCollider" && c.contains("size")) w = std::max(w, c["size"][0].get<double>());
        for (auto& ch : n.value("children", json::array())) walk(ch);
    };
    if (!doc.is_discarded()) walk(doc);
    return w;
}

double round2(double v) { return std::round(v * 100) / 100; }

json levelTable(const std::vector<Level>& levels, const fs::path& content, std::vector<std::string>& problems) {
    json old;
    if (std::ifstream f(content / kTableFile); f) old = json::parse(f, nullptr, false);
    std::map<int, json> drivers;
    if (old.is_object() && old.contains("levels") && old["levels"].is_array())
        for (auto& e : old["levels"])
            if (e.is_object() && e.contains("number") && e.contains("driver")) drivers[e["number"].get<int>()] = e["driver"];
    double vw = vehicleWidth(content);
    json t = {{"vehicleWidth", round2(vw)}, {"cheapVehicle", kCheapVehicle}, {"dearVehicle", kDearVehicle},
              {"levels", json::array()}};
    std::vector<Level const*> order;
    for (auto& l : levels) order.push_back(&l);
    std::sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->number < b->number; });
    std::vector<double> bandSum, bandCount;
    for (const Level* l : order) {
        json e = {{"number", l->number},
                  {"name", l->title},
                  {"night", l->number % 3 == 0},
                  {"timeLimit", l->timeLimit},
                  {"routeLength", round2(l->route.length())},
                  {"narrowestGap", round2(l->narrowest)},
                  {"gapOverWidth", vw > 0 ? round2(l->narrowest / vw) : 0.0},
                  {"steepestSlope", round2(l->steepest)}};
        auto d = drivers.find(l->number);
        if (d == drivers.end() || !d->second.is_object() || !d->second.contains("cheap") || !d->second.contains("dear")) {
            problems.push_back("level " + std::to_string(l->number) + " has no route-driver figures (run tools/levelgen/drive_table.py)");
        } else {
            e["driver"] = d->second;
            const json& c = d->second["cheap"];
            double time = c.value("time", 0.0), damage = c.value("damage", 0.0);
            if (!c.value("finished", false) || time > l->timeLimit)
                problems.push_back("level " + std::to_string(l->number) + ": the route driver does not finish within " +
                                   Reader::fmt(l->timeLimit) + " s in the cheapest vehicle");
            std::size_t band = std::size_t(l->number - 1) / 10;
            if (bandSum.size() <= band) bandSum.resize(band + 1), bandCount.resize(band + 1);
            bandSum[band] += time + damage * 0.5;
            bandCount[band] += 1;
        }
        t["levels"].push_back(e);
    }
    // Ten levels to a band; each band takes the driver longer (or costs more) than the last.
    for (std::size_t b = 1; b < bandSum.size(); ++b)
        if (bandCount[b] > 0 && bandCount[b - 1] > 0 && bandSum[b] / bandCount[b] <= bandSum[b - 1] / bandCount[b - 1])
            problems.push_back("levels " + std::to_string(b * 10 + 1) + "-" + std::to_string(b * 10 + 10) +
                               " are not harder for the route driver than the ten before them");
    return t;
}

// The table as text: one line per level, what makes it hard and what the driver did.
void printReport(const json& t) {
    std::printf("level name                  night limit  route  gap (x width)  slope | cheapest: time  damage | dearest: time  damage\n");
    for (auto& e : t["levels"]) {
        auto fig = [&](const char* who, const char* key) {
            const json& d = e.value("driver", json::object());
            return d.contains(who) ? d[who].value(key, 0.0) : -1.0;
        };
        std::printf("%5d %-21s %-5s %5.0f %6.0f %5.2f (%4.2f)  %5.1f |        %6.1f  %6.0f |       %6.1f  %6.0f\n",
                    e["number"].get<int>(), e["name"].get<std::string>().c_str(), e["night"].get<bool>() ? "yes" : "",
                    e["timeLimit"].get<double>(), e["routeLength"].get<double>(), e["narrowestGap"].get<double>(),
                    e["gapOverWidth"].get<double>(), e["steepestSlope"].get<double>(), fig("cheap", "time"),
                    fig("cheap", "damage"), fig("dear", "time"), fig("dear", "damage"));
    }
}

// ---- contact sheet: every level from above, for level designers ----

struct Canvas {
    int w, h;
    std::vector<unsigned char> px;
    Canvas(int w_, int h_) : w(w_), h(h_), px(static_cast<std::size_t>(w_ * h_ * 3), 24) {}
    void put(int x, int y, const unsigned char c[3], double a = 1) {
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        unsigned char* p = &px[static_cast<std::size_t>((y * w + x) * 3)];
        for (int k = 0; k < 3; ++k) p[k] = static_cast<unsigned char>(p[k] + (c[k] - p[k]) * a);
    }
};

// One level's tile: the playable area from above, north up, 2 pixels to the unit.
struct Tile {
    Canvas& cv;
    int ox, oy, size;
    double half;  // world units from the centre to the tile's edge
    double scale() const { return size / (2 * half); }
    void toPx(double x, double z, double& u, double& v) const {
        u = ox + (x + half) * scale();
        v = oy + (half - z) * scale();
    }
    void dot(double x, double z, double r, const unsigned char c[3]) {
        double u, v;
        toPx(x, z, u, v);
        double rp = std::max(1.0, r * scale());
        for (int y = int(v - rp); y <= int(v + rp); ++y)
            for (int x2 = int(u - rp); x2 <= int(u + rp); ++x2)
                if ((x2 - u) * (x2 - u) + (y - v) * (y - v) <= rp * rp && x2 >= ox && x2 < ox + size && y >= oy && y < oy + size)
                    cv.put(x2, y, c);
    }
    // An oriented rectangle: centre, yaw in degrees, sizes across (x) and along (z).
    void box(double x, double z, double yaw, double sx, double sz, const unsigned char c[3], double a = 1) {
        double yr = yaw / kRad2Deg, cs = std::cos(yr), sn = std::sin(yr);
        double ext = (std::abs(sx * cs) + std::abs(sz * sn) + std::abs(sx * sn) + std::abs(sz * cs)) / 2 + 1;
        double u0, v0, u1, v1;
        toPx(x - ext, z + ext, u0, v0);
        toPx(x + ext, z - ext, u1, v1);
        for (int py = int(v0); py <= int(v1); ++py)
            for (int pxl = int(u0); pxl <= int(u1); ++pxl) {
                if (pxl < ox || pxl >= ox + size || py < oy || py >= oy + size) continue;
                double wx = (pxl + 0.5 - ox) / scale() - half - x, wz = half - (py + 0.5 - oy) / scale() - z;
                // Into the piece's own frame: its +z runs along yaw (x = sin, z = cos).
                double lx = wx * cs - wz * sn, lz = wx * sn + wz * cs;
                if (std::abs(lx) <= std::max(sx / 2, 0.5 / scale()) && std::abs(lz) <= std::max(sz / 2, 0.5 / scale()))
                    cv.put(pxl, py, c, a);
            }
    }
    void line(P2 a, P2 b, const unsigned char c[3], double width) {
        double l = len(b - a);
        P2 m = (a + b) * 0.5;
        box(m.x, m.z, yawOf((b - a) * (1 / std::max(l, 1e-9))), width, l, c);
    }
};

// Digits 3x5, for the level numbers.
void digits(Canvas& cv, int x, int y, int n, int scale, const unsigned char c[3]) {
    static const char* kGlyphs[10] = {"111101101101111", "010110010010111", "111001111100111", "111001111001111", "101101111001001",
                                      "111100111001111", "111100111101111", "111001001001001", "111101111101111", "111101111001111"};
    std::string s = std::to_string(n);
    for (std::size_t i = 0; i < s.size(); ++i)
        for (int gy = 0; gy < 5; ++gy)
            for (int gx = 0; gx < 3; ++gx)
                if (kGlyphs[s[i] - '0'][gy * 3 + gx] == '1')
                    for (int k = 0; k < scale * scale; ++k)
                        cv.put(x + int(i) * 4 * scale + gx * scale + k % scale, y + gy * scale + k / scale, c);
}

const unsigned char* materialColour(const std::string& m) {
    static const unsigned char rock[3] = {150, 146, 140}, wood[3] = {150, 100, 55}, concrete[3] = {200, 198, 190},
                               stripe[3] = {240, 200, 40}, water[3] = {60, 120, 200}, mud[3] = {85, 60, 40}, other[3] = {255, 255, 255};
    if (m == kMatRock) return rock;
    if (m == kMatWood) return wood;
    if (m == kMatConcrete) return concrete;
    if (m == kMatStripe) return stripe;
    if (m == kMatWater) return water;
    if (m == kMatMud) return mud;
    return other;
}

// Draws a built node and its children from above: boxes and wedges as rectangles,
// spheres as discs, cylinders (logs, lying across) as bars; lamps and lights are left out.
void drawNode(Tile& t, const Assets& a, const json& n, P2 origin, double yaw0) {
    if (!n.is_object() || n.value("name", "") == "Lamps" || n.value("name", "") == "Fence") return;
    const json& pos = n.value("position", json::array({0, 0, 0}));
    double yr = yaw0 / kRad2Deg;
    P2 local{pos[0].get<double>(), pos[2].get<double>()};
    P2 p = origin + P2{local.x * std::cos(yr) + local.z * std::sin(yr), -local.x * std::sin(yr) + local.z * std::cos(yr)};
    double yaw = yaw0 + (n.contains("rotation") ? n["rotation"][1].get<double>() : 0);
    for (auto& c : n.value("components", json::array())) {
        if (c.value("type", "") != "MeshRenderer") continue;
        auto it = a.files.find(c.value("mesh", ""));
        if (it == a.files.end()) continue;
        const json& m = it->second;
        const unsigned char* col = materialColour(c.value("material", ""));
        std::string shape = m.value("shape", "");
        if (shape == "box" || shape == "wedge")
            t.box(p.x, p.z, yaw, m["size"][0], m["size"][2], col, shape == "box" && c.value("material", "") == kMatWater ? 0.6 : 1);
        else if (shape == "sphere") t.dot(p.x, p.z, m["radius"], col);
        else if (shape == "cylinder") t.box(p.x, p.z, yaw, m["height"], std::max(0.6, 2 * m["radius"].get<double>()), col);
    }
    for (auto& ch : n.value("children", json::array())) drawNode(t, a, ch, p, yaw);
}

int writeSheet(const std::vector<Level>& levels, const Assets& a, const fs::path& out) {
    const int cols = 10, tile = 440, pad = 8;
    const int rows = int((levels.size() + cols - 1) / cols);
    Canvas cv(cols * (tile + pad) + pad, rows * (tile + pad) + pad);
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const Level& lv = levels[i];
        Tile t{cv, pad + int(i % cols) * (tile + pad), pad + int(i / cols) * (tile + pad), tile,
               std::min(lv.terrain.sx, lv.terrain.sz) / 2 - kBounds.rimRadius + 6};
        // Ground: green-brown by height with light from the north-west; night levels darker.
        bool night = lv.number % 3 == 0;
        for (int py = 0; py < tile; ++py)
            for (int pxl = 0; pxl < tile; ++pxl) {
                double x = (pxl + 0.5) / t.scale() - t.half, z = t.half - (py + 0.5) / t.scale();
                double h = lv.terrain.height(x, z);
                double shade = std::clamp(0.75 + (lv.terrain.height(x - 0.5, z + 0.5) - h) * 0.8, 0.35, 1.2);
                double k = std::clamp(h / 8, 0.0, 1.0) * 0.6;
                unsigned char c[3];
                double base[3] = {90 + 60 * k, 110 + 20 * k, 60 + 30 * k};
                for (int q = 0; q < 3; ++q) c[q] = static_cast<unsigned char>(std::clamp(base[q] * shade * (night ? 0.55 : 1), 0.0, 255.0));
                cv.put(t.ox + pxl, t.oy + py, c);
            }
        const json& layout = a.files.at(lv.file);
        for (auto& ch : layout["children"])
            if (ch.value("name", "") != "Route") drawNode(t, a, ch, {0, 0}, 0);
        static const unsigned char red[3] = {230, 40, 40}, green[3] = {40, 230, 60}, white[3] = {255, 255, 255},
                                   black[3] = {0, 0, 0};
        for (std::size_t k = 1; k < lv.route.pts.size(); ++k) t.line(lv.route.pts[k - 1], lv.route.pts[k], red, 0.8);
        t.dot(lv.route.pts[0].x, lv.route.pts[0].z, 2.2, green);
        for (int d = 0; d < 2; ++d) digits(cv, t.ox + 8 + d, t.oy + 8 + d, lv.number, 6, d ? white : black);
    }
    if (!stbi_write_png(out.c_str(), cv.w, cv.h, 3, cv.px.data(), cv.w * 3)) {
        std::fprintf(stderr, "levelgen: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("levelgen: contact sheet of %zu levels in %s (%dx%d)\n", levels.size(), out.c_str(), cv.w, cv.h);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    bool check = false, textures = false, report = false;
    std::string sheet;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        std::string s = argv[i];
        if (s == "--check") check = true;
        else if (s == "--textures") textures = true;
        else if (s == "--sheet" && i + 1 < argc) sheet = argv[++i];
        else if (s == "--report") report = true;
        else args.push_back(s);
    }
    if (textures && args.size() == 1) return writeGroundTextures(args[0]);
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: levelgen [--check] [--report] RECIPE_DIR CONTENT_DIR | levelgen --sheet OUT.png RECIPE_DIR CONTENT_DIR"
                             " | levelgen --textures CONTENT_DIR\n");
        return 2;
    }
    fs::path recipes = args[0], content = args[1];
    std::vector<fs::path> files;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(recipes, ec))
        if (e.path().extension() == ".json") files.push_back(e.path());
    if (ec) { std::fprintf(stderr, "levelgen: %s: %s\n", recipes.c_str(), ec.message().c_str()); return 2; }
    std::sort(files.begin(), files.end());

    std::vector<Failure> errors;
    Assets assets;
    std::set<int> numbers;
    std::vector<Level> built;
    for (auto& f : files) {
        Level lv;
        if (!parseRecipe(f, lv, errors)) continue;
        if (!numbers.insert(lv.number).second) { errors.push_back({f.filename().string() + ": /number", "level " + std::to_string(lv.number) + " is made twice"}); continue; }
        json out;
        if (buildLevel(lv, assets, out, errors)) {
            assets.files[lv.file] = out;
            built.push_back(std::move(lv));
        }
    }
    // Levels are played by number: 1..N with none missing.
    if (errors.empty() && !numbers.empty() && (*numbers.begin() != 1 || *numbers.rbegin() != int(numbers.size())))
        errors.push_back({recipes.string(), "levels must be numbered 1.." + std::to_string(numbers.size()) + " without gaps"});
    if (!sheet.empty()) {
        // From the recipes as they stand; nothing in the content folder is written.
        for (auto& e : errors) std::fprintf(stderr, "%s: %s\n", e.where.c_str(), e.what.c_str());
        if (!errors.empty()) return 1;
        std::sort(built.begin(), built.end(), [](const Level& x, const Level& y) { return x.number < y.number; });
        return writeSheet(built, assets, sheet);
    }
    std::vector<std::string> tableProblems;
    if (errors.empty()) assets.files[kTableFile] = levelTable(built, content, tableProblems);
    for (auto& e : errors) std::fprintf(stderr, "%s: %s\n", e.where.c_str(), e.what.c_str());
    if (!errors.empty()) return 1;  // nothing written: a bad recipe loses no layout
    if (report) printReport(assets.files[kTableFile]);

    int stale = 0;
    std::map<std::string, std::string> out;
    for (auto& [rel, doc] : assets.files) out[rel] = dump(doc);
    for (auto& [rel, bytes] : assets.blobs) out[rel] = bytes;
    for (auto& [rel, text] : out) {
        fs::path p = content / rel;
        if (sameFile(p, text)) continue;
        if (check) {
            std::fprintf(stderr, "levelgen: %s is not what its recipe makes\n", rel.c_str());
            ++stale;
            continue;
        }
        fs::create_directories(p.parent_path());
        std::ofstream o(p, std::ios::binary);
        o << text;
        if (!o) { std::fprintf(stderr, "levelgen: cannot write %s\n", p.c_str()); return 1; }
    }
    // Files in the tool's own folders that no recipe makes any more.
    for (const char* dir : {"templates/levels", "meshes/levels", "textures/levels"}) {
        std::error_code dirErr;
        for (auto& e : fs::directory_iterator(content / dir, dirErr)) {
            std::string rel = std::string(dir) + "/" + e.path().filename().string();
            if ((e.path().extension() != ".json" && e.path().extension() != ".png") || out.count(rel)) continue;
            if (check) {
                std::fprintf(stderr, "levelgen: %s is made by no recipe\n", rel.c_str());
                ++stale;
            } else {
                fs::remove(e.path(), dirErr);
            }
        }
    }
    if (!check) std::printf("levelgen: %zu levels, %zu files\n", numbers.size(), out.size());
    // The driver's figures come from tools/levelgen/drive_table.py; a table without them,
    // or whose levels do not get harder band by band, is reported (and fails --check).
    for (auto& p : tableProblems) std::fprintf(stderr, "levelgen: %s: %s\n", kTableFile, p.c_str());
    return stale || (check && !tableProblems.empty()) ? 1 : 0;
}
