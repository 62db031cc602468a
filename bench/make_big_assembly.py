#!/usr/bin/env python3
"""Writes a large assembly file for timing the loader.

  bench/make_big_assembly.py OUT.json [--components N] [--selected K]
                             [--depth flat|nested] [--mesh FILE.stl]

N components (default 100000) under one root, K of them (default 0) named in
the selection. "flat" puts every component straight under the root;
"nested" groups them ten to a sub-assembly, level under level, so the tree
is deep as well as wide. With --mesh every part's body is that one STL file
(shared, so the file is measured once per part); without, each part has a
centroid and volume of its own. Time it against the JSON parse alone:

  python3 bench/make_big_assembly.py /tmp/big.json --components 100000 \\
      --selected 25000
  time python3 -m json.tool /tmp/big.json >/dev/null
  time build/linux/bin/tarvenholm measure /tmp/big.json >/dev/null
  time build/linux/bin/tarvenholm measure /tmp/big.json --density 900 \\
      --save /tmp/big-saved.json >/dev/null
"""

import argparse
import json
import os
import sys


def part(index, mesh):
    name = "Part-%d" % index
    if mesh:
        body = {"mesh": mesh}
    else:
        body = {"centroid": [index % 97 * 0.01, index % 89 * 0.01,
                             index % 83 * -0.01],
                "volume": 0.001 + index % 7 * 0.0001}
    return {"name": name, "body": body}


def nested(parts, group):
    """Groups `parts` `group` to a sub-assembly, then the groups, and so on."""
    level = 0
    while len(parts) > group:
        level += 1
        grouped = []
        for start in range(0, len(parts), group):
            grouped.append({"name": "Group-%d-%d" % (level, start // group),
                            "components": parts[start:start + group]})
        parts = grouped
    return parts


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out")
    parser.add_argument("--components", type=int, default=100000)
    parser.add_argument("--selected", type=int, default=0)
    parser.add_argument("--depth", choices=["flat", "nested"], default="flat")
    parser.add_argument("--mesh", help="an STL file every part shares")
    args = parser.parse_args()
    if args.components < 1 or not 0 <= args.selected <= args.components:
        parser.error("need 1 <= N and 0 <= K <= N")

    mesh = None
    if args.mesh:
        folder = os.path.dirname(os.path.abspath(args.out))
        mesh = os.path.relpath(os.path.abspath(args.mesh), folder)
    parts = [part(i, mesh) for i in range(args.components)]
    # The selection is spread over the whole list, so no lookup finds its
    # entries near the front only.
    step = args.components / args.selected if args.selected else 0
    selection = ["Part-%d" % int(i * step) for i in range(args.selected)]
    children = parts if args.depth == "flat" else nested(parts, 10)
    doc = {"title": "Big", "density": 1000,
           "root": {"name": "Big", "components": children}}
    if selection:
        doc["selection"] = selection
    with open(args.out, "w", encoding="utf-8") as out:
        json.dump(doc, out, separators=(",", ":"))
        out.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
