#!/usr/bin/env python3
"""Checks docs/assembly.schema.json against the assembly-file loader.

Every example file and every file the console host writes with --save must
validate; a table of near-miss documents must get the same verdict from the
schema as from the loader (assembly_check prints the loader's verdicts).
"""

import argparse
import copy
import json
import os
import shutil
import subprocess
import sys
import tempfile

import jsonschema

PART = {"name": "P-1", "body": {"centroid": [0, 0, 0], "volume": 1}}
IDENTITY = [1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1]


def doc(**fields):
    base = {"title": "T", "root": {"name": "Root", "components": [copy.deepcopy(PART)]}}
    base.update(fields)
    return base


def with_part(**fields):
    d = doc()
    d["root"]["components"][0].update(fields)
    return d


def with_body(body):
    return with_part(body=body)


# (description, document, accepted by the loader)
CASES = [
    ("smallest file", {"root": None}, True),
    ("full mass body", with_body({"centroid": [1, 2, 3], "volume": 0.5, "mass": 7}), True),
    ("mesh body in mm", with_body({"mesh": "cube.stl", "units": "mm"}), True),
    ("mesh body default units", with_body({"mesh": "cube.stl"}), True),
    ("mesh body of a given mass as a shell",
     with_body({"mesh": "cube.stl", "mass": 40, "inertia": "shell"}), True),
    ("mesh body as a solid", with_body({"mesh": "cube.stl", "inertia": "solid"}), True),
    ("mass body as a solid",
     with_body({"centroid": [0, 0, 0], "volume": 1, "inertia": "solid"}), True),
    ("null body", with_body(None), True),
    ("states by word and code", doc(root={"name": "R", "components": [
        {"name": "A", "state": "lightweight"}, {"name": "B", "state": "suppressed"},
        {"name": "C", "state": 3}, {"name": "D", "state": "resolved"}]}), True),
    ("13 and 16 number transforms", doc(root={"name": "R", "components": [
        {"name": "A", "transform": IDENTITY}, {"name": "B", "transform": IDENTITY + [0, 0, 0]}]}), True),
    ("selection of names and raw entries",
     doc(selection=["P-1", {"type": 2}, {"type": 20, "component": "Root"}]), True),
    ("marker features", doc(features=[
        {"name": "S", "type": "3dsketch", "points": [[0, 0, 0], [1, 1, 1]]},
        {"name": "C", "type": "coordsys", "origin": "S", "point": "Point2"},
        {"name": "O", "type": "other"}]), True),
    ("measurable false and part density", with_part(measurable=False, density=7850), True),

    ("root missing", {"title": "T"}, False),
    ("top level is an array", [doc()], False),
    ("unknown top-level field", doc(units="m"), False),
    ("a $schema link", doc(**{"$schema": "assembly.schema.json"}), True),
    ("a $schema that is not text", doc(**{"$schema": 1}), False),
    ("empty title", doc(title=""), False),
    ("control character in a name", with_part(name="P\t1"), False),
    ("component without name", doc(root={"components": []}), False),
    ("unknown component field", with_part(mass=3), False),
    ("unknown state word", with_part(state="hidden"), False),
    ("state code beyond 32 bits", with_part(state=2 ** 31), False),
    ("transform of 12 numbers", with_part(transform=IDENTITY[:12]), False),
    ("transform of 17 numbers", with_part(transform=IDENTITY + [0, 0, 0, 0]), False),
    ("transform holding a string", with_part(transform=IDENTITY[:12] + ["1"]), False),
    ("measurable as a number", with_part(measurable=1), False),
    ("density as a string", doc(density="1000"), False),
    ("zero density and volume", doc(density=0, root={"name": "R", "body": {
        "centroid": [0, 0, 0], "volume": 0, "mass": 0}}), True),
    ("negative density", doc(density=-1000), False),
    ("negative part density", with_part(density=-0.5), False),
    ("negative volume", with_body({"centroid": [0, 0, 0], "volume": -1}), False),
    ("negative mass", with_body({"centroid": [0, 0, 0], "volume": 1, "mass": -3}), False),
    ("empty body object", with_body({}), False),
    ("body without volume", with_body({"centroid": [0, 0, 0]}), False),
    ("centroid of two numbers", with_body({"centroid": [0, 0], "volume": 1}), False),
    ("mass body with a mesh field too", with_body({"mesh": "cube.stl", "volume": 1}), False),
    ("unknown mesh units", with_body({"mesh": "cube.stl", "units": "cm"}), False),
    ("mass body as a shell",
     with_body({"centroid": [0, 0, 0], "volume": 1, "inertia": "shell"}), False),
    ("unknown inertia", with_body({"mesh": "cube.stl", "inertia": "hollow"}), False),
    ("negative mesh body mass", with_body({"mesh": "cube.stl", "mass": -1}), False),
    ("empty mesh path", with_body({"mesh": ""}), False),
    ("selection not an array", doc(selection="P-1"), False),
    ("raw selection without type", doc(selection=[{"component": "P-1"}]), False),
    ("selection entry a number", doc(selection=[20]), False),
    ("feature of unknown type", doc(features=[{"name": "F", "type": "sketch"}]), False),
    ("feature without type", doc(features=[{"name": "F"}]), False),
    ("coordsys without origin", doc(features=[
        {"name": "S", "type": "3dsketch", "points": [[0, 0, 0]]},
        {"name": "C", "type": "coordsys"}]), False),
    ("other feature with points", doc(features=[{"name": "O", "type": "other", "points": []}]), False),
    ("sketch point of four numbers", doc(features=[
        {"name": "S", "type": "3dsketch", "points": [[0, 0, 0, 0]]}]), False),
]


def write_cube(folder):
    # A closed unit cube, outward wound, as ASCII STL.
    v = [(x, y, z) for x in (0, 1) for y in (0, 1) for z in (0, 1)]
    quads = [(0, 2, 6, 4), (1, 5, 7, 3), (0, 4, 5, 1), (2, 3, 7, 6), (0, 1, 3, 2), (4, 6, 7, 5)]
    lines = ["solid cube"]
    for a, b, c, d in quads:
        for tri in ((a, b, c), (a, c, d)):
            lines += ["facet normal 0 0 0", "outer loop"]
            lines += ["vertex %d %d %d" % v[i] for i in tri]
            lines += ["endloop", "endfacet"]
    lines.append("endsolid cube")
    with open(os.path.join(folder, "cube.stl"), "w") as f:
        f.write("\n".join(lines) + "\n")


def loader_verdicts(check, paths):
    out = subprocess.run([check] + paths, check=True, capture_output=True, text=True).stdout
    verdicts = out.splitlines()
    if len(verdicts) != len(paths):
        sys.exit("assembly_check printed %d verdicts for %d files:\n%s" % (len(verdicts), len(paths), out))
    return verdicts


def schema_errors(validator, path):
    with open(path) as f:
        return [e.message for e in validator.iter_errors(json.load(f))]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--schema", required=True)
    parser.add_argument("--check", required=True, help="the assembly_check program")
    parser.add_argument("--examples", required=True)
    parser.add_argument("--cli", help="the tarvenholm program, to check what --save writes")
    args = parser.parse_args()

    with open(args.schema) as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    failures = []
    tmp = tempfile.mkdtemp(prefix="tarvenholm-schema-")
    try:
        write_cube(tmp)
        paths = []
        for i, (_, document, _) in enumerate(CASES):
            paths.append(os.path.join(tmp, "case%02d.json" % i))
            with open(paths[-1], "w") as f:
                json.dump(document, f)
        for (what, _, accepted), path, verdict in zip(CASES, paths, loader_verdicts(args.check, paths)):
            if (verdict == "ok") != accepted:
                failures.append("%s: the loader said %r, expected %s" % (what, verdict, "ok" if accepted else "rejected"))
            errors = schema_errors(validator, path)
            if accepted and errors:
                failures.append("%s: the loader accepts it, the schema says %s" % (what, errors))
            if not accepted and not errors:
                failures.append("%s: the loader rejects it (%s), the schema accepts it" % (what, verdict))

        examples = sorted(os.path.join(args.examples, n) for n in os.listdir(args.examples) if n.endswith(".json"))
        if not examples:
            failures.append("no example files in " + args.examples)
        for path, verdict in zip(examples, loader_verdicts(args.check, examples) if examples else []):
            if verdict != "ok":
                failures.append("example %s: %s" % (path, verdict))
            for error in schema_errors(validator, path):
                failures.append("example %s: %s" % (path, error))

        if args.cli:
            # Measure each example in a copy (its meshes beside it), with and
            # without the marker, and check what --save wrote.
            work = os.path.join(tmp, "examples")
            shutil.copytree(args.examples, work)
            env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(tmp, "config"))
            runs = [[os.path.join(work, os.path.basename(p))] for p in examples]
            for n, inputs in enumerate(runs):
                for marker in ("--no-marker", "--marker"):
                    out = os.path.join(tmp, "saved%d%s.json" % (n, marker))
                    run = subprocess.run([args.cli, "measure"] + inputs + [marker, "--save", out],
                                         capture_output=True, text=True, env=env)
                    what = "tarvenholm measure %s %s --save" % (" ".join(inputs), marker)
                    if run.returncode != 0 or not os.path.exists(out):
                        failures.append("%s: exit %d: %s" % (what, run.returncode, run.stderr.strip()))
                        continue
                    for error in schema_errors(validator, out):
                        failures.append("%s wrote a file the schema rejects: %s" % (what, error))
                    if loader_verdicts(args.check, [out])[0] != "ok":
                        failures.append("%s wrote a file the loader rejects" % what)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)

    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
