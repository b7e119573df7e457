#!/usr/bin/python3
"""tarsel-convert against an independent writer and reader of dBASE tables.

Tables are written by python3-dbf (dBASE III, FoxPro, Visual FoxPro) and, for
dBASE IV, which it cannot write, byte by byte here from the format; each in
its own code page, with memos, deleted records, blank dates and numbers. The
CSV and JSON Lines of tarsel-convert must hold the values python3-dbfread
reads, the CSV must read back the same through Python's csv module and
sqlite3's .import, and the --sqlite table must hold the same rows.

    convert_peers_test.py TARSEL_CONVERT
"""
import csv
import datetime
import decimal
import io
import json
import os
import shutil
import sqlite3
import struct
import subprocess
import sys
import tempfile

SKIP = 77


def ensure_peers():
    try:
        import dbf  # noqa: F401
        import dbfread  # noqa: F401
        return True
    except ImportError:
        pass
    if os.geteuid() != 0:
        print("python3-dbf and python3-dbfread are missing (scripts/setup installs them as root)")
        return False
    subprocess.run(["apt-get", "install", "-y", "-qq", "python3-dbf", "python3-dbfread"], check=True,
                   env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
    return True


TEXTS = ["plain", 'say "hi", then go', "two\r\nlines", "  leading blanks", ""]


def rows_for(kind):
    """Values of each record: name, price, count, day, flag, notes (+ the Visual FoxPro ones)."""
    rows = [
        ("Grüße ñ ©", 12.5, 3, datetime.date(1994, 7, 1), True, "memo: Grüße\r\nzweite Zeile"),
        ('say "hi", x', None, None, None, None, ""),
        ("two\r\nlines", -0.25, 0, datetime.date(2024, 2, 29), False, "x" * 1500),
        ("  leading", 1234.75, 99999, datetime.date(1901, 1, 1), True, "last"),
    ]
    if kind == "vfp":
        rows = [r + (n, decimal.Decimal("12.3400") * n, datetime.datetime(2021, 3, 4, 5, 6, n), n / 4)
                for n, r in enumerate(rows, 1)]
    return rows


def write_with_dbf(path, kind, codepage, texts):
    import dbf
    fields = "NAME C(20); PRICE N(9,2); COUNT N(6,0); DAY D; FLAG L; NOTES M"
    if kind == "vfp":
        fields += "; NUM I; MONEY Y; STAMP T; DBL B"
    table = dbf.Table(path, fields, dbf_type=kind, codepage=codepage)
    table.open(dbf.READ_WRITE)
    for row in rows_for(kind):
        row = (texts(row[0]),) + row[1:5] + (texts(row[5]),) + row[6:]
        table.append(row)
    dbf.delete(table[1])
    table.close()


def write_dbase4(path):
    """A dBASE IV table (8Bh) with its memo file of length-prefixed memos, code page 850 (02h)."""
    fields = [("NAME", "C", 20, 0), ("PRICE", "N", 9, 2), ("COUNT", "F", 6, 0), ("DAY", "D", 8, 0),
              ("FLAG", "L", 1, 0), ("NOTES", "M", 10, 0)]
    block = 512
    memo = bytearray(block)
    records = []
    for n, (name, price, count, day, flag, notes) in enumerate(rows_for("db4")):
        pointer = b" " * 10
        if notes:
            at = len(memo) // block
            data = notes.encode("cp850")
            entry = b"\xff\xff\x08\x00" + struct.pack("<I", len(data) + 8) + data
            memo += entry + b"\0" * (-len(entry) % block)
            pointer = b"%10d" % at
        record = b"*" if n == 1 else b" "
        record += name.encode("cp850").ljust(20)[:20]
        record += (b"%9.2f" % price) if price is not None else b" " * 9
        record += (b"%6d" % count) if count is not None else b" " * 6
        record += day.strftime("%Y%m%d").encode() if day else b" " * 8
        record += b"?" if flag is None else (b"T" if flag else b"F")
        record += pointer
        records.append(record)
    memo[0:4] = struct.pack("<I", len(memo) // block)
    memo[20:22] = struct.pack("<H", block)
    record_length = 1 + sum(f[2] for f in fields)
    header = bytearray(32)
    header[0] = 0x8B
    header[1:4] = bytes([124, 5, 6])
    header[4:8] = struct.pack("<I", len(records))
    header[8:10] = struct.pack("<H", 32 + 32 * len(fields) + 1)
    header[10:12] = struct.pack("<H", record_length)
    header[29] = 0x02
    for name, kind, length, decimals in fields:
        d = bytearray(32)
        d[0:len(name)] = name.encode()
        d[11] = ord(kind)
        d[16] = length
        d[17] = decimals
        header += d
    header += b"\x0d"
    with open(path + ".dbf", "wb") as f:
        f.write(bytes(header) + b"".join(records) + b"\x1a")
    memo_path = os.path.join(os.path.dirname(path), os.path.basename(path).upper() + ".DBT")
    with open(memo_path, "wb") as f:  # the memo file in another case than the table
        f.write(bytes(memo))


def run(tool, *args):
    r = subprocess.run([tool, *args], capture_output=True)
    if r.returncode != 0:
        raise AssertionError("tarsel-convert %s: exit %d: %s" % (" ".join(args), r.returncode, r.stderr.decode()))
    return r.stdout


def same_number(ours, theirs):
    if theirs is None:
        return ours in ("", None)
    return ours not in ("", None) and abs(float(ours) - float(theirs)) < 1e-9


def text_of(value):
    """A value as the CSV writes it."""
    if value is None:
        return ""
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, datetime.datetime):
        return value.strftime("%Y-%m-%d %H:%M:%S")
    if isinstance(value, datetime.date):
        return value.isoformat()
    return str(value)


def check_value(where, ours, theirs, typed):
    if isinstance(theirs, (int, float, decimal.Decimal)) and not isinstance(theirs, bool):
        ok = same_number(ours, theirs) and (not typed or isinstance(ours, (int, float)))
    elif isinstance(theirs, str) or theirs is None and isinstance(ours, str):
        # dbfread strips leading blanks of character fields as well; an empty memo is None there.
        # It reads a dBASE IV memo's length as that of its text alone, where the length counts
        # the 8 bytes before the text too, so 8 bytes of the block's zero fill come with the text.
        ok = isinstance(ours, str) and ours.strip() == (theirs or "").rstrip("\0").strip()
    elif typed:
        ok = ours == (text_of(theirs) if isinstance(theirs, datetime.date) else theirs)
    else:
        ok = ours == text_of(theirs)
    if not ok:
        raise AssertionError("%s: tarsel-convert %r, dbfread %r" % (where, ours, theirs))


def reader_rows(path):
    import dbfread
    table = dbfread.DBF(path, load=True)
    return table.field_names, [dict(r) for r in table.records], [dict(r) for r in table.deleted]


def compare(name, names, records, deleted, rows, typed):
    names = [n for n in names if n != "_NULLFLAGS"]
    ours_live = [r for r in rows if r["_deleted"] in ("false", False)]
    ours_deleted = [r for r in rows if r["_deleted"] in ("true", True)]
    if len(ours_live) != len(records) or len(ours_deleted) != len(deleted):
        raise AssertionError("%s: %d+%d records, dbfread %d+%d" % (name, len(ours_live), len(ours_deleted),
                                                                   len(records), len(deleted)))
    for ours, theirs in list(zip(ours_live, records)) + list(zip(ours_deleted, deleted)):
        if list(ours)[:-1] != names:
            raise AssertionError("%s: columns %s, dbfread %s" % (name, list(ours), names))
        for field in names:
            check_value("%s %s" % (name, field), ours[field], theirs[field], typed)


def check_table(tool, work, name, path):
    names, records, deleted = reader_rows(path)
    csv_bytes = run(tool, path, "--csv")
    if b"\x1a" in csv_bytes or not csv_bytes.endswith(b"\r\n"):
        raise AssertionError("%s: CSV ends in CR LF, without 1Ah" % name)
    csv_rows = list(csv.DictReader(io.StringIO(csv_bytes.decode("utf-8"), newline="")))
    compare(name + " (csv)", names, records, deleted, csv_rows, typed=False)
    json_rows = [json.loads(line) for line in run(tool, path, "--jsonl").decode("utf-8").splitlines()]
    compare(name + " (jsonl)", names, records, deleted, json_rows, typed=True)

    # The CSV read back by sqlite3's .import gives the same rows as Python's csv module.
    csv_path = os.path.join(work, name + ".csv")
    with open(csv_path, "wb") as f:
        f.write(csv_bytes)
    db = os.path.join(work, name + ".db")
    subprocess.run(["sqlite3", db, ".import --csv %s imported" % csv_path], check=True)
    con = sqlite3.connect(db)
    imported = con.execute("SELECT * FROM imported").fetchall()
    if [tuple(r.values()) for r in csv_rows] != imported:
        raise AssertionError("%s: sqlite3 .import reads other rows than the csv module" % name)

    # The --sqlite table holds the reader's rows too.
    run(tool, path, "--sqlite", db)
    table = os.path.splitext(os.path.basename(path))[0]
    cursor = con.execute('SELECT * FROM "%s"' % table)
    columns = [c[0] for c in cursor.description]
    rows = []
    for values in cursor.fetchall():
        row = dict(zip(columns, values))
        row["_deleted"] = bool(row["_deleted"])
        for field in names:
            if isinstance(records[0].get(field), bool) or field == "FLAG":
                row[field] = None if row[field] is None else bool(row[field])
        rows.append(row)
    compare(name + " (sqlite)", names, records, deleted, rows, typed=True)
    con.close()


def main():
    tool = os.path.abspath(sys.argv[1])
    if not ensure_peers():
        return SKIP
    work = tempfile.mkdtemp()
    try:
        tables = []
        for kind, codepage in [("db3", "cp437"), ("db3", "cp850"), ("db3", "cp866"), ("fp", "cp1252"),
                               ("fp", "cp852"), ("vfp", "cp1252"), ("vfp", "cp1251")]:
            name = "%s_%s" % (kind, codepage)
            cyrillic = codepage in ("cp866", "cp1251")
            texts = (lambda s: s.replace("Grüße ñ ©", "Привет").replace("Grüße", "Привет")) if cyrillic else (
                lambda s: s.replace("ñ ©", "ő ř") if codepage == "cp852" else s)
            if codepage == "cp437":
                texts = lambda s: s.replace("©", "½")  # noqa: E731
            write_with_dbf(os.path.join(work, name), kind, codepage, texts)
            tables.append((name, os.path.join(work, name + ".dbf")))
        write_dbase4(os.path.join(work, "db4_cp850"))
        tables.append(("db4_cp850", os.path.join(work, "db4_cp850.dbf")))
        for name, path in tables:
            check_table(tool, work, name, path)
            print("same values as dbfread: %s" % name)
    finally:
        shutil.rmtree(work)
    print("%d passed, 0 failed" % len(tables))
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except AssertionError as e:
        print("FAIL: %s" % e)
        sys.exit(1)
