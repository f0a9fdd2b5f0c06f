#!/usr/bin/env python3
"""check_proof_constants.py fails on a change: in a copy of the sources, or
of constants.py's reading of them, each change below must make the values
it names differ from what the compiler made, and the unchanged copy must
agree.

    proof_constants_changes.py PROOF_CONSTANTS SRC_DIR"""
import shutil
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from check_proof_constants import differences, run  # noqa: E402

# (file under src/, text, its replacement, the values that must then differ)
CHANGES = [
    # A constant: the decimal where the compiler widens a binary32.
    ("properties/components.h", "double(84.16f)", "84.16", {"amw_2"}),
    # The reading: constants.py's emulation of double(<decimal>f), one bit off.
    ("properties/proofs/constants.py", "round_to_bits(Fraction(m.group(1)), 24)",
     "round_to_bits(Fraction(m.group(1)), 25)", {"amw_1", "amw_2", "neg_gas_constant"}),
    # A window bound: the isotherm's temperature from 2^5 on.
    ("properties/properties.h", "window::Temperature<4, 27>", "window::Temperature<5, 27>", {"PUGISOC_t_low"}),
    # exp's fast range, in the math folder.
    ("math/exp_fast.h", "exp_fast_high = 708.0;", "exp_fast_high = 709.0;", {"exp_fast_high"}),
    # A declaration the reading no longer finds: the compiled value is read by no prelude.
    ("math/exp_fast.h", "fast_proved_error = 3.2e-21;", "fast_proved_error{3.2e-21};", {"fast_proved_error"}),
]


def differing(compiled: str, src: Path) -> set:
    return {p.split(":", 1)[0] for p in differences(compiled, src)}


def main():
    program, src = sys.argv[1], Path(sys.argv[2])
    compiled = run([program])
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        for change in [None] + CHANGES:
            copy = Path(tmp) / "src"
            shutil.rmtree(copy, ignore_errors=True)
            for folder in ("properties", "math"):
                shutil.copytree(src / folder, copy / folder)
            want = set()
            if change:
                file, old, new, want = change
                text = (copy / file).read_text()
                if text.count(old) != 1:
                    failures.append(f"{file}: {old!r} is not there once")
                    continue
                (copy / file).write_text(text.replace(old, new))
            got = differing(compiled, copy)
            what = f"{file}: {old} -> {new}" if change else "the sources unchanged"
            if got != want:
                failures.append(f"{what}: {sorted(got) or 'none'} differ, not {sorted(want) or 'none'}")
            else:
                verb = "differ" if len(got) > 1 else "differs"
                print(f"{what}: {', '.join(sorted(got)) or 'nothing'} {verb}, as it must")
    for f in failures:
        print(f"FAILED  {f}")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
