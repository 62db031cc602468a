"""Tarvenholm: mass properties and hydrostatics of CAD assemblies and meshes.

Exact to the mesh, with each component's density and placement, as the
``tarvenholm`` console measures them::

    import numpy as np
    import tarvenholm as tv

    s = tv.load("catamaran.json")              # the file's selection
    s = tv.load("catamaran.json", select=[])   # the whole assembly
    s = tv.load(mesh=(vertices, faces), density=500)   # a mesh, metres
    m = s.measure()        # m.mass_kg, m.volume_m3, m.center_of_mass, m.report
    f = s.float()          # f.heel_deg, f.trim_deg, f.stiffness (6×6)
    t = s.hydrostatics(drafts=np.linspace(0.5, 2.5, 21))   # t.draft_m, ...
    g = s.stability(heel=np.arange(0, 181, 5))   # g.heel_deg, g.gz_m, g.criteria

Every result has ``to_dict()``, the same keys as the console command's JSON
(``--format json``), and ``notes``, which are also issued as warnings
(NoteWarning).  Failures raise Error, with ``kind`` and the message the
console prints.

Lengths are metres and angles degrees in every argument, whatever
``units=`` says: ``units`` and ``decimals`` shape the report's text only.
The user's settings file is never read or written; a study starts from the
add-in's first-run settings (metres, 4 decimals, suppressed and lightweight
components left out, no marker) and the flags given to load().
"""

import math
import numbers
import os
import warnings

import numpy as np

from . import _core
from ._results import (
    ArgumentError,
    Error,
    Float,
    Hydrostatics,
    Measurement,
    Note,
    NoteWarning,
    Result,
    Stability,
)

__all__ = [
    "load",
    "Study",
    "Error",
    "ArgumentError",
    "Note",
    "NoteWarning",
    "Result",
    "Measurement",
    "Float",
    "Hydrostatics",
    "Stability",
]

SEA_WATER_DENSITY = 1025.0
"""kg/m³, the water every float, table and curve is in unless told."""

_UNIT_WORDS = ("in", "mm", "m")
_MAX_DRAFTS = 10000
_MAX_HEELS = 3601


def _finite(value, what):
    if not isinstance(value, numbers.Real) or isinstance(value, bool) or not math.isfinite(value):
        raise ArgumentError(f"{what} must be a finite number, not {value!r}.")
    return float(value)


def _positive(value, what):
    value = _finite(value, what)
    if value <= 0:
        raise ArgumentError(f"{what} must be positive, not {value!r}.")
    return value


def _flag(value, what):
    if value is None or isinstance(value, (bool, np.bool_)):
        return None if value is None else bool(value)
    raise ArgumentError(f"{what} must be True, False or None, not {value!r}.")


def _word(value, words, what):
    if value not in words:
        raise ArgumentError(f"{what} must be one of {', '.join(words)}, not {value!r}.")
    return value


def _values(values, what, limit):
    """Angles or drafts: a (from, to, step) tuple, or an array or list of
    values (a number is one value)."""
    if isinstance(values, tuple) and len(values) == 3:
        start, stop, step = (_finite(v, what) for v in values)
        if step <= 0:
            raise ArgumentError(f"{what} (from, to, step): the step must be positive.")
        if start > stop:
            raise ArgumentError(f"{what} (from, to, step): from lies above to.")
        count = math.floor((stop - start) / step + 1e-9) + 1
        if count > limit:
            raise ArgumentError(f"{what} (from, to, step) makes more than {limit} values.")
        return [min(stop, start + k * step) for k in range(count)]
    array = np.asarray(values, dtype=float).ravel()
    if array.size == 0:
        raise ArgumentError(f"{what} needs at least one value.")
    if array.size > limit:
        raise ArgumentError(f"{what} holds more than {limit} values.")
    if not np.all(np.isfinite(array)):
        raise ArgumentError(f"{what} must hold finite numbers only.")
    return array.tolist()


def _water_density(value):
    value = _finite(value, "water_density")
    if not 900 <= value <= 1300:
        raise ArgumentError(
            f"water_density must be from 900 (fresh water) to 1300 (brine) kg/m³, not {value!r}."
        )
    return value


def _water(water_density, forward, up):
    """The water and the ship's axes every floating call takes."""
    return {
        "water_density": _water_density(water_density),
        "forward": _word(forward, ("-x", "+x"), "forward"),
        "up": _word(up, ("+z", "+y"), "up"),
    }


def _mesh_arrays(mesh):
    try:
        vertices, faces = mesh
    except (TypeError, ValueError):
        raise ArgumentError("mesh must be a (vertices, faces) pair of arrays.") from None
    vertices = np.asarray(vertices, dtype=np.float64)
    faces = np.asarray(faces)
    if vertices.ndim != 2 or vertices.shape[1] != 3:
        raise ArgumentError(f"mesh: the vertices must be an n×3 array, not {vertices.shape}.")
    if faces.ndim != 2 or faces.shape[1] != 3:
        raise ArgumentError(f"mesh: the faces must be an m×3 array, not {faces.shape}.")
    if faces.size and faces.dtype.kind not in "iu":
        raise ArgumentError(f"mesh: the faces must be integer indices, not {faces.dtype}.")
    return vertices, faces.astype(np.int64, copy=False)


def _warn(result):
    for note in result.notes:
        warnings.warn(note.text, NoteWarning, stacklevel=3)
    return result


def load(
    path=None,
    *,
    select=None,
    mesh=None,
    name="mesh",
    density=None,
    mesh_units="m",
    units=None,
    decimals=None,
    suppressed=None,
    lightweight=None,
    marker=None,
    strict=False,
    deflection=None,
    threads=None,
    progress=None,
):
    """Loads an assembly and returns its Study, ready to measure.

    Args:
        path: a JSON assembly file, a STEP assembly (.step, .stp) or a bare
            STL mesh (.stl); None with no mesh: the built-in sample yacht.
        select: None measures what the file selects, as the dialog gathers
            it; a list of component names measures those; an empty list
            measures the whole assembly whatever the file selects.
        mesh: instead of a file, (vertices, faces): an n×3 float array of
            points in metres and an m×3 integer array of vertex indices,
            triangles wound outward, closed; measured as one part named
            after ``name``.
        name: the assembly's title for a mesh ("mesh").
        density: kg/m³ for every part without its own (the file's document
            density, or 1000, otherwise).
        mesh_units: the length unit of a bare STL file: "m", "mm" or "in".
        units: the report's unit set, "in", "mm" or "m" (default "m").
        decimals: the report's decimal places, 0 to 6 (default 4).
        suppressed, lightweight: measure suppressed or lightweight
            components too (default False).
        marker: mark the centre of volume in the (in-memory) model.
        strict: refuse a STEP part without a solid or closed shell instead
            of measuring it as a component without a body.
        deflection: (linear_m, angular_rad), how finely STEP solids are
            triangulated for floating and heeling.
        threads: threads that measure a large mesh (default: every
            processor this process may use).
        progress: called as progress(stage, what, fraction) while a long
            file is read or a float is solved: stage "started", "advanced"
            or "finished", what the file (or the input being solved),
            fraction the part done (0 to 1), None while solving, whose
            length is not known beforehand.  An exception it raises stops
            the work and is raised by the call.

    Raises:
        Error: the file cannot be read or used (kind "bad_input" or "io").
        ArgumentError: an argument is out of its range.
    """
    if path is not None and mesh is not None:
        raise ArgumentError("load takes a path or a mesh, not both.")
    if path is not None:
        path = os.fspath(path)
        if not isinstance(path, str):
            path = os.fsdecode(path)
    if select is not None:
        if isinstance(select, (str, bytes)) or not all(isinstance(n, str) for n in select):
            raise ArgumentError("select must be a list of component names (or None, or []).")
        select = list(select)
    vertices = faces = None
    if mesh is not None:
        vertices, faces = _mesh_arrays(mesh)
    if not isinstance(name, str) or not name:
        raise ArgumentError(f"name must be a non-empty text, not {name!r}.")
    if density is not None:
        density = _positive(density, "density")
    _word(mesh_units, _UNIT_WORDS[::-1], "mesh_units")
    if units is not None:
        _word(units, _UNIT_WORDS, "units")
    if decimals is not None:
        if not isinstance(decimals, numbers.Integral) or isinstance(decimals, bool) or not 0 <= decimals <= 6:
            raise ArgumentError(f"decimals must be a whole number from 0 to 6, not {decimals!r}.")
        decimals = int(decimals)
    if deflection is not None:
        try:
            linear, angular = deflection
        except (TypeError, ValueError):
            raise ArgumentError("deflection must be a (linear_m, angular_rad) pair.") from None
        deflection = (_positive(linear, "deflection's linear_m"), _positive(angular, "deflection's angular_rad"))
    if threads is None:
        threads = len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else os.cpu_count() or 1
    if not isinstance(threads, numbers.Integral) or not 1 <= threads <= 1024:
        raise ArgumentError(f"threads must be a whole number from 1 to 1024, not {threads!r}.")
    if progress is not None and not callable(progress):
        raise ArgumentError("progress must be callable as progress(stage, what, fraction).")
    core = _core.Study(
        file=path,
        select=select,
        vertices=vertices,
        faces=faces,
        name=name,
        density=density,
        mesh_units=mesh_units,
        units=units,
        decimals=decimals,
        suppressed=_flag(suppressed, "suppressed"),
        lightweight=_flag(lightweight, "lightweight"),
        marker=_flag(marker, "marker"),
        strict=bool(strict),
        deflection=deflection,
        threads=int(threads),
        progress=progress,
    )
    return Study(core)


class Study:
    """A loaded assembly (made by load()): measure it, float it, tabulate
    its hydrostatics or heel it.

    The add-in measures it once, on the first result asked for, exactly as
    the host's command would; every later result uses that measurement.
    Each call releases the interpreter while it works; one call runs on a
    study at a time.
    """

    def __init__(self, core):
        self._core = core

    @property
    def name(self):
        """The input's name in messages: the path, "the sample assembly" or
        'the assembly "<name>"' for a mesh."""
        return self._core.name

    @property
    def notes(self):
        """What the readers left out or changed so far, a list of Note."""
        return [Note(*n) for n in self._core.notes()]

    def __repr__(self):
        return f"<tarvenholm.Study of {self.name}>"

    def measure(self):
        """The measurement: totals, centres, the 15-line report and the
        bodies; see Measurement.

        Raises Error with the measurement's kind (a floating-point error
        when nothing measurable is selected, say), naming the input and
        the component at fault.
        """
        return _warn(Measurement(self._core.measure()))

    def float(
        self,
        *,
        draft=None,
        level=False,
        heel=None,
        trim=None,
        water_density=SEA_WATER_DENSITY,
        forward="-x",
        up="+z",
        keel_z=None,
    ):
        """Floats the assembly in still water, free in sinkage, heel and trim
        unless told otherwise; see Float.

        Args:
            draft: metres of the waterplane above the keel: report there
                (level unless heel or trim is given) instead of solving.
            level: no heel and no trim, the sinkage solved.
            heel: hold this heel, degrees, positive starboard down.
            trim: hold this trim, degrees, positive by the stern.
            water_density: kg/m³.
            forward: the way the bow points along x, "-x" or "+x".
            up: the model's up axis, "+z" or "+y".
            keel_z: the keel's height along the up axis, metres (default
                the lowest point of the geometry).
        """
        if level and (heel is not None or trim is not None):
            raise ArgumentError("level=True cannot be given with heel or trim.")
        result = self._core.float(
            draft=None if draft is None else _positive(draft, "draft"),
            level=bool(level),
            heel_deg=None if heel is None else _finite(heel, "heel"),
            trim_deg=None if trim is None else _finite(trim, "trim"),
            **_water(water_density, forward, up),
            keel_z=None if keel_z is None else _finite(keel_z, "keel_z"),
        )
        return _warn(Float(result, self))

    def hydrostatics(
        self,
        drafts,
        *,
        trim=0.0,
        water_density=SEA_WATER_DENSITY,
        forward="-x",
        up="+z",
    ):
        """The hydrostatic table, one row a draft, floating level or at a
        held trim; see Hydrostatics.

        Args:
            drafts: metres above the keel (the lowest point along the up
                axis; at a trim, at the middle of the length): an array or
                list of drafts, or a (from, to, step) tuple.
            trim: the held trim, degrees, by the stern, between -90 and 90.
            water_density: kg/m³.
            forward, up: the ship's axes, as float() takes them.
        """
        trim = _finite(trim, "trim")
        if not -90 < trim < 90:
            raise ArgumentError(f"trim must lie between -90 and 90 degrees, not {trim!r}.")
        result = self._core.hydrostatics(
            drafts=_values(drafts, "drafts", _MAX_DRAFTS),
            trim_deg=trim,
            **_water(water_density, forward, up),
        )
        return _warn(Hydrostatics(result))

    def stability(
        self,
        heel=None,
        *,
        downflooding=None,
        water_density=SEA_WATER_DENSITY,
        forward="-x",
        up="+z",
        keel_z=None,
    ):
        """The righting-lever (GZ) curve with free sinkage and trim at each
        heel, its figures and the intact-stability criteria; see Stability.

        Args:
            heel: degrees, positive starboard down, each from -180 to 180:
                an array or list of angles, or a (from, to, step) tuple;
                None: 0 to 180 by 5, or -180 to 180 for an assembly that is
                not symmetric about its centre plane.
            downflooding: the downflooding angle, degrees (above 0, at most
                180): the areas stop there when it is less than 40.
            water_density: kg/m³.
            forward, up, keel_z: as float() takes them.
        """
        heels = [] if heel is None else _values(heel, "heel", _MAX_HEELS)
        if any(not -180 <= h <= 180 for h in heels):
            raise ArgumentError("heel angles must lie from -180 to 180 degrees.")
        if downflooding is not None:
            downflooding = _finite(downflooding, "downflooding")
            if not 0 < downflooding <= 180:
                raise ArgumentError("downflooding must lie above 0 and at most 180 degrees.")
        result = self._core.stability(
            heels_deg=heels,
            downflooding_deg=downflooding,
            **_water(water_density, forward, up),
            keel_z=None if keel_z is None else _finite(keel_z, "keel_z"),
        )
        return _warn(Stability(result))
