#!/usr/bin/env python3
"""Draws the body drawings of measure --svg and float --svg for the sample,
the examples, an assembly of 18 STEP parts and a dense random assembly of
60 meshes, the righting-lever plots of stability --svg and the curves of
form of hydrostatics --svg, parses each SVG and checks what its labels
promise the reader. In a body drawing, in each view, every label lies
inside the view, overlaps no other label and no marker, crosses no outline,
and a centre's label lies nearer its own marker than the other centre's; a
label away from what it names is joined to it by a leader line. In a plot
no two labels overlap, on the curves of form no two texts. Text boxes are
taken as 0.62 of the font size a character wide, from 0.8 of the size
above the base line to a quarter below."""

import argparse
import json
import math
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from output_schema_test import box_step  # noqa: E402

SVG = "{http://www.w3.org/2000/svg}"
MARKER_RADIUS = 7  # the diamond's half diagonal, the largest symbol


def box_stl(path, lo, hi):
    """A closed box from corner lo to corner hi as binary STL."""
    x0, y0, z0 = lo
    x1, y1, z1 = hi
    c = [(x, y, z) for x in (x0, x1) for y in (y0, y1) for z in (z0, z1)]
    quads = [(0, 2, 6, 4), (1, 5, 7, 3), (0, 4, 5, 1), (2, 3, 7, 6),
             (0, 1, 3, 2), (4, 6, 7, 5)]
    triangles = []
    for a, b, d, e in quads:
        triangles += [(c[a], c[b], c[d]), (c[a], c[d], c[e])]
    with open(path, "wb") as f:
        f.write(b"\0" * 80 + struct.pack("<I", len(triangles)))
        for t in triangles:
            f.write(struct.pack("<3f", 0, 0, 0))
            for p in t:
                f.write(struct.pack("<3f", *p))
            f.write(b"\0\0")


def placed(x, y, z):
    return [1, 0, 0, 0, 1, 0, 0, 0, 1, x, y, z, 1]


def write_assembly(folder, title, density, components):
    """The JSON assembly TITLE.json (lower case) of the components."""
    path = os.path.join(folder, title.lower() + ".json")
    with open(path, "w") as f:
        json.dump({"title": title, "density": density,
                   "root": {"name": title, "components": components}}, f)
    return path


def step_assembly(folder):
    """18 STEP boxes in three rows of six, named like fasteners."""
    sizes = [(0.02, 0.02, 0.01), (0.3, 0.05, 0.05), (0.04, 0.04, 0.2)]
    components = []
    for kind, (l, b, h) in enumerate(sizes):
        name = "part%d.step" % kind
        with open(os.path.join(folder, name), "w") as f:
            f.write(box_step(l, b, h))
    for i in range(18):
        kind = i % 3
        components.append({
            "name": ["nut", "rail", "bolt"][kind] + "-%d" % (i + 1),
            "transform": placed(0.08 * (i % 6), 0.1 * (i // 6), 0.02 * kind),
            "body": {"step": "part%d.step" % kind}})
    return write_assembly(folder, "Fasteners", 600, components)


def random_assembly(folder):
    """60 boxes of random sizes crowded into a small space."""
    rng = random.Random(29)
    components = []
    for i in range(60):
        lo = [rng.uniform(0, 3), rng.uniform(-1, 1), rng.uniform(0, 1)]
        hi = [c + rng.uniform(0.05, 0.8) for c in lo]
        name = "box%d.stl" % i
        box_stl(os.path.join(folder, name), lo, hi)
        components.append({"name": "Block-%d" % (i + 1),
                           "body": {"mesh": name, "units": "m"}})
    return write_assembly(folder, "Crowd", 500, components)


def text_box(element):
    size = float(element.get("font-size"))
    x, y = float(element.get("x")), float(element.get("y"))
    width = 0.62 * size * len(element.text or "")
    anchor = element.get("text-anchor", "start")
    left = x - width / 2 if anchor == "middle" else x - width if anchor == "end" else x
    return (left, y - 0.8 * size, left + width, y + 0.25 * size)


def overlap(a, b):
    return min(a[2], b[2]) > max(a[0], b[0]) and min(a[3], b[3]) > max(a[1], b[1])


def box_distance(box, p):
    dx = max(box[0] - p[0], 0, p[0] - box[2])
    dy = max(box[1] - p[1], 0, p[1] - box[3])
    return math.hypot(dx, dy)


def crosses(box, a, b):
    """Whether the segment a-b passes through the inside of the box."""
    t0, t1 = 0.0, 1.0
    d = (b[0] - a[0], b[1] - a[1])
    for k, (lo, hi) in enumerate(((box[0], box[2]), (box[1], box[3]))):
        if d[k] == 0:
            if not lo < a[k] < hi:
                return False
            continue
        e, f = (lo - a[k]) / d[k], (hi - a[k]) / d[k]
        t0, t1 = max(t0, min(e, f)), min(t1, max(e, f))
    return t1 - t0 > 1e-9


def translate(element):
    inner = element.get("transform")[len("translate("):-1]
    return tuple(float(v) for v in inner.split(","))


def check_view(view, where):
    errors = []
    frame = next(e for e in view if e.tag == SVG + "rect")
    area = (float(frame.get("x")), float(frame.get("y")),
            float(frame.get("x")) + float(frame.get("width")),
            float(frame.get("y")) + float(frame.get("height")))
    markers, labels, strokes, outlines = {}, [], [], {}
    leader = None
    for e in view:
        ident = e.get("id", "")
        if e.tag == SVG + "g" and ident.split("-")[0] in ("com", "cov", "cob"):
            markers[ident] = translate(e)
        elif e.tag == SVG + "polygon":
            corners = [tuple(float(v) for v in p.split(","))
                       for p in e.get("points").split()]
            outlines[ident] = corners
            strokes += [(corners[i], corners[(i + 1) % len(corners)])
                        for i in range(len(corners))]
        elif e.tag == SVG + "path" and ident.startswith("body-"):
            rings = [[tuple(float(v) for v in p.split(","))
                      for p in ring.replace("L", " ").split()]
                     for ring in e.get("d").replace("M", "").split("Z") if ring.strip()]
            outlines[ident] = [p for ring in rings for p in ring]
            strokes += [(ring[i], ring[(i + 1) % len(ring)])
                        for ring in rings for i in range(len(ring))]
        elif e.tag == SVG + "circle" and ident.startswith("body-"):
            cx, cy = float(e.get("cx")), float(e.get("cy"))
            outlines[ident] = [(cx, cy)]
        elif e.tag == SVG + "line" and e.get("class") == "leader":
            leader = ((float(e.get("x1")), float(e.get("y1"))),
                      (float(e.get("x2")), float(e.get("y2"))))
        elif e.tag == SVG + "text" and e.get("class") == "label":
            labels.append((ident[len("label-"):], e.text, text_box(e), leader))
            leader = None
    if len(markers) != 2:
        errors.append("%s: %d centre markers" % (where, len(markers)))
    for i, (owner, text, box, joined) in enumerate(labels):
        name = "%s: label %r" % (where, text)
        if box[0] < area[0] or box[1] < area[1] or box[2] > area[2] or box[3] > area[3]:
            errors.append(name + " leaves the view")
        for other in labels[i + 1:]:
            if overlap(box, other[2]):
                errors.append("%s overlaps label %r" % (name, other[1]))
        for ident, (x, y) in markers.items():
            r = MARKER_RADIUS
            if overlap(box, (x - r, y - r, x + r, y + r)):
                errors.append("%s covers marker %s" % (name, ident))
        if any(crosses(box, a, b) for a, b in strokes):
            errors.append(name + " crosses an outline")
        if joined and box_distance(box, joined[1]) > 1:
            errors.append(name + "'s leader does not reach it")
        if owner in markers:
            own = box_distance(box, markers[owner])
            for ident, at in markers.items():
                if ident != owner and math.dist(at, markers[owner]) >= 1 and box_distance(box, at) <= own:
                    errors.append("%s is nearer %s than its own marker" % (name, ident))
            if not joined and own > MARKER_RADIUS + 36:
                errors.append(name + " lies away from its marker with no leader")
        elif owner in outlines:
            xs = [p[0] for p in outlines[owner]]
            ys = [p[1] for p in outlines[owner]]
            bounds = (min(xs), min(ys), max(xs), max(ys))
            gap = max(bounds[0] - box[2], box[0] - bounds[2],
                      bounds[1] - box[3], box[1] - bounds[3], 0)
            if not joined and gap > 24:
                errors.append(name + " lies away from its outline with no leader")
        else:
            errors.append(name + " names nothing drawn (%s)" % owner)
    return errors


def check_plot(path, where):
    """The righting-lever plot: its labels, each in its group's frame, clear
    of one another."""
    root = ET.parse(path).getroot()
    boxes = []
    for group in root.iter(SVG + "g"):
        dx, dy = translate(group) if group.get("transform", "").startswith("translate(") else (0, 0)
        for e in group:
            if e.tag == SVG + "text" and e.get("class") == "label":
                b = text_box(e)
                boxes.append((e.text, (b[0] + dx, b[1] + dy, b[2] + dx, b[3] + dy)))
    errors = []
    for i, (text, box) in enumerate(boxes):
        for other, other_box in boxes[i + 1:]:
            if overlap(box, other_box):
                errors.append("%s: label %r overlaps label %r" % (where, text, other))
    if not boxes:
        errors.append("%s: no labels" % where)
    return errors


def check_sheet(path, where):
    """The curves of form: no two of its texts (titles, ticks) overlap."""
    root = ET.parse(path).getroot()
    boxes = [(e.text, text_box(e)) for e in root.iter(SVG + "text")
             if e.get("x") is not None and e.get("transform") is None]
    errors = []
    for i, (text, box) in enumerate(boxes):
        for other, other_box in boxes[i + 1:]:
            if overlap(box, other_box):
                errors.append("%s: text %r overlaps text %r" % (where, text, other))
    return errors


def check_svg(path, where):
    root = ET.parse(path).getroot()
    views = [g for g in root.iter(SVG + "g") if g.get("id", "").startswith("view-")]
    if not views:
        return ["%s: no views" % where]
    errors = []
    for view in views:
        errors += check_view(view, "%s %s" % (where, view.get("id")))
    return errors


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", required=True, help="the tarvenholm program")
    parser.add_argument("--examples", required=True)
    args = parser.parse_args()
    program = os.path.abspath(args.cli)
    scratch = tempfile.mkdtemp(prefix="tarvenholm_labels_")
    try:
        folder = os.path.join(scratch, "in")
        shutil.copytree(os.path.abspath(args.examples), folder)
        env = dict(os.environ, HOME=scratch, XDG_CONFIG_HOME=scratch)
        inputs = [None] + sorted(
            os.path.join(folder, f) for f in os.listdir(folder)
            if f.endswith((".json", ".stl")))
        inputs += [step_assembly(folder), random_assembly(folder)]
        errors, drawn = [], 0

        def draw(command, source, extra, check, may_fail=False):
            """Runs COMMAND on SOURCE (None: the sample) with --svg and
            checks the drawing; a run that may fail (a float that sinks)
            draws nothing without a fault."""
            nonlocal drawn
            out = os.path.join(scratch, "drawing.svg")
            if os.path.exists(out):
                os.remove(out)
            run = subprocess.run(
                [program, command] + ([source] if source else []) + extra + ["--svg", out],
                cwd=folder, env=env, capture_output=True, text=True)
            where = "%s %s" % (command, os.path.basename(source) if source else "sample")
            if not os.path.exists(out):
                if not (may_fail and run.returncode != 0):
                    errors.append("%s drew nothing: %s" % (where, run.stderr.strip()))
                return
            drawn += 1
            errors.extend(check(out, where))

        for source in inputs:
            draw("measure", source, [], check_svg)
            draw("float", source, [], check_svg, may_fail=True)
        draw("hydrostatics", None, ["--drafts", "1.4:2.2:0.05"], check_sheet)
        draw("hydrostatics", os.path.join(folder, "pontoon.stl"),
             ["--drafts", "0.1:0.5:0.05"], check_sheet)
        for source in (None, os.path.join(folder, "catamaran.json"),
                       os.path.join(folder, "marked.json"),
                       os.path.join(folder, "pontoon.stl")):
            draw("stability", source, [], check_plot)
        for line in errors:
            print(line)
        print("%d drawings checked, %d faults" % (drawn, len(errors)))
        return 1 if errors or drawn < 10 else 0
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
