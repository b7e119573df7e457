#!/bin/sh
# Runs tarsel-convert on the fixture catalogue and on broken inputs:
#   convert_cli_test.sh TARSEL_CONVERT FIXTURE_DIR MAN_PAGE
set -u
tool=$1
fixtures=$2
man_page=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$tool" --help | grep -q '^usage: tarsel-convert' || fail "--help"
[ "$("$tool" --version)" = "tarsel-convert 0.1.0" ] || fail "--version"
# --help and the manual page describe the same options.
help_options=$("$tool" --help | grep -o -- '--[a-z][a-z-]*' | sort -u)
man_options=$(sed 's/\\-/-/g' "$man_page" | grep -o -- '--[a-z][a-z-]*' | sort -u)
[ "$help_options" = "$man_options" ] || fail "--help and the manual page differ: $(echo "$help_options" "$man_options" | tr ' ' '\n' | sort | uniq -u)"

cp "$fixtures/TARSEL.DBF" "$fixtures/TARSEL.DBT" "$dir/"
cd "$dir" || exit 1

"$tool" TARSEL.DBF --delimited || fail "delimited conversion"
[ "$(tr -cd '\n' <DATABASE.DEL | wc -c)" -eq 60 ] || fail "60 delimited lines"
[ "$(tail -c 3 DATABASE.DEL | od -An -tx1 | tr -d ' \n')" = "0d0a1a" ] || fail "CR LF then 1Ah"
"$tool" TARSEL.DBF --delimited -o - | cmp -s - DATABASE.DEL || fail "-o - writes the same bytes to standard output"
# A device or FIFO named with -o is written in place, never replaced.
mkfifo pipe
cat pipe >from_pipe.csv &
"$tool" TARSEL.DBF --csv -o pipe || fail "csv into a FIFO"
wait
[ -p pipe ] || fail "the FIFO was replaced"
"$tool" TARSEL.DBF --csv | cmp -s - from_pipe.csv || fail "the FIFO got the CSV"
"$tool" TARSEL.DBF --csv -o /dev/full 2>err && fail "a full device accepted"
grep -q 'cannot write /dev/full: disk full' err || fail "full device message: $(cat err)"
[ -c /dev/full ] || fail "/dev/full replaced"

"$tool" tarsel.dbf --columnar --library -o out.col || fail "columnar conversion"
lines=$(tr -cd '\n' <out.col | wc -c)
[ "$lines" -gt 0 ] && [ "$lines" -lt 60 ] || fail "library records only ($lines)"

# The same bytes as a second run into another name.
"$tool" TARSEL.DBF --columnar --library -o again.col && cmp -s out.col again.col || fail "repeatable"

"$tool" MISSING.DBF --columnar 2>err && fail "missing table accepted"
grep -q 'cannot open table MISSING.DBF' err || fail "missing table message: $(cat err)"

head -c 40 TARSEL.DBF >BROKEN.DBF
"$tool" BROKEN.DBF --columnar -o broken.col 2>err && fail "damaged table accepted"
grep -q 'BROKEN.DBF is damaged' err || fail "damaged table message: $(cat err)"
[ ! -e broken.col ] || fail "no output for a table that cannot be read"

# A version byte that is not read here is named, never called damaged.
{ printf '\007'; tail -c +2 TARSEL.DBF; } >OLD.DBF
"$tool" OLD.DBF --csv 2>err && fail "version 07h accepted"
grep -q 'version byte 07h (Visual Objects) is not supported' err || fail "unsupported version: $(cat err)"
grep -q damaged err && fail "unsupported version called damaged"

# Without its memo file a table converts in the forms that leave memos out.
cp TARSEL.DBF NOMEMO.DBF
"$tool" NOMEMO.DBF --columnar -o nomemo.col || fail "columnar without the memo file"
"$tool" NOMEMO.DBF --csv --no-memos >nomemo.csv || fail "--no-memos without the memo file"
head -1 nomemo.csv | grep -q DESCRIPTIO && fail "--no-memos leaves the memo column out"
"$tool" NOMEMO.DBF --csv -o nomemo2.csv 2>err && fail "csv with a missing memo file accepted"
grep -q 'memo file NOMEMO.DBT is missing' err || fail "missing memo message: $(cat err)"
[ ! -e nomemo2.csv ] || fail "no csv written without the memo file"

# The memo file is found whatever the case of its name; paths as typed.
mkdir sub && cp TARSEL.DBF sub/agencias.dbf && cp TARSEL.DBT sub/AGENCIAS.DBT
"$tool" sub/agencias.dbf --csv -o agencias.csv || fail "memo file in another case"
"$tool" TARSEL.DBF --csv -o tarsel.csv && cmp -s agencias.csv tarsel.csv || fail "same CSV from either name"
"$tool" sub/nothere.dbf --csv 2>err; grep -q 'sub/nothere.dbf' err || fail "host path as typed: $(cat err)"

# CSV: to standard output by default, CR LF, memos, no 1Ah; --lf.
"$tool" TARSEL.DBF --csv >stdout.csv && cmp -s stdout.csv tarsel.csv || fail "csv to standard output"
[ "$(head -c 200 tarsel.csv | tr -cd '\r' | wc -c)" -ge 1 ] || fail "CR LF lines"
tail -c 1 tarsel.csv | od -An -tx1 | grep -q 1a && fail "1Ah at the end of the CSV"
[ "$("$tool" TARSEL.DBF --csv --lf | head -1 | tail -c 2 | od -An -tx1 | tr -d ' \n')" != 0d0a ] || fail "--lf"
[ "$(head -1 tarsel.csv | tail -c 2 | od -An -tx1 | tr -d ' \n')" = 0d0a ] || fail "CR LF header line"
head -1 tarsel.csv | grep -q ',_deleted' || fail "_deleted column"

# Output goes through a temporary file: a failed run keeps the old file.
echo old >kept.csv
chmod 000 TARSEL.DBT 2>/dev/null
if [ "$(id -u)" -ne 0 ]; then
  "$tool" TARSEL.DBF --csv -o kept.csv 2>/dev/null && fail "unreadable memo file accepted"
  [ "$(cat kept.csv)" = old ] || fail "old output kept"
fi
chmod 644 TARSEL.DBT

# --check: 0 clean, 1 damaged, 2 bad command line.
"$tool" TARSEL.DBF --check >report || fail "clean table: exit 0 ($(cat report))"
grep -q 'no damage found in 60 records' report || fail "clean report: $(cat report)"
head -c 5000 TARSEL.DBF >CUT.DBF
cp TARSEL.DBT CUT.DBT
"$tool" CUT.DBF --check >report; [ $? -eq 1 ] || fail "cut table: exit 1"
grep -q 'table cut short' report || fail "cut report: $(cat report)"
"$tool" CUT.DBF --csv -o cut.csv 2>err; [ $? -eq 1 ] || fail "conversion of a cut table: exit 1"
grep -q 'records could not be read' err || fail "conversion names the records not read: $(cat err)"
[ "$(wc -l <cut.csv)" -gt 1 ] || fail "cut table converted as far as it is whole"
"$tool" CUT.DBF --columnar -o cut.col 2>err; [ $? -eq 1 ] || fail "columnar conversion of a cut table: exit 1"
grep -q 'CUT.DBF is cut short: 47 of its 60 records could not be read' err || fail "cut columnar: $(cat err)"
[ "$(tr -cd '\n' <cut.col | wc -c)" -eq 13 ] || fail "the cut table's 13 whole records"
[ "$(tail -c 3 cut.col | od -An -tx1 | tr -d ' \n')" = 0d0a1a ] || fail "cut columnar ends in 1Ah"
# Without a line to write there is no end-of-file byte either.
header_length=$(od -An -tu2 -j8 -N2 TARSEL.DBF | tr -d ' ')
{ head -c 4 TARSEL.DBF; printf '\0\0\0\0'; tail -c +9 TARSEL.DBF | head -c $((header_length - 8)); } >EMPTY.DBF
"$tool" EMPTY.DBF --delimited -o empty.del || fail "delimited conversion of an empty table"
[ -f empty.del ] && [ ! -s empty.del ] || fail "an empty table gives an empty file"
"$tool" --check 2>/dev/null; [ $? -eq 2 ] || fail "--check without a table: exit 2"

# SQLite: one table, replaced only with --replace.
"$tool" TARSEL.DBF --sqlite cat.db || fail "sqlite"
[ "$(sqlite3 cat.db 'select count(*) from TARSEL')" = 60 ] || fail "60 rows in sqlite"
"$tool" TARSEL.DBF --sqlite cat.db 2>err && fail "existing table replaced without --replace"
grep -q -- '--replace' err || fail "existing table message: $(cat err)"
"$tool" TARSEL.DBF --sqlite cat.db --replace || fail "--replace"
[ "$(sqlite3 cat.db 'select count(*) from TARSEL')" = 60 ] || fail "60 rows after --replace"

# --fields chooses and orders the columns; --where chooses the records.
[ "$("$tool" TARSEL.DBF --csv --lf --fields disknum,Name | head -1)" = "DISKNUM,NAME,_deleted" ] || fail "--fields order"
"$tool" TARSEL.DBF --csv --fields NAME,NOPE 2>err; [ $? -eq 2 ] || fail "--fields with an unknown name: exit 2"
grep -q 'has no field NOPE' err || fail "--fields names the unknown field: $(cat err)"
"$tool" TARSEL.DBF --columnar --where 'DISKNUM <> 0' -o where.col && cmp -s where.col out.col || fail "--where as --library"
"$tool" TARSEL.DBF --csv --lf --fields NAME --where 'DISKNUM = 0 .AND. "E" $ UPPER(NAME)' >where.csv || fail "--where"
"$tool" TARSEL.DBF --csv --lf --fields NAME,DISKNUM,_deleted 2>/dev/null; [ $? -eq 2 ] || fail "_deleted is no field"
for bad in '"GAME $ NAME' 'NOSUCH <> 0' 'NAME + 1' 'NAME' 'DISKNUM <> 0 .AND.'; do
  "$tool" TARSEL.DBF --csv --where "$bad" >/dev/null 2>err; [ $? -eq 2 ] || fail "--where '$bad': exit 2"
  grep -q -- '--where' err || fail "--where '$bad': $(cat err)"
done
"$tool" TARSEL.DBF --csv --where '"GAME $ NAME' 2>&1 | grep -q 'at column 1' || fail "--where names the position"
# CSV for other locales and loaders.
"$tool" TARSEL.DBF --csv --delimiter ';' --bom --null '\N' --fields NAME,RELDATE >semi.csv || fail "CSV options"
[ "$(head -c 3 semi.csv | od -An -tx1 | tr -d ' \n')" = efbbbf ] || fail "--bom"
head -1 semi.csv | grep -q '^.*NAME;RELDATE;_deleted' || fail "--delimiter: $(head -1 semi.csv)"
grep -q ';\\N;' semi.csv || fail "--null for a blank date"
"$tool" TARSEL.DBF --csv --delimiter tab --fields NAME,VENDOR | head -1 | grep -q "$(printf 'NAME\tVENDOR')" || fail "--delimiter tab"
for bad in '--delimiter "' '--delimiter ab' '--jsonl --bom' '--sqlite x.db --null N' '--columnar --fields NAME' \
           '--check --where DISKNUM<>0' '--csv --schema'; do
  # shellcheck disable=SC2086
  "$tool" TARSEL.DBF $bad >/dev/null 2>&1; [ $? -eq 2 ] || fail "$bad: exit 2"
done
# --schema: the field list, as text or JSON, without the records (or the memo file).
"$tool" NOMEMO.DBF --schema >schema.txt || fail "--schema"
grep -q '^DESCRIPTIO  *M  *10  *0  *DESCRIPTIO  *TEXT  *string' schema.txt || fail "--schema text: $(cat schema.txt)"
"$tool" EMPTY.DBF --schema --jsonl | python3 -c 'import json,sys; d=json.load(sys.stdin); assert d["records"] == 0 and d["fields"][13]["sqlite"] == "INTEGER", d' ||
  fail "--schema --jsonl of an empty table"

"$tool" TARSEL.DBF 2>/dev/null; [ $? -eq 2 ] || fail "no form: exit 2"
"$tool" TARSEL.DBF --csv --encoding NO-SUCH-CODE-PAGE 2>/dev/null; [ $? -eq 2 ] || fail "unknown encoding: exit 2"
"$tool" TARSEL.DBF --columnar -o nodir/x.col 2>err && fail "missing output directory accepted"
# A bad option: one line and where the help is, not the whole help.
"$tool" TARSEL.DBF --bogus 2>err; [ $? -eq 2 ] || fail "bad option: exit 2"
[ "$(cat err)" = "tarsel-convert: unknown option --bogus
Try 'tarsel-convert --help'" ] || fail "bad option message: $(cat err)"
# A directory as the table or as the output is named so.
"$tool" . --csv 2>err && fail "a directory as the table accepted"
grep -q 'cannot open table .: is a directory' err || fail "directory table message: $(cat err)"
mkdir outdir
"$tool" TARSEL.DBF --columnar -o outdir 2>err && fail "a directory as the output accepted"
grep -q 'cannot create outdir: is a directory' err || fail "directory output message: $(cat err)"
# A read-only file system is not "access denied" (needs root for the mount).
if [ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null; then
  mkdir ro
  unshare -m sh -c "mount -t tmpfs -o ro none ro && \"$tool\" TARSEL.DBF --columnar -o ro/x.col" 2>err &&
    fail "a read-only file system accepted"
  grep -q 'cannot create ro/x.col: read-only file system' err || fail "read-only file system message: $(cat err)"
fi
echo "tarsel-convert: all checks passed"
