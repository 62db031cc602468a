#!/usr/bin/env python3
"""Checks what the commands print with --format json against their schemas.

    output_schema_test.py --cli PROGRAM --schemas DOCS --examples EXAMPLES

Each of measure, float, hydrostatics and stability runs on the built-in
sample and on every example (.json and .stl), and then with the options that
reach the writers' other branches: the values that may be null, the objects
that may be absent, each word of an enumeration. Every document must
validate against DOCS/COMMAND.schema.json (draft 2020-12). Each variant also
says what it is there to reach, and fails when its document does not show
it, so that a run which stops reaching its branch is noticed.

So that a schema cannot drift into accepting anything, one real document per
command is broken in a few ways (a key removed, a key added, format_version
missing or wrong, a value of the wrong type) and each must be rejected.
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
import jsonschema.exceptions

COMMANDS = ["measure", "float", "hydrostatics", "stability"]

# What a command needs beyond the file on the sample and the examples; the
# drafts reach below the keel and above the top of the small examples, where
# there is no waterplane.
BASE_ARGS = {"hydrostatics": ["--drafts", "0:2:0.25"]}

# What a command needs beyond BASE_ARGS on one example; the catamaran's
# whole assembly floats on both hulls.
EXAMPLE_ARGS = {
    ("catamaran.json", "float"): ["--whole-assembly"],
}

# Bodies with no geometry, floating at the jump of the one below the water:
# nothing restores them.
POINTS_JSON = """{"root": {"name": "Points", "components": [
  {"name": "Float-1", "density": 500, "body": {"centroid": [0, 0, 0], "volume": 2}},
  {"name": "Load-1", "density": 1000, "body": {"centroid": [0, 0, 1], "volume": 0.1}}]}}"""


def has_sides(*sides):
    return lambda d: all((s in d) == (s in sides) for s in ("starboard", "port"))


def criterion_names(d):
    return [c["name"] for side in ("starboard", "port") if side in d
            for c in d[side]["criteria"]]


# The sample's loading file, in the examples' folder the test is given.
LOADING = "{examples}/sample-loading/loading.json"

# (command, file, arguments, what the run is there to reach, a check that
# its document reaches it, whether its document is the command's one to
# break). A file of None is the built-in sample; a bare name is an example
# or a file this test writes (box.step, points.json).
VARIANTS = [
    ("measure", None, ["--units", "in"], "the inch unit set",
     lambda d: d["units"]["length"] == "inches", True),
    ("measure", None, ["--units", "mm", "--decimals", "0"], "the millimetre unit set",
     lambda d: d["units"]["mass"] == "grams" and d["decimals"] == 0, False),
    ("measure", "catamaran.json", ["--select", "Bridge Deck", "--lightweight"],
     "a selection of one subassembly",
     lambda d: [b["component"] for b in d["bodies"]] == ["Deck Plate-1", "Mast Step-1"], False),
    ("measure", "box.step", [], "a STEP part", lambda d: len(d["bodies"]) == 1, False),

    ("float", None, [], "a free position", lambda d: d["equilibrium"] == "free", False),
    ("float", None, ["--loading", LOADING, "--condition", "Arrival"], "a loading condition",
     lambda d: d["condition"]["gm_transverse_corrected_m"] is not None
     and any(l["kind"] == "tank" for l in d["condition"]["loads"]), False),
    ("float", None, ["--level"], "a level float", lambda d: d["equilibrium"] == "level", False),
    ("float", "points.json", [],
     "natural periods without a restoring stiffness",
     lambda d: d["natural_periods"]["roll_s"] is None, False),
    ("float", None, ["--heel", "10"], "a held heel",
     lambda d: d["equilibrium"] == "heel held", False),
    ("float", None, ["--trim", "1"], "a held trim",
     lambda d: d["equilibrium"] == "trim held", False),
    ("float", None, ["--heel", "5", "--trim", "1"], "both angles held",
     lambda d: d["equilibrium"] == "heel and trim held", False),
    ("float", None, ["--draft", "1", "--heel", "3", "--trim", "1", "--units", "mm"],
     "a given draft, in millimetres",
     lambda d: d["equilibrium"] == "draft given" and d["draft_m"] is not None, False),
    ("float", None, ["--heel", "90"], "the up axis lying in the waterplane: no drafts",
     lambda d: d["draft_m"] is None and d["trim_m"] is None and d["waterplane_z_m"] is None,
     False),
    ("float", None, ["--draft", "100"], "a draft above the top: no waterplane",
     lambda d: d["waterplane_area_m2"] is None and d["center_of_flotation_m"] is None
     and d["gm_transverse_m"] is None and d["draft_m"] is not None, False),
    ("float", None, ["--up", "+y", "--forward", "+x"], "the other axes",
     lambda d: d["up"] == "+y" and d["forward"] == "+x", False),
    ("float", "pontoon.stl", ["--draft", "0.5"], "a waterplane on the deck",
     lambda d: d["waterplane_on_face"] is not None, True),
    ("float", "box.step", [], "a STEP part floated as its triangulation",
     lambda d: d["step_geometry"] is not None, False),

    ("hydrostatics", None, ["--drafts", "0:3:1", "--trim", "2"], "a held trim",
     lambda d: d["trim_deg"] == 2, False),
    ("hydrostatics", None, ["--drafts", "0:120:40", "--units", "in", "--up", "+y"],
     "drafts in inches along y, where nothing lies below the first",
     lambda d: d["rows"][0]["center_of_buoyancy_m"] is None, False),
    ("hydrostatics", "catamaran.json", ["--drafts", "0:1:0.25", "--trim", "-3"],
     "a trim by the head",
     lambda d: any(r["lcf_m"] is not None for r in d["rows"])
     and any(r["lcf_m"] is None for r in d["rows"]), True),

    ("stability", None, ["--heel", "0:60:10"], "the starboard side only",
     has_sides("starboard"), False),
    ("stability", None, ["--heel", "-60:0:10"], "the port side only",
     has_sides("port"), False),
    ("stability", None, ["--heel", "-60:60:10"], "both sides", has_sides("starboard", "port"),
     False),
    ("stability", None, ["--heel", "0:0:1"], "upright only: the whole curve's figures",
     has_sides("starboard"), False),
    ("stability", None, ["--downflooding", "25"], "a downflooding angle below 30 degrees",
     lambda d: "Area 0 to the downflooding angle" in criterion_names(d)
     and d["starboard"]["area_30_limit_m_rad"] == 0, False),
    ("stability", None, ["--heel", "0:90:15", "--downflooding", "35", "--units", "mm"],
     "a downflooding angle between 30 and 40 degrees",
     lambda d: d["downflooding_deg"] == 35 and d["starboard"]["area_limit_deg"] == 35, False),
    ("stability", None, ["--heel", "-90:90:10", "--loading", LOADING, "--condition", "Full load"],
     "a loading condition whose downflooding points flood on both sides",
     lambda d: d["condition"]["deadweight_kg"] > 0
     and "starboard_downflooding_deg" in d["condition"]
     and "port_downflooding_deg" in d["condition"], False),
    ("stability", None, ["--loading", LOADING, "--condition", "Lightship"],
     "a loading condition of the lightship alone",
     lambda d: d["condition"]["deadweight_kg"] == 0, False),
    ("stability", "catamaran.json", [], "an assembly that is not symmetric",
     lambda d: not d["symmetric"] and has_sides("starboard", "port")(d)
     and d["starboard"]["equilibrium_heel_deg"] is not None, True),
]

# Keys a writer may leave out: the sides of a curve with no angle asked on
# that side.
MAY_BE_ABSENT = {("stability", "starboard"), ("stability", "port")}


def first_vector(value):
    if isinstance(value, list) and len(value) == 3 and all(
            isinstance(v, (int, float)) and not isinstance(v, bool) for v in value):
        return value
    children = value.values() if isinstance(value, dict) else value if isinstance(value, list) else []
    for child in children:
        found = first_vector(child)
        if found is not None:
            return found
    return None


# Ways to break a real document, each of which its schema must reject, as
# (what, a change made in place); broken_copies adds each key removed (among
# them format_version) and a key added.
MUTATIONS = [
    ("format_version 2", lambda d: d.update(format_version=2)),
    ("format_version as text", lambda d: d.update(format_version="1")),
    ("the title null", lambda d: d.update(document=None)),
    ("a point of two numbers", lambda d: first_vector(d).pop()),
]


def objects(value, path=()):
    """Every object of a document with its path; of an array, the first
    element only, the others having its shape."""
    if isinstance(value, dict):
        yield path, value
        for key, child in value.items():
            yield from objects(child, path + (key,))
    elif isinstance(value, list) and value:
        yield from objects(value[0], path + (0,))


def at(document, path):
    for step in path:
        document = document[step]
    return document


def broken_copies(command, document):
    """(what, a broken copy of `document`) for each of MUTATIONS, and for
    each object in it: each of its keys removed in turn, and a key added."""
    def broken(change):
        d = copy.deepcopy(document)
        change(d)
        return d
    for what, change in MUTATIONS:
        yield what, broken(change)
    for path, obj in objects(document):
        for key in obj:
            if path or (command, key) not in MAY_BE_ABSENT:
                yield "%s removed" % pointer(path + (key,)), broken(lambda d: at(d, path).pop(key))
        yield "a key added at %s" % pointer(path), broken(lambda d: at(d, path).update(comment=""))


def box_step(l, b, h):
    """A box x in [0, l], y in [0, b], z in [0, h] (metres) as a one-part
    AP214 STEP file in millimetres: one closed shell of six planar faces."""
    lines = []

    def add(text):
        lines.append(text)
        return "#%d" % len(lines)

    def point(p):
        return add("CARTESIAN_POINT('',(%s));" % ",".join("%r" % (1000.0 * c) for c in p))

    def direction(d):
        return add("DIRECTION('',(%s));" % ",".join("%r" % float(c) for c in d))

    def placement(p, z, x):
        return add("AXIS2_PLACEMENT_3D('',%s,%s,%s);" % (point(p), direction(z), direction(x)))

    corners = [(x * l, y * b, z * h) for x in (0, 1) for y in (0, 1) for z in (0, 1)]
    vertices = [add("VERTEX_POINT('',%s);" % point(c)) for c in corners]
    edges = {}

    def oriented_edge(i, j):
        lo, hi = min(i, j), max(i, j)
        if (lo, hi) not in edges:
            d = [q - p for p, q in zip(corners[lo], corners[hi])]
            length = max(abs(c) for c in d)
            vector = add("VECTOR('',%s,%r);" % (direction([c / length for c in d]), 1000.0 * length))
            line = add("LINE('',%s,%s);" % (point(corners[lo]), vector))
            edges[(lo, hi)] = add("EDGE_CURVE('',%s,%s,%s,.T.);" % (vertices[lo], vertices[hi], line))
        return add("ORIENTED_EDGE('',*,*,%s,%s);" % (edges[(lo, hi)], ".T." if i < j else ".F."))

    # Each face's corners run anticlockwise seen from outside.
    faces = []
    for quad, normal in [((0, 2, 6, 4), (0, 0, -1)), ((1, 5, 7, 3), (0, 0, 1)),
                         ((0, 4, 5, 1), (0, -1, 0)), ((2, 3, 7, 6), (0, 1, 0)),
                         ((0, 1, 3, 2), (-1, 0, 0)), ((4, 6, 7, 5), (1, 0, 0))]:
        loop = add("EDGE_LOOP('',(%s));" % ",".join(
            oriented_edge(quad[k], quad[(k + 1) % 4]) for k in range(4)))
        bound = add("FACE_OUTER_BOUND('',%s,.T.);" % loop)
        along = [q - p for p, q in zip(corners[quad[0]], corners[quad[1]])]
        size = max(abs(c) for c in along)
        plane = add("PLANE('',%s);" % placement(corners[quad[0]], normal, [c / size for c in along]))
        faces.append(add("ADVANCED_FACE('',(%s),%s,.T.);" % (bound, plane)))
    solid = add("MANIFOLD_SOLID_BREP('Box',%s);" % add("CLOSED_SHELL('',(%s));" % ",".join(faces)))
    origin = placement((0, 0, 0), (0, 0, 1), (1, 0, 0))
    mm = add("( LENGTH_UNIT() NAMED_UNIT(*) SI_UNIT(.MILLI.,.METRE.) );")
    rad = add("( NAMED_UNIT(*) PLANE_ANGLE_UNIT() SI_UNIT($,.RADIAN.) );")
    sr = add("( NAMED_UNIT(*) SI_UNIT($,.STERADIAN.) SOLID_ANGLE_UNIT() );")
    accuracy = add("UNCERTAINTY_MEASURE_WITH_UNIT(LENGTH_MEASURE(1.E-07),%s,"
                   "'distance_accuracy_value','confusion accuracy');" % mm)
    context = add("( GEOMETRIC_REPRESENTATION_CONTEXT(3) GLOBAL_UNCERTAINTY_ASSIGNED_CONTEXT((%s)) "
                  "GLOBAL_UNIT_ASSIGNED_CONTEXT((%s,%s,%s)) REPRESENTATION_CONTEXT('','') );"
                  % (accuracy, mm, rad, sr))
    shape = add("ADVANCED_BREP_SHAPE_REPRESENTATION('',(%s,%s),%s);" % (origin, solid, context))
    application = add("APPLICATION_CONTEXT('automotive design');")
    add("APPLICATION_PROTOCOL_DEFINITION('international standard','automotive_design',2000,%s);"
        % application)
    product = add("PRODUCT('Box','Box','',(%s));" % add("PRODUCT_CONTEXT('',%s,'mechanical');" % application))
    formation = add("PRODUCT_DEFINITION_FORMATION('','',%s);" % product)
    definition = add("PRODUCT_DEFINITION('design','',%s,%s);" % (
        formation, add("PRODUCT_DEFINITION_CONTEXT('part definition',%s,'design');" % application)))
    add("SHAPE_DEFINITION_REPRESENTATION(%s,%s);" % (add("PRODUCT_DEFINITION_SHAPE('','',%s);" % definition), shape))
    header = ["ISO-10303-21;", "HEADER;", "FILE_DESCRIPTION((''),'2;1');",
              "FILE_NAME('box.step','',(''),(''),'','','');",
              "FILE_SCHEMA(('AUTOMOTIVE_DESIGN { 1 0 10303 214 1 1 1 1 }'));", "ENDSEC;", "DATA;"]
    data = ["#%d=%s" % (i + 1, text) for i, text in enumerate(lines)]
    return "\n".join(header + data + ["ENDSEC;", "END-ISO-10303-21;", ""])


def pointer(path):
    return "/" + "/".join(str(p) for p in path)


def schema_errors(validator, document):
    """One line per error: where in the document, and what is wrong there;
    for a oneOf that no branch matches, what the branches of the value's own
    type say (an object is no null, but which key does its branch miss?)."""
    lines = []
    for error in sorted(validator.iter_errors(document), key=lambda e: list(map(str, e.absolute_path))):
        text = "at %s: %s" % (pointer(error.absolute_path), error.message)
        if error.context:
            deeper = [e for e in error.context if e.validator != "type"] or error.context
            text += " (%s)" % "; ".join(
                "at %s: %s" % (pointer(e.absolute_path), e.message) for e in deeper)
        lines.append(text)
    return lines


def reject_constant(name):
    raise ValueError("%s is not JSON" % name)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", required=True, help="the tarvenholm program")
    parser.add_argument("--schemas", required=True, help="the folder of COMMAND.schema.json")
    parser.add_argument("--examples", required=True)
    args = parser.parse_args()
    # The runs start in a scratch folder.
    program = os.path.abspath(args.cli)
    examples_dir = os.path.abspath(args.examples)

    failures = []
    with open(os.path.join(args.schemas, "loading.schema.json")) as f:
        loading_schema = json.load(f)
    with open(LOADING.replace("{examples}", examples_dir)) as f:
        for error in jsonschema.Draft202012Validator(loading_schema).iter_errors(json.load(f)):
            failures.append("the sample's loading file: %s" % error.message)
    validators = {}
    for command in COMMANDS:
        path = os.path.join(args.schemas, command + ".schema.json")
        with open(path) as f:
            schema = json.load(f)
        try:
            jsonschema.Draft202012Validator.check_schema(schema)
        except jsonschema.exceptions.SchemaError as e:
            failures.append("%s is not a valid draft 2020-12 schema: %s" % (path, e.message))
            continue
        validators[command] = jsonschema.Draft202012Validator(schema)

    examples = sorted(n for n in os.listdir(examples_dir) if n.endswith((".json", ".stl")))
    if not examples:
        failures.append("no example files in " + examples_dir)
    runs = [(c, name, BASE_ARGS.get(c, []) + EXAMPLE_ARGS.get((name, c), []), None, None, False)
            for c in COMMANDS for name in [None] + examples]
    runs += VARIANTS

    tmp = tempfile.mkdtemp(prefix="tarvenholm-output-schema-")
    try:
        with open(os.path.join(tmp, "box.step"), "w") as f:
            f.write(box_step(2, 1, 0.5))
        with open(os.path.join(tmp, "points.json"), "w") as f:
            f.write(POINTS_JSON)
        env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(tmp, "config"))
        broken = {}
        for command, name, extra, purpose, reaches, mutate in runs:
            extra = [x.replace("{examples}", examples_dir) for x in extra]
            argv = [command] + ([name] if name else []) + extra + ["--format", "json"]
            what = "tarvenholm " + " ".join(argv) + (" (%s)" % purpose if purpose else "")
            if name:
                local = os.path.join(tmp, name)
                argv[1] = local if os.path.exists(local) else os.path.join(examples_dir, name)
            run = subprocess.run([program] + argv, capture_output=True, text=True, env=env, cwd=tmp)
            if run.returncode != 0:
                failures.append("%s: exit %d: %s" % (what, run.returncode, run.stderr.strip()))
                continue
            try:
                document = json.loads(run.stdout, parse_constant=reject_constant)
            except ValueError as e:
                failures.append("%s: the output is not JSON: %s" % (what, e))
                continue
            if command not in validators:
                continue
            for error in schema_errors(validators[command], document):
                failures.append("%s: %s" % (what, error))
            if reaches and not reaches(document):
                failures.append("%s: the document does not reach %s" % (what, purpose))
            if mutate:
                broken[command] = (what, document)

        for command in validators:
            if command not in broken:
                failures.append("no document of %s to break" % command)
                continue
            what, document = broken[command]
            for change, d in broken_copies(command, document):
                if validators[command].is_valid(d):
                    failures.append("%s, %s: the %s schema accepts it" % (what, change, command))
    finally:
        shutil.rmtree(tmp, ignore_errors=True)

    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
