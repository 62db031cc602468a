#!/usr/bin/env python3
"""Writes a Wigley hull as a closed binary STL and two assemblies floating
it, one with G low (it floats upright) and one with G high (upright it is
unstable, so the free float restarts and settles at its angle of loll).

  make_wigley.py OUT_DIR [--along 160] [--down 80]

The hull is y = ±(B/2)(1 - (2x/L)²)(1 - (z/T)²) for z from -T to 0, with
L = 10 m, B = 1 m, T = 0.625 m, `--along` × `--down` panels a side, closed
by its deck at z = 0; its bottom edge is the keel line."""
import argparse
import json
import os
import struct

L, B, T = 10.0, 1.0, 0.625


def half_breadth(x, z):
    return B / 2 * (1 - (2 * x / L) ** 2) * (1 - (z / T) ** 2)


def triangles(along, down):
    xs = [-L / 2 + L * i / along for i in range(along + 1)]
    zs = [-T + T * j / down for j in range(down + 1)]
    out = []
    for i in range(along):
        for j in range(down):
            corners = [(xs[a], zs[b]) for a, b in ((i, j), (i + 1, j), (i + 1, j + 1), (i, j + 1))]
            for side in (1, -1):
                p = [(x, side * half_breadth(x, z), z) for x, z in corners]
                if side > 0:
                    out += [(p[0], p[2], p[1]), (p[0], p[3], p[2])]
                else:
                    out += [(p[0], p[1], p[2]), (p[0], p[2], p[3])]
    # The deck, a strip of quads between the two sides at z = 0.
    for i in range(along):
        a, b = xs[i], xs[i + 1]
        pa, pb = (a, half_breadth(a, 0), 0.0), (b, half_breadth(b, 0), 0.0)
        qa, qb = (a, -half_breadth(a, 0), 0.0), (b, -half_breadth(b, 0), 0.0)
        out += [(pa, qb, pb), (pa, qa, qb)]
    # Each triangle with two vertices on the keel line (y = 0) or at an end
    # (x = ±L/2, y = 0) is degenerate but keeps the surface closed.
    return out


def write_stl(path, tris):
    with open(path, "wb") as f:
        f.write(b"Wigley hull".ljust(80, b"\0"))
        f.write(struct.pack("<I", len(tris)))
        for t in tris:
            f.write(struct.pack("<3f", 0, 0, 0))
            for p in t:
                f.write(struct.pack("<3f", *p))
            f.write(b"\0\0")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("--along", type=int, default=160)
    ap.add_argument("--down", type=int, default=80)
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    write_stl(os.path.join(args.out, "wigley.stl"), triangles(args.along, args.down))
    # Hull at 250 kg/m³ and a point weight on the centre plane amidships:
    # low it floats upright, high it lolls.
    for name, z in (("wigley-low.json", -0.5), ("wigley-high.json", -0.1)):
        assembly = {"title": "Wigley", "density": 250, "root": {"name": "Wigley", "components": [
            {"name": "Hull-1", "body": {"mesh": "wigley.stl", "units": "m"}},
            {"name": "Weight-1", "body": {"centroid": [0, 0, z], "volume": 0, "mass": 300}}]}}
        with open(os.path.join(args.out, name), "w") as f:
            json.dump(assembly, f, indent=1)


if __name__ == "__main__":
    main()
