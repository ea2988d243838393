#!/usr/bin/env python3
"""The game's layering: game/ includes only platform/, game/ and the standard library;
platform/ includes only itself and the standard library.

  check_layers.py scan ROOT             every #include under ROOT/game and ROOT/platform
  check_layers.py compile COMPILE_DB    the game's real compile flags reject runtime/,
                                        tests/ and bench/ headers and accept platform/, game/
  check_layers.py selftest              the scan against a table of small trees

Exit status 0 when the rule holds; 1 with one `file:line: message` per violation.
"""
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile

STD_CXX = set("""
algorithm any array atomic barrier bit bitset charconv chrono codecvt compare complex
concepts condition_variable coroutine deque exception execution expected filesystem format
forward_list fstream functional future initializer_list iomanip ios iosfwd iostream istream
iterator latch limits list locale map memory memory_resource mutex new numbers numeric
optional ostream queue random ranges ratio regex scoped_allocator semaphore set shared_mutex
source_location span sstream stack stdexcept stop_token streambuf string string_view
syncstream system_error thread tuple type_traits typeindex typeinfo unordered_map
unordered_set utility valarray variant vector version
cassert cctype cerrno cfenv cfloat cinttypes climits clocale cmath csetjmp csignal cstdarg
cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype
""".split())
# C headers by their C names, and the one POSIX header the number format asks the locale
# with (thousands separator and grouping of a named locale).
STD_C = set("""
assert.h ctype.h errno.h fenv.h float.h inttypes.h limits.h locale.h math.h setjmp.h
signal.h stdarg.h stddef.h stdint.h stdio.h stdlib.h string.h time.h uchar.h wchar.h
wctype.h langinfo.h
""".split())

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCE_EXT = (".h", ".hpp", ".cpp", ".cc", ".inl")

# Which quoted roots each layer may name.
ALLOWED_ROOTS = {"game": ("platform/", "game/"), "platform": ("platform/",)}


def check_include(layer, kind, name):
    """None when the include is allowed, else why not."""
    if kind == "<":
        if name in STD_CXX or name in STD_C:
            return None
        return f"<{name}> is not a standard library header"
    if ".." in name.split("/"):
        return f'"{name}" climbs out with ..: name it from its layer root'
    if name.startswith(ALLOWED_ROOTS[layer]):
        return None
    roots = " or ".join(f'"{r}..."' for r in ALLOWED_ROOTS[layer])
    return f'"{name}": {layer}/ includes only {roots} and the standard library'


def scan(root):
    violations = []
    for layer in ALLOWED_ROOTS:
        top = os.path.join(root, layer)
        for dirpath, _, files in sorted(os.walk(top)):
            for f in sorted(files):
                if not f.endswith(SOURCE_EXT):
                    continue
                path = os.path.join(dirpath, f)
                with open(path, encoding="utf-8", errors="replace") as fh:
                    for n, line in enumerate(fh, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        why = check_include(layer, m.group(1), m.group(2))
                        if why:
                            violations.append(f"{os.path.relpath(path, root)}:{n}: {why}")
    return violations


def entry_args(entry):
    return entry.get("arguments") or shlex.split(entry["command"])


def include_flags(args):
    """The search-path flags of a command line, in order."""
    flags, it = [], iter(args)
    for a in it:
        for opt in ("-I", "-isystem", "-iquote", "-idirafter"):
            if a == opt:
                flags.append((opt, next(it, "")))
            elif a.startswith(opt) and opt == "-I":
                flags.append((opt, a[2:]))
    return flags


def game_compile_command(db_path):
    """register.cpp's command, after checking every game source compiles with its search path."""
    with open(db_path) as fh:
        db = json.load(fh)
    game = [e for e in db if "/game/" in e["file"].replace(os.sep, "/") and "/tests/" not in e["file"]]
    ref = next((e for e in game if e["file"].replace(os.sep, "/").endswith("/game/register.cpp")), None)
    if ref is None:
        raise SystemExit(f"{db_path}: no compile command for game/register.cpp")
    want = include_flags(entry_args(ref))
    for e in game:
        got = include_flags(entry_args(e))
        if got != want:
            raise SystemExit(f"{e['file']}: search path {got} differs from the game's {want}")
    return ref["directory"], entry_args(ref)


def syntax_check(directory, args, source):
    """The game's compiler and flags on another source, syntax only."""
    out = [args[0]]
    skip = False
    for a in args[1:]:
        if skip:
            skip = False
            continue
        if a in ("-o", "-c", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if a in ("-MD", "-MMD") or a.endswith("register.cpp"):
            continue
        out.append(a)
    out += ["-fsyntax-only", source]
    return subprocess.run(out, cwd=directory, capture_output=True, text=True)


def compile_check(db_path):
    directory, args = game_compile_command(db_path)
    # (include, compiles from a game file?)
    cases = [
        ('"platform/engine.h"', True),
        ('"game/register.h"', True),
        ('"runtime/runtime.h"', False),
        ('"runtime/core/log.h"', False),
        ('"tests/support/harness.h"', False),
        ('"bench/alloc_counter.h"', False),
    ]
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        for include, ok in cases:
            src = os.path.join(tmp, "probe.cpp")
            with open(src, "w") as fh:
                fh.write(f"#include {include}\nint main() {{ return 0; }}\n")
            r = syntax_check(directory, args, src)
            if ok and r.returncode != 0:
                failures.append(f"{include} does not compile with the game's flags:\n{r.stderr}")
            if not ok:
                if r.returncode == 0:
                    failures.append(f"{include} compiles with the game's flags: the game sees more than platform/ and game/")
                elif "No such file or directory" not in r.stderr:
                    failures.append(f"{include} failed for another reason than a missing header:\n{r.stderr}")
    return failures


def selftest():
    # (layer, file, contents, expected violation fragment or None)
    cases = [
        ("game", "flow/Ok.cpp", '#include "platform/engine.h"\n#include "game/flow/Ok.h"\n#include <vector>\n', None),
        ("game", "flow/Locale.cpp", "#include <langinfo.h>\n#include <cstdio>\n", None),
        ("game", "flow/Leak.cpp", '#include <vector>\n#include "runtime/core/log.h"\n', 'flow/Leak.cpp:2: "runtime/core/log.h"'),
        ("game", "flow/Up.cpp", '#include "../../runtime/runtime.h"\n', "climbs out"),
        ("game", "menu/Json.h", "#include <nlohmann/json.hpp>\n", "<nlohmann/json.hpp> is not a standard"),
        ("game", "menu/Sdl.cpp", "  #  include <SDL2/SDL.h>\n", "<SDL2/SDL.h>"),
        ("game", "ads/Test.cpp", '#include "tests/support/harness.h"\n', '"tests/support/harness.h"'),
        ("platform", "engine/x.h", '#include "game/register.h"\n', 'platform/ includes only "platform/..."'),
        ("platform", "engine/y.h", '#include "platform/engine/math.h"\n#include <string>\n', None),
    ]
    failures = []
    for layer, rel, text, expect in cases:
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, layer, rel)
            os.makedirs(os.path.dirname(path))
            with open(path, "w") as fh:
                fh.write(text)
            got = scan(tmp)
            if expect is None and got:
                failures.append(f"{layer}/{rel}: flagged an allowed include: {got}")
            if expect is not None and not any(expect in v for v in got):
                failures.append(f"{layer}/{rel}: expected a violation containing {expect!r}, got {got}")
    return failures


def main(argv):
    if len(argv) == 3 and argv[1] == "scan":
        problems = scan(argv[2])
    elif len(argv) == 3 and argv[1] == "compile":
        problems = compile_check(argv[2])
    elif len(argv) == 2 and argv[1] == "selftest":
        problems = selftest()
    else:
        print(__doc__, file=sys.stderr)
        return 2
    for p in problems:
        print(p, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
