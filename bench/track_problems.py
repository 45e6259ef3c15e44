#!/usr/bin/env python3
"""Seeded gcnav problems for counting instructions and comparing builds:

    python3 bench/track_problems.py direct SEED COUNT > direct.txt
    python3 bench/track_problems.py inverse SEED COUNT > inverse.txt
    valgrind --tool=callgrind --callgrind-out-file=/dev/null \\
        build/release/gcnav [--earth=wgs84] direct.txt > /dev/null

Direct problems sail any heading over distances from a cable to twice round
the earth, backwards too; inverse problems join two points anywhere, each
followed by the line the pause before its waypoint table reads."""
import random, sys

kind = sys.argv[1]
rng = random.Random(int(sys.argv[2]))
count = int(sys.argv[3])


def dotted(value, max_degrees):
    """An angle in the dotted degrees.minutes.seconds notation."""
    seconds = round(abs(value) * 3600)
    seconds = min(seconds, max_degrees * 3600)
    sign = "-" if value < 0 and seconds else ""
    return f"{sign}{seconds // 3600}.{seconds // 60 % 60:02d}.{seconds % 60:02d}"


def place():
    return [dotted(rng.uniform(-89.5, 89.5), 90), dotted(rng.uniform(-180, 180), 180)]


lines = []
for _ in range(count):
    if kind == "direct":
        u = rng.random()
        if u < 0.6:
            distance = rng.uniform(0.1, 10800)        # up to half the circumference
        elif u < 0.8:
            distance = rng.uniform(10800, 43200)      # past half, up to twice round
        else:
            distance = -rng.uniform(0.1, 21600)       # sailed backwards
        lines += place() + [dotted(rng.uniform(0, 360), 360), f"{distance:.2f}"]
    else:
        lines += place() + [""] + place() + [""]
sys.stdout.write("\n".join(lines) + "\n")
