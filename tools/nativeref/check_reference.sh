#!/usr/bin/env bash
# check_reference.sh REFERENCE: the generated reference lists the groups and
# the extensions, and every entry carries its operation's name, slots and form.
set -euo pipefail
reference=$1
fail() { echo "FAILED: $*" >&2; exit 1; }

# Plain handlers, members of a form family, composed handlers, extensions.
while IFS= read -r line; do
  grep -qxF -- "$line" "$reference" || fail "missing line: $line"
done <<'LINES'
## 8 String
| 62 | `append` | 2 | 0 |
| 63 | `append` | 2 | 1 |
| -127 | `characterNative<TUint16, CharFunctions::toLower>` | 1 | 0 |
| 18 | `find` | 3 | 2 |
## 38 Touch
## Extension 19 HTTP
## Extension 23 XML
| 26 | `createParser` | 2 | 2 |
| 27 | `createParser` | 2 | 1 |
LINES

# No entry without a name.
if grep -nE '^\| -?[0-9]+ \| (``)? ?\|' "$reference"; then fail "an entry without a name"; fi
rows=$(grep -cE '^\| -?[0-9]+ \| `[^`]+` \| [0-9]+ \| -?[0-9]+ \|$' "$reference")
all=$(grep -cE '^\| -?[0-9]+ \|' "$reference")
[ "$rows" = "$all" ] || fail "$((all - rows)) malformed entries"
echo "reference: passed"
