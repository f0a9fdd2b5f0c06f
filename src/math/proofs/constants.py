#!/usr/bin/env python3
"""Prints the constants of the exp and 10^y sources as definitions for the
proof scripts, so that the proofs always check the values the code uses.

    constants.py sollya|gappa SRC_MATH_DIR

Scalars keep their names; array elements become name_i (name_i_j for two
indices). For Sollya, whole arrays are also given as lists. Fails when a
constant the proofs rely on cannot be found."""
import re
import sys
from pathlib import Path

HEX = r"-?0x[0-9a-fA-F.]+p[-+]?[0-9]+"


def parse_array(body: str):
    """Nested braces of hex floats into nested lists of strings."""
    rows = re.findall(r"\{([^{}]*)\}", body)
    if rows and body.strip().startswith("{") and body.count("{") > 1:
        return [re.findall(HEX, row) for row in rows]
    return re.findall(HEX, body)


def constants(src: Path) -> dict:
    found = {}
    for name in ("exp_tables.h", "exp_fast.h", "exp_internal.h"):
        text = (src / name).read_text()
        for m in re.finditer(r"inline constexpr double (\w+)((?:\[\w+\])*) = (.*?);", text, re.S):
            ident, dims, body = m.groups()
            if dims:
                found[ident] = parse_array(body)
            elif re.fullmatch(HEX + r"|[0-9.]+(?:e[-+]?[0-9]+)?", body.strip()):
                found[ident] = body.strip()
    needed = ["fast_poly", "fast_error", "accurate_error", "inv_fact", "accurate", "ln2_n", "log10_2_n",
              "ln10", "inv_ln2_n", "log2_10_n", "exp_fast_low", "exp_fast_high", "pow10_fast_low", "pow10_fast_high",
              "finish_error"]
    missing = [n for n in needed if n not in found]
    if missing:
        sys.exit(f"constants.py: not found in the sources: {', '.join(missing)}")
    return found


def flat(name, value):
    """(identifier, literal) pairs for a scalar, 1-d or 2-d array."""
    if isinstance(value, str):
        yield name, value
    else:
        for i, v in enumerate(value):
            yield from flat(f"{name}_{i}", v)


def sollya_list(value):
    if isinstance(value, str):
        return value
    return "[|" + ", ".join(sollya_list(v) for v in value) + "|]"


def main():
    kind, src = sys.argv[1], Path(sys.argv[2])
    found = constants(src)
    for name, value in found.items():
        if kind == "gappa":
            # Gappa takes no lists; the 256-row tables are left to Sollya.
            if isinstance(value, list) and len(value) > 16:
                continue
            for ident, lit in flat(name, value):
                print(f"{ident} = {lit};")
        else:
            if isinstance(value, list):
                print(f"{name} = {sollya_list(value)};")
            for ident, lit in flat(name, value):
                if not isinstance(value, list) or len(value) <= 16:
                    print(f"{ident} = {lit};")


if __name__ == "__main__":
    main()
