#!/usr/bin/env python3
"""Fills the route driver's columns of the level table (content/levels/table.json).

Drives every level with the route driver in the cheapest and the dearest vehicle,
headless, from a fresh store, and records when the run ended and with what damage:

    tools/levelgen/drive_table.py [--game build/app/ridgeback] [--content content] [LEVEL...]

Run `levelgen` first (it writes the rest of the table), then this, then `levelgen`
again: it keeps these figures, writes the table in its own layout and reports a level
the driver cannot finish or a band of ten that is not harder than the one before.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

STEP = 0.1  # seconds between probes: the recorded time is good to this


def drive(game, content, level, vehicle, limit):
    with tempfile.TemporaryDirectory() as data:
        script = os.path.join(data, "probe.txt")
        t, lines = STEP, []
        while t <= limit + 2:
            lines.append("at %.2f print gameplay" % t)
            t += STEP
        with open(script, "w") as f:
            f.write("\n".join(lines) + "\n")
        out = subprocess.run([game, "--headless", "--content", content, "--data-dir", data, "--level", str(level),
                              "--vehicle", str(vehicle), "--autodrive", "--frame-dt", str(STEP),
                              "--seconds", str(limit + 2.05), "--script", script],
                             capture_output=True, text=True, check=False)
    if out.returncode != 0:
        sys.exit("drive_table: level %d vehicle %d: %s" % (level, vehicle, out.stderr.strip()))
    last = None
    for line in out.stdout.splitlines():
        if not line.startswith("{"):
            continue
        p = json.loads(line)
        if p.get("probe") != "gameplay" or "completed" not in p:
            continue
        last = p
        if p.get("completed") or p.get("failed"):
            return {"vehicle": vehicle, "finished": bool(p.get("completed")), "time": round(p["t"], 1),
                    "damage": round(p["damage"], 1)}
    return {"vehicle": vehicle, "finished": False, "time": round(last["t"], 1) if last else 0,
            "damage": round(last["damage"], 1) if last else 0}


def game_managers(v, found):
    if isinstance(v, dict):
        if v.get("type") == "GameManager" and "Levels" in v:
            found.append(v)
        for x in v.values():
            game_managers(x, found)
    elif isinstance(v, list):
        for x in v:
            game_managers(x, found)
    return found


def content_with_every_level(content, table, tmp):
    """The content folder itself when its gameplay scene lists every layout of the table;
    otherwise a folder of links to it whose gameplay scene lists them all."""
    root = os.path.abspath(content)
    with open(os.path.join(root, "scenes", "gameplay.json")) as f:
        scene = json.load(f)
    managers = game_managers(scene, [])
    want = ["templates/levels/level%02d.json" % e["number"] for e in table["levels"]]
    if not managers or managers[0]["Levels"] == want:
        return content
    print("drive_table: the gameplay scene lists %d layouts; driving all %d through a copy that lists them"
          % (len(managers[0]["Levels"]), len(want)))
    for m in managers:
        m["Levels"] = want
    for name in os.listdir(root):
        if name != "scenes":
            os.symlink(os.path.join(root, name), os.path.join(tmp, name))
    os.mkdir(os.path.join(tmp, "scenes"))
    for name in os.listdir(os.path.join(root, "scenes")):
        if name != "gameplay.json":
            os.symlink(os.path.join(root, "scenes", name), os.path.join(tmp, "scenes", name))
    with open(os.path.join(tmp, "scenes", "gameplay.json"), "w") as f:
        json.dump(scene, f)
    return tmp


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--game", default="build/app/ridgeback")
    ap.add_argument("--content", default="content")
    ap.add_argument("levels", nargs="*", type=int)
    a = ap.parse_args()
    path = os.path.join(a.content, "levels", "table.json")
    with open(path) as f:
        table = json.load(f)
    overlay = tempfile.TemporaryDirectory()
    content = content_with_every_level(a.content, table, overlay.name)
    for e in table["levels"]:
        if a.levels and e["number"] not in a.levels:
            continue
        cheap = drive(a.game, content, e["number"], table["cheapVehicle"], e["timeLimit"])
        dear = drive(a.game, content, e["number"], table["dearVehicle"], e["timeLimit"])
        e["driver"] = {"cheap": cheap, "dear": dear}
        print("level %2d  cheap %5.1f s %5.1f dmg %s   dear %5.1f s %5.1f dmg %s" % (
            e["number"], cheap["time"], cheap["damage"], "ok" if cheap["finished"] else "NOT FINISHED",
            dear["time"], dear["damage"], "ok" if dear["finished"] else "NOT FINISHED"))
    # levelgen rewrites the table in its own layout (keeping these figures) on its next run.
    with open(path, "w") as f:
        f.write(json.dumps(table, indent=2) + "\n")


if __name__ == "__main__":
    main()
