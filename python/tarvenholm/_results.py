"""Errors, notes and results of the tarvenholm package.

Every result holds its sheet: the JSON document the console's command
writes with ``--format json``, read back into Python values.  ``to_dict()``
gives it as it stands; each of its top-level keys is also an attribute, with
vectors and matrices as numpy arrays, and a table's columns as arrays.
"""

import copy
import json
from typing import NamedTuple

import numpy as np


class Error(Exception):
    """A failure of the study, with the message the console prints.

    Attributes:
        kind: what failed, one of "bad_input" (a file, argument or setting
            that cannot be used), "io" (reading or writing a file),
            "floating_point", "overflow", "subscript", "type_mismatch",
            "object_required" and "host_call".
        cause: for a floating-point error, "invalid operation",
            "division by zero" or "overflow"; else None.
    """

    def __init__(self, message, kind="bad_input", cause=None):
        super().__init__(message)
        self.kind = kind
        self.cause = cause

    @property
    def message(self):
        """The message, as the console prints it after "tarvenholm: "."""
        return str(self)


class ArgumentError(Error, ValueError):
    """An argument the study cannot use; kind "bad_input".

    It is also a ValueError, so code that checks arguments the usual way
    catches it.
    """

    def __init__(self, message):
        super().__init__(message, "bad_input")


class NoteWarning(UserWarning):
    """A note of a result, issued as a Python warning."""


class Note(NamedTuple):
    """What a result needs said beside its figures, as the console notes it.

    kind is "input" (what a reader left out or changed in a file), "body"
    (how one body was counted) or "result" (what qualifies a result);
    component names the component it is about, or is empty.
    """

    kind: str
    component: str
    text: str


def _is_number(value):
    return isinstance(value, (int, float)) and not isinstance(value, bool)


def _array_value(value):
    """A JSON value as a result attribute: a list of numbers (a vector) or
    of such lists (a matrix) as a float array, None in them as NaN; a list
    or object of anything else converted item by item."""
    if isinstance(value, list) and value:
        if all(_is_number(v) or v is None for v in value):
            return np.array([np.nan if v is None else v for v in value], dtype=float)
        if all(isinstance(v, list) and all(_is_number(x) for x in v) for v in value):
            return np.array(value, dtype=float)
        return [_array_value(v) for v in value]
    if isinstance(value, dict):
        return {k: _array_value(v) for k, v in value.items()}
    return value


class Result:
    """One result of a study: its sheet, its text and its notes.

    Every top-level key of the sheet is an attribute (``r.mass_kg``);
    ``to_dict()`` gives the sheet itself, ``text`` the console's text form
    and ``notes`` the notes, which were also issued as warnings
    (NoteWarning).
    """

    # The key of the sheet's table, whose columns are attributes too.
    _table = None

    def __init__(self, core_result):
        self._sheet = json.loads(core_result.json)
        self._text = core_result.text
        self._notes = [Note(*n) for n in core_result.notes]

    def to_dict(self):
        """The sheet as the command's JSON gives it: the same keys, values in
        the units their keys name, absent values None."""
        return copy.deepcopy(self._sheet)

    @property
    def text(self):
        """The result as the console's text form shows it."""
        return self._text

    @property
    def notes(self):
        """The notes, a list of Note."""
        return list(self._notes)

    def _rows(self):
        return self._sheet.get(self._table, []) if self._table else []

    def _columns(self):
        rows = self._rows()
        return list(rows[0].keys()) if rows else []

    def __getattr__(self, name):
        if name.startswith("_"):
            raise AttributeError(name)
        if name in self._sheet:
            return _array_value(self._sheet[name])
        if name in self._columns():
            return _array_value([row[name] for row in self._rows()])
        raise AttributeError(
            f"{type(self).__name__} has no {name!r}; its keys are "
            + ", ".join(sorted(set(self._sheet) | set(self._columns())))
        )

    def __dir__(self):
        return sorted(set(super().__dir__()) | set(self._sheet) | set(self._columns()))

    def __str__(self):
        return self._text

    def __repr__(self):
        return f"<tarvenholm.{type(self).__name__} of {self._sheet.get('document')!r}>"


class Measurement(Result):
    """The measurement, as ``tarvenholm measure --format json`` gives it:
    mass_kg, volume_m3, displacement_kg, center_of_mass_m,
    center_of_volume_m, the report the dialog shows (report) and the bodies,
    one dict each."""

    @property
    def center_of_mass(self):
        """The centre of mass, metres, as an array of 3."""
        return self.center_of_mass_m

    @property
    def center_of_volume(self):
        """The centre of volume, metres, as an array of 3."""
        return self.center_of_volume_m


class Float(Result):
    """A floating position, as ``tarvenholm float --format json`` gives it:
    heel_deg, trim_deg, the drafts, the centres, the metacentric figures and
    the hydrostatic stiffness."""

    def __init__(self, core_result, study):
        super().__init__(core_result)
        self._core_result = core_result
        self._study = study

    @property
    def stiffness(self):
        """The 6×6 hydrostatic stiffness matrix at the position, in the earth
        frame about G, its rows and columns the degrees of freedom
        stiffness_dofs names (N/m, N and N·m/rad)."""
        return self.stiffness_matrix

    @property
    def wetted_mesh(self):
        """The wetted surface at the position as (vertices, faces): an n×3
        float64 array of points, metres, x along, y across and z up from the
        waterplane, and an m×3 int64 array of vertex indices, each triangle
        wound outward."""
        return self._study._core.wetted_mesh(self._core_result)


class Hydrostatics(Result):
    """The hydrostatic table, as ``tarvenholm hydrostatics --format json``
    gives it; each column of its rows (draft_m, displacement_kg, kb_m,
    bm_transverse_m, ...) is also an attribute, an array one value a draft
    (vectors n×3, absent values NaN)."""

    _table = "rows"


class Stability(Result):
    """The righting-lever curve, as ``tarvenholm stability --format json``
    gives it.  The columns of its points (heel_deg, gz_m, kn_m, ...) are
    attributes, arrays over the rows the table shows (the heels asked and
    those the curve was refined at); to_dict()["points"] also lists the
    points found only for the figures.  starboard and port hold each side's
    figures and criteria."""

    _table = "points"

    def _rows(self):
        return [p for p in self._sheet.get("points", []) if p.get("kind") != "auxiliary"]

    @property
    def criteria(self):
        """The intact-stability criteria of each side the curve has, by side
        ("starboard", "port"): lists of dicts with name, unit, required,
        attained (None when the curve never gets there) and passed."""
        return {
            side: copy.deepcopy(self._sheet[side]["criteria"])
            for side in ("starboard", "port")
            if self._sheet.get(side)
        }
