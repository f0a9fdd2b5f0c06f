#!/usr/bin/env python3
"""Prints, for the proofs of the windows, the constants the code compiles:
the component tables (components.h), each export's window (properties.h)
and what the fast path of exp and 10^y uses (src/math, read by
src/math/proofs/constants.py).

    constants.py gappa SRC_PROPERTIES_DIR

Definitions are printed as "NAME = VALUE;". Values that Gappa takes only
as literals (interval bounds and the exponents of @FIX) are printed as
"# literal: NAME = VALUE;" lines, which the driver substitutes for NAME in
the scripts' text. A window's names are NAME_t_low and NAME_t_high (its
temperature, absent when it has none), NAME_x_low and NAME_x_high (its
component values' magnitudes), NAME_x_fix (the exponent of the ulp of
NAME_x_low: every double in the window is a multiple of 2^NAME_x_fix) and
NAME_sign_positive (1 when only +0 and positive values are inside).
Fails when a constant or a window cannot be found."""
import re
import runpy
import sys
from fractions import Fraction
from pathlib import Path


def round_to_bits(v: Fraction, bits: int) -> Fraction:
    """v rounded to nearest, ties to even, to `bits` significant bits (no
    exponent limit: the constants are far from it)."""
    if v == 0:
        return v
    sign = -1 if v < 0 else 1
    v = abs(v)
    e = v.numerator.bit_length() - v.denominator.bit_length()
    if Fraction(2) ** e > v:
        e -= 1
    ulp = Fraction(2) ** (e - bits + 1)
    q, r = divmod(v, ulp)
    if r > ulp / 2 or (r == ulp / 2 and q % 2 == 1):
        q += 1
    return sign * q * ulp


def hex_of(v: Fraction) -> str:
    return float(v).hex()


def literal(text: str) -> Fraction:
    """A C++ initializer of a double: a decimal or hexadecimal literal, or
    double(<decimal>f), a binary32 constant widened."""
    text = text.strip()
    m = re.fullmatch(r"double\((-?[0-9.]+(?:e[-+]?[0-9]+)?)f\)", text)
    if m:
        return round_to_bits(Fraction(m.group(1)), 24)
    if re.fullmatch(r"-?0x[0-9a-fA-F.]+p[-+]?[0-9]+", text):
        return Fraction(float.fromhex(text))
    if re.fullmatch(r"-?[0-9.]+(?:e[-+]?[0-9]+)?", text):
        return Fraction(float(text))  # Python reads a decimal correctly rounded, as the compiler does
    sys.exit(f"constants.py: not a constant: {text}")


def lowest_bit(v: Fraction) -> int:
    """The exponent of the lowest set bit of the double v (v nonzero)."""
    v = abs(v)
    e = 0
    while v.denominator != 1:
        v *= 2
        e -= 1
    n = v.numerator
    while n % 2 == 0:
        n //= 2
        e += 1
    return e


def components(src: Path) -> dict:
    text = (src / "components.h").read_text()
    found = {}
    for m in re.finditer(r"inline constexpr double (\w+)(\[ncomp\])? = (.*?);", text, re.S):
        name, array, body = m.groups()
        if array:
            inner = body.strip()[1:-1]
            found[name] = [literal(v) for v in inner.split(",")]
        else:
            found[name] = literal(body)
    needed = ["amw", "cpa", "cpb", "cpc", "cpd", "tref", "ads_e", "ads_k0", "ads_qmax", "tfactor", "k0_divisor",
              "neg_gas_constant", "vis_t0", "vis_b", "scale"]
    missing = [n for n in needed if n not in found]
    if missing:
        sys.exit(f"constants.py: not found in components.h: {', '.join(missing)}")
    return found


def windows(src: Path) -> dict:
    """NAME -> (temperature (low, high) exponents or None, values (low, high), positive)."""
    text = (src / "properties.h").read_text()
    found = {}
    pattern = (r"using (\w+)_window =\s*window::Window<window::(?:Temperature<(-?\d+), (-?\d+)>|NoTemperature),"
               r"\s*window::Scale<(-?\d+), (-?\d+), window::Sign::(either|positive)>>;")
    for m in re.finditer(pattern, text):
        name, t_low, t_high, x_low, x_high, sign = m.groups()
        temperature = (int(t_low), int(t_high)) if t_low is not None else None
        found[name] = (temperature, (int(x_low), int(x_high)), sign == "positive")
    for m in re.finditer(r"using (\w+)_window = (\w+)_window;", text):
        found[m.group(1)] = found[m.group(2)]
    needed = ["PUAVMOLW", "PUGHCAPMCV", "PUGENTHM", "PUGVISC", "PUGISOC"]
    missing = [n for n in needed if n not in found]
    if missing:
        sys.exit(f"constants.py: no window in properties.h for: {', '.join(missing)}")
    return found


def math_constants(src: Path) -> dict:
    # Run as a script of its own, not imported: it has this file's name.
    math_proofs = runpy.run_path(str(src.parent / "math" / "proofs" / "constants.py"))
    return math_proofs["constants"](src.parent / "math")


def main():
    kind, src = sys.argv[1], Path(sys.argv[2]).resolve()
    if kind != "gappa":
        sys.exit("constants.py: the windows' proofs are Gappa scripts")
    for name, value in components(src).items():
        if isinstance(value, list):
            for i, v in enumerate(value):
                print(f"{name}_{i} = {hex_of(v)};")
        else:
            print(f"{name} = {hex_of(value)};")
    for name, (temperature, (x_low, x_high), positive) in windows(src).items():
        if temperature:
            print(f"# literal: {name}_t_low = 1b{temperature[0]};")
            print(f"# literal: {name}_t_high = 1b{temperature[1]};")
        print(f"# literal: {name}_x_low = 1b{x_low};")
        print(f"# literal: {name}_x_high = 1b{x_high};")
        print(f"# literal: {name}_x_fix = {x_low - 52};")
        print(f"{name}_sign_positive = {int(positive)};")

    found = math_constants(src)
    for name in ("inv_ln2_n", "log2_10_n", "fast_error", "grid_shifter"):
        print(f"{name} = {found[name]};")
    for name in ("ln2_n_fast", "log10_2_n_fast", "ln10", "ln10_split", "fast_poly"):
        for i, v in enumerate(found[name]):
            print(f"{name}_{i} = {v};")
    # The ranges of exp's and 10^y's fast paths, for interval bounds.
    for name in ("exp_fast_low", "exp_fast_high", "pow10_fast_low", "pow10_fast_high"):
        print(f"# literal: {name} = {found[name]};")
    # The fast table, whose 256 rows Gappa does not take: the range of its
    # parts and the lowest bit any of them has (each a multiple of 2^fix).
    heads = [Fraction(float.fromhex(row[0])) for row in found["fast"]]
    rests = [Fraction(float.fromhex(row[1])) for row in found["fast"]]
    print(f"# literal: fast_head_min = {hex_of(min(heads))};")
    print(f"# literal: fast_head_max = {hex_of(max(heads))};")
    print(f"# literal: fast_head_fix = {min(lowest_bit(h) for h in heads)};")
    print(f"# literal: fast_rest_max = {hex_of(max(abs(r) for r in rests))};")
    print(f"# literal: fast_rest_fix = {min(lowest_bit(r) for r in rests if r != 0)};")


main()
