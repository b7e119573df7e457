#!/bin/sh
# Runs tarsel-convert on the fixture catalogue and on broken inputs:
#   convert_cli_test.sh TARSEL_CONVERT FIXTURE_DIR
set -u
tool=$1
fixtures=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$tool" --help | grep -q '^usage: tarsel-convert' || fail "--help"

cp "$fixtures/TARSEL.DBF" "$fixtures/TARSEL.DBT" "$dir/"
cd "$dir" || exit 1

"$tool" TARSEL.DBF --delimited || fail "delimited conversion"
[ "$(tr -cd '\n' <DATABASE.DEL | wc -c)" -eq 60 ] || fail "60 delimited lines"
[ "$(tail -c 3 DATABASE.DEL | od -An -tx1 | tr -d ' \n')" = "0d0a1a" ] || fail "CR LF then 1Ah"

"$tool" tarsel.dbf --columnar --library -o out.col || fail "columnar conversion"
lines=$(tr -cd '\n' <out.col | wc -c)
[ "$lines" -gt 0 ] && [ "$lines" -lt 60 ] || fail "library records only ($lines)"

# The same bytes as a second run into another name.
"$tool" TARSEL.DBF --columnar --library -o again.col && cmp -s out.col again.col || fail "repeatable"

"$tool" MISSING.DBF --columnar 2>err && fail "missing table accepted"
grep -q 'cannot open' err || fail "missing table message"

head -c 40 TARSEL.DBF >BROKEN.DBF
"$tool" BROKEN.DBF --columnar -o broken.col 2>err && fail "damaged table accepted"
grep -q 'damaged' err || fail "damaged table message: $(cat err)"

cp TARSEL.DBF NOMEMO.DBF
"$tool" NOMEMO.DBF --columnar -o nomemo.col 2>err && fail "missing memo file accepted"
grep -q 'NOMEMO.DBT' err || fail "missing memo message: $(cat err)"

"$tool" TARSEL.DBF 2>/dev/null; [ $? -eq 2 ] || fail "no form: exit 2"
"$tool" TARSEL.DBF --columnar -o nodir/x.col 2>err && fail "missing output directory accepted"
echo "tarsel-convert: all checks passed"
