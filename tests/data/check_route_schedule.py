#!/usr/bin/env python3
"""The route files gcnav writes from a route file that plans its passage,
against the plan worked out apart from gcnav.

    python3 check_route_schedule.py GCNAV EARTH SCRATCH

EARTH is sphere or wgs84; SCRATCH a directory to write into. Each case of
the table below is a route file read as INPUT (a hand-made RTZ with a
manual schedule, OpenCPN's GPX plan), with or without --speed and --depart
on the command line, written out as CSV, GPX, GeoJSON and RTZ. The plan is
worked out here: each leg's length by GeodSolve (a great circle) or
RhumbSolve (a rhumb line), its time at its speed, the stays, and every time
of day by Python's datetime, to the minute, halves up. Then:

  report   every leg's departure and arrival time and the voyage's arrival
  CSV      elapsed_h (to 0.0005 h) and eta of every row: a leg's points
           run on from its departure, a joint's are the next leg's
           departure, after any stay
  GPX      valid GPX 1.1 (xmllint), every rtept's <time> the CSV row's eta
  GeoJSON  departure_time, arrival_time, duration_h, speed_kn (null for
           legs at speeds of their own) and coordTimes, the GPX's times
  RTZ      valid RTZ 1.0 (xmllint); the manual schedule's etd and each
           leg's speed on the waypoint it arrives at, a stay short of a day
           as hh:mm:ss; the calculated schedule's etd and every eta, and an
           etd where the voyage stays
and a route file without a plan has no times in any file, while its CSV
keeps the columns that a GPX file's schedule may fill.
"""
import csv
import io
import json
import math
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET
from datetime import datetime, timedelta
from fractions import Fraction as F

GCNAV, EARTH, SCRATCH = sys.argv[1], sys.argv[2], sys.argv[3]
HERE = os.path.dirname(os.path.abspath(__file__))
RTZ_SCHEMA = os.path.join(HERE, "rtz-1_0.xsd")
GPX_SCHEMA = os.path.join(HERE, "gpx-1.1.xsd")
ROUTES = os.path.join(HERE, "..", "fixtures", "routes")
# The sphere whose nautical mile is a minute of arc.
SPHERE = ["-e", repr(1852 * 60 * 180 / math.pi), "0"] if EARTH == "sphere" else []
RTZ = {"rtz": "http://www.cirm.org/RTZ/1/0"}
GPX = {"gpx": "http://www.topografix.com/GPX/1/1"}
EVERY = 100  # nautical miles between the table's points

failures = []
checked = {"cases": 0, "times": 0}


def fail(text):
    failures.append(text)


def expect(name, what, got, wanted):
    checked["times"] += 1
    if got != wanted:
        fail(f"{name}: {what}: {got!r}, expected {wanted!r}")


# Falmouth by Funchal and Mindelo to English Harbour, the waypoints of
# opencpn.gpx.
PLACES = [("Falmouth", "50.133333333", "-5.033333333"),
          ("Funchal", "32.633333333", "-16.9"),
          ("Mindelo", "16.883333333", "-24.983333333"),
          ("English Harbour", "17.0", "-61.75")]
GREAT_CIRCLE, RHUMB_LINE = "Orthodrome", "Loxodrome"


def rtz_file(version, geometries, schedule):
    """A hand-made RTZ route of PLACES: each leg's geometry on the waypoint
    it arrives at, and the manual schedule's elements (attributes)."""
    space = "http://www.cirm.org/RTZ/1/" + version[-1]
    text = (f'<?xml version="1.0" encoding="UTF-8"?>\n<route xmlns="{space}" '
            f'version="{version}">\n <routeInfo routeName="Atlantic"/>\n <waypoints>\n')
    for i, (name, lat, lon) in enumerate(PLACES):
        leg = f'<leg geometryType="{geometries[i - 1]}"/>' if i > 0 else ""
        text += (f'  <waypoint id="{i + 1}" name="{name}"><position lat="{lat}" '
                 f'lon="{lon}"/>{leg}</waypoint>\n')
    element = "sheduleElement" if version == "1.0" else "scheduleElement"
    text += ' </waypoints>\n <schedules>\n  <schedule id="1">\n   <manual>\n'
    for i, attributes in enumerate(schedule):
        text += f'    <{element} waypointId="{i + 1}"'
        text += "".join(f' {k}="{v}"' for k, v in attributes.items()) + "/>\n"
    return text + "   </manual>\n  </schedule>\n </schedules>\n</route>\n"


ETD = datetime(2027, 11, 14, 9, 0)
RTZ_GEOMETRIES = [GREAT_CIRCLE, RHUMB_LINE, GREAT_CIRCLE]
# 6 knots to Funchal, 10 h 30 min there, 7.5 knots on to Mindelo and 6.5 to
# English Harbour.
MANUAL = rtz_file("1.0", RTZ_GEOMETRIES,
                  [{"etd": "2027-11-14T09:00:00Z"}, {"speed": "6", "stay": "10:30:00"},
                   {"speed": "7.5"}, {"speed": "6.5"}])
# A stay of a day and 2 hours at Mindelo, which RTZ 1.0's manual schedule
# cannot hold (an xsd:time), as RTZ 1.1 gives it.
LONG_STAY = rtz_file("1.1", RTZ_GEOMETRIES,
                     [{"etd": "2027-11-14T09:00:00Z"}, {"speed": "6"},
                      {"speed": "7.5", "stay": "P1DT2H"}, {"speed": "6.5"}])
OPENCPN = os.path.join(ROUTES, "opencpn.gpx")

# (name, INPUT (a file, or the text of one: suffix), options, the plan:
# the departure, each leg's speed and geometry, the stay before each leg
# in minutes, the stays RTZ writes, and the speed_kn of GeoJSON.)
CASES = [
    ("RTZ manual schedule", (".rtz", MANUAL), [],
     ETD, [6, F(15, 2), F(13, 2)], RTZ_GEOMETRIES, [0, 630, 0], {2: "10:30:00"}, None),
    ("RTZ, the command line's speed", (".rtz", MANUAL), ["--speed=8"],
     ETD, [8, 8, 8], RTZ_GEOMETRIES, [0, 630, 0], {2: "10:30:00"}, 8),
    ("RTZ, the command line's speed and departure", (".rtz", MANUAL),
     ["--speed=8.25", "--depart=2028-02-28T23:30+01:00"],
     datetime(2028, 2, 28, 22, 30), [F(33, 4)] * 3, RTZ_GEOMETRIES, [0, 630, 0],
     {2: "10:30:00"}, 8.25),
    ("RTZ, a stay of more than a day", (".rtz", LONG_STAY), [],
     ETD, [6, F(15, 2), F(13, 2)], RTZ_GEOMETRIES, [0, 0, 1560], {}, None),
    ("OpenCPN plan", OPENCPN, [],
     ETD, [6, F(15, 2), 6], [GREAT_CIRCLE] * 3, [0, 0, 0], {}, None),
    ("OpenCPN plan, the command line's speed", OPENCPN, ["--speed=7"],
     ETD, [7, 7, 7], [GREAT_CIRCLE] * 3, [0, 0, 0], {}, 7),
]


def leg_miles(geometry, start, end):
    tool = "GeodSolve" if geometry == GREAT_CIRCLE else "RhumbSolve"
    text = f"{start[1]} {start[2]} {end[1]} {end[2]}\n"
    out = subprocess.run([tool, "-i", "-p", "9"] + SPHERE, input=text,
                         capture_output=True, text=True, check=True).stdout.split()
    return F(out[2] if tool == "GeodSolve" else out[1]) / 1852


def whole_minute(departure, minutes):
    return departure + timedelta(minutes=math.floor(minutes + F(1, 2)))


def iso(departure, minutes):
    return whole_minute(departure, minutes).strftime("%Y-%m-%dT%H:%M:00Z")


def plan_of(speeds, geometries, stays):
    """Each leg's length, and its departure and arrival in minutes from the
    voyage's departure."""
    lengths = [leg_miles(g, PLACES[i], PLACES[i + 1]) for i, g in enumerate(geometries)]
    departures, arrivals = [], []
    minutes = F(0)
    for length, speed, stay in zip(lengths, speeds, stays):
        minutes += stay
        departures.append(minutes)
        minutes += length / F(speed) * 60
        arrivals.append(minutes)
    return lengths, departures, arrivals


def row_minutes(name, rows, lengths, speeds, departures, arrivals):
    """The minutes at each CSV row: a leg's points run on from its departure
    at its speed, EVERY nautical miles apart; a joint is the next leg's
    departure; the last row the arrival."""
    minutes = []
    leg = 0
    run_before = F(0)
    for i, row in enumerate(rows):
        if i > 0 and row["name"]:
            run_before += lengths[leg]
            leg += 1
            if leg == len(lengths):
                minutes.append(arrivals[-1])
                continue
        along = F(row["distance_nm"]) - run_before
        steps = round(along / EVERY)
        if abs(along - steps * EVERY) > F(1, 1000):
            fail(f"{name}: row {i + 1} lies {float(along)} nm along leg {leg + 1}")
        minutes.append(departures[leg] + steps * EVERY / F(speeds[leg]) * 60)
    if leg != len(lengths):
        fail(f"{name}: the CSV's rows name {leg} legs' arrivals")
    return minutes


def report_times(report):
    lines = report.decode("latin-1").splitlines()
    return [line for line in lines
            if line.startswith("Departure time") or line.startswith("Arrival time")]


def speed_text(knots):
    return f"{float(knots):.4f}".rstrip("0").rstrip(".")


def run_case(name, source, options, departure, speeds, geometries, stays,
             rtz_stays, speed_kn):
    base = os.path.join(SCRATCH, re.sub(r"\W+", "-", name))
    if isinstance(source, tuple):
        path = base + "-in" + source[0]
        with open(path, "w") as f:
            f.write(source[1])
    else:
        path = source
    files = {k: f"{base}.{k}" for k in ("csv", "gpx", "json", "rtz")}
    run = subprocess.run([GCNAV, f"--earth={EARTH}", f"--every={EVERY}",
                          f"--csv={files['csv']}", f"--gpx={files['gpx']}",
                          f"--geojson={files['json']}", f"--rtz={files['rtz']}"]
                         + options + [path], capture_output=True)
    if run.returncode != 0 or run.stderr:
        fail(f"{name}: exit {run.returncode}: {run.stderr.decode(errors='replace')}")
        return
    checked["cases"] += 1
    lengths, departures, arrivals = plan_of(speeds, geometries, stays)

    # The report.
    wanted = []
    for leaving, arriving in zip(departures, arrivals):
        wanted.append("Departure time   " +
                      whole_minute(departure, leaving).strftime("%Y-%m-%d %H:%MZ"))
        wanted.append("Arrival time     " +
                      whole_minute(departure, arriving).strftime("%Y-%m-%d %H:%MZ"))
    wanted.append(wanted[-1])
    expect(name, "the report's times", report_times(run.stdout), wanted)

    # The CSV: every row's time.
    with open(files["csv"], newline="") as f:
        rows = list(csv.DictReader(f))
    minutes = row_minutes(name, rows, lengths, speeds, departures, arrivals)
    etas = [iso(departure, m) for m in minutes]
    expect(name, "the CSV's eta", [row.get("eta") for row in rows], etas)
    for row, m in zip(rows, minutes):
        checked["times"] += 1
        if not abs(float(row.get("elapsed_h") or "nan") - float(m / 60)) <= 0.0005 + 1e-9:
            fail(f"{name}: row {row['point']}: elapsed_h {row.get('elapsed_h')}, "
                 f"expected {float(m / 60):.6f}")

    # The GPX: valid, and the CSV's times.
    lint = subprocess.run(["xmllint", "--noout", "--schema", GPX_SCHEMA, files["gpx"]],
                          capture_output=True, text=True)
    if lint.returncode != 0:
        fail(f"{name}: xmllint GPX: {lint.stderr.strip()}")
    points = ET.parse(files["gpx"]).getroot().findall("gpx:rte/gpx:rtept", GPX)
    times = [(p.find("gpx:time", GPX).text if p.find("gpx:time", GPX) is not None
              else None) for p in points]
    expect(name, "the GPX's times", times, etas)

    # The GeoJSON's route.
    with open(files["json"]) as f:
        features = json.load(f)["features"]
    route = [f for f in features if f["geometry"]["type"] != "Point"][0]["properties"]
    expect(name, "GeoJSON departure_time", route.get("departure_time"),
           iso(departure, departures[0]))
    expect(name, "GeoJSON arrival_time", route.get("arrival_time"),
           iso(departure, arrivals[-1]))
    expect(name, "GeoJSON speed_kn", route.get("speed_kn"), speed_kn)
    expect(name, "GeoJSON coordTimes", route.get("coordTimes"), etas)
    checked["times"] += 1
    duration = route.get("duration_h")
    if duration is None or not abs(duration - float(arrivals[-1] / 60)) <= 0.0005 + 1e-9:
        fail(f"{name}: duration_h {route.get('duration_h')}, expected "
             f"{float(arrivals[-1] / 60):.6f}")

    # The RTZ: valid, its schedules the plan's.
    lint = subprocess.run(["xmllint", "--noout", "--schema", RTZ_SCHEMA, files["rtz"]],
                          capture_output=True, text=True)
    if lint.returncode != 0:
        fail(f"{name}: xmllint RTZ: {lint.stderr.strip()}")
    rtz = ET.parse(files["rtz"]).getroot()
    legs = [w.find("rtz:leg", RTZ).get("geometryType")
            for w in rtz.findall("rtz:waypoints/rtz:waypoint", RTZ)[1:]]
    expect(name, "the RTZ's legs", legs, geometries)
    schedule = "rtz:schedules/rtz:schedule/"
    manual = [e.attrib for e in rtz.findall(schedule + "rtz:manual/rtz:sheduleElement", RTZ)]
    wanted = [{"waypointId": "1", "etd": iso(departure, 0)}]
    for leg, speed in enumerate(speeds):
        element = {"waypointId": str(leg + 2), "speed": speed_text(speed)}
        if leg + 2 in rtz_stays:
            element["stay"] = rtz_stays[leg + 2]
        wanted.append(element)
    expect(name, "the RTZ's manual schedule", manual, wanted)
    calculated = [e.attrib for e in
                  rtz.findall(schedule + "rtz:calculated/rtz:sheduleElement", RTZ)]
    wanted = [{"waypointId": "1", "etd": iso(departure, 0)}]
    for leg, arriving in enumerate(arrivals):
        element = {"waypointId": str(leg + 2), "eta": iso(departure, arriving)}
        if leg + 1 < len(stays) and stays[leg + 1] > 0:
            element["etd"] = iso(departure, departures[leg + 1])
        wanted.append(element)
    expect(name, "the RTZ's calculated schedule", calculated, wanted)


# A GPX file of two routes, the first without a plan: its points have no
# times in any file, and the CSV has its columns of time all the same; a CSV
# file read has no schedule, and no such columns.
def run_unplanned():
    name = "a route without a plan"
    base = os.path.join(SCRATCH, "unplanned")
    with open(OPENCPN) as f:
        planned = f.read()
    start = planned.index("<rte>")
    end = planned.index("</rte>") + len("</rte>")
    plain = re.sub(r"<extensions>.*?</extensions>", "", planned[start:end], flags=re.S)
    with open(base + ".gpx", "w") as f:
        f.write(planned[:start] + plain + "\n" + planned[start:])
    run = subprocess.run([GCNAV, f"--earth={EARTH}", f"--every={EVERY}",
                          f"--csv={base}.csv", f"--gpx={base}-out.gpx",
                          f"--geojson={base}.json", base + ".gpx"], capture_output=True)
    if run.returncode != 0 or run.stderr:
        fail(f"{name}: exit {run.returncode}: {run.stderr.decode(errors='replace')}")
        return
    checked["cases"] += 1
    with open(base + ".csv", newline="") as f:
        rows = list(csv.DictReader(f))
    first = [r for r in rows if r["route"] == "1"]
    second = [r for r in rows if r["route"] == "2"]
    expect(name, "the first route's times",
           {(r.get("elapsed_h"), r.get("eta")) for r in first}, {("", "")})
    expect(name, "the second route's times are all there",
           all(r.get("elapsed_h") and r.get("eta") for r in second) and len(second) > 0,
           True)
    routes = ET.parse(base + "-out.gpx").getroot().findall("gpx:rte", GPX)
    expect(name, "the GPX routes' times",
           [sum(p.find("gpx:time", GPX) is not None
                for p in r.findall("gpx:rtept", GPX)) for r in routes],
           [0, len(second)])
    with open(base + ".json") as f:
        features = [f["properties"] for f in json.load(f)["features"]
                    if f["geometry"]["type"] != "Point"]
    expect(name, "the GeoJSON routes' times",
           [("duration_h" in p, "arrival_time" in p) for p in features],
           [(False, False), (True, True)])
    # gcnav's own CSV read back: no schedule, no columns of time.
    again = subprocess.run([GCNAV, f"--earth={EARTH}", f"--csv={base}-again.csv",
                            base + ".csv"], capture_output=True)
    with open(base + "-again.csv", newline="") as f:
        header = f.readline().strip()
    expect(name, "the CSV of a CSV file read",
           (again.returncode, header),
           (0, "route,point,latitude,longitude,distance_nm,heading,name"))


for case in CASES:
    run_case(*case)
run_unplanned()
print(f"{EARTH}: {checked['cases']} cases, {checked['times']} times and schedules "
      f"checked; {len(failures)} mismatches")
for failure in failures:
    print("  " + failure)
sys.exit(1 if failures else 0)
