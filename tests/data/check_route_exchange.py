#!/usr/bin/env python3
"""The routes gcnav hands to the bridge (--rtz and --nmea), against the tools
that read them and the report they go with.

    python3 check_route_exchange.py GCNAV EARTH SCRATCH

EARTH is sphere or wgs84; SCRATCH a directory to write into. For each case
of the table below gcnav runs with --rtz and --nmea, and:

  RTZ   xmllint validates it against the RTZ 1.0 schema; its waypoints have
        unique ids and names and longitudes in [-180, 180); they are the
        route's turning points as the report prints them (each problem's
        ends, a composite track's limit points, the crossings of
        --meridians), to the printed second; each leg's geometryType is the
        track sailed (Orthodrome; Loxodrome for a rhumb-line leg and for the
        composite track's run along the limit); the legs, measured between
        the waypoints by GeodSolve (Orthodrome) and RhumbSolve (Loxodrome),
        add up to every leg's printed length and the voyage's total; with
        --speed every leg's speed in the manual schedule, and with --depart
        the calculated schedule's times are the report's (Python's datetime
        for a limit point, which has no line of its own).
  NMEA  every sentence at most 82 characters with CR LF, and parsed by
        pynmea2 with its checksum; a $GPWPL per waypoint, names unique,
        WP0001 on (6 characters up to the 9,999th), at the RTZ's positions; $GPRTE sentences
        numbered in order, listing each route's waypoints; gpsbabel reads
        back every waypoint, name and position.
"""
import math
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET
from datetime import datetime, timedelta, timezone
from fractions import Fraction

import pynmea2

GCNAV, EARTH, SCRATCH = sys.argv[1], sys.argv[2], sys.argv[3]
HERE = os.path.dirname(os.path.abspath(__file__))
SCHEMA = os.path.join(HERE, "rtz-1_0.xsd")
SPHERE = ["-e", repr(1852 * 60 * 180 / math.pi), "0"] if EARTH == "sphere" else []
NS = {"rtz": "http://www.cirm.org/RTZ/1/0"}
SECOND = 1 / 3600

failures = []
checked = {"cases": 0, "waypoints": 0, "legs measured": 0, "times": 0,
           "sentences": 0}


def fail(text):
    failures.append(text)


FALMOUTH_ANTIGUA = ("50.08\n-5.02\n\n32.38\n-16.54\n\n32.38\n-16.54\n\n16.53\n-24.59\n\n"
                    "16.53\n-24.59\n\n17.00\n-61.46\n\n")
CAPE_TOWN = "-33.54\n18.25\n\n-32.03\n115.44\n\n"
NEW_YORK_LIZARD = "40.27\n-73.50\n\n49.57\n-5.12\n\n"
PACIFIC = "35.27\n139.39\n\n37.48\n-122.25\n\n"
WITH_DIRECT = "56.02\n12.37\n\n56.03\n12.42\n\n56.03\n12.42\n250.20\n2.97\n"

# (name, options, input): every case a run of one route (a voyage or one
# problem), whose turning points the report prints.
CASES = [
    ("one great circle", [], NEW_YORK_LIZARD),
    ("a voyage, dated", ["--voyage", "--speed=6", "--depart=2027-11-14T09:00Z",
                         "--every=100"], FALMOUTH_ANTIGUA),
    ("a voyage of rhumb lines, dated", ["--voyage", "--legs=rhumb", "--speed=7.5",
                                        "--depart=2027-12-31T22:10+01:00"],
     FALMOUTH_ANTIGUA),
    ("a composite track, dated", ["--limit=40", "--speed=12",
                                  "--depart=2027-03-01T06:00Z"], CAPE_TOWN),
    ("by meridians, dated", ["--meridians=5", "--speed=10",
                             "--depart=2028-02-28T23:30Z"], NEW_YORK_LIZARD),
    ("across 180 by meridians", ["--meridians=1", "--speed=14",
                                 "--depart=2027-06-01T00:00+09:00"], PACIFIC),
    ("across 180 as a rhumb line by meridians", ["--legs=rhumb", "--meridians=2"],
     PACIFIC),
    ("a voyage with a direct leg, timed", ["--voyage", "--speed=5"], WITH_DIRECT),
]
# Runs of several routes, for NMEA alone (RTZ holds one route).
SEVERAL = [
    ("several problems", ["--every=500"], FALMOUTH_ANTIGUA + PACIFIC),
    ("several problems by meridians", ["--meridians=3", "--legs=rhumb"],
     CAPE_TOWN + PACIFIC + NEW_YORK_LIZARD),
    # Past the 9,999th waypoint the names grow to 7 characters, in the middle
    # of a route's $GPRTE sentences.
    ("past 9,999 waypoints", ["--meridians=0.01"],
     "0\n0\n\n0.30\n100\n\n0.30\n100\n\n0\n172\n\n"),
]

POSITION = r"\s*(\d+)\xf8\s*(\d+)'\s*(\d+)\" ([NSEW])"


def degrees(match, first):
    d, m, s, letter = match.group(first, first + 1, first + 2, first + 3)
    value = int(d) + int(m) / 60 + int(s) / 3600
    return -value if letter in "SW" else value


def place_of(text):
    m = re.search(POSITION + r"\s+" + POSITION.lstrip(r"\s*"), text)
    return (degrees(m, 1), degrees(m, 5)) if m else None


def parse_time(text):
    return datetime.strptime(text, "%Y-%m-%d %H:%MZ").replace(tzinfo=timezone.utc)


def report_legs(report):
    """Each problem's printed turning points and length, in order."""
    legs = []
    total = None
    for line in report.decode("latin-1").splitlines():
        if line.startswith("Departure from:"):
            legs.append({"points": [("end", place_of(line), None)], "length": None,
                         "rhumb": False, "direct": False, "times": {}})
        elif line.startswith("Arrival at:"):
            legs[-1]["arrival"] = place_of(line)
        elif line.startswith("Arrival at latitude"):
            legs[-1]["direct"] = True
            legs[-1]["arrival_latitude"] = line
        elif line.startswith("Arrival at longitude"):
            legs[-1]["arrival"] = place_of(legs[-1]["arrival_latitude"][21:] + " " + line[21:])
        elif line.startswith("Distance "):
            legs[-1]["length"] = float(line.split()[1])
        elif line == "Sailed as a rhumb line":
            legs[-1]["rhumb"] = True
        elif line.startswith("Composite track ") and "none" not in line:
            legs[-1]["length"] = float(line.split()[2])
        elif line.startswith("Limit reached at") or line.startswith("Limit left at"):
            miles = float(re.search(r", *([\d.]+) naut", line).group(1))
            legs[-1]["points"].append(("limit", place_of(line), miles))
        elif line.startswith("(") and any(o.startswith("--meridians") for o in OPTIONS):
            eta = re.search(r", ETA (.*)$", line)
            legs[-1]["points"].append(("crossing", place_of(line),
                                       eta.group(1) if eta else None))
        elif line.startswith("Departure time"):
            legs[-1]["times"]["departure"] = line[17:]
        elif line.startswith("Arrival time     "):
            legs[-1]["times"]["arrival"] = line[17:]
        elif line.startswith("Voyage of"):
            total = float(line.split()[4])
            legs[-1]["times"]["voyage"] = True
    return legs, total


def measure(pairs, tool):
    text = "".join(f"{a!r} {b!r} {c!r} {d!r}\n" for a, b, c, d in pairs)
    out = subprocess.run([tool, "-i", "-p", "9"] + SPHERE, input=text,
                         capture_output=True, text=True, check=True).stdout
    column = 2 if tool == "GeodSolve" else 1
    return [float(line.split()[column]) / 1852 for line in out.splitlines()]


def close(a, b, tolerance):
    return abs(a[0] - b[0]) <= tolerance and \
        abs((a[1] - b[1] + 180) % 360 - 180) <= tolerance


def check_several(name, options, text):
    global OPTIONS
    OPTIONS = options
    base = os.path.join(SCRATCH, re.sub(r"\W+", "-", name))
    args = [GCNAV, f"--earth={EARTH}", f"--nmea={base}.nmea"] + options
    run = subprocess.run(args, input=text.encode(), capture_output=True)
    if run.returncode != 0 or run.stderr:
        fail(f"{name}: exit {run.returncode}: {run.stderr.decode(errors='replace')}")
        return
    checked["cases"] += 1
    legs, _ = report_legs(run.stdout)
    places = [place for leg in legs for _, place, _ in leg["points"] + [(0, leg["arrival"], 0)]]
    routes = check_nmea(name, base + ".nmea", places, 1e-4 / 60 / 2 + SECOND / 2 + 1e-7)
    counts = [len(leg["points"]) + 1 for leg in legs]
    if [len(route) for route in routes.values()] != counts or \
            list(routes) != [str(k + 1) for k in range(len(legs))]:
        fail(f"{name}: routes {routes}, of {counts} waypoints each")


def check_case(name, options, text):
    global OPTIONS
    OPTIONS = options
    base = os.path.join(SCRATCH, re.sub(r"\W+", "-", name))
    args = [GCNAV, f"--earth={EARTH}", f"--rtz={base}.rtz", f"--nmea={base}.nmea"] + options
    run = subprocess.run(args, input=text.encode(), capture_output=True)
    if run.returncode != 0 or run.stderr:
        fail(f"{name}: exit {run.returncode}: {run.stderr.decode(errors='replace')}")
        return
    checked["cases"] += 1
    lint = subprocess.run(["xmllint", "--noout", "--schema", SCHEMA, base + ".rtz"],
                          capture_output=True, text=True)
    if lint.returncode != 0:
        fail(f"{name}: xmllint: {lint.stderr.strip()}")
    legs, total = report_legs(run.stdout)

    # The turning points the report prints, in order, and the legs between.
    expected = []
    for leg in legs:
        points = leg["points"] if not expected else leg["points"][1:]
        if expected and not close(expected[-1][1], leg["points"][0][1], SECOND):
            points = leg["points"]
        expected += points
    expected.append(("end", legs[-1]["arrival"], None))

    root = ET.parse(base + ".rtz").getroot()
    if root.get("version") != "1.0" or not root.find("rtz:routeInfo", NS).get("routeName"):
        fail(f"{name}: the route's version or name")
    waypoints = root.findall("rtz:waypoints/rtz:waypoint", NS)
    ids = [w.get("id") for w in waypoints]
    names = [w.get("name") for w in waypoints]
    if len(set(ids)) != len(ids) or len(set(names)) != len(names) or None in names:
        fail(f"{name}: waypoint ids or names not unique: {ids} {names}")
    places = []
    for w in waypoints:
        position = w.find("rtz:position", NS)
        lat, lon = float(position.get("lat")), float(position.get("lon"))
        if not (-180 <= lon < 180 and -90 <= lat <= 90):
            fail(f"{name}: waypoint {w.get('id')} at {lat} {lon}")
        places.append((lat, lon))
    if len(places) != len(expected):
        fail(f"{name}: {len(places)} waypoints, the report turns at {len(expected)}")
        return
    for k, (kind, place, _) in enumerate(expected):
        checked["waypoints"] += 1
        if not close(places[k], place, SECOND / 2 + 1e-7):
            fail(f"{name}: waypoint {k + 1} at {places[k]}, the report's {kind} at {place}")

    # The geometry of each leg, and its length along it.
    geometry = [w.find("rtz:leg", NS).get("geometryType")
                if w.find("rtz:leg", NS) is not None else None for w in waypoints]
    wanted = []
    for leg in legs:
        for k in range(1, len(leg["points"])):
            kind = leg["points"][k][0]
            left = kind == "limit" and k >= 2 and leg["points"][k - 1][0] == "limit"
            wanted.append("Loxodrome" if leg["rhumb"] or left else "Orthodrome")
        wanted.append("Loxodrome" if leg["rhumb"] else "Orthodrome")
    if geometry[1:] != wanted:
        fail(f"{name}: geometry {geometry[1:]}, wanted {wanted}")
    pairs = {"GeodSolve": [], "RhumbSolve": []}
    for k in range(1, len(places)):
        tool = "RhumbSolve" if geometry[k] == "Loxodrome" else "GeodSolve"
        pairs[tool].append((k, places[k - 1] + places[k]))
    lengths = [0.0] * len(places)
    for tool, items in pairs.items():
        if items:
            for (k, _), miles in zip(items, measure([p for _, p in items], tool)):
                lengths[k] = miles
    start = 1
    for leg in legs:
        count = len(leg["points"])
        sailed = sum(lengths[start:start + count])
        checked["legs measured"] += 1
        if abs(sailed - leg["length"] if leg["length"] is not None else 0) > 0.0006 and \
                not leg["direct"]:
            fail(f"{name}: a leg of {sailed:.4f} nm between the waypoints, "
                 f"the report's {leg['length']}")
        start += count
    if total is not None and abs(sum(lengths) - total) > 0.0006 * len(legs) + 1e-4:
        fail(f"{name}: the waypoints' legs total {sum(lengths):.4f}, the report's {total}")

    check_schedule(name, options, root, legs, expected, ids)
    check_nmea(name, base + ".nmea", places)


def check_schedule(name, options, root, legs, expected, ids):
    speed = next((o.split("=")[1] for o in options if o.startswith("--speed=")), None)
    schedule = root.find("rtz:schedules/rtz:schedule", NS)
    if speed is None:
        if schedule is not None:
            fail(f"{name}: a schedule without a speed")
        return
    manual = schedule.findall("rtz:manual/rtz:sheduleElement", NS)
    if [m.get("waypointId") for m in manual] != ids:
        fail(f"{name}: the manual schedule's waypoints {[m.get('waypointId') for m in manual]}")
    for m in manual[1:]:
        if m.get("speed") is None or Fraction(m.get("speed")) != Fraction(speed):
            fail(f"{name}: speed {m.get('speed')} at waypoint {m.get('waypointId')}")
    calculated = schedule.findall("rtz:calculated/rtz:sheduleElement", NS)
    dated = any(o.startswith("--depart=") for o in options)
    if not dated:
        if calculated:
            fail(f"{name}: a calculated schedule without a departure time")
        return
    # The report's time at each turning point.
    times = [legs[0]["times"]["departure"]]
    run_before = 0.0
    depart = parse_time(legs[0]["times"]["departure"])
    for leg in legs:
        for kind, _, extra in leg["points"][1:]:
            if kind == "crossing":
                times.append(extra)
            else:
                exact = depart + timedelta(hours=(run_before + extra) / float(speed))
                times.append((exact, "limit"))
        if leg is not legs[-1]:
            times.append(legs[legs.index(leg) + 1]["times"]["departure"])
        run_before += leg["length"] if leg["length"] else 0
    times.append(legs[-1]["times"]["arrival"])
    stamps = [c.get("eta") or c.get("etd") for c in calculated]
    if len(stamps) != len(times):
        fail(f"{name}: {len(stamps)} times in the calculated schedule, {len(times)} wanted")
        return
    for k, (stamp, wanted) in enumerate(zip(stamps, times)):
        checked["times"] += 1
        got = datetime.fromisoformat(stamp.replace("Z", "+00:00"))
        if isinstance(wanted, tuple):
            exact = wanted[0]
            if abs((got - exact).total_seconds()) > 30.5:
                fail(f"{name}: limit point {k + 1} at {stamp}, datetime's {exact}")
        elif got != parse_time(wanted):
            fail(f"{name}: waypoint {k + 1} at {stamp}, the report's {wanted}")
    if calculated[0].get("etd") is None or any(c.get("eta") is None for c in calculated[1:]):
        fail(f"{name}: the departure's etd or an eta is missing")


def nmea_degrees(value, direction, degree_digits):
    """dddmm.mmmm and its hemisphere letter as signed degrees."""
    if not re.fullmatch(r"\d{%d}\d\d\.\d{4}" % degree_digits, value) or \
            direction not in "NSEW" or not direction:
        return math.nan
    magnitude = int(value[:degree_digits]) + float(value[degree_digits:]) / 60
    return -magnitude if direction in "SW" else magnitude


def check_nmea(name, path, places, tolerance=1e-4 / 60 / 2 + 1e-7):
    """`places`: where the waypoints lie, within `tolerance` degrees."""
    data = open(path, "rb").read()
    lines = data.split(b"\r\n")
    if lines[-1] != b"":
        fail(f"{name}: the NMEA file does not end in CR LF")
    wpl, routes = [], {}
    for line in lines[:-1]:
        checked["sentences"] += 1
        if len(line) + 2 > 82 or b"\n" in line or b"\r" in line:
            fail(f"{name}: sentence {line!r} of {len(line) + 2} characters")
        try:
            sentence = pynmea2.parse(line.decode("ascii"), check=True)
        except Exception as error:  # pynmea2 names the fault
            fail(f"{name}: {line!r}: {error}")
            continue
        if isinstance(sentence, pynmea2.types.talker.WPL):
            wpl.append(sentence)
        elif isinstance(sentence, pynmea2.types.talker.RTE):
            routes.setdefault(sentence.active_route_id, []).append(sentence)
        else:
            fail(f"{name}: an unexpected sentence {line!r}")
    names = [w.waypoint_id for w in wpl]
    # WP0001 to WP9999 in 6 characters, then WP10000 and on.
    if len(set(names)) != len(names) or \
            names != [f"WP{k:04d}" for k in range(1, len(names) + 1)]:
        fail(f"{name}: waypoint names {names}")
    if len(wpl) != len(places):
        fail(f"{name}: {len(wpl)} $GPWPL, {len(places)} waypoints in the RTZ")
    for w, place in zip(wpl, places):
        w.place = (nmea_degrees(w.lat, w.lat_dir, 2), nmea_degrees(w.lon, w.lon_dir, 3))
        if not close(w.place, place, tolerance):
            fail(f"{name}: {w.waypoint_id} at {w.place}, the RTZ's {place}")
    listed = []
    lists = {}
    for route_id, sentences in routes.items():
        if [s.sen_num for s in sentences] != [str(k + 1) for k in range(len(sentences))] or \
                any(s.num_in_seq != str(len(sentences)) for s in sentences):
            fail(f"{name}: route {route_id} numbered {[s.sen_num for s in sentences]}")
        lists[route_id] = [n for s in sentences for n in s.waypoint_list]
        listed += lists[route_id]
    if listed != names:
        fail(f"{name}: the routes list {listed}, the waypoints are {names}")
    babel = subprocess.run(["gpsbabel", "-i", "nmea", "-f", path, "-o", "unicsv", "-F", "-"],
                           capture_output=True, text=True)
    rows = [row.split(",") for row in babel.stdout.splitlines()[1:]]
    if babel.returncode != 0 or len(rows) != len(wpl):
        fail(f"{name}: gpsbabel read {len(rows)} waypoints of {len(wpl)}: {babel.stderr}")
        return lists
    for row, w in zip(rows, wpl):
        if row[3].strip('"') != w.waypoint_id or \
                not close((float(row[1]), float(row[2])), w.place, 1e-6):
            fail(f"{name}: gpsbabel read {row}, the file has {w}")
    return lists


def main():
    for name, options, text in CASES:
        check_case(name, options, text)
    for name, options, text in SEVERAL:
        check_several(name, options, text)
    for line in failures[:40]:
        print(line)
    print(f"{EARTH}: {checked['cases']} cases, {checked['waypoints']} waypoints, "
          f"{checked['legs measured']} legs measured, {checked['times']} times, "
          f"{checked['sentences']} sentences; {len(failures)} mismatches")
    sys.exit(1 if failures else 0)


main()
