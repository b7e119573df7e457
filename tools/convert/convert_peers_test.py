#!/usr/bin/python3
"""tarsel-convert against an independent writer and reader of dBASE tables.

Tables are written by python3-dbf (dBASE III, FoxPro, Visual FoxPro) and, for
dBASE IV, which it cannot write, byte by byte here from the format; each in
its own code page, with memos, deleted records, blank dates and numbers. The
CSV and JSON Lines of tarsel-convert must hold the values python3-dbfread
reads, the CSV must read back the same through Python's csv module and
sqlite3's .import, and the --sqlite table must hold the same rows.

Then tables that the reader cannot read or that show a fault, written byte
by byte here from the format (dBASE 7, dBASE II, colliding field names, no
fields, a short record count, numbers that are not numbers, an unknown
language-driver byte, a 20-digit number): what Python's csv, json and
sqlite3 read back from the conversion must be the values written, and what
standard error says and the exit status must match the damage.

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


def field_bytes(kind, length, value):
    """A value of a classic field as a dBASE table stores it."""
    if kind == "C":
        return value.ljust(length)[:length] if isinstance(value, bytes) else value.encode("cp437").ljust(length)
    if kind == "N":
        return (b"%*s" % (length, value)) if isinstance(value, bytes) else b" " * length
    if kind == "L":
        return value
    raise ValueError(kind)


def write_level3(path, fields, records, version=0x03, language=0, count=None):
    """A dBASE III table: fields (name, type, length, decimals), records as lists of stored bytes."""
    record_length = 1 + sum(f[2] for f in fields)
    header = bytearray(32)
    header[0] = version
    header[1:4] = bytes([125, 1, 2])
    header[4:8] = struct.pack("<I", len(records) if count is None else count)
    header[8:10] = struct.pack("<H", 32 + 32 * len(fields) + 1)
    header[10:12] = struct.pack("<H", record_length)
    header[29] = language
    for name, kind, length, decimals in fields:
        d = bytearray(32)
        d[0:len(name)] = name.encode()
        d[11] = ord(kind)
        d[16] = length & 0xFF
        d[17] = (length >> 8) if kind == "C" else decimals
        header += d
    header += b"\x0d"
    body = b"".join(b" " + b"".join(r) for r in records)
    with open(path, "wb") as f:
        f.write(bytes(header) + body + b"\x1a")


def dbase7_long(n):
    return struct.pack(">I", (n & 0xFFFFFFFF) ^ 0x80000000)


def dbase7_double(d):
    bits = struct.unpack(">Q", struct.pack(">d", d))[0]
    bits = bits ^ 0xFFFFFFFFFFFFFFFF if bits >> 63 else bits | (1 << 63)
    return struct.pack(">Q", bits)


def dbase7_timestamp(t):
    """Milliseconds since the start of Julian day 0, as an O value."""
    day = t.date().toordinal() + 1721425  # Julian day number of the date
    ms = ((t.hour * 60 + t.minute) * 60 + t.second) * 1000 + t.microsecond // 1000
    return dbase7_double(day * 86400000.0 + ms)


DBASE7_ROWS = [
    {"TITLE": "Grüße aus Köln", "LONGTEXT": "long " * 59 + "end", "AMOUNT": "1234.50", "DAY": datetime.date(1999, 12, 31),
     "OK": True, "NOTES": "first memo\r\nsecond line", "ID": 1, "COUNTER": -7, "RATIO": 0.125,
     "STAMP": datetime.datetime(2002, 3, 4, 5, 6, 7, 250000)},
    {"TITLE": "", "LONGTEXT": "", "AMOUNT": None, "DAY": None, "OK": None, "NOTES": "",
     "ID": 2, "COUNTER": None, "RATIO": None, "STAMP": None},
    {"TITLE": "Ünïcode ½", "LONGTEXT": "x" * 300, "AMOUNT": "-0.25", "DAY": datetime.date(2024, 2, 29),
     "OK": False, "NOTES": "m" * 700, "ID": 3, "COUNTER": 2147483647, "RATIO": -1e-3,
     "STAMP": datetime.datetime(1970, 1, 1, 0, 0, 0)},
]


def write_dbase7(path):
    """A dBASE 7 table (8Ch) with the level-7 descriptors and its dBASE IV-style memo file, code page 1252."""
    fields = [("TITLE", "C", 20, 0), ("LONGTEXT", "C", 300, 0), ("AMOUNT", "N", 10, 2), ("DAY", "D", 8, 0),
              ("OK", "L", 1, 0), ("NOTES", "M", 10, 0), ("ID", "+", 4, 0), ("COUNTER", "I", 4, 0),
              ("RATIO", "O", 8, 0), ("STAMP", "@", 8, 0), ("PICTURE", "B", 10, 0)]
    block = 512
    memo = bytearray(block)
    records = []
    for n, row in enumerate(DBASE7_ROWS):
        pointer = b" " * 10
        if row["NOTES"]:
            at = len(memo) // block
            data = row["NOTES"].encode("cp1252")
            entry = b"\xff\xff\x08\x00" + struct.pack("<I", len(data) + 8) + data
            memo += entry + b"\0" * (-len(entry) % block)
            pointer = b"%10d" % at
        record = b"*" if n == 1 else b" "
        record += row["TITLE"].encode("cp1252").ljust(20)
        record += row["LONGTEXT"].encode("cp1252").ljust(300)
        record += b"%10s" % row["AMOUNT"].encode() if row["AMOUNT"] else b" " * 10
        record += row["DAY"].strftime("%Y%m%d").encode() if row["DAY"] else b" " * 8
        record += b"?" if row["OK"] is None else (b"T" if row["OK"] else b"F")
        record += pointer
        record += dbase7_long(row["ID"])
        record += b"\0" * 4 if row["COUNTER"] is None else dbase7_long(row["COUNTER"])
        record += b"\0" * 8 if row["RATIO"] is None else dbase7_double(row["RATIO"])
        record += b"\0" * 8 if row["STAMP"] is None else dbase7_timestamp(row["STAMP"])
        record += b" " * 10
        records.append(record)
    memo[0:4] = struct.pack("<I", len(memo) // block)
    memo[20:22] = struct.pack("<H", block)
    header = bytearray(68)
    header[0] = 0x8C
    header[1:4] = bytes([124, 5, 6])
    header[4:8] = struct.pack("<I", len(records))
    properties = struct.pack("<HHHH", 0, 0, 0, 14) + b"\0" * 6  # an empty field properties block
    header[8:10] = struct.pack("<H", 68 + 48 * len(fields) + 1 + len(properties))
    header[10:12] = struct.pack("<H", 1 + sum(f[2] for f in fields))
    header[29] = 0x03  # code page 1252
    header[32:39] = b"DBWINUS0"[:7]
    for name, kind, length, decimals in fields:
        d = bytearray(48)
        d[0:len(name)] = name.encode()
        d[32] = ord(kind)
        d[33] = length & 0xFF
        d[34] = (length >> 8) if kind == "C" else decimals
        header += d
    header += b"\x0d" + properties
    with open(path + ".dbf", "wb") as f:
        f.write(bytes(header) + b"".join(records) + b"\x1a")
    with open(path + ".dbt", "wb") as f:
        f.write(bytes(memo))


DBASE2_ROWS = [("ALPHA", " 12.50", "T"), ("", "      ", "?"), ("ZETA  DOS", "-99.99", "F")]


def write_dbase2(path):
    """A dBASE II table (02h): a 16-bit count, 16-byte descriptors, records after byte 521."""
    fields = [("NAME", "C", 10, 0), ("PRICE", "N", 6, 2), ("PAID", "L", 1, 0)]
    header = bytearray(8)
    header[0] = 0x02
    header[1:3] = struct.pack("<H", len(DBASE2_ROWS))
    header[3:6] = bytes([7, 14, 84])  # 07/14/84
    header[6:8] = struct.pack("<H", 1 + sum(f[2] for f in fields))
    offset = 1
    for name, kind, length, decimals in fields:
        d = bytearray(16)
        d[0:len(name)] = name.encode()
        d[11] = ord(kind)
        d[12] = length
        d[13:15] = struct.pack("<H", offset)
        d[15] = decimals
        header += d
        offset += length
    header += b"\x0d"
    header += b"\0" * (521 - len(header))
    body = b"".join((b"*" if n == 1 else b" ") + r[0].encode().ljust(10) + r[1].encode() + r[2].encode()
                    for n, r in enumerate(DBASE2_ROWS))
    with open(path, "wb") as f:
        f.write(bytes(header) + body + b"\x1a")


def convert(tool, *args):
    r = subprocess.run([tool, *args], capture_output=True)
    return r.returncode, r.stdout, r.stderr.decode()


def read_back(tool, work, path):
    """The table's rows as Python's csv, json and sqlite3 read the conversions back."""
    code, out, err = convert(tool, path, "--csv")
    csv_rows = list(csv.DictReader(io.StringIO(out.decode("utf-8"), newline="")))
    json_rows = [json.loads(line) for line in convert(tool, path, "--jsonl")[1].decode("utf-8").splitlines()]
    db = os.path.join(work, "read_back.db")
    if os.path.exists(db):
        os.remove(db)
    convert(tool, path, "--sqlite", db)
    sql_rows = []
    if os.path.exists(db):
        con = sqlite3.connect(db)
        cursor = con.execute('SELECT * FROM "%s"' % os.path.splitext(os.path.basename(path))[0])
        columns = [c[0] for c in cursor.description]
        sql_rows = [dict(zip(columns, r)) for r in cursor.fetchall()]
        con.close()
    return code, err, csv_rows, json_rows, sql_rows


def expect(what, ok, detail=""):
    if not ok:
        raise AssertionError("%s %s" % (what, detail))


def check_dbase7(tool, work):
    path = os.path.join(work, "level7")
    write_dbase7(path)
    code, err, csv_rows, json_rows, sql_rows = read_back(tool, work, path + ".dbf")
    expect("dBASE 7: exit 0", code == 0, err)
    expect("dBASE 7: binary memo left out", "field PICTURE (type B) is left out" in err, err)
    for n, want in enumerate(DBASE7_ROWS):
        for form, row in (("csv", csv_rows[n]), ("jsonl", json_rows[n]), ("sqlite", sql_rows[n])):
            for field, value in want.items():
                got = row[field]
                if isinstance(value, datetime.datetime):
                    value = value.strftime("%Y-%m-%d %H:%M:%S") + (".%03d" % (value.microsecond // 1000)
                                                                    if value.microsecond else "")
                if value is None:
                    ok = got == ("" if form == "csv" else None)
                elif field in ("AMOUNT", "RATIO"):
                    ok = same_number(got, value)
                elif isinstance(value, bool):
                    ok = got == text_of(value) if form == "csv" else bool(got) == value
                elif form == "csv" or isinstance(value, datetime.date):
                    ok = got == text_of(value)
                else:
                    ok = got == value
                expect("dBASE 7 %s record %d %s:" % (form, n + 1, field), ok, "%r, written %r" % (got, value))
    code, out, err = convert(tool, path + ".dbf", "--jsonl", "--fields", "title,Counter",
                             "--where", '"second" $ NOTES .OR. COUNTER > 1000')
    rows = [json.loads(line) for line in out.decode().splitlines()]
    expect("dBASE 7 --fields and --where on a memo and a long",
           code == 0 and [list(r) for r in rows] == [["TITLE", "COUNTER", "_deleted"]] * 2 and
           [r["COUNTER"] for r in rows] == [-7, 2147483647], (out, err))
    code, report, _ = convert(tool, path + ".dbf", "--check")
    expect("dBASE 7 --check clean", code == 0 and b"no damage found in 3 records" in report, report)
    code, schema, _ = convert(tool, path + ".dbf", "--schema", "--jsonl")
    fields = {f["name"]: f for f in json.loads(schema)["fields"]}
    expect("dBASE 7 --schema", fields["COUNTER"]["type"] == "I" and fields["COUNTER"]["sqlite"] == "INTEGER" and
           fields["STAMP"]["json"] == "string" and fields["LONGTEXT"]["length"] == 300 and
           fields["PICTURE"]["column"] is None, schema)


def check_dbase2(tool, work):
    path = os.path.join(work, "old2.dbf")
    write_dbase2(path)
    code, err, csv_rows, json_rows, sql_rows = read_back(tool, work, path)
    expect("dBASE II: exit 0", code == 0, err)
    want = [("ALPHA", 12.5, True, False), ("", None, None, True), ("ZETA  DOS", -99.99, False, False)]
    for n, (name, price, paid, deleted) in enumerate(want):
        expect("dBASE II csv %d" % n, csv_rows[n]["NAME"] == name and same_number(csv_rows[n]["PRICE"], price) and
               csv_rows[n]["PAID"] == text_of(paid) and csv_rows[n]["_deleted"] == text_of(deleted), csv_rows[n])
        for row in (json_rows[n], sql_rows[n]):
            expect("dBASE II %d" % n, row["NAME"] == name and same_number(row["PRICE"], price) and
                   (row["PAID"] is None if paid is None else bool(row["PAID"]) == paid) and
                   bool(row["_deleted"]) == deleted, row)
    code, report, _ = convert(tool, path, "--check")
    expect("dBASE II --check clean", code == 0 and b"no damage found in 3 records" in report, report)


def check_faults(tool, work):
    # Colliding names: unique in every form, compared without case, _DELETED giving way to _deleted.
    path = os.path.join(work, "points.dbf")
    write_level3(path, [("POINT_ID", "C", 4, 0), ("POINT_ID", "C", 4, 0), ("point_id_2", "C", 4, 0),
                        ("_DELETED", "C", 4, 0)], [[b"a   ", b"b   ", b"c   ", b"d   "]])
    code, err, csv_rows, json_rows, sql_rows = read_back(tool, work, path)
    names = ["POINT_ID", "POINT_ID_3", "point_id_2", "_DELETED_2", "_deleted"]
    for form, rows in (("csv", csv_rows), ("jsonl", json_rows), ("sqlite", sql_rows)):
        expect("colliding names (%s)" % form, rows and list(rows[0]) == names, rows)
        expect("colliding values (%s)" % form, [rows[0][n] for n in names[:4]] == ["a", "b", "c", "d"], rows)
    expect("renamed once", err.count("POINT_ID as POINT_ID_3") == 1 and "_DELETED as _DELETED_2" in err, err)

    # A failed --sqlite leaves no database file it created (SQLite refuses a table named sqlite_...).
    db = os.path.join(work, "never.db")
    reserved = os.path.join(work, "sqlite_points.dbf")
    shutil.copy(path, reserved)
    code, _, err = convert(tool, reserved, "--sqlite", db)
    expect("sqlite of a table SQLite refuses fails", code == 1 and "sqlite_points" in err, err)
    expect("no database file left", not os.path.exists(db) and not os.path.exists(db + "-journal"))
    convert(tool, path, "--sqlite", db)
    code, _, err = convert(tool, reserved, "--sqlite", db)
    expect("a database that was there is kept", code == 1 and os.path.exists(db), err)

    # No fields: records without columns.
    path = os.path.join(work, "nofields.dbf")
    write_level3(path, [], [[], [], []])
    code, err, csv_rows, json_rows, sql_rows = read_back(tool, work, path)
    expect("no fields: exit 0", code == 0 and "has no fields" in err, err)
    for form, rows in (("csv", csv_rows), ("jsonl", json_rows), ("sqlite", sql_rows)):
        expect("no fields (%s)" % form, len(rows) == 3 and all(list(r) == ["_deleted"] for r in rows), rows)

    # A short record count, and numbers that are not numbers: said, exit 1, values as far as sound.
    path = os.path.join(work, "short.dbf")
    write_level3(path, [("N", "N", 5, 0)], [[b"    1"], [b"12abc"], [b"    3"], [b"    4"]], count=3)
    code, err, csv_rows, json_rows, sql_rows = read_back(tool, work, path)
    expect("short count and a bad number: exit 1", code == 1, err)
    expect("short count said", "the header counts 3 records, but the file holds 4" in err, err)
    expect("bad number said", "1 value not in dBASE form" in err and "record 2, field N" in err, err)
    for form, rows in (("csv", csv_rows), ("jsonl", json_rows), ("sqlite", sql_rows)):
        got = [r["N"] for r in rows]
        expect("short count values (%s)" % form, got in (["1", "", "3"], [1, None, 3]), got)
    code, _, err = convert(tool, path, "--columnar", "-o", os.path.join(work, "short.col"))
    expect("columnar of a bad number: exit 1", code == 1 and "written as blank values" in err and
           "record 2, field N" in err, err)

    # An unknown language-driver byte: said, and --encoding reads the texts.
    path = os.path.join(work, "utf8.dbf")
    write_level3(path, [("NAME", "C", 12, 0)], [["Grüße".encode("utf-8").ljust(12)]], language=0xEE)
    code, out, err = convert(tool, path, "--csv")
    expect("unknown language byte said", code == 0 and "language-driver byte EEh" in err and "--encoding" in err, err)
    code, out, err = convert(tool, path, "--csv", "--encoding", "UTF-8")
    expect("--encoding UTF-8", list(csv.DictReader(io.StringIO(out.decode(), newline="")))[0]["NAME"] == "Grüße", out)
    write_level3(path, [("NAME", "C", 4, 0)], [[b"a\x81b "]], language=0x03)  # 81h is no character of 1252
    code, out, err = convert(tool, path, "--csv")
    expect("undefined bytes counted", "1 byte of its texts not defined in its code page" in err, err)

    # A 20-digit number keeps its digits in every form.
    path = os.path.join(work, "big.dbf")
    write_level3(path, [("BIG", "N", 20, 0), ("SMALL", "N", 20, 0), ("MONEY", "N", 20, 2)],
                 [[b"12345678901234567890", b"                  42", b" 1234567890123456.78"]])
    code, err, csv_rows, json_rows, sql_rows = read_back(tool, work, path)
    expect("big numbers: exit 0", code == 0, err)
    expect("big csv", csv_rows[0]["BIG"] == "12345678901234567890" and
           csv_rows[0]["MONEY"] == "1234567890123456.78", csv_rows)
    expect("big json", json_rows[0]["BIG"] == 12345678901234567890, json_rows)
    jsonl = convert(tool, path, "--jsonl")[1]
    expect("big json digits", b"\"MONEY\":1234567890123456.78" in jsonl, jsonl)
    expect("big sqlite", sql_rows[0]["BIG"] == "12345678901234567890" and sql_rows[0]["SMALL"] == 42 and
           sql_rows[0]["MONEY"] == "1234567890123456.78", sql_rows)


def check_duckdb():
    try:
        import duckdb  # noqa: F401
    except ImportError:
        print("DuckDB is not installed (Debian has no package of it): read back by Python's csv, json and sqlite3")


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
        for name, check in (("dBASE 7", check_dbase7), ("dBASE II", check_dbase2), ("faults", check_faults)):
            check(tool, work)
            print("read back as written: %s" % name)
            tables.append((name, None))
        check_duckdb()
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
