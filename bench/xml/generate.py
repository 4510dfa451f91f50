#!/usr/bin/env python3
"""Writes an XML document of about SIZE megabytes (default 10) to FILE: a
catalogue of items with attributes in two namespaces, text, comments and the
white space of an indented file."""
import sys


def main():
    path = sys.argv[1]
    megabytes = float(sys.argv[2]) if len(sys.argv) > 2 else 10.0
    limit = int(megabytes * 1024 * 1024)
    with open(path, "w", encoding="utf-8") as out:
        out.write('<?xml version="1.0" encoding="UTF-8"?>\n')
        out.write('<catalog xmlns="urn:catalog" xmlns:m="urn:meta">\n')
        written, n = 0, 0
        while written < limit:
            item = (f'  <item id="{n}" m:kind="k{n % 7}">\n'
                    f'    <name>Item number {n} &amp; more</name>\n'
                    f'    <m:price currency="EUR">{n % 1000}.{n % 100:02d}</m:price>\n'
                    f'    <!-- item {n} -->\n'
                    f'  </item>\n')
            out.write(item)
            written += len(item)
            n += 1
        out.write('</catalog>\n')


if __name__ == "__main__":
    main()
