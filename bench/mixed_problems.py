#!/usr/bin/env python3
"""A seeded file of mixed gcnav problems in many spellings, for checking that two
builds write the same bytes:

    python3 bench/mixed_problems.py SEED COUNT > mixed.txt
    OLD/gcnav mixed.txt | sha256sum; NEW/gcnav mixed.txt | sha256sum

Direct and inverse problems (with the spare line after each inverse one),
dotted angles with and without hemisphere letters, blanks, colons, garbage,
digit runs beyond 16 bits, and distances in decimal, hexadecimal and none."""
import random, sys
rng = random.Random(int(sys.argv[1]) if len(sys.argv) > 1 else 1)
n = int(sys.argv[2]) if len(sys.argv) > 2 else 20000
def angle(maxdeg, letters):
    d = rng.randint(0, maxdeg); m = rng.randint(0, 59); s = rng.randint(0, 59)
    r = rng.random()
    if r < 0.5: t = f"{d}.{m:02d}.{s:02d}"
    elif r < 0.7: t = f"{d}.{m}"
    elif r < 0.8: t = f"{d} {m} {s}"
    elif r < 0.85: t = f"{d}.{rng.randint(0,99999)}"
    elif r < 0.9: t = rng.choice(["", "abc", "-", "99999999.1", "1.2.3.4", "  -0.0.1"])
    else: t = f"{d}:{m}'{s}"
    if letters and rng.random() < 0.3: t += " " + rng.choice(letters)
    elif rng.random() < 0.2 and t: t = "-" + t
    return t
out = []
for i in range(n):
    lat = angle(90, "NSns"); 
    if lat == "": lat = "0"
    out.append(lat); out.append(angle(180, "EWew"))
    if rng.random() < 0.5:
        out.append(angle(360, "") or "0")
        out.append(rng.choice([f"{rng.uniform(0, 11000):.2f}", f"{rng.uniform(-100, 100):.3f}", "", "1e3", "0x1p4", "abc", "0.001", f"{rng.randint(0,30000)}"]))
    else:
        out.append("")
        out.append(angle(90, "NSns")); out.append(angle(180, "EWew"))
        out.append("")
eol = "\n"
sys.stdout.write(eol.join(out) + eol)
