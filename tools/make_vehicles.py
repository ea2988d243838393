#!/usr/bin/env python3
"""Vehicle templates from one table of recipes.

    python3 tools/make_vehicles.py            # writes content/templates/vehicles, meshes, materials
    python3 tools/make_vehicles.py --check    # exits 1 when the committed files are stale

One row of RECIPES is one showroom vehicle, in showroom order (the row's index is the
vehicle number). A sixteenth vehicle is one more row. Everything else (collider boxes,
wheel placement, spring rates, running gear, lights) is derived from the row here, so
the templates stay consistent with each other.

Suspension is given the way a designer thinks of it: a ride frequency (Hz) and a damping
ratio per wheel, turned into the wheel's settings with k = m_s (2 pi f)^2, where m_s is
the sprung mass over that wheel; the wheel's springMaxForce is k times the travel.
"""
import json
import math
import os
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), ".."))
CONTENT = os.path.join(ROOT, "content")
G = 9.81

# Components of later work that the templates will carry once their types are
# registered: add the type name here and regenerate.
LATER = {"CarDamage", "MechanicTuning", "CarColorPalet"}

# kind: silhouette builder below. Lengths in metres, mass in kg, torque and brake in N·m
# per wheel at full pedal, grip multiplies both tyre curves, drag is the body's (1/s) and
# roll the tyres' rolling resistance. Tuned on level dirt (tests/unit/vehicle/
# driving_feel_test.cpp): 0-50 km/h in 7.5 s for the cheapest down to under 4 s for the
# dearest, 0.5-1 m/s² lost coasting, a stop from 50 km/h within 12 m. The brake is about
# 1.5 times what a wheel's static load can take: enough to lock the wheels at any load.
RECIPES = [
    # name          price  kind        L    W    H    mass  base track  r     tyreW ride  travel freq  zeta torque brake grip  drag  roll   drive  axles paint      rim
    ("Scout",           0, "jeep",     3.6, 1.6, 1.0, 1100, 2.2, 1.40, 0.34, 0.24, 0.32, 0.26, 1.55, 0.30, 470,  1800, 0.92, 0.030, 0.030, "rear", 2, "#6b7a3a", "#2b2b2b"),
    ("Dustrunner",   2500, "pickup",   4.6, 1.7, 0.9, 1350, 2.8, 1.45, 0.36, 0.25, 0.34, 0.28, 1.50, 0.32, 630,  2100, 0.94, 0.030, 0.030, "rear", 2, "#b04a2f", "#c8c8c8"),
    ("Mule",         3500, "wagon",    4.2, 1.8, 1.3, 1500, 2.6, 1.50, 0.36, 0.26, 0.36, 0.28, 1.50, 0.33, 715,  2300, 0.95, 0.030, 0.030, "rear", 2, "#d9c9a0", "#404040"),
    ("Badger",       5000, "jeep",     4.0, 1.75, 1.1, 1400, 2.5, 1.50, 0.38, 0.27, 0.36, 0.30, 1.45, 0.35, 370, 2300, 0.97, 0.030, 0.030, "all", 2, "#2f5d7a", "#1e1e1e"),
    ("Haulback",     7500, "pickup",   5.0, 1.85, 1.0, 1650, 3.1, 1.55, 0.39, 0.28, 0.38, 0.30, 1.45, 0.36, 460,  2600, 0.98, 0.030, 0.030, "all", 2, "#e0e0e0", "#3a3a3a"),
    ("Brute",       10000, "truck",    5.2, 2.0, 1.5, 2400, 3.2, 1.70, 0.44, 0.32, 0.42, 0.32, 1.40, 0.37, 765,  3900, 1.00, 0.035, 0.030, "all", 2, "#8c1f1f", "#d0d0d0"),
    ("Comet",       11500, "rally",    4.1, 1.75, 0.75, 1150, 2.5, 1.50, 0.33, 0.24, 0.30, 0.24, 1.75, 0.42, 340, 2200, 1.06, 0.030, 0.025, "all", 2, "#1d4fc4", "#f2f2f2"),
    ("Longhorn",    15000, "pickup",   5.4, 1.9, 1.05, 1800, 3.3, 1.60, 0.41, 0.29, 0.40, 0.32, 1.45, 0.40, 570, 3000, 1.03, 0.030, 0.030, "all", 2, "#3b3b3b", "#b8860b"),
    ("Boulder",     20000, "truck",    5.8, 2.1, 1.6, 2800, 3.5, 1.80, 0.48, 0.34, 0.45, 0.34, 1.40, 0.42, 1065,  5200, 1.05, 0.035, 0.030, "all", 2, "#d98c1a", "#2a2a2a"),
    ("Stormrider",  22500, "rally",    4.4, 1.85, 0.85, 1300, 2.7, 1.60, 0.37, 0.27, 0.36, 0.32, 1.65, 0.45, 475, 2700, 1.10, 0.030, 0.025, "all", 2, "#f0f0f0", "#c41d1d"),
    ("Juggernaut",  25000, "sixwheel", 6.4, 2.2, 1.6, 3600, 4.2, 1.85, 0.48, 0.34, 0.46, 0.34, 1.45, 0.45, 945, 4600, 1.08, 0.035, 0.030, "all", 3, "#4d5a3a", "#151515"),
    ("Ironclad",    30000, "truck",    5.6, 2.2, 1.7, 3200, 3.4, 1.85, 0.50, 0.36, 0.48, 0.36, 1.45, 0.47, 1400,  6450, 1.10, 0.035, 0.030, "all", 2, "#55606b", "#0f0f0f"),
    ("Tempest",     32000, "trophy",   5.3, 2.05, 1.05, 1900, 3.3, 1.75, 0.45, 0.32, 0.46, 0.42, 1.40, 0.50, 870, 3550, 1.13, 0.030, 0.025, "all", 2, "#101010", "#e8c61a"),
    ("Colossus",    45000, "monster",  4.8, 2.4, 1.1, 3900, 3.0, 2.10, 0.80, 0.60, 0.80, 0.45, 1.30, 0.50, 3205, 13200, 1.15, 0.025, 0.045, "all", 2, "#7a1fa3", "#c0c0c0"),
    ("Apex",        50000, "buggy",    4.2, 2.0, 1.0, 1250, 2.8, 1.75, 0.42, 0.32, 0.44, 0.40, 1.60, 0.52, 605, 3000, 1.20, 0.030, 0.025, "all", 2, "#e25a12", "#202020"),
]
FIELDS = ["name", "price", "kind", "L", "W", "H", "mass", "base", "track", "r", "tyreW", "ride", "travel",
          "freq", "zeta", "torque", "brake", "grip", "drag", "roll", "drive", "axles", "paint", "rim"]

# A locked tyre on loose ground ploughs a wedge of dirt ahead of it and slides at nearly
# its peak grip (the curve's own default, 0.75, is a tyre skidding on a hard surface).
LOCKED_SLIDE = 0.9

BOX = "meshes/box.json"            # unit cube
WEDGE = "meshes/wedge.json"        # unit wedge: high at -z, sloping down toward +z
CYL = "meshes/cylinder.json"       # radius 0.5, height 1, along y


def r3(v):
    return [round(float(x), 4) for x in v]


def casts_shadow(name):
    """Small or overlapping parts whose shadow falls inside a bigger part's: leaving them
    out of the shadow map saves their depth draws."""
    return not (name.startswith(("Lamp", "Tail", "Glow", "Lens", "Seats", "Windows", "Tread", "SpareRim"))
                or (name.endswith("Top") and name != "TubTop"))


def part(name, mesh, material, pos, size, rot=None, collider=False):
    """A visual block; with collider, a separate unscaled node named ...collider."""
    mr = {"type": "MeshRenderer", "mesh": mesh, "material": material}
    if not casts_shadow(name):
        mr["castShadows"] = False
    n = {"name": name, "position": r3(pos), "scale": r3(size), "components": [mr]}
    if rot:
        n["rotation"] = r3(rot)
    return n


def collider(name, pos, size):
    return {"name": name + "collider", "position": r3(pos),
            "components": [{"type": "BoxCollider", "size": r3(size), "friction": 0.5}]}


GLASS = "materials/vehicles/glass.json"
TYRE = "materials/vehicles/tyre.json"
LAMP = "materials/vehicles/lamp.json"          # headlamp housing as seen by day
TAIL = "materials/vehicles/taillight.json"     # tail lamp as seen by day
TREAD = "meshes/vehicles/tread.json"           # nine-sided band whose corners stand out as lugs
TYRE_MESH = "meshes/vehicles/tyre.json"


def wedge_back(name, mat, pos, size):
    """A wedge turned round: high at +z, sloping down toward -z."""
    return part(name, WEDGE, mat, pos, size, (0, 180, 0))


def slab(name, mat, x, y0, y1, z, width, length, bevel=0.0):
    """A panel block from height y0 to y1; with bevel, its top edge is stepped in on every
    side so the light catches a chamfer instead of a hard box corner."""
    h = y1 - y0
    if bevel <= 0 or bevel * 2 >= min(h, width, length):
        return [part(name, BOX, mat, (x, (y0 + y1) / 2, z), (width, h, length))]
    return [part(name, BOX, mat, (x, (y0 + y1 - bevel) / 2, z), (width, h - bevel, length)),
            part(name + "Top", BOX, mat, (x, y1 - bevel / 2, z), (width - 2 * bevel, bevel, length - 2 * bevel))]


def hull(v, body, y1, z0, z1, bevel):
    """The lower body: a sill between the wheels up to the tyres' tops, and above it the
    full-width panel that forms the wheel arches, so the wheels stand clear under it."""
    W, r, floor = v["W"], v["r"], v["floor"]
    inner = min(W, v["track"] - v["tyreW"] - 0.06)
    arch = min(max(r + 0.04, floor + 0.08), y1 - 0.08)
    zc, length = (z0 + z1) / 2, z1 - z0
    out = []
    if arch > floor + 0.02:
        out.append(part("Sill", BOX, body, (0, (floor + arch) / 2, zc), (inner, arch - floor, length * 0.97)))
    else:
        arch = floor
    return out + slab("Hull", body, 0, arch, y1, zc, W, length, bevel)


def spare(v, rim, pos, rot):
    """The spare wheel: a tyre and its painted rim."""
    d, w = v["r"] * 1.7, 0.2
    out = [part("Spare", CYL, TYRE, pos, (d, w, d), rot)]
    # The rim shows on the outer face: a little proud of the tyre along the wheel's axis.
    out.append(part("SpareRim", CYL, rim, pos, (d * 0.6, w * 1.1, d * 0.6), rot))
    return out


def bars(trim, y0, y1, z, width, t=0.07):
    """A roll hoop: two uprights and the bar across their tops."""
    h = y1 - y0
    return [part("Hoop", BOX, trim, (0, y1, z), (width, t, t)),
            part("PostL", BOX, trim, (-width / 2 + t / 2, y0 + h / 2, z), (t, h, t)),
            part("PostR", BOX, trim, (width / 2 - t / 2, y0 + h / 2, z), (t, h, t))]


def ends(v, trim, front_y, rear_y, front_z=None, rear_z=None):
    """Bumpers, headlamp housings (where the headlights shine from) and tail lamps."""
    L, W, H, floor = v["L"], v["W"], v["H"], v["floor"]
    fz = L / 2 if front_z is None else front_z
    rz = -L / 2 if rear_z is None else rear_z
    lamp_y = floor + H * 0.45
    out = [part("BumperF", BOX, trim, (0, front_y, fz + 0.04), (W * 0.98, 0.16, 0.14)),
           part("BumperR", BOX, trim, (0, rear_y, rz - 0.04), (W * 0.98, 0.16, 0.14))]
    for s, sx in (("L", -1), ("R", 1)):
        # Deep enough to reach back into the body behind the lens.
        out.append(part("Lamp" + s, BOX, LAMP, (sx * W * 0.35, lamp_y, L / 2 - 0.08), (0.26, 0.17, 0.2)))
        out.append(part("Tail" + s, BOX, TAIL, (sx * W * 0.42, rear_y + 0.22, rz - 0.01), (0.14, 0.16, 0.06)))
    return out


def silhouette(v, body, trim, rim):
    """Body blocks (visual) and damage colliders for the vehicle's kind. Heights are
    relative to the root, which sits at the wheel centres' height at rest. The colliders
    are fixed: the visual panels may change, the physical boxes may not."""
    L, W, H, r = v["L"], v["W"], v["H"], v["r"]
    floor = r * 0.15                         # underside of the body
    k = v["kind"]
    vis, col = [], []
    if k == "monster":
        floor = r * 0.55
    top = floor + H
    v = dict(v, floor=floor)
    if k in ("jeep", "wagon"):
        col.append(collider("body", (0, floor + H * 0.35, 0), (W, H * 0.7, L)))
        if k == "jeep":
            deck = floor + H * 0.6
            vis += hull(v, body, deck, -L * 0.49, L * 0.49, 0.05)
            vis.append(part("Hood", WEDGE, body, (0, deck + 0.05, L * 0.33), (W * 0.9, 0.1, L * 0.32)))
            vis.append(part("Windscreen", BOX, GLASS, (0, deck + H * 0.22, L * 0.13), (W * 0.9, H * 0.42, 0.05), (-15, 0, 0)))
            vis.append(part("Seats", BOX, trim, (0, deck + 0.15, -L * 0.12), (W * 0.7, 0.3, 0.12)))
            vis += bars(trim, deck, top + 0.25, -L * 0.1, W * 0.95)
            vis += spare(v, rim, (0, floor + H * 0.45, -L / 2 - 0.14), (90, 0, 0))
            vis += ends(v, trim, floor + 0.1, floor + 0.1)
        else:
            deck = floor + H * 0.55
            vis += hull(v, body, deck, -L * 0.49, L * 0.49, 0.05)
            vis.append(part("Hood", WEDGE, body, (0, deck + 0.06, L * 0.38), (W * 0.92, 0.12, L * 0.22)))
            roof_z0, roof_z1 = -L * 0.47, L * 0.2
            vis += slab("Roof", body, 0, deck, top - 0.05, (roof_z0 + roof_z1) / 2, W * 0.94, roof_z1 - roof_z0, 0.06)
            vis.append(part("Windows", BOX, GLASS, (0, deck + (top - deck) * 0.55, (roof_z0 + roof_z1) / 2),
                            (W * 0.95, (top - deck) * 0.45, (roof_z1 - roof_z0) * 1.01)))
            vis.append(part("Windscreen", WEDGE, GLASS, (0, deck + (top - 0.05 - deck) / 2, roof_z1 + L * 0.06),
                            (W * 0.9, top - 0.05 - deck, L * 0.12)))
            vis.append(part("RoofRack", BOX, trim, (0, top, -L * 0.12), (W * 0.8, 0.06, L * 0.5)))
            vis += spare(v, rim, (0, floor + H * 0.5, -L / 2 - 0.14), (90, 0, 0))
            vis += ends(v, trim, floor + 0.1, floor + 0.1)
    elif k == "pickup":
        col.append(collider("body", (0, floor + H * 0.3, 0), (W, H * 0.6, L)))
        col.append(collider("cab", (0, floor + H * 0.9, L * 0.08), (W * 0.95, H * 0.6, L * 0.3)))
        deck = floor + H * 0.6
        vis += hull(v, body, deck, -L / 2, L / 2, 0.05)
        vis.append(part("Hood", WEDGE, body, (0, deck + 0.05, L * 0.37), (W * 0.9, 0.1, L * 0.26)))
        cab_z0, cab_z1 = -L * 0.07, L * 0.2
        cab_top = floor + H * 1.25
        vis += slab("Cab", body, 0, deck, cab_top, (cab_z0 + cab_z1) / 2, W * 0.95, cab_z1 - cab_z0, 0.06)
        vis.append(part("Windows", BOX, GLASS, (0, deck + (cab_top - deck) * 0.58, (cab_z0 + cab_z1) / 2),
                        (W * 0.96, (cab_top - deck) * 0.42, (cab_z1 - cab_z0) * 1.02)))
        vis.append(part("Glass", WEDGE, GLASS, (0, deck + (cab_top - 0.06 - deck) / 2, cab_z1 + L * 0.05),
                        (W * 0.88, cab_top - 0.06 - deck, L * 0.1)))
        for side in (-1, 1):
            vis.append(part("BedWall" + ("L" if side < 0 else "R"), BOX, body, (side * W * 0.47, deck + H * 0.15, -L * 0.28), (0.06, H * 0.3, L * 0.42)))
        vis.append(part("Tailgate", BOX, body, (0, deck + H * 0.15, -L * 0.485), (W * 0.94, H * 0.3, 0.05)))
        vis += bars(trim, deck, cab_top + 0.05, cab_z0 - 0.15, W * 0.9)
        vis += spare(v, rim, (0, deck + 0.12, -L * 0.32), None)
        vis += ends(v, trim, floor + 0.1, floor + 0.1)
    elif k in ("truck", "sixwheel"):
        col.append(collider("cab", (0, floor + H * 0.55, L * 0.33), (W, H * 0.9, L * 0.3)))
        col.append(collider("cargo", (0, floor + H * 0.5, -L * 0.17), (W, H * 0.7, L * 0.62)))
        vis.append(part("Frame", BOX, trim, (0, floor + 0.15, 0), (W * 0.8, 0.3, L)))
        cab_z0, cab_z1 = L * 0.18, L * 0.48
        deck = floor + H * 0.5
        vis += hull(v, body, deck, cab_z0, cab_z1, 0.0)
        vis += slab("Cab", body, 0, deck, floor + H, (cab_z0 + cab_z1) / 2 - 0.03, W * 0.98, cab_z1 - cab_z0 - 0.06, 0.08)
        vis.append(part("Glass", BOX, GLASS, (0, floor + H * 0.78, L * 0.47), (W * 0.86, H * 0.3, 0.06)))
        vis.append(part("Windows", BOX, GLASS, (0, floor + H * 0.78, (cab_z0 + cab_z1) / 2 + 0.04), (W * 0.99, H * 0.28, (cab_z1 - cab_z0) * 0.6)))
        vis.append(part("Grille", BOX, trim, (0, floor + H * 0.3, cab_z1 + 0.01), (W * 0.6, H * 0.25, 0.06)))
        vis += slab("Cargo", body, 0, floor + H * 0.15, floor + H * 0.85, -L * 0.17, W, L * 0.62, 0.08)
        vis.append(part("Exhaust", CYL, trim, (W * 0.42, floor + H * 0.9, cab_z0 - 0.08), (0.12, H * 0.8, 0.12)))
        if k == "sixwheel":
            vis += spare(v, rim, (0, floor + H * 0.5, -L * 0.48 - 0.12), (90, 0, 0))
        vis += ends(v, trim, floor + 0.12, floor + 0.12)
    elif k in ("rally", "trophy"):
        col.append(collider("body", (0, floor + H * 0.35, 0), (W, H * 0.7, L)))
        deck = floor + H * 0.6
        vis += hull(v, body, deck, -L * 0.5, L * 0.39, 0.05)
        vis.append(part("Nose", WEDGE, body, (0, floor + H * 0.3, L * 0.45), (W, H * 0.6, L * 0.12)))
        vis.append(part("Cabin", BOX, GLASS, (0, deck + H * 0.2, -L * 0.1), (W * 0.8, H * 0.4, L * 0.36)))
        vis.append(part("Screen", WEDGE, GLASS, (0, deck + H * 0.2, L * 0.13), (W * 0.8, H * 0.4, L * 0.1)))
        vis.append(part("Roof", BOX, body, (0, top - 0.03, -L * 0.1), (W * 0.78, 0.06, L * 0.34)))
        vis.append(part("Spoiler", BOX, trim, (0, top + 0.05, -L * 0.46), (W * 0.9, 0.05, 0.3)))
        vis.append(part("SpoilerPost", BOX, trim, (0, (deck + top) / 2 + 0.03, -L * 0.46), (W * 0.5, top - deck, 0.05)))
        if k == "trophy":
            vis += bars(trim, deck, top + 0.15, -L * 0.1, W * 0.9)
            vis += spare(v, rim, (0, deck + 0.12, -L * 0.36), None)
        vis += ends(v, trim, floor + 0.08, floor + 0.1)
    elif k == "monster":
        col.append(collider("body", (0, floor + 0.4 + H * 0.4, 0), (W * 0.9, H * 0.8, L)))
        col.append(collider("frame", (0, floor + 0.2, 0), (W * 0.7, 0.4, L * 0.9)))
        vis.append(part("Frame", BOX, trim, (0, floor + 0.2, 0), (W * 0.7, 0.4, L * 0.9)))
        deck = floor + 0.4 + H * 0.45
        vis += slab("Shell", body, 0, floor + 0.4, deck, 0, W * 0.9, L, 0.06)
        vis.append(part("Hood", WEDGE, body, (0, deck + 0.06, L * 0.36), (W * 0.84, 0.12, L * 0.28)))
        cab_z0, cab_z1 = -L * 0.12, L * 0.2
        cab_top = floor + 0.4 + H * 0.8
        vis += slab("Cab", body, 0, deck, cab_top, (cab_z0 + cab_z1) / 2, W * 0.84, cab_z1 - cab_z0, 0.06)
        vis.append(part("Glass", BOX, GLASS, (0, deck + (cab_top - deck) * 0.55, (cab_z0 + cab_z1) / 2 + 0.02),
                        (W * 0.85, (cab_top - deck) * 0.45, (cab_z1 - cab_z0) * 1.04)))
        vis += bars(trim, deck, cab_top + 0.1, cab_z0 - 0.2, W * 0.8)
        vis.append(part("LightBar", BOX, LAMP, (0, cab_top + 0.05, cab_z1 - 0.1), (W * 0.6, 0.1, 0.12)))
        vis += ends(v, trim, floor + 0.3, floor + 0.3)
    elif k == "buggy":
        col.append(collider("body", (0, floor + 0.35, 0), (W * 0.7, 0.7, L * 0.9)))
        col.append(collider("cage", (0, floor + H * 0.75, -L * 0.05), (W * 0.7, H * 0.5, L * 0.45)))
        vis.append(part("Tub", BOX, body, (0, floor + 0.25, 0), (W * 0.7, 0.5, L * 0.8)))
        vis.append(part("TubTop", BOX, body, (0, floor + 0.53, -L * 0.05), (W * 0.62, 0.06, L * 0.6)))
        vis.append(part("Nose", WEDGE, body, (0, floor + 0.25, L * 0.42), (W * 0.7, 0.5, L * 0.16)))
        vis.append(part("Seats", BOX, trim, (0, floor + 0.75, -L * 0.17), (W * 0.55, 0.45, 0.12)))
        for z in (0.15, -0.25):
            vis += [dict(b, name=b["name"] + "%d" % int(abs(z) * 100)) for b in bars(trim, floor + 0.5, floor + H, L * z, W * 0.75)]
        for s, sx in (("L", -1), ("R", 1)):
            vis.append(part("Rail" + s, BOX, trim, (sx * W * 0.34, floor + H, -L * 0.05), (0.07, 0.07, L * 0.45)))
        vis.append(part("Roof", BOX, body, (0, floor + H + 0.04, -L * 0.05), (W * 0.6, 0.04, L * 0.45)))
        vis += spare(v, rim, (0, floor + 0.75, -L * 0.42), (70, 0, 0))
        vis += ends(v, trim, floor + 0.3, floor + 0.2, L * 0.46, -L * 0.4)
    else:
        raise SystemExit("%s: unknown kind %r" % (v["name"], k))
    return vis, col, floor, top


def wheel_layout(v):
    """(name, x, z, steer, power) front to back, left before right in each axle."""
    half = v["base"] / 2
    zs = [half, -half] if v["axles"] == 2 else [half, -half + 1.4, -half]
    names = ["F", "R"] if v["axles"] == 2 else ["F", "M", "R"]
    out = []
    for i, (z, a) in enumerate(zip(zs, names)):
        for side, s in (("L", -1), ("R", 1)):
            steer = i == 0
            power = v["drive"] == "all" or i > 0
            out.append((a + side, s * v["track"] / 2, z, steer, power))
    return out


def build(index, v):
    tag = "vehicle%02d" % index  # the vehicle number names the files
    body_mat = "materials/vehicles/%s_body.json" % tag
    rim_mat = "materials/vehicles/%s_rim.json" % tag
    trim = "materials/vehicles/chassis.json"
    vis, cols, floor, top = silhouette(v, body_mat, trim, rim_mat)
    L, W, r = v["L"], v["W"], v["r"]
    wheels = wheel_layout(v)
    n = len(wheels)
    # Sprung mass per wheel from the centre of mass (the body boxes' centroid) and a
    # rigid body on equal springs: the plane of compressions through the axles.
    boxes = [(c["position"], c["components"][0]["size"]) for c in cols]
    vol = sum(s[0] * s[1] * s[2] for _, s in boxes)
    com_z = sum(p[2] * s[0] * s[1] * s[2] for p, s in boxes) / vol
    zs = [w[2] - com_z for w in wheels]
    # Least squares with sum = m and zero moment: a + b z, a n + b sum z = 1, a sum z + b sum z^2 = 0.
    sz, szz = sum(zs), sum(z * z for z in zs)
    det = n * szz - sz * sz
    a, b = szz / det, -sz / det
    shares = [v["mass"] * (a + b * z) for z in zs]
    travel = v["travel"]
    w_n = 2 * math.pi * v["freq"]
    wheel_nodes, running, records, springs, spring_rates = [], [], [], [], []
    for (name, x, z, steer, power), ms in zip(wheels, shares):
        k = ms * w_n * w_n
        spring_rates.append(k)
        rest = ms * G / k
        if not (0.15 * travel < rest < 0.75 * travel):
            raise SystemExit("%s wheel %s: rest compression %.3f m of %.3f m travel; change freq or travel"
                             % (v["name"], name, rest, travel))
        c = 2 * v["zeta"] * ms * w_n
        mount_y = travel - rest                      # wheel centre at rest is at the root's height
        pose = "%s_pose" % name
        wheel_nodes.append({
            "name": name, "position": r3((x, mount_y, z)),
            "components": [{"type": "Wheel", "radius": r, "mass": round(15 + 45 * r, 1),
                            "springMaxLength": travel, "springMaxForce": round(k * travel, 1),
                            "damper": round(c, 1), "reboundDamper": round(c * 1.3, 1),
                            "rollingResistance": v["roll"],
                            "forwardFriction": {"stiffness": v["grip"], "asymptoteValue": LOCKED_SLIDE},
                            "sidewaysFriction": {"stiffness": v["grip"]},
                            "visual": "/Wheels/%s/%s" % (name, pose)}],
            "children": [{"name": pose, "position": r3((0, -(travel - rest), 0)), "scale": r3((r, r, r)), "children": [
                part("Tyre", TYRE_MESH, TYRE, (0, 0, 0), (2, v["tyreW"] / r, 2), (0, 0, 90)),
                # The lugs: a nine-sided band a little larger than the tyre, its corners proud.
                part("Tread", TREAD, TYRE, (0, 0, 0), (2, v["tyreW"] / r * 0.84, 2), (0, 0, 90)),
                part("Rim", CYL, rim_mat, (x / abs(x) * 0.02, 0, 0), (1.3, v["tyreW"] / r * 1.04, 1.3), (0, 0, 90)),
                {"name": "Hub", "position": r3((-x / abs(x) * v["tyreW"] / r * 0.5, 0, 0))}]}]})
        records.append({"wc": "/Wheels/%s:Wheel" % name, "steer": steer, "power": power})
        # Coil from the wheel hub up to a chassis mount.
        springs.append({"name": name + "_coil", "components": [{"type": "SuspensionSystem",
                        "UP": "/Body/%s_top" % name, "DOWN": "/Wheels/%s/%s/Hub" % (name, pose),
                        "SPRING": "/RunningGear/%s_coil/Coil" % name, "ConnectPoint": "/Wheels/%s/%s/Hub" % (name, pose)}],
                        "children": [{"name": "Coil", "rotation": [90, 0, 0], "children": [
                            part("Wire", CYL, trim, (0, 0.2485, 0), (0.16, 0.497, 0.16))]}]})
    # Axles: one Differential per pair, the drive shaft to the rear axle's housing.
    for i in range(0, n, 2):
        left, right = wheels[i][0], wheels[i + 1][0]
        running.append({"name": "Axle%d" % (i // 2), "components": [{"type": "Differential",
                        "LEFT": "/Wheels/%s/%s_pose/Hub" % (left, left), "RIGHT": "/Wheels/%s/%s_pose/Hub" % (right, right),
                        "SPRING": "/RunningGear/Axle%d/Beam" % (i // 2), "CENTER": "/RunningGear/Axle%d/Housing" % (i // 2)}],
                        "children": [
                            {"name": "Beam", "rotation": [0, -90, 0], "children": [
                                part("Bar", BOX, trim, (0.2485, 0, 0), (0.497, 0.08, 0.08))]},
                            {"name": "Housing", "children": [part("Case", BOX, trim, (0, 0, 0), (0.3, 0.25, 0.25))]}]})
    last = n // 2 - 1
    running.append({"name": "DriveShaft", "components": [{"type": "CenterDifferential",
                    "CENTER": "/Body/ShaftMount", "DIFF": "/RunningGear/Axle%d/Housing" % last,
                    "SHAFT": "/RunningGear/DriveShaft/Shaft", "ConnectPoint": "/Body/ShaftMount"}],
                    "children": [{"name": "Shaft", "children": [part("Tube", BOX, trim, (0, 0, 0.2485), (0.07, 0.07, 0.497))]}]})
    running.extend(springs)

    body_children = vis + [
        {"name": "CAR_BONNET", "position": r3((0, top + 0.35, L * 0.2))},
        {"name": "ArrowMount", "position": r3((0, top + 1.0, -L * 0.3))},
        {"name": "ShaftMount", "position": r3((0, 0, L * 0.1))},
    ] + [{"name": "%s_top" % w[0], "position": r3((w[1] * 0.8, floor + 0.35, w[2]))} for w in wheels]
    headlights = {"name": "Headlights", "active": False, "children": [
        {"name": "Headlight" + s, "position": r3((sx * W * 0.35, floor + v["H"] * 0.45, L / 2 + 0.05)), "rotation": [8, 0, 0],
         "components": [{"type": "Light", "kind": "spot", "color": "#fff4dc", "intensity": 2.2, "range": 35,
                         "spotAngle": 55, "shadows": False}],
         "children": [part("Lens", BOX, "materials/vehicles/headlight.json", (0, 0, -0.02), (0.22, 0.14, 0.05))]}
        for s, sx in (("L", -1), ("R", 1))]}
    # Tail lamps glow with the headlights: they sit on the same switched node.
    tails = {p["name"]: p["position"] for p in vis if p["name"].startswith("Tail")}
    headlights["children"] += [part("Glow" + s, BOX, "materials/vehicles/taillight_glow.json",
                                    (tails["Tail" + s][0], tails["Tail" + s][1], tails["Tail" + s][2] - 0.03), (0.12, 0.14, 0.03))
                               for s, sx in (("L", -1), ("R", 1))]
    sound, drive_sounds = sound_nodes(index, v, floor, L)
    controller = {"type": "CarController", "Headlights": "/Headlights", "vehicleIsActive": True,
                  "wheels": records, "maxSteeringAngle": 35, "minSteeringAngle": 20,
                  "maxMotorTorque": v["torque"], "maxBrakeTorque": v["brake"],
                  "antiRollBarForce": round(0.6 * shares[0] * w_n * w_n, 1),
                  "FrontLeftWheelCollider": "/Wheels/%s" % wheels[0][0], "speed": 0, "direction": 1}
    comps = [{"type": "RigidBody", "mass": v["mass"], "drag": 0, "angularDrag": 0.05, "interpolate": True}, controller]
    comps[0]["drag"] = v["drag"]  # 1/s: with the tyres' rolling resistance, what slows a coasting car
    if "CarDamage" in LATER:
        comps.append({"type": "CarDamage", "CarSoundSystem": "/CarSoundSystem",
                      "arrowPos": r3((0, top + 1.0, -L * 0.3))})
    if "MechanicTuning" in LATER:
        comps.append(tuning(index, v, records, [k * travel for k in spring_rates], [m * G for m in shares]))
    if "CarColorPalet" in LATER:
        comps.append(paint_shop(index, v, body_mat, rim_mat))
    template = {"name": v["name"], "components": comps,
                "children": [{"name": "Body", "children": body_children},
                             {"name": "Colliders", "children": cols},
                             {"name": "Wheels", "children": wheel_nodes},
                             {"name": "RunningGear", "children": running},
                             headlights, sound, drive_sounds]}
    # Paint with a tight, bright highlight; rims a broader metallic one.
    materials = {body_mat: {"color": v["paint"], "floats": {"_Glossiness": 0.85, "_Reflectivity": 0.25}},
                 rim_mat: {"color": v["rim"], "floats": {"_Glossiness": 0.7, "_Reflectivity": 0.4}}}
    return tag, template, materials


# ---- paint shop and mechanic tuning ----
#
# Palettes: entry 0 is the recipe's rim colour (rims start on entry 0) and the body starts
# on entry PAINT_SLOT(index), the recipe's paint, so an unpainted vehicle looks as the
# recipe says. The other six come from a set chosen for the kind of vehicle.
PALETTE_SETS = {
    # work and expedition vehicles: earthy and fleet colours
    "utility": ["#6b7a3a", "#c2a878", "#8a3b24", "#2e4a3a", "#5a6570", "#e6e2d6", "#1f2226", "#b5651d"],
    # trucks: bold fleet liveries
    "heavy": ["#b3261e", "#f2f2ee", "#1f3a68", "#e58e1a", "#2b2d30", "#f2c230", "#9aa3ab", "#2f6b3a"],
    # rally cars, trophy trucks and buggies: bright racing colours
    "sport": ["#1d4fc4", "#f4f4f4", "#d42222", "#f5c400", "#111111", "#7ac52b", "#ff6a13", "#5b2d91"],
    # the monster truck: loud candy colours
    "monster": ["#7a1fa3", "#8fd400", "#ff7a00", "#e0003c", "#0096d6", "#121212", "#ffd400", "#c0c0c0"],
}
PALETTE_OF_KIND = {"jeep": "utility", "wagon": "utility", "pickup": "utility", "truck": "heavy", "sixwheel": "heavy",
                   "rally": "sport", "trophy": "sport", "buggy": "sport", "monster": "monster"}


def PAINT_SLOT(index):
    return 1 + index % 7


def rgba8(hex_colour):
    h = hex_colour.lstrip("#")
    return {"r": int(h[0:2], 16), "g": int(h[2:4], 16), "b": int(h[4:6], 16), "a": 255}


def paint_shop(index, v, body_mat, rim_mat):
    slot = PAINT_SLOT(index)
    others = [c for c in PALETTE_SETS[PALETTE_OF_KIND[v["kind"]]] if c.lower() not in (v["paint"].lower(), v["rim"].lower())]
    colours = [v["rim"]] + others[:6]
    colours.insert(slot, v["paint"])
    assert len(colours) == 8, v["name"]
    return {"type": "CarColorPalet", "currentCarIndex": slot, "carBody": body_mat, "carRim": rim_mat,
            "colorPalet": [rgba8(c) for c in colours]}


# Tuning ranges, as fractions of the recipe's own value: a setting of 0.5 (the default)
# gives the recipe's wheel radius and travel and the mean of its spring forces.
#   wheel radius  0.85 .. 1.15 r   bigger: more ground clearance, more road per wheel turn
#   travel        0.80 .. 1.20     longer: softer (stiffness = force / travel), soaks more
#   spring force  0.70 .. 1.30     stiffer: less roll and squat
#   rim offset    0 .. 6 cm        wider track: less roll
TUNE_RADIUS = (0.85, 0.30)
TUNE_TRAVEL = (0.80, 0.40)
TUNE_FORCE = (0.70, 0.60)
TUNE_OFFSET = 0.06


def tuning(index, v, records, forces, loads):
    r, travel = v["r"], v["travel"]
    force = sum(forces) / len(forces)
    t = {"type": "MechanicTuning",
         "MDefault": {"KEY": "Tuning%d_" % index, "wheelRadius": 0.5, "wheelOfset": 0, "springLength": 0.5,
                      "springStrength": 0.5},
         "Wc": [rec["wc"] for rec in records],
         "minRadius": round(r * TUNE_RADIUS[0], 4), "maxRadius": round(r * TUNE_RADIUS[1], 4),
         "minSpringLength": round(travel * TUNE_TRAVEL[0], 4), "maxSpringLength": round(travel * TUNE_TRAVEL[1], 4),
         "minSpringStrength": round(force * TUNE_FORCE[0], 1), "maxSpringStrength": round(force * TUNE_FORCE[1], 1),
         "maxOffset": TUNE_OFFSET}
    # Every corner of the ranges must still stand on its springs: the most loaded wheel's
    # rest compression (load / (force / travel)) below 85 percent of the travel.
    for L in (t["minSpringLength"], t["minSpringLength"] + t["maxSpringLength"]):
        for F in (t["minSpringStrength"], t["minSpringStrength"] + t["maxSpringStrength"]):
            rest = max(loads) * L / F
            if rest > 0.85 * L:
                raise SystemExit("%s: tuning travel %.3f force %.0f bottoms out (rest %.3f m); narrow the ranges"
                                 % (v["name"], L, F, rest))
    return t


# ---- Sound ------------------------------------------------------------------------
# Engine families. The layer rpms are those tools/make_clips.cpp synthesises each family's
# clips at (idle, low, medium and high load, rev limit); the limiter layer's rpm is the
# family's maxRPM, so the engine bounces on it exactly when the rpm is held there.
ENGINE_FAMILIES = {
    "petrol_small": {"rpm": [900, 2100, 3900, 6300, 7200], "volume": 0.8},
    "petrol_big": {"rpm": [750, 1800, 3300, 5100, 6000], "volume": 0.85},
    "diesel": {"rpm": [700, 1400, 2400, 3400, 4000], "volume": 0.85},
}
REVERSE_WHINE_RPM = 3000

# Per vehicle, in RECIPES order: engine family and the speed (m/s) at which the engine
# reaches its limit. Below it the rpm rises in proportion to speed from idle.
SOUND = [
    # family        top
    ("petrol_small", 28),   # Scout
    ("petrol_big",   30),   # Dustrunner
    ("diesel",       26),   # Mule
    ("petrol_small", 30),   # Badger
    ("petrol_big",   31),   # Haulback
    ("diesel",       25),   # Brute
    ("petrol_small", 40),   # Comet
    ("petrol_big",   33),   # Longhorn
    ("diesel",       25),   # Boulder
    ("petrol_small", 42),   # Stormrider
    ("diesel",       24),   # Juggernaut
    ("diesel",       26),   # Ironclad
    ("petrol_big",   38),   # Tempest
    ("petrol_big",   30),   # Colossus
    ("petrol_small", 42),   # Apex
]
MIXER = "audio/mixer.json"


def engine_template(family):
    f = ENGINE_FAMILIES[family]
    names = ["idle", "low", "mid", "high", "limiter"]
    layers = [{"clip": "audio/engine_%s_%s.wav" % (family, n), "rpm": rpm} for n, rpm in zip(names, f["rpm"])]
    layers[4]["role"] = "limiter"
    layers[4]["volume"] = 0.9
    layers.append({"clip": "audio/reverse_whine.wav", "rpm": REVERSE_WHINE_RPM, "role": "reverse", "volume": 0.5})
    return {"name": "Engine", "components": [{
        "type": "EngineSoundPlayer", "mixer": MIXER, "output": "sounds", "volume": f["volume"],
        "minPitch": 0.3, "maxPitch": 2.0, "coastVolume": 0.6, "spatial": True, "minDistance": 4, "maxDistance": 200,
        "layers": layers}]}


def sound_nodes(index, v, floor, L):
    """The engine-sound object (CarSoundSystem, silenced at the end of a run) and the
    driving sounds (tyres, ground, suspension, impacts, the reverse gear), which outlive it."""
    family, top = SOUND[index]
    f = ENGINE_FAMILIES[family]
    idle, max_rpm = f["rpm"][0], f["rpm"][4]
    # carRpm = 100 x speed + 0.25 x wheel rpm, and a rolling wheel turns 60 v / (2 pi r).
    car_rpm_at_top = top * (100 + 0.25 * 60 / (2 * math.pi * v["r"]))
    sound = {"name": "CarSoundSystem", "position": r3((0, floor + 0.3, L * 0.3)),
             "components": [{"type": "CarSoundSystem", "CControl": "/:CarController",
                             "RC": "/CarSoundSystem/Engine:EngineSoundPlayer",
                             "accelerationSpeed": round(max_rpm / car_rpm_at_top, 4),
                             "maxRPM": max_rpm, "idle": idle}],
             "children": [{"name": "Engine", "template": "templates/audio/engine_%s.json" % family}]}

    def src(name, clip, loop):
        # The loops run silent from the start (and again whenever the object is shown);
        # CarDriveSounds sets their level each frame.
        c = {"type": "AudioSource", "clip": clip, "mixer": MIXER, "output": "sounds", "loop": loop,
             "volume": 0.0 if loop else 1.0, "spatial": True, "minDistance": 4, "maxDistance": 200}
        if loop:
            c["playOnAwake"] = True
        return {"name": name, "components": [c]}
    drive = {"name": "DriveSounds", "components": [{
        "type": "CarDriveSounds", "CControl": "/:CarController",
        "skid": "/DriveSounds/Skid:AudioSource", "rumble": "/DriveSounds/Rumble:AudioSource",
        "knock": "/DriveSounds/Knock:AudioSource", "impact": "/DriveSounds/Impact:AudioSource",
        "gear": "/DriveSounds/Gear:AudioSource"}],
        "children": [src("Skid", "audio/skid.wav", True), src("Rumble", "audio/rumble.wav", True),
                     src("Knock", "audio/knock.wav", False), src("Impact", "audio/impact.wav", False),
                     src("Gear", "audio/gear.wav", False)]}
    return sound, drive


SHARED_MATERIALS = {
    "materials/vehicles/tyre.json": {"color": "#1b1b1b", "floats": {"_Glossiness": 0.05}},
    "materials/vehicles/chassis.json": {"color": "#3a3c3f", "floats": {"_Glossiness": 0.35}},
    "materials/vehicles/glass.json": {"color": [0.1, 0.14, 0.18, 1], "floats": {"_Glossiness": 1.0, "_Reflectivity": 0.6}},
    # The lit lamps are unlit colours, so they read as glowing at night.
    "materials/vehicles/headlight.json": {"shader": "unlit", "color": "#fffbe8"},
    "materials/vehicles/taillight_glow.json": {"shader": "unlit", "color": "#ff2a1a"},
    "materials/vehicles/lamp.json": {"color": "#d8dde0", "floats": {"_Glossiness": 0.95, "_Reflectivity": 0.5}},
    "materials/vehicles/taillight.json": {"color": "#8a1410", "floats": {"_Glossiness": 0.9}},
}
SHARED_MESHES = {
    "meshes/vehicles/tyre.json": {"shape": "cylinder", "radius": 0.5, "height": 1, "segments": 24},
    # Circumradius 0.515: the flats (0.515 cos 20 deg = 0.484) fall inside the tyre, the corners stand 3 % proud.
    "meshes/vehicles/tread.json": {"shape": "cylinder", "radius": 0.515, "height": 1, "segments": 9},
}


def outputs():
    files = {}
    for rel, m in list(SHARED_MATERIALS.items()) + list(SHARED_MESHES.items()):
        files[rel] = m
    if len({row[1] for row in RECIPES}) != len(RECIPES):
        raise SystemExit("two vehicles share a price")
    if len(SOUND) != len(RECIPES):
        raise SystemExit("SOUND has %d rows for %d vehicles" % (len(SOUND), len(RECIPES)))
    for family in sorted(ENGINE_FAMILIES):
        files["templates/audio/engine_%s.json" % family] = engine_template(family)
    for i, row in enumerate(RECIPES):
        if len(row) != len(FIELDS):
            raise SystemExit("recipe %d has %d values, expected %d" % (i, len(row), len(FIELDS)))
        v = dict(zip(FIELDS, row))
        tag, template, mats = build(i, v)
        files["templates/vehicles/%s.json" % tag] = template
        files.update(mats)
    return {rel: json.dumps(doc, indent=1) + "\n" for rel, doc in files.items()}


def main():
    check = "--check" in sys.argv[1:]
    stale = []
    out = outputs()
    for rel, text in sorted(out.items()):
        path = os.path.join(CONTENT, rel)
        old = open(path).read() if os.path.exists(path) else None
        if old == text:
            continue
        stale.append(rel)
        if not check:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
    # Files of vehicles no longer in the table.
    vdir = os.path.join(CONTENT, "templates", "vehicles")
    if os.path.isdir(vdir):
        for f in sorted(os.listdir(vdir)):
            rel = "templates/vehicles/" + f
            if rel not in out:
                stale.append(rel + " (not in the table)")
                if not check:
                    os.remove(os.path.join(vdir, f))
    if check:
        for s in stale:
            print("stale: " + s)
        return 1 if stale else 0
    print("%d vehicles, %d files written" % (len(RECIPES), len([s for s in stale if "(" not in s])))
    return 0


if __name__ == "__main__":
    sys.exit(main())
