#!/usr/bin/env python3
"""Every time a passage plan prints, against Python's datetime.

    python3 check_passage.py GCNAV EARTH SEED

EARTH is sphere or wgs84. Runs GCNAV on seeded voyages (legs joined end to
end, at planned speeds, from departure times chosen to cross days, months,
leap days, century years and year ends, over passages of hours to years, and
one that runs past the end of the calendar), with --voyage --speed --depart
and with --speed alone, and checks every line that holds a time:

  Time on passage   the leg's (or voyage's) distance over the speed;
  Departure time    the departure plus the time of the legs before;
  Arrival time      ... plus the leg's own (the voyage's: all of them);
  ", ETA ..."       the departure plus the run to the table line over the
                    speed, the run counted from the voyage's departure;
  ", after ..."     the same run's time;
  Voyage of N legs  the sum of the legs' lengths.

Voyages with --limit too sail composite tracks: a leg's length is then the
one its "Composite track" line prints, which must come before the leg's time
lines (GeodSolve's great circle is the length of a leg that has none), and
every time, the totals and the route files follow that length. With
--meridians as well, the table's lines fall on the meridians: their times
are checked through the route files, whose points are the table's and carry
their distances run.

Voyages with --legs=rhumb sail their inverse legs as rhumb lines: a leg's
length is then RhumbSolve's, and every time, the totals and the route files
follow it (a direct leg, sailed on its heading as a rhumb line, is the
distance given).

With --gpx, --geojson and --csv as well, the voyage's one route: the GPX
validates against the GPX 1.1 schema (xmllint) and gpsbabel reads back a
time for every point, the CSV's; every CSV row's eta and elapsed_h are its
distance run over the speed after the departure (datetime again), and for a
voyage of inverse legs the route's times are the report's, in order (the
departure, the table's ETAs, each joint's departure time, the arrival); the
GeoJSON's coordTimes are nested as its coordinates, and its speed_kn,
duration_h, departure_time and arrival_time are the plan's.

The lengths of inverse legs come from GeographicLib's GeodSolve (on the
sphere whose nautical mile is a minute of arc, or on WGS84), run as a
separate process; the calendar from datetime; rounding to the nearest
minute, halves up, is done here with exact fractions. A time that falls
within 1e-5 minute of a half is taken either way. Prints one line per
mismatch and a summary; the exit status is 0 only when all agree.
"""
import csv
import io
import json
import math
import os
import random
import re
import subprocess
import sys
import tempfile
from datetime import datetime, timedelta, timezone
from fractions import Fraction

GCNAV, EARTH, SEED = sys.argv[1], sys.argv[2], int(sys.argv[3])
SPHERE_RADIUS = 1852 * 60 * 180 / math.pi
FIRST = datetime(1, 1, 1, tzinfo=timezone.utc)
LAST_MINUTE = datetime(9999, 12, 31, 23, 59, tzinfo=timezone.utc)
AMBIGUITY = Fraction(1, 100000)  # of a minute

failures = []
checked = {"times of day": 0, "times on passage": 0, "voyages": 0, "beyond": 0,
           "route points": 0, "composite legs": 0, "rhumb legs": 0}
SCHEMA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "gpx-1.1.xsd")


def fail(text):
    failures.append(text)


# ---------------------------------------------------------------- voyages --

def dotted(degrees_value):
    seconds = round(abs(degrees_value) * 3600)
    sign = "-" if degrees_value < 0 and seconds else ""
    return f"{sign}{seconds // 3600}.{seconds // 60 % 60:02d}.{seconds % 60:02d}"


def wrapped(longitude):
    return (longitude + 180) % 360 - 180


def degrees_of(text):
    sign = -1 if text.startswith("-") else 1
    d, m, s = (int(part) for part in text.lstrip("-").split("."))
    return sign * (d + m / 60 + s / 3600)


def geodsolve_lengths(pairs):
    """Nautical miles between each pair of (lat1, lon1, lat2, lon2)."""
    model = ["-e", repr(SPHERE_RADIUS), "0"] if EARTH == "sphere" else []
    text = "".join(f"{a!r} {b!r} {c!r} {d!r}\n" for a, b, c, d in pairs)
    out = subprocess.run(["GeodSolve", "-i", "-p", "9"] + model, input=text,
                         capture_output=True, text=True, check=True).stdout
    return [Fraction(line.split()[2]) / 1852 for line in out.splitlines()]


def rhumbsolve_lengths(pairs):
    """Nautical miles along the rhumb line between each pair."""
    model = ["-e", repr(SPHERE_RADIUS), "0"] if EARTH == "sphere" else []
    text = "".join(f"{a!r} {b!r} {c!r} {d!r}\n" for a, b, c, d in pairs)
    out = subprocess.run(["RhumbSolve", "-i", "-p", "9"] + model, input=text,
                         capture_output=True, text=True, check=True).stdout
    return [Fraction(line.split()[1]) / 1852 for line in out.splitlines()]


def make_voyage(rng, long_legs):
    """Places of joined inverse legs, and maybe a direct leg at the end:
    (input text, list of legs as ("inverse", place, place) or
    ("direct", nautical miles))."""
    legs = []
    here = (dotted(rng.uniform(-60, 60)), dotted(rng.uniform(-180, 180)))
    for _ in range(rng.randint(1, 4)):
        if rng.random() < 0.25:  # a short leg: its table is cut in fifths
            lat = max(-80.0, min(80.0, degrees_of(here[0]) + rng.uniform(-0.3, 0.3)))
            there = (dotted(lat), dotted(wrapped(degrees_of(here[1]) + rng.uniform(-0.3, 0.3))))
        else:
            reach = 60 if long_legs else 15
            lat = max(-75.0, min(75.0, degrees_of(here[0]) + rng.uniform(-reach, reach)))
            there = (dotted(lat),
                     dotted(wrapped(degrees_of(here[1]) + rng.uniform(-2 * reach, 2 * reach))))
        if there != here:
            legs.append(("inverse", here, there))
            here = there
    text = "".join(f"{a[0]}\n{a[1]}\n\n{b[0]}\n{b[1]}\n\n" for _, a, b in legs)
    if rng.random() < 0.4:
        miles = f"{rng.uniform(1, 400):.2f}"
        text += f"{here[0]}\n{here[1]}\n{dotted(rng.uniform(0, 359))}\n{miles}\n"
        legs.append(("direct", Fraction(miles)))
    return text, legs


def make_composite_voyage(rng, limit, direct):
    """Joined inverse legs between places within the limit on one side of
    the equator, far apart in longitude, so that most great circles run
    poleward of it (and some do not), with maybe a direct leg at the end."""
    side = rng.choice((1, -1))
    bound = 0.9 * limit
    here = (dotted(side * rng.uniform(0.6 * limit, bound)), dotted(rng.uniform(-180, 180)))
    legs = []
    for _ in range(rng.randint(1, 3)):
        run = rng.choice((1, -1)) * rng.uniform(60, 170)
        there = (dotted(side * rng.uniform(0.6 * limit, bound)),
                 dotted(wrapped(degrees_of(here[1]) + run)))
        legs.append(("inverse", here, there))
        here = there
    text = "".join(f"{a[0]}\n{a[1]}\n\n{b[0]}\n{b[1]}\n\n" for _, a, b in legs)
    if direct and rng.random() < 0.4:
        miles = f"{rng.uniform(1, 400):.2f}"
        text += f"{here[0]}\n{here[1]}\n{dotted(rng.uniform(0, 359))}\n{miles}\n"
        legs.append(("direct", Fraction(miles)))
    return text, legs


def departures(rng):
    """Times that cross the calendar's turns, and random ones."""
    fixed = ["2027-01-31T22:15Z", "2028-02-28T21:00Z", "2100-02-28T18:00Z",
             "2000-02-28T18:00:45Z", "2027-12-31T20:00Z", "1999-12-31 23:59+01:00",
             "0001-01-01T00:00Z", "2024-02-29T12:00-05:30", "1900-02-28T23:59:59Z"]
    for _ in range(6):
        moment = FIRST + timedelta(seconds=rng.randrange(0, 315_000_000_000))
        offset = rng.choice(["Z", "+01:00", "-09:30", "+0545", "+12"])
        if offset == "Z":
            fixed.append(f"{moment.year:04d}" + moment.strftime("-%m-%dT%H:%M:%SZ"))
        else:
            sign = 1 if offset[0] == "+" else -1
            digits = offset[1:].replace(":", "")
            shift = timedelta(hours=int(digits[:2]), minutes=int(digits[2:] or 0))
            local = moment + sign * shift
            if datetime(1, 1, 2, tzinfo=timezone.utc) < local < LAST_MINUTE - shift:
                fixed.append(f"{local.year:04d}" + local.strftime("-%m-%dT%H:%M") + offset)
    return fixed


def parse_departure(text):
    """The departure as datetime reads it (3.11 reads Z; older ones need +00:00)."""
    text = text.replace(" ", "T").replace("Z", "+00:00")
    m = re.fullmatch(r"(.*)([+-])(\d\d):?(\d\d)?", text)
    text = f"{m.group(1)}{m.group(2)}{m.group(3)}:{m.group(4) or '00'}"
    return datetime.fromisoformat(text).astimezone(timezone.utc)


# ------------------------------------------------------------- the oracle --

def nearest_minutes(minutes, doubt=AMBIGUITY):
    """The whole minutes nearest to a Fraction, halves up; a set of both
    when it lies within `doubt` of a half."""
    low = math.floor(minutes)
    rest = minutes - low
    if abs(rest - Fraction(1, 2)) < doubt:
        return {low, low + 1}
    return {low + 1 if rest >= Fraction(1, 2) else low}


def time_texts(departure, minutes, doubt=AMBIGUITY):
    """The texts a time of day may be written as, `minutes` after the
    departure."""
    start = departure.replace(second=0)
    texts = set()
    for whole in nearest_minutes(Fraction(departure.second, 60) + minutes, doubt):
        try:
            moment = start + timedelta(minutes=whole)
        except OverflowError:
            moment = None
        if moment is None or moment > LAST_MINUTE:
            texts.add("after 9999-12-31 23:59Z")
        else:
            texts.add(f"{moment.year:04d}-{moment.month:02d}-{moment.day:02d} "
                      f"{moment.hour:02d}:{moment.minute:02d}Z")
    return texts


def duration_texts(minutes, doubt=AMBIGUITY):
    texts = set()
    for whole in nearest_minutes(minutes, doubt):
        if whole >= 3652059 * 1440:
            texts.add("more than 9999 years")
        else:
            days, rest = divmod(whole, 1440)
            texts.add(f"{days:4d} d {rest // 60:2d} h {rest % 60:2d} min")
    return texts


def expect(kind, got, wanted, where):
    checked[kind] += 1
    checked["beyond"] += got.startswith(("after 9999", "more than"))
    if got not in wanted:
        fail(f"{where}: {got!r}, expected {' or '.join(sorted(wanted))}")


# A composite track's length as printed, to 3 decimals: the times that
# follow from it are known to within this many nautical miles a leg.
PRINTED_LENGTH = Fraction(5, 10000)
COMPOSITE = re.compile(r"Composite track +([\d.]+) naut\. miles, ")


def check_run(label, text, legs, lengths, speed, every, departure, routes=None,
              track_options=()):
    """Checks the report; returns the times of day of the voyage's route as
    the report gives them (see check_routes). With track_options (--limit,
    --meridians) a leg's length is its composite track's as printed."""
    lengths = list(lengths)
    uncertain = [Fraction(0)] * len(lengths)  # nautical miles, a leg
    by_meridians = any(o.startswith("--meridians") for o in track_options)
    args = [GCNAV, f"--earth={EARTH}", "--voyage", f"--speed={speed}"]
    args += list(track_options) if by_meridians else [f"--every={every}"]
    args += [o for o in track_options if not o.startswith("--meridians")] \
        if by_meridians else list(track_options)
    if departure:
        args.append(f"--depart={departure}")
    if routes:
        args += [f"--gpx={routes}.gpx", f"--geojson={routes}.json", f"--csv={routes}.csv"]
    run = subprocess.run(args, input=text.encode(), capture_output=True)
    route_times = []
    if run.returncode != 0 or run.stderr:
        fail(f"{label}: exit {run.returncode}, {run.stderr.decode(errors='replace')!r}")
        return route_times
    start = parse_departure(departure) if departure else None
    knots = Fraction(speed)
    minutes_of = lambda miles: miles / knots * 60
    doubt_of = lambda miles: AMBIGUITY + miles / knots * 60
    leg = -1
    run_before = Fraction(0)
    doubt_before = Fraction(0)  # nautical miles of run_before
    table_line = 0
    totals = False
    timed_leg = -1  # the last leg whose time lines have come
    for number, line in enumerate(run.stdout.decode("latin-1").splitlines(), 1):
        where = f"{label} line {number}"
        if line.startswith("Departure from:"):
            if leg >= 0:
                run_before += lengths[leg]
                doubt_before += uncertain[leg]
            leg += 1
            table_line = 0
        elif line == "Sailed as a rhumb line":
            checked["rhumb legs"] += 1
            if "--legs=rhumb" not in track_options:
                fail(f"{where}: a rhumb line not asked for")
        elif COMPOSITE.match(line):
            checked["composite legs"] += 1
            if timed_leg == leg:
                fail(f"{where}: the composite track after the leg's time lines")
            lengths[leg] = Fraction(COMPOSITE.match(line).group(1))
            uncertain[leg] = PRINTED_LENGTH
        elif line.startswith("Voyage of "):
            totals = True
            m = re.fullmatch(r"Voyage of (\d+) legs? +([\d.]+) naut\. miles, .*", line)
            whole = sum(lengths)
            checked["voyages"] += 1
            if not m or int(m.group(1)) != len(legs) or \
                    abs(Fraction(m.group(2)) - whole) > \
                    Fraction(5, 10000) + sum(uncertain) + AMBIGUITY:
                fail(f"{where}: {line!r}, expected {len(legs)} legs, {float(whole):.6f}")
        elif line.startswith("Time on passage "):
            timed_leg = leg
            m = re.fullmatch(r"Time on passage (.*) at +([\d.]+) knots", line)
            miles = sum(lengths) if totals else lengths[leg]
            doubt = sum(uncertain) if totals else uncertain[leg]
            expect("times on passage", m.group(1) if m else line,
                   duration_texts(minutes_of(miles), doubt_of(doubt)), where)
            if not m or m.group(2) != f"{float(speed):.2f}":
                fail(f"{where}: the speed in {line!r}")
        elif line.startswith("Departure time   "):
            expect("times of day", line[17:],
                   time_texts(start, minutes_of(run_before), doubt_of(doubt_before)),
                   where)
            route_times.append(line[17:])
        elif line.startswith("Arrival time     "):
            miles = sum(lengths) if totals else run_before + lengths[leg]
            doubt = sum(uncertain) if totals else doubt_before + uncertain[leg]
            expect("times of day", line[17:],
                   time_texts(start, minutes_of(miles), doubt_of(doubt)), where)
            if totals:
                route_times.append(line[17:])
        elif line.startswith("("):
            table_line += 1
            length = lengths[leg]
            step = Fraction(every) if Fraction(every) <= length else length / 5
            at = run_before + table_line * step
            # The leg's share of its length's doubt, and the legs' before.
            doubt = doubt_of(doubt_before + uncertain[leg])
            m = re.search(r", ETA (.*)$" if departure else r", after (.*)$", line)
            if departure:
                route_times.append(m.group(1) if m else line)
            if by_meridians and m:
                continue  # checked through the route files
            if departure:
                expect("times of day", m.group(1) if m else line,
                       time_texts(start, minutes_of(at), doubt), where)
            else:
                expect("times on passage", m.group(1) if m else line,
                       duration_texts(minutes_of(at), doubt), where)
    if leg + 1 != len(legs) or not totals:
        fail(f"{label}: {leg + 1} legs reported of {len(legs)}, totals {totals}")
    return route_times


def iso_of(report_time):
    """A report's time of day as the route files write it; None past the
    calendar."""
    if report_time.startswith("after"):
        return None
    return report_time[:10] + "T" + report_time[11:16] + ":00Z"


def check_routes(label, base, legs, speed, departure, report_times):
    """The voyage's route files against the plan, the report and each other."""
    knots = Fraction(speed)
    start = parse_departure(departure) if departure else None
    with open(base + ".csv", newline="") as f:
        rows = list(csv.reader(f))
    header = ["route", "point", "latitude", "longitude", "distance_nm", "heading",
              "elapsed_h"] + (["eta"] if departure else [])
    if rows[0] != header:
        fail(f"{label}: CSV header {rows[0]}")
        return
    rows = rows[1:]
    etas = []
    for row in rows:
        checked["route points"] += 1
        miles = Fraction(row[4])
        minutes = miles / knots * 60
        doubt = AMBIGUITY + Fraction(5, 100000) / knots * 60
        hours = Fraction(row[6])
        if abs(hours - minutes / 60) > Fraction(5, 10000) + doubt / 60:
            fail(f"{label}: CSV elapsed_h {row[6]} for {row[4]} nm at {speed} knots")
        if departure:
            wanted = {iso_of(t) or "" for t in time_texts(start, minutes, doubt)}
            if row[7] not in wanted:
                fail(f"{label}: CSV eta {row[7]!r} for {row[4]} nm, expected {wanted}")
            etas.append(row[7] or None)
    if departure and all(leg[0] == "inverse" for leg in legs):
        if etas != [iso_of(t) for t in report_times]:
            fail(f"{label}: the route's times are not the report's:\n{etas}\n"
                 f"{[iso_of(t) for t in report_times]}")

    # GPX: valid, one route named for its legs, and gpsbabel's times.
    valid = subprocess.run(["xmllint", "--noout", "--schema", SCHEMA, base + ".gpx"],
                           capture_output=True, text=True)
    if valid.returncode != 0:
        fail(f"{label}: the GPX does not validate: {valid.stderr[:300]}")
    with open(base + ".gpx", encoding="utf-8") as f:
        names = re.findall(r"<rte>\n  <name>([^<]*)</name>", f.read())
    suffix = f", {len(legs)} leg" + ("s" if len(legs) != 1 else "")
    if len(names) != 1 or not names[0].endswith(suffix):
        fail(f"{label}: GPX route names {names}, expected one ending {suffix!r}")
    babel = subprocess.run(["gpsbabel", "-r", "-i", "gpx", "-f", base + ".gpx", "-o",
                            "unicsv,utc=0", "-F", "-"], capture_output=True, text=True)
    read = list(csv.DictReader(io.StringIO(babel.stdout)))
    if babel.returncode != 0 or len(read) != len(rows):
        fail(f"{label}: gpsbabel read {len(read)} points of {len(rows)}: {babel.stderr}")
    elif departure:
        times = [f"{r['Date'].replace('/', '-')}T{r['Time']}Z" if r.get("Date") else None
                 for r in read]
        if times != etas:
            fail(f"{label}: gpsbabel's times {times[:4]}... are not the CSV's {etas[:4]}...")
    else:
        if any(r.get("Date") for r in read):
            fail(f"{label}: a GPX without a departure time has times")

    # GeoJSON: the plan's properties, and coordTimes nested as the coordinates.
    with open(base + ".json", encoding="utf-8") as f:
        features = json.load(f)["features"]
    if len(features) != 1:
        fail(f"{label}: {len(features)} GeoJSON features")
        return
    properties, geometry = features[0]["properties"], features[0]["geometry"]
    miles = Fraction(str(properties["distance_nm"]))
    if properties.get("speed_kn") != float(speed) or \
            abs(Fraction(str(properties["duration_h"])) - miles / knots) > \
            Fraction(1, 1000) + Fraction(5, 100000) / knots:
        fail(f"{label}: GeoJSON speed_kn {properties.get('speed_kn')}, duration_h "
             f"{properties.get('duration_h')} for {miles} nm")
    if not departure:
        if "coordTimes" in properties or "departure_time" in properties:
            fail(f"{label}: GeoJSON times without a departure time")
        return
    if properties["departure_time"] != etas[0] or properties["arrival_time"] != etas[-1]:
        fail(f"{label}: GeoJSON departure_time {properties['departure_time']}, "
             f"arrival_time {properties['arrival_time']}; CSV {etas[0]}, {etas[-1]}")
    times, coordinates = properties["coordTimes"], geometry["coordinates"]
    if geometry["type"] == "LineString":
        if times != etas:
            fail(f"{label}: coordTimes are not the CSV's times")
    else:
        if [len(p) for p in times] != [len(p) for p in coordinates]:
            fail(f"{label}: coordTimes {[len(p) for p in times]} not nested as the "
                 f"coordinates {[len(p) for p in coordinates]}")
        flat = iter(t for part in times for t in part)
        if not all(any(t == e for t in flat) for e in etas):
            fail(f"{label}: the CSV's times are not among the coordTimes in order")


def main():
    rng = random.Random(SEED)
    starts = departures(rng)
    runs = []
    for index, departure in enumerate(starts):
        long_legs = index % 3 == 0
        text, legs = make_voyage(rng, long_legs)
        speed = rng.choice(["0.5", "3", "6", "7.3", "12.25", "25"]) if not long_legs \
            else rng.choice(["0.5", "0.75", "1"])
        every = rng.choice(["10", "37.5", "100", "250"])
        runs.append((f"voyage {index} from {departure}", text, legs, speed, every,
                     departure))
        runs.append((f"voyage {index} without a departure", text, legs, speed, every, None))
    # Across the 180th meridian, where the GeoJSON line is cut in two.
    pacific = [("inverse", ("35.27.00", "139.40.00"), ("37.48.00", "-122.30.00")),
               ("inverse", ("37.48.00", "-122.30.00"), ("21.18.00", "-157.52.00")),
               ("inverse", ("21.18.00", "-157.52.00"), ("35.27.00", "139.40.00"))]
    text = "".join(f"{a[0]}\n{a[1]}\n\n{b[0]}\n{b[1]}\n\n" for _, a, b in pacific)
    runs.append(("across the 180th meridian", text, pacific, "7", "100",
                 "2027-06-01T00:00+09:00"))
    # A passage that runs past the end of the calendar.
    text, legs = make_voyage(rng, True)
    runs.append(("past the calendar", text, legs, "0.5", "500", "9999-11-20T00:00Z"))
    # At the slowest speed taken, 0.005 knots: 44 legs to and fro between
    # two places on the equator 170 degrees apart, over 10,200 nautical miles
    # each, take more than the calendar's 87,650,000 hours.
    ends = [("0.00.00", "0.00.00"), ("0.00.00", "170.00.00")]
    legs = [("inverse", ends[leg % 2], ends[1 - leg % 2]) for leg in range(44)]
    text = "".join(f"{a[0]}\n{a[1]}\n\n{b[0]}\n{b[1]}\n\n" for _, a, b in legs)
    runs.append(("longer than the calendar", text, legs, "0.005", "5000", None))
    # Composite tracks within a limit, and their tables by meridian.
    composite_runs = []
    for index in range(8):
        # The limit in degrees, and as the dotted notation writes it.
        degrees, limit = rng.choice([(20, "20"), (30, "30"), (40, "40"), (45.5, "45.30")])
        # By meridians, inverse legs only and dated: the route's times are then
        # the table's, in order, and checked against their distances run.
        by_meridians = index % 3 == 2
        text, legs = make_composite_voyage(rng, degrees, not by_meridians)
        options = (f"--limit={limit}",) + (("--meridians=5",) if by_meridians else ())
        departure = starts[index] if index % 2 == 0 or by_meridians else None
        composite_runs.append((f"composite voyage {index} within {limit}", text, legs,
                               rng.choice(["6", "7.3", "12.25"]), "100", departure,
                               options))

    # Legs sailed as rhumb lines: every time, total and route point follows
    # the rhumb line's length (RhumbSolve's); a direct leg, a rhumb line on
    # its heading, is the distance given.
    rhumb_runs = []
    for index in range(6):
        by_meridians = index % 3 == 2
        if by_meridians:
            text, legs = make_composite_voyage(rng, 40, False)
            options = ("--legs=rhumb", "--meridians=5")
        else:
            text, legs = make_voyage(rng, index % 2 == 0)
            options = ("--legs=rhumb",) + (("--limit=45",) if index % 3 == 1 else ())
        departure = starts[index] if index % 2 == 0 or by_meridians else None
        rhumb_runs.append((f"rhumb voyage {index}", text, legs,
                           rng.choice(["6", "7.3", "12.25"]),
                           rng.choice(["10", "37.5", "100"]), departure, options))

    runs = [run + ((),) for run in runs] + composite_runs + rhumb_runs

    def pairs_of(rhumb):
        return [(degrees_of(a[0]), degrees_of(a[1]), degrees_of(b[0]), degrees_of(b[1]))
                for _, _, legs, _, _, _, options in runs
                if ("--legs=rhumb" in options) == rhumb
                for leg in legs if leg[0] == "inverse" for a, b in [leg[1:]]]
    found = iter(geodsolve_lengths(pairs_of(False)))
    found_rhumb = iter(rhumbsolve_lengths(pairs_of(True)))
    with tempfile.TemporaryDirectory() as scratch:
        for number, (label, text, legs, speed, every, departure, options) in \
                enumerate(runs):
            lengths_of = found_rhumb if "--legs=rhumb" in options else found
            lengths = [next(lengths_of) if leg[0] == "inverse" else leg[1] for leg in legs]
            base = os.path.join(scratch, f"route{number}")
            times = check_run(label, text, legs, lengths, speed, every, departure, base,
                              options)
            if not any(line.startswith(label) for line in failures):
                check_routes(label, base, legs, speed, departure, times)

    if checked["beyond"] == 0:
        fail("no time beyond the calendar was met")
    if checked["composite legs"] == 0:
        fail("no composite track was sailed")
    if checked["rhumb legs"] == 0:
        fail("no leg was sailed as a rhumb line")
    for line in failures[:40]:
        print(line)
    print(f"{EARTH}: {len(runs)} runs, {checked['times of day']} times of day, "
          f"{checked['times on passage']} times on passage, {checked['voyages']} "
          f"voyage totals, {checked['beyond']} beyond the calendar, "
          f"{checked['route points']} route points, {checked['composite legs']} "
          f"composite legs, {checked['rhumb legs']} rhumb legs; {len(failures)} mismatches")
    sys.exit(1 if failures else 0)


main()
