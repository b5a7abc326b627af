#!/usr/bin/env python3
"""Writes the fuzzers' seed inputs into fuzz/corpus/.

repair_run seeds are one settings byte followed by a source file: bit 0 picks
the decimal-comma screen settings, bits 1-3 how small the pieces are that the
reader gets (0 = all at once, 1 = one byte, ...), bit 4 asks for the run's
details as the window does. number seeds are a double's
eight bytes followed by a line of fields.
"""
import pathlib
import struct

root = pathlib.Path(__file__).resolve().parent
repo = root.parent


def settings(comma=False, chunk=0, details=False):
    return bytes([(1 if comma else 0) | (chunk << 1) | (0x10 if details else 0)])


def write(folder, name, data):
    path = root / "corpus" / folder / name
    path.write_bytes(data)
    assert len(data) < 10 * 1024, name


HEADER = (
    "Key Number,1042,Name,Seed\r\n"
    "Test Date,06/15/2020,Start Time,10:30:00\r\n"
    "Exercise,Leg Press,Mode,Isotonic\r\n"
    "Sample Rate,50 Hz\r\n"
    "Rep #, L-R Peak PWR Pwr\r\n"
)
DATA_HEADER = "DateTime, Left Force, Left Position\r\n"


def sample(t, lpos, lpow, rpos, rpow):
    return (f"{t:.4f}, 10.0, {lpos:.4f}, 0.1, {lpow:.1f}, "
            f"11.0, {rpos:.4f}, 0.2, {rpow:.1f}, 0.01, -0.02\r\n")


# The sample file's head: its rep lines and the first data lines, as is, and
# every fourth of its first 240 data lines, which still closes reps.
lines = (repo / "examples" / "sample.csv").read_bytes().split(b"\n")
data_start = next(i for i, l in enumerate(lines) if l.startswith(b"DateTime")) + 1
head = b"\n".join(lines[: data_start + 40]) + b"\n"
thinned = b"\n".join(lines[:data_start] + lines[data_start:data_start + 240:4]) + b"\n"
write("repair_run", "sample_head", settings() + head)
write("repair_run", "sample_head_details", settings(details=True) + head)
write("repair_run", "sample_thinned", settings(comma=True, chunk=3) + thinned)

# Refusals: no "Key Number", a translated file, an empty file.
write("repair_run", "refused_format", settings() + b"Name,Nobody\r\n1,2\r\n")
write("repair_run", "refused_translated", settings() + b"Key Number,7,Translated\r\n")
write("repair_run", "empty", settings())

# The smallest repair: no rep lines, one rep closed on each side (rise to 0.5,
# fall to 0.3 closes it with the peak of power 900).
minimal = HEADER + "\r\n" + DATA_HEADER + "".join(
    sample(1600000000 + i * 0.02, p, w, p, w / 2)
    for i, (p, w) in enumerate([(0.0, 0), (0.5, 900), (0.3, 200), (0.0, 0)]))
write("repair_run", "minimal", settings() + minimal.encode())

# Rep lines, a zero record line in the data, LF only, a lone CR, Ctrl-Z.
reps = "".join(f"{g}, 900.1, 850.2, 0.5, 0.4, 1.1, -1.0, 800.0, 700.0, "
               f"1600000001.000, 1600000002.000{', 0.0' * 10}, 350.5, 300.5, 0.25, 0.3\n"
               for g in (1, 2, 3))
mixed = (HEADER.replace("\r\n", "\n") + reps + "0\n" + DATA_HEADER.replace("\r\n", "\n")
         + sample(1600000000, 0.0, 0, 0.0, 0) + "12.5, 1, 2\n\n"
         + sample(1600000000.04, 0.6, 500, 0.1, 100).replace("\r\n", "\r\r\n")
         + sample(1600000000.06, 0.2, 300, 0.6, 50)
         + sample(1600000000.08, 0.1, 100, 0.1, 700) + "\x1a" + "ignored\n")
write("repair_run", "reps_mixed_breaks", settings(chunk=2) + mixed.encode())

# A rep number beyond the table ends the run.
write("repair_run", "rep_limit",
      settings(comma=True) + (HEADER + "100, 1.0\r\n0\r\n" + DATA_HEADER).encode())

# Reps up to the table's limit and one past it: each rise to position 1 and
# the empty line after it (a zero record, position 0) close a rep on both sides.
def closing_reps(count):
    rep = "1600000000.5 0 1 0 9 0 1 0 8\n\n"
    return (HEADER + "0\r\n" + DATA_HEADER + rep * count).encode()


write("repair_run", "reps_at_limit", settings(chunk=6, details=True) + closing_reps(99))
write("repair_run", "reps_over_limit", settings(chunk=7) + closing_reps(100))

# Numbers: bit patterns from the formatting vectors and lines of fields.
def number(value, line):
    return struct.pack("<d", value) + line.encode()


write("number", "halves", number(2.25, ", 2.25, -2.25, -0.04, 0.00005, 1608336000.00035"))
write("number", "rep_line", number(1592217000.96, "3, 906.7, -1.0256, 1.2.3,4 12-3 -.5 5. -0"))
write("number", "large", number(1.5e18, " 999999999999999999.5 " + "9" * 330 + ".5"))
write("number", "tiny", number(5e-324, "0." + "0" * 330 + "247, -0.0000001"))
write("number", "nan_payload", struct.pack("<Q", 0x7FF8000000000001) + b"abc 12, 2147483648")
write("number", "negative_zero", number(-0.0, "-0, -0.0, 0000000000002147483647"))
write("number", "infinity", number(float("-inf"), "\xff\x00-\t-5\r\n"))
