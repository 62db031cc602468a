#!/usr/bin/env python3
"""Exact polyhedral volume and centroid of a binary STL whose coordinates lie
on the 1/1024 grid of make_torus: the sums are taken in integers.
Prints JSON: volume and centroid as exact fractions (numerator/denominator)
and as the nearest doubles."""
import json
import struct
import sys
from fractions import Fraction

GRID = 1024


def main(path):
    with open(path, "rb") as f:
        data = f.read()
    (count,) = struct.unpack_from("<I", data, 80)
    s6 = sx = sy = sz = 0
    for rec in struct.iter_unpack("<12fH", memoryview(data)[84:84 + 50 * count]):
        ax, ay, az, bx, by, bz, cx, cy, cz = (int(v * GRID) for v in rec[3:12])
        d = (ax * (by * cz - bz * cy) - ay * (bx * cz - bz * cx)
             + az * (bx * cy - by * cx))
        s6 += d
        sx += d * (ax + bx + cx)
        sy += d * (ay + by + cy)
        sz += d * (az + bz + cz)
    volume = Fraction(s6, 6 * GRID ** 3)
    centroid = [Fraction(s, 4 * s6 * GRID) for s in (sx, sy, sz)]
    print(json.dumps({
        "triangles": count,
        "volume": [volume.numerator, volume.denominator],
        "centroid": [[c.numerator, c.denominator] for c in centroid],
        "volume_float": float(volume),
        "centroid_float": [float(c) for c in centroid],
    }))


if __name__ == "__main__":
    main(sys.argv[1])
