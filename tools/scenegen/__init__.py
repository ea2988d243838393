"""Helpers shared by the scene generators (tools/menuscene, tools/gamescene).

A scene is plain data: nodes with a name, optional placement and activity, a list of
components and a list of children. These helpers only save typing; each generator keeps
its own look (colours, label styles) on top of them.

    from scenegen import node, rect, full, image, call, write_scene
"""
import argparse
import difflib
import json
import os
import re
import sys
import tempfile

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))
CONTENT = os.path.join(ROOT, "content")


# ---- type ----

# The type sizes of every label in both scenes (canvas units), one step of the hierarchy
# each: the game's name; screen titles and big symbols; headings and prominent values
# (coin totals, prices, the speed); body text and buttons; captions, notes and key hints.
DISPLAY, TITLE, HEADING, BODY, CAPTION = 140, 80, 56, 40, 28
TYPE_SIZES = (DISPLAY, TITLE, HEADING, BODY, CAPTION)

# The coin drawn next to every amount (tools/icongen, make_icon --coin).
COIN_TEXTURE = "textures/ui/coin.png"


def amount(text_component):
    """An amount that can grow (a balance, a price, a payout): one line, drawn smaller when
    it outgrows its rectangle, so the largest balance still sits on its backdrop."""
    return dict(text_component, wrap=False, shrinkToFit=True)


def coin_icon(name="Coin", pos=(0, 0), size=56, anchor=(0.5, 0.5)):
    """The coin picture; it takes no presses, so the control under it keeps them."""
    return node(name, [rect(pos, (size, size), anchor), image([1, 1, 1, 1], texture=COIN_TEXTURE, raycastTarget=False)])


# ---- components ----

def rect(pos=(0, 0), size=(100, 100), anchor=(0.5, 0.5), anchor_max=None, pivot=(0.5, 0.5)):
    """A RectTransform; anchor_max defaults to anchor (a point anchor)."""
    return {"type": "RectTransform", "anchorMin": list(anchor), "anchorMax": list(anchor_max or anchor),
            "pivot": list(pivot), "position": list(pos), "size": list(size)}


def full(inset=(0, 0)):
    """Stretched over the parent; a negative inset shrinks it by that much overall."""
    return rect(size=inset, anchor=(0, 0), anchor_max=(1, 1))


def image(color, **kw):
    c = {"type": "Image", "color": color}
    c.update(kw)
    return c


def call(node_path, op, arg=None, component=None):
    """A binding: operation op of the component on node_path, with an optional argument.
    The argument's JSON type picks the operation's overload: pass 1.0, not 1, to a float."""
    c = {"node": node_path, "op": op}
    if component:
        c["component"] = component
    if arg is not None:
        c["arg"] = arg
    return c


def button_component(on_click=None, on_press=None, on_release=None, **fields):
    """A Button component: its fields first, then the bindings that are given."""
    b = {"type": "Button", **fields}
    for key, calls in (("onClick", on_click), ("onPress", on_press), ("onRelease", on_release)):
        if calls:
            b[key] = calls
    return b


def show(path, on=True):
    """Shows or hides the panel on path through its PanelSwitch."""
    return call(path, "SetActive", on, "PanelSwitch")


def node(name, comps=None, children=None, active=True, **fields):
    """A node; fields are its placement ("position", "rotation", "static"...)."""
    n = {"name": name}
    n.update(fields)
    if not active:
        n["active"] = False
    if comps:
        n["components"] = comps
    if children:
        n["children"] = children
    return n


# ---- content lists ----

def _natural(name):
    # vehicle2 before vehicle10.
    return [int(t) if t.isdigit() else t for t in re.split(r"(\d+)", name)]


def templates(kind):
    """Every template under content/templates/<kind>/, in natural name order."""
    d = os.path.join(CONTENT, "templates", kind)
    names = sorted(f for f in os.listdir(d) if f.endswith(".json")) if os.path.isdir(d) else []
    names.sort(key=_natural)
    return ["templates/%s/%s" % (kind, f) for f in names]


# ---- writing ----

def dump(v, ind=0):
    """JSON with one line per node field and per component, so diffs stay readable."""
    pad = " " * ind
    if isinstance(v, dict) and ("nodes" in v or "children" in v or "components" in v):
        items = []
        for k, x in v.items():
            if k in ("nodes", "children"):
                inner = ",\n".join(dump(c, ind + 2) for c in x)
                items.append(f'{pad} {json.dumps(k)}: [\n{inner}\n{pad} ]')
            elif k == "components":
                inner = ",\n".join(pad + "   " + json.dumps(c) for c in x)
                items.append(f'{pad} {json.dumps(k)}: [\n{inner}\n{pad} ]')
            else:
                items.append(f"{pad} {json.dumps(k)}: {json.dumps(x)}")
        return pad + "{\n" + ",\n".join(items) + "\n" + pad + "}" + ("\n" if ind == 0 else "")
    return pad + json.dumps(v)


def check(text, committed):
    """0 when the committed file holds exactly text; else 1, with the first differences."""
    try:
        with open(committed) as f:
            old = f.read()
    except OSError as e:
        print(f"{committed}: {e.strerror}", file=sys.stderr)
        return 1
    if old == text:
        return 0
    diff = difflib.unified_diff(old.splitlines(), text.splitlines(), committed, "generated", lineterm="", n=1)
    lines = list(diff)
    print("\n".join(lines[:40]), file=sys.stderr)
    if len(lines) > 40:
        print(f"... {len(lines) - 40} more diff lines", file=sys.stderr)
    print(f"{committed}: stale; run {os.path.relpath(sys.argv[0], ROOT)} and commit the result", file=sys.stderr)
    return 1


def type_size_errors(scene):
    """Every label whose fontSize is off the type scale, as "node path: size"."""
    out = []

    def walk(n, path):
        path = path + "/" + n.get("name", "?")
        for c in n.get("components", []):
            if c.get("type") == "Text" and c.get("fontSize") not in TYPE_SIZES:
                out.append("%s: fontSize %s is not one of %s" % (path, c.get("fontSize"), list(TYPE_SIZES)))
        for ch in n.get("children", []):
            walk(ch, path)

    for n in scene.get("nodes", []):
        walk(n, "")
    return out


def write_scene(scene, default_out, argv=None, add_args=None):
    """Command line of a generator: writes the scene to --out (default: its committed
    place), or with --check regenerates into a temporary directory and compares it with
    the committed file, exiting 1 when they differ.

    scene: function of the parsed arguments returning the scene dict.
    add_args: optional function adding generator-specific options to the parser."""
    ap = argparse.ArgumentParser(description=sys.modules["__main__"].__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--out", default=default_out, help="file to write (default: %(default)s)")
    ap.add_argument("--check", action="store_true", help="compare with the committed file instead of writing")
    if add_args:
        add_args(ap)
    a = ap.parse_args(argv)
    built = scene(a)
    # One type scale for both scenes: a label off it is a mistake, not a style.
    errors = type_size_errors(built)
    if errors:
        print("\n".join(errors), file=sys.stderr)
        sys.exit(1)
    text = dump(built)
    if a.check:
        # Written and read back as a run would write it; it must also parse.
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, os.path.basename(default_out))
            with open(path, "w") as f:
                f.write(text)
            with open(path) as f:
                json.load(f)
                f.seek(0)
                text = f.read()
        sys.exit(check(text, a.out))
    with open(a.out, "w") as f:
        f.write(text)
