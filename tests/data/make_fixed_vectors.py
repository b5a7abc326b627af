#!/usr/bin/env python3
"""Writes fixed_vectors.txt: expected "%w.pf" texts for many doubles.

This is a second, independent implementation of the number text rules, on
Python's exact decimal arithmetic instead of the program's digit strings:
  1. round the exact binary value to 18 significant digits (to nearest);
  2. round that at the p-th decimal, halves away from zero;
  3. exactly p decimals, '-' only when a non-zero digit remains, blanks on the
     left up to w; from 1e18 up a mantissa, 'E' and an exponent of at least p
     digits.
Each output line: the double's 16 hex digits (IEEE bits), w, p, the text in
double quotes. Re-run only when the rules change; the test reads the file.
"""
import math
import random
import struct
from decimal import Decimal, ROUND_HALF_EVEN, ROUND_HALF_UP, getcontext

getcontext().prec = 2000


def reference(x, w, p):
    if math.isnan(x):
        text = "NAN"
    elif math.isinf(x):
        text = "-INF" if x < 0 else "INF"
    else:
        negative = math.copysign(1.0, x) < 0
        exact = Decimal(abs(x))
        if exact == 0:
            r18 = Decimal(0)
        else:
            r18 = exact.quantize(Decimal(1).scaleb(exact.adjusted() - 17), rounding=ROUND_HALF_EVEN)
        if r18 >= Decimal(10) ** 18:
            digits = "".join(map(str, r18.as_tuple().digits)).rstrip("0")
            exponent = r18.adjusted()
            mantissa = digits[0] + ("." + digits[1:] if len(digits) > 1 else "")
            text = ("-" if negative else "") + mantissa + "E" + str(exponent).rjust(p, "0")
        else:
            rounded = r18.quantize(Decimal(1).scaleb(-p), rounding=ROUND_HALF_UP)
            text = format(rounded, "f")
            if negative and rounded != 0:
                text = "-" + text
    return text.rjust(w)


def bits(x):
    return struct.pack(">d", x).hex()


def main():
    rng = random.Random(310)
    cases = []
    widths = [0, 1, 2, 3, 4, 6, 7]
    precisions = [0, 1, 2, 3, 4, 6]

    def add(x):
        cases.append((x, rng.choice(widths), rng.choice(precisions)))

    # Decimal fields as the machine writes them: timestamps, forces, positions.
    for _ in range(1500):
        whole = rng.randint(0, 10 ** rng.randint(0, 10))
        frac_digits = rng.randint(0, 8)
        text = str(whole) + ("." + "".join(rng.choice("0123456789") for _ in range(frac_digits)) if frac_digits else "")
        x = float(text)
        add(-x if rng.random() < 0.3 else x)
    # Fields ending in 5 one place beyond a precision in use: the halves.
    for _ in range(800):
        p = rng.choice([1, 2, 3, 4])
        whole = rng.randint(0, 10 ** rng.randint(0, 10))
        frac = "".join(rng.choice("0123456789") for _ in range(p)) + "5"
        x = float(f"{whole}.{frac}")
        x = -x if rng.random() < 0.3 else x
        cases.append((x, rng.choice(widths), p))
    # Exact binary halves (k / 2^n), where the first rounding meets a true tie.
    for _ in range(300):
        n = rng.randint(1, 20)
        x = rng.randint(0, 2 ** 40) / 2 ** n
        add(-x if rng.random() < 0.5 else x)
    # Arbitrary bit patterns over the whole range, tiny to huge.
    for _ in range(1200):
        x = struct.unpack(">d", rng.getrandbits(64).to_bytes(8, "big"))[0]
        if math.isnan(x) or math.isinf(x):
            continue
        add(x)
    # Around 1e18, where the text changes form.
    for k in range(-8, 9):
        x = 1e18 + k * 128.0
        add(x)
        add(-x)
    for x in [0.0, -0.0, math.inf, -math.inf, math.nan, 5e-324, 1.7976931348623157e308]:
        add(x)

    with open("fixed_vectors.txt", "w") as out:
        for x, w, p in cases:
            out.write(f'{bits(x)} {w} {p} "{reference(x, w, p)}"\n')


if __name__ == "__main__":
    main()
