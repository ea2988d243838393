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


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--game", default="build/app/ridgeback")
    ap.add_argument("--content", default="content")
    ap.add_argument("levels", nargs="*", type=int)
    a = ap.parse_args()
    path = os.path.join(a.content, "levels", "table.json")
    with open(path) as f:
        table = json.load(f)
    content = a.content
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
