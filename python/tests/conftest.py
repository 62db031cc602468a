"""Each test runs with a settings folder of its own, so no test reads or
writes the user's settings, or another test's."""

import os
import pathlib

import pytest


@pytest.fixture(autouse=True)
def settings_folder(tmp_path, monkeypatch):
    folder = tmp_path / "config"
    folder.mkdir()
    monkeypatch.setenv("XDG_CONFIG_HOME", str(folder))
    return folder


@pytest.fixture
def examples():
    return pathlib.Path(os.environ.get("TARVENHOLM_EXAMPLES", pathlib.Path(__file__).parents[2] / "packaging" / "examples"))
