"""Every test starts from the package's default search for the module; the
warnings of negative component values, which the random states of many tests
hold on purpose, are shown by the tests of those warnings alone."""

import pytest

import ravodude


@pytest.fixture(autouse=True)
def default_module_search(monkeypatch):
    """Every test starts from the default search and leaves the module in use as it was."""
    monkeypatch.delenv("RAVODUDE_MODULE", raising=False)
    monkeypatch.setattr(ravodude._module, "_current", ravodude._module._current)


def pytest_configure(config):
    # pytest.warns and the tests' own filters still see them.
    config.addinivalue_line("filterwarnings",
                            "ignore:negative component value encountered:RuntimeWarning")
