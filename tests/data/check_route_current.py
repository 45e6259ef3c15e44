#!/usr/bin/python3
"""A route's legs sailed in a current, worked out on its own.

    check_route_current.py SPEED SET DRIFT ETD LEG...

Each LEG is five arguments: "gc" (a great circle) or "rl" (a rhumb line),
the minutes of the stay before the leg departs, then the latitude and the
longitude of the waypoint it arrives at; the first waypoint comes before
the legs as two arguments. So:

    check_route_current.py 8 45 1.5 2027-11-14T09:00:00 40 -60 gc 0 50 -10 rl 135 45 -5

Knots, the set in degrees, decimal degrees (north and east positive), and
the departure in UTC. On the sphere of one nautical mile per minute of arc,
a great circle's course along it comes from GeodSolve (a unit sphere, -e 1
0, its points every 1/400 of the leg), a rhumb line's one course and length
from RhumbSolve; the current triangle gives the speed made good there, the
time is Simpson's rule over the great circle's points or the length over
the one speed made good, and the times of day come from datetime. Prints
for each leg "leg MINUTES DEPARTURE ARRIVAL", the times of day as gcnav
writes them (YYYY-MM-DD HH:MMZ, the minute nearest, halves up), then
"total MINUTES ARRIVAL".
"""
import datetime
import math
import subprocess
import sys

NM_PER_RADIAN = 60 * 180 / math.pi
INTERVALS = 400  # Simpson's, even


def solve(program, args, lines):
    out = subprocess.run([program, "-e", "1", "0", "-p", "12"] + args,
                         input="".join(line + "\n" for line in lines),
                         capture_output=True, text=True, check=True).stdout
    return [list(map(float, line.split())) for line in out.splitlines()]


def made_good(speed, current, drift, course_deg):
    c = math.radians(course_deg)
    across = drift * math.sin(current - c)
    along = drift * math.cos(current - c)
    return math.sqrt(speed * speed - across * across) + along


def great_circle_hours(speed, current, drift, a, b):
    azi1, _, length = solve("GeodSolve", ["-i"], [f"{a[0]} {a[1]} {b[0]} {b[1]}"])[0]
    points = solve("GeodSolve", ["-L", str(a[0]), str(a[1]), str(azi1)],
                   [repr(length * i / INTERVALS) for i in range(INTERVALS + 1)])
    total = 0.0
    for i, (_, _, azi) in enumerate(points):
        weight = 1 if i in (0, INTERVALS) else (4 if i % 2 else 2)
        total += weight / made_good(speed, current, drift, azi)
    return total * (length / INTERVALS) / 3 * NM_PER_RADIAN


def rhumb_hours(speed, current, drift, a, b):
    azi, length = solve("RhumbSolve", ["-i"], [f"{a[0]} {a[1]} {b[0]} {b[1]}"])[0][:2]
    return length * NM_PER_RADIAN / made_good(speed, current, drift, azi)


def time_of_day(departure, minutes):
    whole = math.floor(minutes + 0.5)
    return (departure + datetime.timedelta(minutes=whole)).strftime("%Y-%m-%d %H:%MZ")


def main():
    speed, set_deg, drift = map(float, sys.argv[1:4])
    departure = datetime.datetime.fromisoformat(sys.argv[4])
    current = math.radians(set_deg)
    here = (float(sys.argv[5]), float(sys.argv[6]))
    rest = sys.argv[7:]
    minutes = 0.0
    for at in range(0, len(rest), 4):
        kind, stay, lat, lon = rest[at], float(rest[at + 1]), rest[at + 2], rest[at + 3]
        there = (float(lat), float(lon))
        minutes += stay
        sail = great_circle_hours if kind == "gc" else rhumb_hours
        leg = 60 * sail(speed, current, drift, here, there)
        print(f"leg {leg:.6f} {time_of_day(departure, minutes)} "
              f"{time_of_day(departure, minutes + leg)}")
        minutes += leg
        here = there
    print(f"total {minutes:.6f} {time_of_day(departure, minutes)}")


main()
