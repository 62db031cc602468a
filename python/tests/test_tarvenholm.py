"""The Python module against the console: every result is the command's
JSON, and its errors are the command's messages."""

import json
import os
import pydoc
import subprocess
import threading
import warnings

import numpy as np
import pytest

import tarvenholm as tv

CONSOLE = os.environ.get("TARVENHOLM_CONSOLE")
needs_console = pytest.mark.skipif(not CONSOLE, reason="TARVENHOLM_CONSOLE names no console host")


def console(*args):
    return subprocess.run([CONSOLE, *map(str, args)], capture_output=True, text=True)


def console_json(*args):
    run = console(*args, "--format", "json")
    assert run.returncode == 0, run.stderr
    return json.loads(run.stdout)


def box(size=(2.0, 1.0, 1.0)):
    """An axis-aligned box from the origin to `size`, wound outward."""
    x, y, z = size
    vertices = np.array(
        [[0, 0, 0], [x, 0, 0], [x, y, 0], [0, y, 0], [0, 0, z], [x, 0, z], [x, y, z], [0, y, z]],
        dtype=float,
    )
    quads = [[0, 3, 2, 1], [4, 5, 6, 7], [0, 1, 5, 4], [1, 2, 6, 5], [2, 3, 7, 6], [3, 0, 4, 7]]
    faces = np.array([t for q in quads for t in ([q[0], q[1], q[2]], [q[0], q[2], q[3]])])
    return vertices, faces


def quiet(work):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", tv.NoteWarning)
        return work()


def test_a_box_in_memory_is_measured_exactly():
    s = tv.load(mesh=box(), density=500)
    m = s.measure()
    assert m.volume_m3 == 2.0
    assert m.mass_kg == 1000.0
    np.testing.assert_array_equal(m.center_of_mass, [1.0, 0.5, 0.5])
    np.testing.assert_array_equal(m.center_of_volume, [1.0, 0.5, 0.5])
    assert [b["component"] for b in m.bodies] == ["mesh-1"]
    assert s.name == 'the assembly "mesh"'
    assert m.report.splitlines()[0] == "Mass = 1000.0000 kilograms"
    assert len(m.report.splitlines()) == 15

    # A uniform box's inertia about its centre: m (b² + c²) / 12 and so on,
    # exact for a box; as numpy arrays, the body's and the total's alike.
    expected = np.diag([1000 * (1 + 1) / 12, 1000 * (4 + 1) / 12, 1000 * (4 + 1) / 12])
    total = m.inertia["about_center_of_mass_kg_m2"]
    assert isinstance(total, np.ndarray) and total.shape == (3, 3)
    np.testing.assert_allclose(total, expected, rtol=1e-14, atol=1e-12)
    np.testing.assert_allclose(m.bodies[0]["inertia_kg_m2"], expected, rtol=1e-14, atol=1e-12)
    np.testing.assert_allclose(
        m.bodies[0]["radii_of_gyration_m"], np.sqrt(np.diag(expected) / 1000), rtol=1e-14
    )


def test_a_box_floats_at_its_draft_with_its_wetted_surface():
    # Half the water's density, and beamy enough to float upright.
    s = tv.load(mesh=box((2.0, 2.0, 0.5)), density=512.5)
    f = quiet(s.float)
    assert f.draft_m == pytest.approx(0.25)
    assert f.heel_deg == pytest.approx(0, abs=1e-9)
    assert f.trim_deg == pytest.approx(0, abs=1e-9)
    assert f.stiffness.shape == (6, 6)
    # Heave stiffness: rho g times the waterplane area.
    assert f.stiffness[2, 2] == pytest.approx(1025 * f.gravity_m_s2 * 4.0)
    # The rigid-body mass matrix beside it, and the heave period from the two.
    assert f.mass_matrix.shape == (6, 6)
    np.testing.assert_allclose(np.diag(f.mass_matrix)[:3], [f.mass_kg] * 3)
    assert f.natural_periods["heave_s"] == pytest.approx(
        2 * np.pi * np.sqrt(f.mass_matrix[2, 2] / f.stiffness[2, 2])
    )

    vertices, faces = f.wetted_mesh
    assert vertices.dtype == np.float64 and vertices.shape[1] == 3
    assert faces.dtype == np.int64 and faces.shape[1] == 3
    assert vertices[:, 2].max() <= 1e-12
    a, b, c = (vertices[faces[:, k]] for k in range(3))
    area = 0.5 * np.linalg.norm(np.cross(b - a, c - a), axis=1).sum()
    assert area == pytest.approx(f.wetted_area_m2)
    assert area == pytest.approx(4.0 + 8 * 0.25)


@needs_console
@pytest.mark.parametrize("example", ["barge.json", "catamaran.json", "marked.json", "pontoon.stl", None])
def test_the_measurement_is_the_console_s(examples, example):
    args = [] if example is None else [examples / example]
    expected = console_json("measure", *args)
    m = tv.load(*args).measure()
    assert m.to_dict() == expected
    assert m.mass_kg == expected["mass_kg"]
    np.testing.assert_array_equal(m.center_of_mass_m, expected["center_of_mass_m"])


@needs_console
@pytest.mark.parametrize("example", ["catamaran.json", "pontoon.stl", None])
def test_every_command_gives_the_console_s_sheet(examples, example):
    args = [] if example is None else [examples / example]
    s = tv.load(*args)
    cases = [
        (s.float, {}, ["float"]),
        (s.float, {"heel": 10}, ["float", "--heel", 10]),
        (s.float, {"level": True}, ["float", "--level"]),
        (s.hydrostatics, {"drafts": (0.1, 0.5, 0.1)}, ["hydrostatics", "--drafts", "0.1:0.5:0.1"]),
        (s.stability, {}, ["stability"]),
        (s.stability, {"heel": (0, 60, 10)}, ["stability", "--heel", "0:60:10"]),
    ]
    for call, kwargs, command in cases:
        result = quiet(lambda: call(**kwargs))
        assert result.to_dict() == console_json(command[0], *args, *command[1:]), command


@needs_console
def test_notes_are_the_console_s_and_come_as_warnings(examples):
    path = examples / "catamaran.json"
    run = console("float", path)
    expected = [line[len("tarvenholm: note: ") :] for line in run.stderr.splitlines()]
    assert expected
    with pytest.warns(tv.NoteWarning) as caught:
        f = tv.load(path).float()
    assert [n.text for n in f.notes] == expected
    assert [str(w.message) for w in caught] == expected
    assert {n.kind for n in f.notes} <= {"input", "body", "result"}


@needs_console
def test_an_empty_selection_is_the_whole_assembly(examples):
    path = examples / "catamaran.json"
    selected = tv.load(path).measure()
    whole = tv.load(path, select=[]).measure()
    top = ["Port Float-1", "Starboard Float-1", "Bridge Deck"]
    everything = console_json("measure", path, *[a for name in top for a in ("--select", name)])
    assert whole.to_dict() == everything
    assert whole.volume_m3 > selected.volume_m3
    named = tv.load(path, select=["Starboard Float-1"]).measure()
    assert [b["component"] for b in named.bodies] == ["Starboard Float-1"]


@needs_console
def test_errors_are_the_console_s(examples, tmp_path):
    open_mesh = tmp_path / "open.stl"
    open_mesh.write_text("solid open\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\nendsolid open\n")
    cases = [
        ("a missing file", [tmp_path / "none.json"], {}),
        ("an open mesh", [open_mesh], {}),
        ("a component the file lacks", [examples / "catamaran.json"], {"select": ["Rudder-1"]}),
    ]
    for label, args, kwargs in cases:
        select = [a for name in kwargs.get("select", []) for a in ("--select", name)]
        run = console("measure", *args, *select)
        assert run.returncode == 1, label
        with pytest.raises(tv.Error) as raised:
            tv.load(*args, **kwargs).measure()
        assert "tarvenholm: " + str(raised.value) == run.stderr.strip(), label
        assert raised.value.kind in ("io", "bad_input"), label


@needs_console
def test_a_failure_after_the_measurement_is_the_console_s(tmp_path):
    # A rock is heavier than the water its volume displaces.
    path = tmp_path / "rock.json"
    path.write_text('{"root": {"name": "Rock", "components": [{"name": "Rock-1", '
                    '"density": 2500, "body": {"centroid": [0, 0, 0.5], "volume": 1}}]}}')
    s = tv.load(path)
    for command, call in (("float", s.float), ("stability", s.stability)):
        run = console(command, path)
        assert run.returncode == 1, command
        with pytest.raises(tv.Error) as raised:
            quiet(call)
        assert "tarvenholm: " + str(raised.value) == run.stderr.strip().splitlines()[-1], command
    # Its table needs no equilibrium.
    t = quiet(lambda: s.hydrostatics(drafts=(0.1, 0.5, 0.2)))
    assert t.to_dict() == console_json("hydrostatics", path, "--drafts", "0.1:0.5:0.2")


def test_a_failed_measurement_keeps_its_kind(examples):
    # Only a lightweight part selected, and lightweight parts left out:
    # nothing measurable, which the add-in reports as a floating-point error.
    s = tv.load(examples / "catamaran.json", select=["Mast Step-1"])
    with pytest.raises(tv.Error) as raised:
        s.measure()
    assert raised.value.kind == "floating_point"
    assert raised.value.cause == "invalid operation"
    assert "Nothing measurable was found" in str(raised.value)
    m = tv.load(examples / "catamaran.json", select=["Mast Step-1"], lightweight=True).measure()
    assert m.volume_m3 == pytest.approx(0.002)


def test_bad_meshes_and_arguments_raise():
    vertices, faces = box()
    cases = [
        ("a face past the vertices", {"mesh": (vertices, faces + 1)}, "names vertex 8, but there are 8"),
        ("an open box", {"mesh": (vertices, faces[2:])}, 'the assembly "mesh": '),
        ("a vertex not finite", {"mesh": (np.where(vertices == 2, np.nan, vertices), faces)}, "not a finite number"),
    ]
    for label, kwargs, text in cases:
        with pytest.raises(tv.Error) as raised:
            tv.load(**kwargs)
        assert raised.value.kind == "bad_input", label
        assert text in str(raised.value), label

    arguments = [
        {"mesh": (vertices, faces.astype(float))},
        {"mesh": (vertices[:, :2], faces)},
        {"density": -1},
        {"density": float("inf")},
        {"decimals": 7},
        {"units": "feet"},
        {"select": "Hull-1"},
        {"path": "a.json", "mesh": (vertices, faces)},
        {"mesh": (vertices, faces), "name": ""},
        {"progress": 3},
    ]
    for kwargs in arguments:
        with pytest.raises(ValueError) as raised:
            tv.load(**kwargs)
        assert isinstance(raised.value, tv.Error) and raised.value.kind == "bad_input", kwargs

    s = tv.load(mesh=box(), density=500)
    calls = [
        lambda: s.float(level=True, heel=5),
        lambda: s.float(water_density=0),
        lambda: s.float(water_density=1e308),
        lambda: s.stability(water_density=899.5),
        lambda: s.hydrostatics(drafts=(1, 0, 0.1)),
        lambda: s.hydrostatics(drafts=(0, 1, 0)),
        lambda: s.hydrostatics(drafts=[0.1, float("nan")]),
        lambda: s.hydrostatics(drafts=0.5, trim=90),
        lambda: s.stability(heel=[0, 200]),
        lambda: s.stability(heel=(0, 180, 0.001)),
        lambda: s.stability(downflooding=0),
    ]
    for call in calls:
        with pytest.raises(tv.ArgumentError):
            call()

    # Drafts and keel heights beyond 100 times the box's diagonal.
    far = [
        lambda: s.float(keel_z=1e308),
        lambda: s.float(draft=1e9),
        lambda: s.hydrostatics(drafts=[0.5, 1e300]),
        lambda: s.stability(keel_z=1e6),
    ]
    for call in far:
        with pytest.raises(tv.Error, match="too far from the geometry") as raised:
            call()
        assert raised.value.kind == "bad_input"


def test_angles_and_drafts_take_arrays_or_ranges():
    s = tv.load(mesh=box(), density=500)
    by_range = quiet(lambda: s.stability(heel=(0, 90, 15)))
    by_array = quiet(lambda: s.stability(heel=np.arange(0, 91, 15)))
    assert by_range.to_dict() == by_array.to_dict()
    assert set(np.arange(0, 91, 15)) <= set(by_range.heel_deg)
    assert by_range.gz_m.shape == by_range.heel_deg.shape
    assert set(by_range.criteria) <= {"starboard", "port"} and by_range.criteria

    t = quiet(lambda: s.hydrostatics(drafts=np.linspace(0.2, 0.8, 4)))
    np.testing.assert_allclose(t.draft_m, [0.2, 0.4, 0.6, 0.8])
    # A box's displacement grows with the draft exactly.
    np.testing.assert_allclose(t.volume_m3, 2 * t.draft_m)
    assert t.center_of_buoyancy_m.shape == (4, 3)
    assert [row["draft_m"] for row in t.to_dict()["rows"]] == list(t.draft_m)
    one = quiet(lambda: s.hydrostatics(drafts=0.5))
    assert one.volume_m3 == pytest.approx([1.0])


def _settings(folder):
    return {p.relative_to(folder): (p.read_bytes(), p.stat().st_mtime_ns) for p in folder.rglob("*") if p.is_file()}


@pytest.mark.parametrize("stored", [None, "[Startup]\nUnits=0\nDecimals=2\nCoordSys=1\n"])
def test_the_settings_file_is_never_read_or_written(examples, settings_folder, stored):
    if stored is not None:
        (settings_folder / "Quorvel").mkdir()
        (settings_folder / "Quorvel" / "settings.ini").write_text(stored)
    before = _settings(settings_folder)

    s = tv.load(examples / "catamaran.json")
    m = s.measure()
    quiet(s.float)
    quiet(lambda: s.stability(heel=(0, 30, 10)))
    # A first run's settings: metres, four decimals, no marker.
    assert m.units["length"] == "meters" and m.decimals == 4
    mm = tv.load(examples / "catamaran.json", units="mm", decimals=1, marker=True).measure()
    assert mm.units["length"] == "millimeters" and mm.decimals == 1
    assert "millimeters" in mm.report

    assert _settings(settings_folder) == before
    if stored is None:
        assert list(settings_folder.iterdir()) == []


def test_progress_is_reported_and_can_stop_the_work(examples):
    events = []
    tv.load(examples / "pontoon.stl", progress=lambda *e: events.append(e)).measure()
    assert events[0][:2] == ("started", str(examples / "pontoon.stl"))
    assert events[-1][0] == "finished"
    assert all(0 <= fraction <= 1 for _, _, fraction in events)

    events.clear()
    tv.load(examples / "pontoon.stl", progress=lambda *e: events.append(e)).float()
    solving = [e for e in events if e[2] is None]
    assert solving, "a float reports its solving"
    assert events[-1][0] == "finished"

    class Stop(Exception):
        pass

    def stop(stage, what, fraction):
        raise Stop(stage)

    with pytest.raises(Stop):
        tv.load(examples / "pontoon.stl", progress=stop)


@pytest.mark.filterwarnings("ignore::tarvenholm.NoteWarning")
def test_studies_run_in_threads_alike(examples):
    path = examples / "catamaran.json"
    expected = tv.load(path).stability().to_dict()
    results = [None] * 4

    def work(i):
        results[i] = tv.load(path).stability().to_dict()

    threads = [threading.Thread(target=work, args=(i,)) for i in range(len(results))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert results == [expected] * len(results)


def test_help_reads_well():
    text = pydoc.render_doc(tv, renderer=pydoc.plaintext)
    for name in ("load(", "class Study", "measure(", "float(", "hydrostatics(", "stability(", "class Error"):
        assert name in text
    assert "select" in tv.load.__doc__
    m = tv.load().measure()
    assert "mass_kg" in dir(m)
    assert str(m) == m.text
    with pytest.raises(AttributeError, match="its keys are"):
        m.no_such_key


@needs_console
@pytest.mark.skipif(not os.environ.get("TARVENHOLM_STEP_FIXTURE"), reason="no STEP writer")
def test_a_step_assembly_measures_and_floats_as_the_console_s(tmp_path):
    path = tmp_path / "fleet.step"
    subprocess.run([os.environ["TARVENHOLM_STEP_FIXTURE"], path, "4"], check=True, capture_output=True)
    s = tv.load(path)
    assert s.measure().to_dict() == console_json("measure", path)
    assert quiet(s.float).to_dict() == console_json("float", path)
