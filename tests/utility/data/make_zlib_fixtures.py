#!/usr/bin/env python3
"""Writes the zlib streams that the compression tests decode: data compressed
by Python's zlib module, an independent zlib user.

    python3 make_zlib_fixtures.py      (run in this directory)
"""
import zlib


def lines():
    # The same text as linesText() in CompressTest.cpp.
    return b"".join(b"line %d: the quick brown fox jumps over the lazy dog\n" % i for i in range(5000))


def write(name, data):
    with open(name, "wb") as f:
        f.write(data)


write("lines_level9.zlib", zlib.compress(lines(), 9))
write("lines_level1.zlib", zlib.compress(lines(), 1))
write("empty.zlib", zlib.compress(b""))
# A stream that needs a preset dictionary.
c = zlib.compressobj(6, zlib.DEFLATED, 15, 8, zlib.Z_DEFAULT_STRATEGY, zdict=b"quick brown fox")
write("needs_dictionary.zlib", c.compress(lines()[:1000]) + c.flush())
