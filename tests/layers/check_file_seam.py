#!/usr/bin/env python3
"""Every content read goes through runtime/core/file_seam: no other runtime or app source
opens files for reading by itself. The few that read what is not content say why here."""
import pathlib
import re
import sys

ALLOWED = {
    "runtime/core/file_seam.cpp": "the seam itself",
    "runtime/services/script.cpp": "the tester's script file named on the command line",
    "runtime/audio/al_device.cpp": "the kernel's sound card list under /proc",
    "runtime/core/log.cpp": "writes the log",
    "runtime/services/analytics/analytics_log.cpp": "appends the analytics log",
}
PATTERN = re.compile(r"std::ifstream|stbi_load\s*\(|FT_New_Face\s*\(|\bfopen\s*\(|SDL_RWFromFile\s*\(")


def main(root: str) -> int:
    base = pathlib.Path(root)
    bad = []
    for folder in ("runtime", "app"):
        for path in sorted((base / folder).rglob("*")):
            if path.suffix not in (".cpp", ".h"):
                continue
            rel = path.relative_to(base).as_posix()
            if rel in ALLOWED:
                continue
            for no, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
                if PATTERN.search(line.split("//")[0]):
                    bad.append(f"{rel}:{no}: reads a file past the file seam: {line.strip()}")
    for b in bad:
        print(b)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
