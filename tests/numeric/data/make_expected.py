#!/usr/bin/env python3
"""Writes the expected values that the numeric tests compare against, computed
independently of the code under test:

  mt19937_69069.txt  first outputs of MT19937 seeded with x0 = seed,
                     xi = 69069 * x(i-1) mod 2^32, produced by CPython's own
                     Mersenne Twister (random.setstate with that state);
  fixed_text.txt     fixed-point values as text with a number of decimals,
                     from exact rational arithmetic;
  fixed_parse.txt    decimal texts and the fixed value nearest to each.

Run it from this directory: python3 make_expected.py
"""
import random
from fractions import Fraction

SCALE = 2 ** 32
MIN, MAX = -(2 ** 63), 2 ** 63 - 1


def mt_outputs(seed, count):
    state = [seed]
    for _ in range(623):
        state.append((69069 * state[-1]) & 0xFFFFFFFF)
    generator = random.Random()
    generator.setstate((3, tuple(state + [624]), None))
    return [generator.getrandbits(32) for _ in range(count)]


def fixed_text(raw, decimals):
    magnitude = Fraction(abs(raw), SCALE)
    sign = "-" if raw < 0 else ""
    if decimals == -1:
        integer = int(magnitude)
        digits = str(int((magnitude - integer) * 10 ** 32)).rjust(32, "0").rstrip("0") or "0"
        return f"{sign}{integer}.{digits}"
    scaled = magnitude * 10 ** decimals
    kept = int(scaled)
    if int((scaled - kept) * 10) >= 5:
        kept += 1
    if decimals == 0:
        return f"{sign}{kept}"
    integer, fraction = divmod(kept, 10 ** decimals)
    return f"{sign}{integer}.{str(fraction).rjust(decimals, '0')}"


def nearest_fixed(text):
    value = Fraction(text)
    magnitude = abs(value) * SCALE
    raw = int(magnitude)
    if magnitude - raw >= Fraction(1, 2):
        raw += 1
    if value < 0:
        return max(-raw, MIN)
    return min(raw, MAX)


def main():
    rng = random.Random(20240508)

    with open("mt19937_69069.txt", "w") as out:
        out.write("# seed, then the first 1300 outputs (two state regenerations and more)\n")
        for seed in (1, 4357, 19650218, 0xFFFFFFFF):
            out.write(f"seed {seed}\n")
            out.write(" ".join(str(v) for v in mt_outputs(seed, 1300)) + "\n")

    raws = [0, 1, -1, SCALE, -SCALE, SCALE // 3, -(SCALE // 3), SCALE // 2, 3 * SCALE // 2, -3 * SCALE // 2,
            SCALE // 4, SCALE - 1, 9 * SCALE + SCALE - 1, MIN, MAX, MIN + 1, 0x3243F6A89, 0x2B7E15163,
            0x19999999, 0x1999999A, 2 ** 31, 2 ** 31 - 1, 2 ** 31 + 1]
    raws += [rng.randrange(MIN, MAX + 1) for _ in range(60)]
    raws += [rng.randrange(-100 * SCALE, 100 * SCALE) for _ in range(60)]
    with open("fixed_text.txt", "w") as out:
        out.write("# raw value, decimals, text\n")
        for raw in raws:
            for decimals in (-1, 0, 1, 2, 3, 6, 9, 10, 20, 31, 32, 33, 40):
                out.write(f"{raw} {decimals} {fixed_text(raw, decimals)}\n")

    texts = ["0", "1", "0.5", "0.1", "-0.1", "3.14159265358979323846", "2147483647.99999999999",
             "-2147483647.99999999999", "2147483647.9999999998835846", "0.00000000011641532182693481445312",
             "0.000000000116415321826934814453125", "0.000000000116415321826934814453126",
             "-0.000000000116415321826934814453125", "1." + "9" * 60, "12345.678901234567890123456789"]
    for _ in range(300):
        integer = rng.randrange(0, 2 ** 31)
        digits = "".join(rng.choice("0123456789") for _ in range(rng.randrange(1, 40)))
        sign = rng.choice(["", "-"])
        texts.append(f"{sign}{integer}.{digits}")
    with open("fixed_parse.txt", "w") as out:
        out.write("# text, raw value of the nearest fixed value\n")
        for text in texts:
            out.write(f"{text} {nearest_fixed(text)}\n")


if __name__ == "__main__":
    main()
