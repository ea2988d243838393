#!/usr/bin/env python3
"""Writes the checkpoint arena: content/templates/arena/arena.json and its meshes and
materials under content/meshes/arena/ and content/materials/arena/.

    tools/arenagen/make_arena.py            # write
    tools/arenagen/make_arena.py --check    # exits 1 when a committed file is stale

The arena is an open square of rolling hills, 800 units across, with two closed roads
for the traffic (an outer rounded square and an inner ring, each a route of waypoints),
dirt tracks, ramps and rock fields, and a wall round the edge. The hills keep clear of
the roads and of the flat middle, where the vehicle starts. The ground never dips below
y = 0, so there is no hole to fall into.

The template's children, by name: Ground (terrain mesh and collider), Roads (OuterLoop
and InnerLoop, each with its waypoints as children), Tracks, Ramps, Rocks, Boundary.
"""
import argparse
import difflib
import json
import math
import os
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
CONTENT = os.path.join(ROOT, "content")

SIZE = 800.0            # terrain edge, world units
HEIGHT = 24.0           # terrain height scale: a height of 1 is 24 units
RES = 161               # samples per side (5 units apart)
WALL = 395.0            # boundary walls' inner faces sit just inside this
ROAD_WIDTH = 10.0
OUTER_HALF, OUTER_CORNER = 260.0, 60.0   # outer road: rounded square
INNER_RADIUS = 120.0                     # inner road: ring

# Hills: (x, z, radius, height as a fraction of HEIGHT). None reaches a road or the
# middle; the checks below refuse a recipe where one does.
HILLS = [
    (185, 185, 55, 0.42), (-185, 185, 50, 0.35), (-190, -175, 52, 0.4),
    (55, 50, 26, 0.16), (-55, 45, 28, 0.12),
    (335, 40, 50, 0.38), (-335, -60, 50, 0.42), (30, 335, 48, 0.36), (-160, 335, 45, 0.3),
    (200, -335, 48, 0.34), (335, 250, 45, 0.3), (-330, 250, 48, 0.4), (-330, -330, 45, 0.32),
    (330, -330, 45, 0.3), (335, -170, 40, 0.25),
]
RAMPS = [  # x, z, heading degrees (the way up), width, height, length
    (190, -20, 90, 5, 1.4, 8), (-190, 20, 270, 5, 1.2, 7), (20, -190, 0, 5, 1.6, 9), (-20, 190, 180, 5, 1.0, 6),
]
ROCK_FIELDS = [  # centre x, z, count, spread
    (170, -170, 14, 22), (-365, 120, 10, 16), (120, 365, 10, 18),
]


# ---- shape ----

def ground_height(x, z):
    """Height fraction at a world point, as the renderer's terrain fills it."""
    h = 0.0
    for cx, cz, r, ht in HILLS:
        d = math.hypot(x - cx, z - cz)
        if d < r:
            h += ht * 0.5 * (1 + math.cos(math.pi * d / r))
    return min(max(h, 0.0), 1.0)


def outer_loop():
    """The rounded square, counter-clockwise seen from above, one point every ~12 units."""
    pts = []
    h, c = OUTER_HALF, OUTER_CORNER
    corners = [(h - c, h - c, 0), (-(h - c), h - c, 90), (-(h - c), -(h - c), 180), (h - c, -(h - c), 270)]
    for cx, cz, start in corners:
        for k in range(7):
            a = math.radians(start + k * 15)
            pts.append((cx + c * math.cos(a), cz + c * math.sin(a)))
        # The straight to the next corner.
        end = corners[(corners.index((cx, cz, start)) + 1) % 4]
        ex, ez = end[0] + c * math.cos(math.radians(end[2])), end[1] + c * math.sin(math.radians(end[2]))
        sx, sz = cx + c * math.cos(math.radians(start + 90)), cz + c * math.sin(math.radians(start + 90))
        steps = max(1, int(math.hypot(ex - sx, ez - sz) // 24))
        for k in range(steps):
            t = k / steps
            pts.append((sx + (ex - sx) * t, sz + (ez - sz) * t))
    return pts


def inner_loop():
    """The ring, clockwise seen from above, 36 points."""
    return [(INNER_RADIUS * math.cos(-math.radians(i * 10)), INNER_RADIUS * math.sin(-math.radians(i * 10)))
            for i in range(36)]


def rocks():
    """Deterministic scatter: a fixed low-discrepancy pattern, no random source."""
    out = []
    for fi, (cx, cz, n, spread) in enumerate(ROCK_FIELDS):
        for i in range(n):
            a = i * 2.39996 + fi
            r = spread * math.sqrt((i + 0.5) / n)
            size = (1.2, 2.0, 3.0)[(i + fi) % 3]
            out.append((cx + r * math.cos(a), cz + r * math.sin(a), size))
    return out


def dist_to_polyline(x, z, pts):
    best = 1e9
    for i in range(len(pts)):
        ax, az = pts[i]
        bx, bz = pts[(i + 1) % len(pts)]
        vx, vz = bx - ax, bz - az
        L = vx * vx + vz * vz
        t = 0 if L == 0 else max(0, min(1, ((x - ax) * vx + (z - az) * vz) / L))
        best = min(best, math.hypot(x - ax - vx * t, z - az - vz * t))
    return best


def problems():
    """Faults of the recipe: a hill on a road or in the middle, a road out of the walls."""
    out = []
    loops = {"OuterLoop": outer_loop(), "InnerLoop": inner_loop()}
    for i, (cx, cz, r, ht) in enumerate(HILLS):
        for name, pts in loops.items():
            if dist_to_polyline(cx, cz, pts) < r + ROAD_WIDTH:
                out.append(f"HILLS[{i}]: reaches the road {name}")
        if math.hypot(cx, cz) < r + 20:
            out.append(f"HILLS[{i}]: reaches the middle")
        if max(abs(cx), abs(cz)) + r > WALL - 5:
            out.append(f"HILLS[{i}]: runs into the wall")
    for name, pts in loops.items():
        for x, z in pts:
            if ground_height(x, z) > 0:
                out.append(f"{name}: ({x:.0f}, {z:.0f}) is not on flat ground")
                break
    for i, (x, z, *_rest) in enumerate(RAMPS):
        if ground_height(x, z) > 0:
            out.append(f"RAMPS[{i}]: not on flat ground")
    return out


# ---- writing ----

def r3(v):
    return round(v, 3)


def mesh_file(meshes, name, data):
    meshes["meshes/arena/%s.json" % name] = data
    return "meshes/arena/%s.json" % name


def renderer(mesh, mat, shadows=True):
    c = {"type": "MeshRenderer", "mesh": mesh, "material": "materials/arena/%s.json" % mat}
    if not shadows:
        c["castShadows"] = False
    return c


def strip(name, a, b, width, mat, y, road_mesh):
    """A flat visual strip from a to b (no collider: the ground under it is flat)."""
    (ax, az), (bx, bz) = a, b
    L = math.hypot(bx - ax, bz - az) + width * 0.3   # overlap hides the joints
    yaw = math.degrees(math.atan2(bx - ax, bz - az))
    return {"name": name, "position": [r3((ax + bx) / 2), y, r3((az + bz) / 2)], "rotation": [0, r3(yaw), 0],
            "scale": [width, 0.04, r3(L)], "static": True, "components": [renderer(road_mesh, mat, False)]}


def arena(meshes):
    terrain_mesh = mesh_file(meshes, "terrain", {
        "shape": "terrain", "size": [SIZE, HEIGHT, SIZE], "resolution": RES, "uvScale": [100, 100],
        "heights": {"base": 0, "hills": [{"center": [x, z], "radius": r, "height": h} for x, z, r, h in HILLS]}})
    heights = []
    for zi in range(RES):
        for xi in range(RES):
            x = (xi / (RES - 1) - 0.5) * SIZE
            z = (zi / (RES - 1) - 0.5) * SIZE
            heights.append(round(ground_height(x, z), 4))
    ground = {"name": "Ground", "static": True, "components": [
        renderer(terrain_mesh, "ground"),
        {"type": "TerrainCollider", "columns": RES, "rows": RES, "size": [SIZE, HEIGHT, SIZE], "surface": "dirt",
         "heights": heights}]}

    unit_box = "meshes/box.json"
    roads = []
    for name, pts in (("OuterLoop", outer_loop()), ("InnerLoop", inner_loop())):
        segs = [strip("%s_%02d" % (name, i), pts[i], pts[(i + 1) % len(pts)], ROAD_WIDTH, "road", 0.02, unit_box)
                for i in range(len(pts))]
        wps = [{"name": "wp%02d" % i, "position": [r3(x), 0.0, r3(z)]} for i, (x, z) in enumerate(pts)]
        roads.append({"name": name, "children": wps})
        roads.append({"name": name + "Surface", "static": True, "children": segs})

    tracks = []
    for i, (a, b) in enumerate((((0, 127), (0, 253)), ((0, -127), (0, -253)), ((127, 0), (253, 0)),
                                 ((-127, 0), (-253, 0)))):
        tracks.append(strip("Track%d" % i, a, b, 5, "track", 0.015, unit_box))

    ramps = []
    for i, (x, z, heading, w, h, l) in enumerate(RAMPS):
        mesh = mesh_file(meshes, "ramp%d" % i, {"shape": "wedge", "size": [w, h, l]})
        hull = []
        for sx in (-w / 2, w / 2):
            hull += [[sx, -h / 2, -l / 2], [sx, -h / 2, l / 2], [sx, h / 2, -l / 2]]
        # The wedge is tall at -z: turned by heading + 180 it climbs along heading.
        ramps.append({"name": "Ramp%d" % i, "position": [x, h / 2, z], "rotation": [0, (heading + 180) % 360, 0],
                      "static": True, "components": [renderer(mesh, "ramp"),
                                                     {"type": "ConvexHullCollider", "points": hull,
                                                      "surface": "tarmac"}]})

    rock_nodes = []
    for i, (x, z, size) in enumerate(rocks()):
        mesh = mesh_file(meshes, "rock%s" % str(size).replace(".", "p"), {"shape": "sphere", "radius": size / 2,
                                                                           "segments": 12})
        y = ground_height(x, z) * HEIGHT + size * 0.25
        rock_nodes.append({"name": "Rock%02d" % i, "position": [r3(x), r3(y), r3(z)], "static": True,
                           "components": [renderer(mesh, "rock"),
                                          {"type": "SphereCollider", "radius": size / 2, "surface": "rock"}]})

    walls = []
    wall_mesh = mesh_file(meshes, "wall", {"shape": "box", "size": [SIZE, 16, 4]})
    for i, (x, z, yaw) in enumerate(((0, WALL + 2, 0), (0, -WALL - 2, 0), (WALL + 2, 0, 90), (-WALL - 2, 0, 90))):
        walls.append({"name": "Wall%d" % i, "position": [x, 4, z], "rotation": [0, yaw, 0], "static": True,
                      "components": [renderer(wall_mesh, "wall"), {"type": "BoxCollider", "size": [SIZE, 16, 4]}]})

    # Shown with the arena: fog far enough out to see a checkpoint across it.
    env = {"type": "Environment", "skybox": "materials/gameplay/sky.json", "fog": True,
           "fogColor": [0.62, 0.68, 0.75, 1], "fogStart": 150, "fogEnd": 650}
    return {"name": "Arena", "components": [env], "children": [
        ground,
        {"name": "Roads", "children": roads},
        {"name": "Tracks", "children": tracks},
        {"name": "Ramps", "children": ramps},
        {"name": "Rocks", "children": rock_nodes},
        {"name": "Boundary", "children": walls},
    ]}


MATERIALS = {
    "ground": {"color": [1, 1, 1], "texture": "textures/ground/grass.png"},
    "road": {"color": "#3b3c40"},
    "track": {"color": "#8a6a45"},
    "ramp": {"color": "#a9a6a0"},
    "rock": {"color": "#7a746c"},
    "wall": {"color": "#c8b27a"},
    # Unlit: the beacon and the pointer read the same by day, at dusk and far away.
    "beacon": {"shader": "unlit", "color": "#ffd21a"},
    "beacon_beam": {"shader": "unlit", "color": "#fff1a0"},
    "arrow": {"shader": "unlit", "color": "#ff7a1a"},
}


def arrow():
    """The pointer the vehicle carries: a shaft and a diamond head along +z."""
    def part(name, pos, scale, yaw=0):
        n = {"name": name, "position": pos, "scale": scale,
             "components": [{"type": "MeshRenderer", "mesh": "meshes/box.json", "material": "materials/arena/arrow.json",
                             "castShadows": False}]}
        if yaw:
            n["rotation"] = [0, yaw, 0]
        return n
    return {"name": "Arrow", "children": [part("Shaft", [0, 0, -0.15], [0.16, 0.1, 0.8]),
                                          part("Head", [0, 0, 0.3], [0.45, 0.1, 0.45], 45)]}


def outputs():
    meshes = {}
    files = {"templates/arena/arena.json": json.dumps(arena(meshes), separators=(",", ":")) + "\n",
             "templates/arena/arrow.json": json.dumps(arrow(), indent=1) + "\n"}
    meshes["meshes/arena/beacon.json"] = {"shape": "sphere", "radius": 40, "segments": 24}
    for path, data in meshes.items():
        files[path] = json.dumps(data) + "\n"
    for name, data in MATERIALS.items():
        files["materials/arena/%s.json" % name] = json.dumps(data) + "\n"
    return files


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--check", action="store_true", help="compare with the committed files instead of writing")
    a = ap.parse_args()
    bad = problems()
    if bad:
        for p in bad:
            print("tools/arenagen/make_arena.py: " + p, file=sys.stderr)
        sys.exit(1)
    stale = 0
    for rel, text in outputs().items():
        path = os.path.join(CONTENT, rel)
        if a.check:
            try:
                with open(path) as f:
                    old = f.read()
            except OSError:
                old = None
            if old != text:
                stale += 1
                print(f"content/{rel}: stale; run tools/arenagen/make_arena.py and commit the result", file=sys.stderr)
                if old:
                    d = list(difflib.unified_diff(old.splitlines(), text.splitlines(), lineterm="", n=0))
                    print("\n".join(d[:10]), file=sys.stderr)
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)
    sys.exit(1 if stale else 0)


if __name__ == "__main__":
    main()
