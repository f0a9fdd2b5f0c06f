#!/usr/bin/env python3
"""The constants the proofs read from the sources against those the compiler
made: every definition of the preludes that constants.py prints for the
proofs (src/properties/proofs: Gappa; src/math/proofs: Gappa and Sollya)
against the output of proof_constants, a program built with the module; and
every value that program prints must be in a prelude.

    check_proof_constants.py PROOF_CONSTANTS SRC_DIR

Values are compared as numbers, whatever their spelling: a hexadecimal
double, Gappa's MbE (M 2^E), an integer, or a decimal, read as the double
nearest it, as the compiler reads one; a zero's sign counts. A Sollya list
stands for its elements, name_i or name_i_j."""
import ast
import re
import runpy
import subprocess
import sys
from fractions import Fraction
from pathlib import Path

NUMBER = r"-?0x[0-9a-fA-F]*\.?[0-9a-fA-F]*p[-+]?[0-9]+|-?[0-9]+b-?[0-9]+|-?[0-9.]+(?:e[-+]?[0-9]+)?"

# An array's elements as the preludes name them, name_i and name_i_j.
FLAT = runpy.run_path(str(Path(__file__).resolve().parents[1] / "src" / "math" / "proofs" / "constants.py"))["flat"]

# The preludes the proof driver makes: (constants.py, kind, the folder it reads).
PRELUDES = [("properties/proofs/constants.py", "gappa", "properties"),
            ("math/proofs/constants.py", "gappa", "math"),
            ("math/proofs/constants.py", "sollya", "math")]


def value(text: str):
    """(the exact value, whether the sign is negative) of one number."""
    negative = text.startswith("-")
    m = re.fullmatch(r"-?0x([0-9a-fA-F]*)\.?([0-9a-fA-F]*)p([-+]?[0-9]+)", text)
    if m:
        whole, fraction, exponent = m.groups()
        v = Fraction(int(whole + fraction or "0", 16), 16 ** len(fraction)) * Fraction(2) ** int(exponent)
    elif m := re.fullmatch(r"-?([0-9]+)b(-?[0-9]+)", text):
        v = int(m.group(1)) * Fraction(2) ** int(m.group(2))
    elif re.fullmatch(r"-?[0-9]+", text):
        v = Fraction(abs(int(text)))
    elif re.fullmatch(r"-?[0-9.]+(?:e[-+]?[0-9]+)?", text):
        v = abs(Fraction(float(text)))  # Python reads a decimal correctly rounded, as the compiler does
    else:
        raise ValueError(f"not a number: {text}")
    return (-v if negative else v), negative


def elements(name: str, text: str):
    """(name, number) pairs of a number or of a Sollya list, flattened."""
    if not text.startswith("[|"):
        return [(name, text)]
    listed = ast.literal_eval(re.sub(NUMBER, lambda m: repr(m.group(0)), text.replace("[|", "[").replace("|]", "]")))
    return FLAT(name, listed)


def definitions(text: str, origin: str) -> dict:
    """name -> number of the "NAME = VALUE;" and "# literal: NAME = VALUE;"
    lines of a prelude, or of proof_constants' "name = value" lines."""
    found = {}
    for line in text.splitlines():
        m = re.fullmatch(r"(?:# literal: )?(\w+) = (.+?);?", line)
        if not m:
            raise ValueError(f"{origin}: not a definition: {line}")
        for name, number in elements(*m.groups()):
            found[name] = number
    return found


def run(command) -> str:
    done = subprocess.run(command, capture_output=True, text=True)
    if done.returncode != 0:
        raise RuntimeError(f"{' '.join(map(str, command))} failed: {done.stderr.strip()}")
    return done.stdout


def differences(compiled_text: str, src: Path) -> list:
    """What the preludes read from the sources in src and the compiled
    values, proof_constants' output, disagree on."""
    compiled = definitions(compiled_text, "proof_constants")
    problems, read = [], set()
    for script, kind, folder in PRELUDES:
        origin = f"{script} {kind}"
        prelude = definitions(run([sys.executable, src / script, kind, src / folder]), origin)
        for name, number in prelude.items():
            read.add(name)
            if name not in compiled:
                problems.append(f"{name}: {origin} reads {number}, proof_constants prints no such value")
            elif value(number) != value(compiled[name]):
                problems.append(f"{name}: {origin} reads {number}, the compiler made {compiled[name]}")
    problems += [f"{name}: the compiler made {compiled[name]}, no prelude reads it"
                 for name in compiled if name not in read]
    return problems


def main():
    program, src = sys.argv[1], Path(sys.argv[2])
    compiled_text = run([program])
    problems = differences(compiled_text, src)
    for p in problems:
        print(p)
    if problems:
        sys.exit(f"{len(problems)} values differ between the proofs' preludes and the compiled program")
    print(f"{len(definitions(compiled_text, 'proof_constants'))} values: the proofs read what the compiler made")


if __name__ == "__main__":
    main()
