#!/usr/bin/env python3
"""Loads HTML reports in headless Chromium and checks what they show.

    html_report_test.py --cli PROGRAM --examples EXAMPLES

Each report (measure, float, hydrostatics and stability of the built-in
sample, the catamaran's float and stability, and a million-triangle torus)
is written with --html and opened from file:// with the network off and
WebGL drawn in software. A report fails on any console error, uncaught
exception or request for anything but the file itself; when the 3D canvas
shows no model (its pixels the background's where the model projects);
when clicking a body does not name it; when a number, text or null the
JSON form gives is missing from its table; and when its view holds more
than 200,000 triangles. Every browser has its own profile and no port.
"""

import argparse
import json
import os
import pathlib
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent /
                       "scripts"))
from headless_chromium import Browser, BrowserError, page_faults  # noqa: E402

MAX_VIEW_TRIANGLES = 200000

# The fraction of the canvas that differs from its background.
DRAWN = """(() => {
  const source = document.querySelector('#view canvas');
  const copy = document.createElement('canvas');
  copy.width = source.width; copy.height = source.height;
  const context = copy.getContext('2d');
  context.drawImage(source, 0, 0);
  const pixels = context.getImageData(0, 0, copy.width, copy.height).data;
  let differing = 0;
  for (let i = 0; i < pixels.length; i += 4) {
    if (Math.abs(pixels[i] - 0xf4) + Math.abs(pixels[i + 1] - 0xf6) +
        Math.abs(pixels[i + 2] - 0xf8) > 24) ++differing;
  }
  return differing / (pixels.length / 4);
})()"""

# Every leaf the tables hold: JSON path to [text, whether null].
LEAVES = """(() => {
  const found = {};
  for (const e of document.querySelectorAll('[data-path]'))
    found[e.dataset.path] = [e.textContent, e.hasAttribute('data-null')];
  return found;
})()"""

SCENE = """(() => {
  const scene = JSON.parse(document.getElementById('scene').textContent);
  return scene.bodies.map(b => ({
    name: b.name,
    triangles: b.corners ? atob(b.corners).length / 12 : 0}));
})()"""


def json_leaves(value, path, out):
    if isinstance(value, dict):
        for key, inner in value.items():
            json_leaves(inner, path + [key], out)
    elif isinstance(value, list):
        for i, inner in enumerate(value):
            json_leaves(inner, path + [str(i)], out)
    else:
        out["/".join(path)] = value
    return out


def table_faults(document, shown):
    faults = []
    for path, value in json_leaves(document, [], {}).items():
        if path == "format_version":
            continue
        if path not in shown:
            faults.append("the tables lack " + path)
            continue
        text, null = shown[path]
        if value is None:
            ok = null
        elif isinstance(value, bool):
            ok = text == ("true" if value else "false")
        elif isinstance(value, (int, float)):
            try:
                ok = float(text) == float(value)
            except ValueError:
                ok = False
        else:
            ok = text == value
        if not ok:
            faults.append("%s shows %r, the JSON %r" % (path, text, value))
    return faults


def write_torus(path, segments, sides, major=10.0, minor=3.0):
    """A closed torus of 2 * segments * sides triangles as binary STL."""
    import math
    with open(path, "wb") as f:
        f.write(b"\0" * 80 + struct.pack("<I", 2 * segments * sides))

        def point(i, j):
            u = 2 * math.pi * (i % segments) / segments
            v = 2 * math.pi * (j % sides) / sides
            r = major + minor * math.cos(v)
            return (r * math.cos(u), r * math.sin(u), minor * math.sin(v))

        pack = struct.Struct("<12fH").pack
        for i in range(segments):
            rows = []
            for j in range(sides):
                a, b = point(i, j), point(i + 1, j)
                c, d = point(i + 1, j + 1), point(i, j + 1)
                rows.append(pack(0, 0, 0, *a, *b, *c, 0))
                rows.append(pack(0, 0, 0, *a, *c, *d, 0))
            f.write(b"".join(rows))


def check_report(browser, cli, name, args, work):
    page = os.path.join(work, name + ".html")
    # Settings of its own, so that stored defaults change nothing.
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"))
    run = subprocess.run([cli] + args + ["--quiet", "--html", page,
                                         "--format", "json"],
                         capture_output=True, text=True, timeout=300,
                         env=env, cwd=work)
    if run.returncode != 0:
        return ["%s: exit %d: %s" % (name, run.returncode, run.stderr)]
    document = json.loads(run.stdout)
    url = pathlib.Path(page).as_uri()
    events = browser.open(url)
    # The view draws in the load event's handlers; give its frame a moment.
    deadline = time.monotonic() + 20
    while not browser.evaluate("!!window.tarvenholmView"):
        if time.monotonic() > deadline:
            break
        time.sleep(0.1)
    faults = []
    drawn = browser.evaluate(DRAWN)
    if not drawn > 0.01:
        faults.append("the 3D view drew nothing (%.4f of the canvas)" % drawn)
    bodies = browser.evaluate(SCENE)
    shown_triangles = sum(b["triangles"] for b in bodies)
    if shown_triangles > MAX_VIEW_TRIANGLES:
        faults.append("the view holds %d triangles" % shown_triangles)
    picked = [i for i, b in enumerate(bodies) if b["triangles"]][:2]
    if not picked:
        faults.append("no body has a mesh to pick")
    for index in picked:
        point = browser.evaluate(
            "window.tarvenholmView.pointOn(%d)" % index)
        if point is None:
            faults.append("body %s shows nowhere" % bodies[index]["name"])
            continue
        browser.click(point["x"], point["y"])
        text = browser.evaluate("document.getElementById('picked')"
                                ".textContent")
        if not text.startswith(bodies[index]["name"] + ":"):
            faults.append("clicking %s shows %r" %
                          (bodies[index]["name"], text))
    faults += table_faults(document, browser.evaluate(LEAVES))
    faults += page_faults(events + browser.events(), url)
    return ["%s: %s" % (name, f) for f in faults]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", required=True)
    parser.add_argument("--examples", required=True)
    options = parser.parse_args()
    cli = os.path.abspath(options.cli)
    catamaran = os.path.abspath(os.path.join(options.examples,
                                             "catamaran.json"))
    with tempfile.TemporaryDirectory(prefix="tarvenholm-html-") as work:
        torus = os.path.join(work, "torus.stl")
        write_torus(torus, 1000, 500)
        reports = [
            ("sample-measure", ["measure"]),
            ("sample-float", ["float"]),
            ("sample-hydrostatics", ["hydrostatics", "--drafts",
                                     "0.25:1.5:0.25"]),
            ("sample-stability", ["stability"]),
            ("catamaran-float", ["float", catamaran]),
            ("catamaran-stability", ["stability", catamaran]),
            ("torus-measure", ["measure", torus]),
        ]
        faults = []
        for name, args in reports:
            try:
                with Browser() as browser:
                    found = check_report(browser, cli, name, args,
                                         work)
            except (BrowserError, subprocess.TimeoutExpired) as e:
                found = ["%s: %s" % (name, e)]
            print("%s: %s" % (name, "ok" if not found else "FAILED"))
            faults += found
    for fault in faults:
        print(fault, file=sys.stderr)
    print("%d passed, %d failed" % (len(reports) - len(
        {f.split(":")[0] for f in faults}), len({f.split(":")[0]
                                                  for f in faults})))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
