#!/usr/bin/env python3
"""End-to-end benchmark of gcnav against the printf floor and two geodesic tools.

    python3 bench/run.py [--runs N] [--build-dir DIR] [--gcnav EXECUTABLE]

Builds gcnav and the floor program with the `bench` preset, generates seeded
problem files, and times, interleaved and several runs each, with output to a
file:

  gcnav      100,000 direct problems in echo mode (four lines each), and
             2,000 inverse problems with tracks of every length from 0 to half
             the circumference (about a million waypoint-table lines);
  floor      bench/floor.c, printing the very lines gcnav wrote with fprintf
             and gcnav's format strings, timed on its own clock around the
             printing alone;
  GeodSolve  GeographicLib, the same direct problems on a sphere whose
             nautical mile is one minute of arc (when installed);
  geod       PROJ, the same (when installed);
  routes     gcnav on the inverse problems again, writing every problem as a
             route to a GPX, a GeoJSON and a CSV file besides the report
             (target: at most 1.5x the time of the run without them); and
             the routes of 1,000 direct problems, rated per route point (a
             direct problem's route has a point every 10 nautical miles, which
             its report does not print).

Then, in rounds of their own, gcnav --earth=wgs84 on the same direct problems
against GeodSolve and geod +ellps=WGS84 on the WGS84 ellipsoid, its waypoint
tables against the floor printing them, gcnav with and without
--sailings on the inverse problems on either earth, the same tables with
and without a passage plan (--speed --depart: a time of day on every line;
target: at most 10 % slower), the same tables with --speed alone and with
--speed --current (the course to steer on every line, and times integrated
along the track; target: at most 1.15x); and on either earth the tables of composite
tracks (--limit, on problems whose great circles mostly run poleward of it)
and tables by meridian (--meridians, on the inverse problems) against the
floor printing them; and the cost a byte of writing RTZ and NMEA (--rtz,
--nmea, a voyage's every crossing of a meridian a waypoint) against the
report's own (target: no more).

Last, a GPX route of 100,000 points read into its plan (--csv) against
gpsbabel converting the same file to CSV (when installed).

Prints medians of problems/s, table lines/s and MB/s with gcnav's lead over
each (gcnav's rate divided by the row's), peak resident memory (the floor's
holds every line it prints again), the start-up time of a one-problem run
beside bench/startup_floor.c (a C program that reads the same problem and
writes four lines) and a process that does nothing, with their ratio,
gcnav's peak memory at 10 problems against the full runs, and whether each
speed target holds. Every program is started by bench/runner.c, which
measures its wall time and peak memory. A benchmark, not a test: its exit
status says only whether it could run.
"""

import argparse
import math
import os
import random
import shutil
import statistics
import subprocess
import sys
from pathlib import Path

SOURCE_DIR = Path(__file__).resolve().parent.parent
EARTH_RADIUS_M = 1852 * 60 * 180 / math.pi  # one nautical mile per minute of arc
HALF_CIRCUMFERENCE_NM = 180 * 60
SEED = 20261215
STARTUP_RUNS = 250


# ---------------------------------------------------------------- problems --

def seconds_to_text(total_seconds):
    """Whole seconds of arc as gcnav reads them: [-]dd.mm.ss."""
    sign = "-" if total_seconds < 0 else ""
    degrees, rest = divmod(abs(total_seconds), 3600)
    minutes, seconds = divmod(rest, 60)
    return f"{sign}{degrees}.{minutes:02d}.{seconds:02d}"


def seconds_to_degrees(total_seconds):
    return total_seconds / 3600


def direct_problems(count, rng):
    """Departures all over the sphere, any heading, distances up to half the
    circumference in hundredths of a nautical mile."""
    problems = []
    for _ in range(count):
        latitude = rng.randint(-90 * 3600, 90 * 3600)
        longitude = rng.randint(-180 * 3600, 180 * 3600)
        heading = rng.randint(0, 360 * 3600 - 1)
        hundredths = rng.randint(1, HALF_CIRCUMFERENCE_NM * 100)
        problems.append((latitude, longitude, heading, hundredths))
    return problems


def arrival_after(latitude, longitude, heading, distance_nm):
    """Arrival of a great-circle track, in whole seconds (the generator's own
    spherical trigonometry; gcnav solves the rounded problem again)."""
    phi1, lam1 = math.radians(latitude / 3600), math.radians(longitude / 3600)
    theta, delta = math.radians(heading / 3600), math.radians(distance_nm / 60)
    sin_phi2 = (math.sin(phi1) * math.cos(delta) +
                math.cos(phi1) * math.sin(delta) * math.cos(theta))
    phi2 = math.asin(max(-1.0, min(1.0, sin_phi2)))
    lam2 = lam1 + math.atan2(math.sin(theta) * math.sin(delta) * math.cos(phi1),
                             math.cos(delta) - math.sin(phi1) * sin_phi2)
    lam2 = (lam2 + math.pi) % (2 * math.pi) - math.pi
    return round(math.degrees(phi2) * 3600), round(math.degrees(lam2) * 3600)


def inverse_problems(count, rng):
    """Tracks of every length, evenly spread from 0 to half the circumference
    (the last ones antipodal), from departures all over the sphere."""
    problems = []
    for i in range(count):
        distance = HALF_CIRCUMFERENCE_NM * i / max(count - 1, 1)
        latitude = rng.randint(-89 * 3600, 89 * 3600)
        longitude = rng.randint(-180 * 3600, 180 * 3600)
        heading = rng.randint(0, 360 * 3600 - 1)
        arrival = arrival_after(latitude, longitude, heading, distance)
        if i == count - 1:  # exactly antipodal
            arrival = (-latitude, longitude + 180 * 3600 if longitude < 0
                       else longitude - 180 * 3600)
        problems.append((latitude, longitude) + arrival)
    rng.shuffle(problems)
    return problems


def write_gcnav_direct(path, problems):
    with open(path, "w") as f:
        for latitude, longitude, heading, hundredths in problems:
            miles = f"{hundredths // 100}.{hundredths % 100:02d}"
            f.write(f"{seconds_to_text(latitude)}\n{seconds_to_text(longitude)}\n"
                    f"{seconds_to_text(heading)}\n{miles}\n")


def write_gcnav_inverse(path, problems):
    """An empty line after each problem is the character of the pause."""
    with open(path, "w") as f:
        for latitude, longitude, arrival_latitude, arrival_longitude in problems:
            f.write(f"{seconds_to_text(latitude)}\n{seconds_to_text(longitude)}\n\n"
                    f"{seconds_to_text(arrival_latitude)}\n"
                    f"{seconds_to_text(arrival_longitude)}\n\n")


def write_peer_direct(path, problems):
    """lat lon azimuth distance, decimal degrees and metres, one per line: the
    input of both GeodSolve and geod."""
    with open(path, "w") as f:
        for latitude, longitude, heading, hundredths in problems:
            f.write(f"{seconds_to_degrees(latitude)!r} {seconds_to_degrees(longitude)!r} "
                    f"{seconds_to_degrees(heading)!r} {hundredths * 18.52!r}\n")


def route_options(file, kind):
    """The three route files of a workload."""
    return [f"--gpx={file(f'routes_{kind}.gpx')}", f"--geojson={file(f'routes_{kind}.json')}",
            f"--csv={file(f'routes_{kind}.csv')}"]


# ---------------------------------------------------------------- running --

class Tools:
    """The built programs."""

    def __init__(self, build_dir):
        self.gcnav = build_dir / "gcnav"
        self.floor = build_dir / "bench" / "gcnav_floor"
        self.startup_floor = build_dir / "bench" / "gcnav_startup_floor"
        self.runner = build_dir / "bench" / "gcnav_runner"


def build(build_dir):
    configure = ["cmake", "--preset", "bench"]
    if build_dir != SOURCE_DIR / "build" / "bench":
        configure += ["-B", str(build_dir)]
    subprocess.run(configure, cwd=SOURCE_DIR, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", str(build_dir), "-j2", "--target", "gcnav",
                    "gcnav_floor", "gcnav_startup_floor", "gcnav_runner"],
                   cwd=SOURCE_DIR, check=True, stdout=subprocess.DEVNULL)


def measure(tools, command, runs=1, stdin="-", stdout="-"):
    """Runs a command under the runner: a list of (wall seconds, peak KiB)."""
    result = subprocess.run([tools.runner, str(runs), str(stdin), str(stdout)] +
                            [str(c) for c in command], check=True, capture_output=True,
                            text=True)
    return [(float(w), int(k)) for w, k in (line.split() for line in
                                              result.stdout.splitlines())]


class Subject:
    """One program on one workload, and the seconds and peaks of its runs.

    `output` is the file the program writes its results to, by name or as its
    standard output when `stdout` names it too. A program with a `clock`
    writes its own seconds there and is timed by them."""

    def __init__(self, name, workload, command, output, stdin="-", stdout="-", clock=None):
        self.name, self.workload, self.command = name, workload, command
        self.output = output
        self.stdin, self.stdout, self.clock = stdin, stdout, clock
        self.seconds, self.peak_kib = [], []
        self.extra_outputs = []  # other files it writes, new each time too

    def run_once(self, tools):
        # A new file each time: emptying one that holds data costs the file
        # system more than writing it.
        self.output.unlink(missing_ok=True)
        for extra in self.extra_outputs:
            extra.unlink(missing_ok=True)
        if self.clock:
            [(_, peak)] = measure(tools, self.command, stdout=self.clock)
            seconds = float(self.clock.read_text().split()[0])
        else:
            [(seconds, peak)] = measure(tools, self.command, stdin=self.stdin,
                                        stdout=self.stdout)
        self.seconds.append(seconds)
        self.peak_kib.append(peak)

    def median(self):
        return statistics.median(self.seconds)


def machine():
    model = "unknown CPU"
    try:
        with open("/proc/cpuinfo") as f:
            model = next(line.split(":", 1)[1].strip() for line in f
                         if line.startswith("model name"))
    except (OSError, StopIteration):
        pass
    return f"{os.cpu_count()} cores, {model}"


def count_lines(path):
    lines = table = 0
    with open(path, "rb") as f:
        for line in f:
            lines += 1
            table += line.startswith(b"(")
    return lines, table


def same_bytes(a, b):
    with open(a, "rb") as fa, open(b, "rb") as fb:
        while True:
            x, y = fa.read(1 << 20), fb.read(1 << 20)
            if x != y:
                return False
            if not x:
                return True


# ---------------------------------------------------------------- report --

def print_table(title, rows, count_label, count):
    print(f"\n{title}")
    print(f"{'program':<10} {count_label:>13} {'gcnav is':>8} {'MB/s':>7} {'gcnav is':>8}"
          f" {'median s':>9} {'peak KiB':>9}")
    gcnav = rows["gcnav"]
    g_rate = count / gcnav.median()
    g_mb = os.path.getsize(gcnav.output) / gcnav.median() / 1e6
    for name, s in rows.items():
        rate = count / s.median()
        mb = os.path.getsize(s.output) / s.median() / 1e6
        print(f"{name:<10} {rate:13,.0f} {g_rate / rate:7.2f}x {mb:7.1f} {g_mb / mb:7.2f}x"
              f" {s.median():9.4f} {max(s.peak_kib):9,}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=5, help="timed runs of each (5)")
    parser.add_argument("--direct", type=int, default=100_000, help="direct problems")
    parser.add_argument("--inverse", type=int, default=2_000, help="inverse problems")
    parser.add_argument("--build-dir", type=Path, default=SOURCE_DIR / "build" / "bench")
    parser.add_argument("--work-dir", type=Path, default=None,
                        help="for the problem and output files (BUILD_DIR/e2e)")
    parser.add_argument("--no-build", action="store_true", help="use what is built")
    parser.add_argument("--gcnav", type=Path, default=None,
                        help="time this gcnav executable instead of the one built")
    args = parser.parse_args()

    build_dir = args.build_dir.resolve()
    if not args.no_build:
        build(build_dir)
    tools = Tools(build_dir)
    if args.gcnav:
        tools.gcnav = args.gcnav.resolve()
    work = (args.work_dir or build_dir / "e2e").resolve()
    work.mkdir(parents=True, exist_ok=True)
    file = lambda name: work / name

    rng = random.Random(SEED)
    direct = direct_problems(args.direct, rng)
    inverse = inverse_problems(args.inverse, rng)
    write_gcnav_direct(file("direct.txt"), direct)
    write_gcnav_direct(file("direct10.txt"), direct[:10])
    write_gcnav_direct(file("one.txt"), direct[:1])
    write_gcnav_inverse(file("inverse.txt"), inverse)
    write_gcnav_inverse(file("inverse10.txt"), inverse[:10])
    write_peer_direct(file("peer_direct.txt"), direct)

    # The floor prints again what gcnav printed: a first run makes the reference.
    for kind in ("direct", "inverse"):
        measure(tools, [tools.gcnav, file(f"{kind}.txt"), file(f"reference_{kind}.out")])

    subjects = []
    for kind in ("direct", "inverse"):
        subjects.append(Subject("gcnav", kind, [tools.gcnav, file(f"{kind}.txt"),
                                                file(f"gcnav_{kind}.out")],
                                file(f"gcnav_{kind}.out")))
        subjects.append(Subject("floor", kind, [tools.floor, file(f"reference_{kind}.out"),
                                                file(f"floor_{kind}.out")],
                                file(f"floor_{kind}.out"), clock=file("floor_clock.txt")))
    # The inverse problems' routes hold the points of their tables. A direct
    # problem's route holds a point every interval that its report never
    # prints (54 million for these 100,000 problems, gigabytes of files that
    # would flood the page cache for the rounds after them): direct routes
    # are measured on their own below, per point.
    routes = Subject("routes", "inverse", [tools.gcnav] + route_options(file, "inverse") +
                     [file("inverse.txt"), file("routes_inverse.out")],
                     file("routes_inverse.out"))
    routes.extra_outputs = [file(f"routes_inverse.{suffix}")
                            for suffix in ("gpx", "json", "csv")]
    subjects.append(routes)
    peers = {"GeodSolve": ["-e", repr(EARTH_RADIUS_M), "0"],
             "geod": [f"+a={EARTH_RADIUS_M!r}", "+es=0"]}
    for name, options in peers.items():
        path = shutil.which(name)
        if path:
            output = file(f"{name}_direct.out")
            subjects.append(Subject(name, "direct", [path] + options, output,
                                    stdin=file("peer_direct.txt"), stdout=output))
        else:
            print(f"({name} is not installed: left out)")

    print(f"gcnav end-to-end benchmark on {machine()}: {args.runs} interleaved runs of "
          f"each, medians; output to files in {work}")
    # Start-up is timed between the rounds, beside a minimal C program that
    # answers the same problem and a program that does nothing (the cost of
    # starting any process on this machine). The three take turns in short
    # chunks, each chunk starting with the next of them, so that a busy moment
    # of the machine, or the write-back of the large outputs just written,
    # weighs on all three alike.
    true_program = shutil.which("true") or "/bin/true"
    startup_commands = {
        "gcnav": ([tools.gcnav], file("one.txt"), file("one.out")),
        "startup floor": ([tools.startup_floor], file("one.txt"), file("one_floor.out")),
        "true": ([true_program], "-", "-"),
    }
    startup = {name: [] for name in startup_commands}
    chunk = 5
    chunks = max(1, STARTUP_RUNS // args.runs // chunk)
    names = list(startup_commands)
    for _ in range(args.runs):
        for s in subjects:
            s.run_once(tools)
        for turn in range(chunks):
            for name in names[turn % 3:] + names[:turn % 3]:
                command, stdin, stdout = startup_commands[name]
                startup[name] += measure(tools, command, runs=chunk, stdin=stdin,
                                         stdout=stdout)

    for kind in ("direct", "inverse"):
        for name in ("floor", "gcnav", "routes"):
            if name == "routes" and kind == "direct":
                continue
            if not same_bytes(file(f"{name}_{kind}.out"), file(f"reference_{kind}.out")):
                sys.exit(f"run.py: {name}'s {kind} output is not the reference")
    for s in subjects:
        if s.name in peers and count_lines(s.output)[0] != args.direct:
            sys.exit(f"run.py: {s.name} did not write one line per problem")
    direct_lines, _ = count_lines(file("reference_direct.out"))
    inverse_lines, table_lines = count_lines(file("reference_inverse.out"))

    by = lambda kind: {s.name: s for s in subjects if s.workload == kind}
    print_table(f"Direct problems: {args.direct:,}, {direct_lines:,} lines from gcnav",
                by("direct"), "problems/s", args.direct)
    print_table(f"Inverse problems: {args.inverse:,}, {table_lines:,} table lines of "
                f"{inverse_lines:,}", by("inverse"), "table lines/s", table_lines)

    startup_ms, floor_ms, true_ms = (statistics.median(w for w, _ in startup[name]) * 1e3
                                     for name in ("gcnav", "startup floor", "true"))
    startup_ratio = startup_ms / floor_ms
    peak = {}
    for name in ("direct10", "inverse10"):
        peak[name] = max(k for _, k in measure(
            tools, [tools.gcnav, file(f"{name}.txt"), file(f"{name}.out")], runs=3))
    peak["direct"] = max(by("direct")["gcnav"].peak_kib)
    peak["inverse"] = max(by("inverse")["gcnav"].peak_kib)

    print(f"\nStart-up and one direct problem: median {startup_ms:.2f} ms wall of "
          f"{len(startup['gcnav'])} runs; the minimal C program with the same problem "
          f"and four lines: {floor_ms:.2f} ms; gcnav takes {startup_ratio:.2f}x as long "
          f"(a process that does nothing: {true_ms:.2f} ms)")
    print(f"Peak memory of gcnav: {peak['direct10']:,} KiB at 10 direct problems, "
          f"{peak['direct']:,} KiB at {args.direct:,}; {peak['inverse10']:,} KiB at 10 "
          f"inverse problems, {peak['inverse']:,} KiB at {args.inverse:,}")

    def lead(kind, name):
        rows = by(kind)
        return rows[name].median() / rows["gcnav"].median()

    def flat(small, large):
        return abs(large - small) <= max(0.05 * small, 256)

    checks = []
    if "geod" in by("direct"):
        value = lead("direct", "geod")
        checks.append((value >= 3, f"direct problems/s >= 3x geod: {value:.2f}x"))
    if "GeodSolve" in by("direct"):
        value = lead("direct", "GeodSolve")
        checks.append((value >= 5, f"direct problems/s >= 5x GeodSolve: {value:.2f}x"))
    value = lead("inverse", "floor")
    checks.append((value >= 1.5, f"table lines/s >= 1.5x the floor: {value:.2f}x"))
    value = lead("inverse", "routes")
    checks.append((value <= 1.5, f"inverse run with three route files <= 1.5x the "
                                 f"time without: {value:.2f}x"))
    checks.append((startup_ratio <= 1.3,
                   f"start-up and one problem <= 1.3x the minimal C program: "
                   f"{startup_ratio:.2f}x ({startup_ms:.2f} ms against {floor_ms:.2f} ms)"))
    checks.append((flat(peak["direct10"], peak["direct"]) and
                   flat(peak["inverse10"], peak["inverse"]),
                   "peak memory flat from 10 problems (within 5 % or 256 KiB)"))
    print("\nTargets:")
    for holds, text in checks:
        print(f"  {'holds' if holds else 'FAILS'}  {text}")

    direct_routes_benchmark(tools, file, direct, args.runs,
                            table_lines / by("inverse")["gcnav"].median())
    ellipsoid_benchmark(tools, file, args.runs, args.direct, args.inverse)
    passage_benchmark(tools, file, args.runs, args.inverse)
    current_benchmark(tools, file, args.runs, args.inverse)
    composite_benchmark(tools, file, args.runs, args.inverse, rng)
    exchange_benchmark(tools, file, args.runs, args.inverse)
    route_input_benchmark(tools, file, args.runs, rng)


def direct_routes_benchmark(tools, file, direct, runs, table_lines_per_second):
    """The routes of 1,000 direct problems: every point along each track is
    written to three files, while the report prints only the arrival. Rated
    per route point, beside the rate of the waypoint table's lines."""
    write_gcnav_direct(file("direct_routes.txt"), direct[:1000])
    plain = Subject("gcnav", "direct routes", [tools.gcnav, file("direct_routes.txt"),
                                               file("direct_routes_plain.out")],
                    file("direct_routes_plain.out"))
    routes = Subject("routes", "direct routes",
                     [tools.gcnav] + route_options(file, "direct") +
                     [file("direct_routes.txt"), file("direct_routes.out")],
                     file("direct_routes.out"))
    routes.extra_outputs = [file(f"routes_direct.{suffix}")
                            for suffix in ("gpx", "json", "csv")]
    for _ in range(runs):
        plain.run_once(tools)
        routes.run_once(tools)
    with open(file("routes_direct.csv")) as f:
        points = sum(1 for _ in f) - 1
    extra = routes.median() - plain.median()
    per_second = points / extra if extra > 0 else float("inf")
    print(f"\nRoutes of 1,000 direct problems: {points:,} points; "
          f"{plain.median():.4f} s without the files, {routes.median():.4f} s with: "
          f"{per_second:,.0f} route points/s in all three files "
          f"(the waypoint table: {table_lines_per_second:,.0f} lines/s)")


# ------------------------------------------------- the ellipsoid and sailings --

def ellipsoid_benchmark(tools, file, runs, direct_count, inverse_count):
    """gcnav --earth=wgs84 against geod +ellps=WGS84 and GeodSolve on the same
    direct problems (the files main() wrote), its waypoint tables against the
    floor printing the same lines, and what --sailings adds to a table's time
    on either earth. Its own interleaved rounds, after main()'s."""
    wgs84 = ["--earth=wgs84"]
    for kind in ("direct", "inverse"):
        measure(tools, [tools.gcnav] + wgs84 + [file(f"{kind}.txt"),
                                                file(f"reference_wgs84_{kind}.out")])
    subjects = []
    for kind in ("direct", "inverse"):
        output = file(f"gcnav_wgs84_{kind}.out")
        subjects.append(Subject("gcnav", f"wgs84 {kind}",
                                [tools.gcnav] + wgs84 + [file(f"{kind}.txt"), output],
                                output))
    output = file("floor_wgs84_inverse.out")
    subjects.append(Subject("floor", "wgs84 inverse",
                            [tools.floor, file("reference_wgs84_inverse.out"), output],
                            output, clock=file("floor_clock.txt")))
    peers = {"GeodSolve": [], "geod": ["+ellps=WGS84"]}
    for name, options in peers.items():
        path = shutil.which(name)
        if path:
            output = file(f"{name}_wgs84_direct.out")
            subjects.append(Subject(name, "wgs84 direct", [path] + options, output,
                                    stdin=file("peer_direct.txt"), stdout=output))
        else:
            print(f"({name} is not installed: left out of the ellipsoid rows)")
    for earth, options in (("sphere", []), ("ellipsoid", wgs84)):
        for sailings in ((), ("--sailings",)):
            name = "gcnav" + "".join(f" {o}" for o in sailings)
            output = file(f"gcnav_{earth}{'_sailings' if sailings else ''}_table.out")
            subjects.append(Subject(name, f"{earth} sailings",
                                    [tools.gcnav] + options + list(sailings) +
                                    [file("inverse.txt"), output], output))

    print(f"\nThe WGS84 ellipsoid (--earth=wgs84) and --sailings: {runs} interleaved "
          f"runs of each, medians")
    for _ in range(runs):
        for s in subjects:
            s.run_once(tools)

    for name in ("floor", "gcnav"):
        if not same_bytes(file(f"{name}_wgs84_inverse.out"),
                          file("reference_wgs84_inverse.out")):
            sys.exit(f"run.py: {name}'s wgs84 inverse output is not the reference")
    for s in subjects:
        if s.name in peers and count_lines(s.output)[0] != direct_count:
            sys.exit(f"run.py: {s.name} did not write one line per problem")
    _, table_lines = count_lines(file("reference_wgs84_inverse.out"))

    by = lambda kind: {s.name: s for s in subjects if s.workload == kind}
    print_table(f"Direct problems on the ellipsoid: {direct_count:,}", by("wgs84 direct"),
                "problems/s", direct_count)
    print_table(f"Inverse problems on the ellipsoid: {inverse_count:,}, {table_lines:,} "
                f"table lines", by("wgs84 inverse"), "table lines/s", table_lines)

    checks = []
    direct = by("wgs84 direct")
    for peer, target in (("geod", 1.5), ("GeodSolve", 5)):
        if peer in direct:
            value = direct[peer].median() / direct["gcnav"].median()
            label = f"{peer} +ellps=WGS84" if peer == "geod" else peer
            checks.append((value >= target, f"wgs84 direct problems/s >= {target}x "
                                            f"{label}: {value:.2f}x"))
    inverse = by("wgs84 inverse")
    value = inverse["floor"].median() / inverse["gcnav"].median()
    checks.append((value >= 1.0, f"wgs84 table lines/s >= 1.0x the floor: {value:.2f}x"))
    print(f"\n--sailings on {inverse_count:,} inverse problems with their tables:")
    for earth in ("sphere", "ellipsoid"):
        rows = by(f"{earth} sailings")
        plain, with_sailings = rows["gcnav"].median(), rows["gcnav --sailings"].median()
        cost = (with_sailings - plain) / plain
        print(f"  {earth:<9} {plain:8.4f} s without, {with_sailings:8.4f} s with: "
              f"{100 * cost:+.1f} %")
        checks.append((cost <= 0.10, f"--sailings costs <= 10 % of a table's time on the "
                                     f"{earth}: {100 * cost:+.1f} %"))
    print("\nTargets of the ellipsoid and the sailings:")
    for holds, text in checks:
        print(f"  {'holds' if holds else 'FAILS'}  {text}")



# --------------------------------------------------------- the passage plan --

PASSAGE_OPTIONS = ["--speed=6.5", "--depart=2027-01-05T08:00Z"]


def passage_benchmark(tools, file, runs, inverse_count):
    """The waypoint tables of the inverse problems with and without
    --speed --depart, which end every line with its time of arrival (a date
    and time worked out per line), on either earth: interleaved runs of their
    own, and the peak memory of each."""
    subjects = []
    for earth, options in (("sphere", []), ("ellipsoid", ["--earth=wgs84"])):
        for plan in ((), tuple(PASSAGE_OPTIONS)):
            name = "gcnav" + (" --speed --depart" if plan else "")
            output = file(f"gcnav_{earth}{'_passage' if plan else ''}_table.out")
            subjects.append(Subject(name, f"{earth} passage",
                                    [tools.gcnav] + options + list(plan) +
                                    [file("inverse.txt"), output], output))
    print(f"\nA passage plan (--speed --depart) on {inverse_count:,} inverse problems "
          f"with their tables: {runs} interleaved runs of each, medians")
    for _ in range(runs):
        for s in subjects:
            s.run_once(tools)
    by = lambda kind: {s.name: s for s in subjects if s.workload == kind}
    checks = []
    for earth in ("sphere", "ellipsoid"):
        rows = by(f"{earth} passage")
        plain, timed = rows["gcnav"], rows["gcnav --speed --depart"]
        cost = (timed.median() - plain.median()) / plain.median()
        print(f"  {earth:<9} {plain.median():8.4f} s without, {timed.median():8.4f} s "
              f"with: {timed.median() / plain.median():.3f}x ({100 * cost:+.1f} %); "
              f"peak {max(plain.peak_kib):,} KiB and {max(timed.peak_kib):,} KiB")
        checks.append((cost <= 0.10, f"--speed --depart costs <= 10 % of a table's time "
                                     f"on the {earth}: {100 * cost:+.1f} %"))
    print("\nTargets of the passage plan:")
    for holds, text in checks:
        print(f"  {'holds' if holds else 'FAILS'}  {text}")


# ------------------------------------------------------------- the current --

CURRENT_OPTIONS = ["--current=45/2"]  # slower than the boat: every track is sailed


def current_benchmark(tools, file, runs, inverse_count):
    """The waypoint tables of the inverse problems with --speed alone and with
    --speed --current, which adds the course to steer to every line and
    integrates the times along the track, on either earth: interleaved runs
    of their own, and the peak memory of each."""
    subjects = []
    for earth, options in (("sphere", []), ("ellipsoid", ["--earth=wgs84"])):
        for current in ((), tuple(CURRENT_OPTIONS)):
            name = "gcnav --speed" + (" --current" if current else "")
            output = file(f"gcnav_{earth}{'_current' if current else '_speed'}_table.out")
            subjects.append(Subject(name, f"{earth} current",
                                    [tools.gcnav] + options + ["--speed=6.5"] +
                                    list(current) + [file("inverse.txt"), output], output))
    print(f"\nA current (--speed --current) on {inverse_count:,} inverse problems "
          f"with their tables: {runs} interleaved runs of each, medians")
    for _ in range(runs):
        for s in subjects:
            s.run_once(tools)
    by = lambda kind: {s.name: s for s in subjects if s.workload == kind}
    checks = []
    for earth in ("sphere", "ellipsoid"):
        rows = by(f"{earth} current")
        plain, timed = rows["gcnav --speed"], rows["gcnav --speed --current"]
        ratio = timed.median() / plain.median()
        print(f"  {earth:<9} {plain.median():8.4f} s with --speed, {timed.median():8.4f} s "
              f"with --current too: {ratio:.3f}x; peak {max(plain.peak_kib):,} KiB and "
              f"{max(timed.peak_kib):,} KiB")
        checks.append((ratio <= 1.15, f"--current costs <= 1.15x a table with --speed "
                                      f"on the {earth}: {ratio:.3f}x"))
    print("\nTargets of the current:")
    for holds, text in checks:
        print(f"  {'holds' if holds else 'FAILS'}  {text}")


# ------------------------------------------------------------- routes in --

ROUTE_POINTS = 100_000


def write_gpx_route(path, points, rng):
    """One GPX route of `points` named waypoints, a random walk of legs of
    5 to 20 nautical miles (every leg has a short table), as a chart plotter
    exports it."""
    latitude, longitude = 0.0, 0.0
    with open(path, "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<gpx version="1.1" '
                'creator="bench" xmlns="http://www.topografix.com/GPX/1/1">\n <rte>\n'
                '  <name>Bench passage</name>\n')
        for number in range(1, points + 1):
            f.write(f'  <rtept lat="{latitude:.7f}" lon="{longitude:.7f}">'
                    f'<name>WP{number:06d}</name></rtept>\n')
            heading = math.radians(rng.uniform(0, 360))
            step = rng.uniform(5, 20) / 60
            latitude = max(-60.0, min(60.0, latitude + step * math.cos(heading)))
            longitude += step * math.sin(heading) / math.cos(math.radians(latitude))
            longitude = (longitude + 180) % 360 - 180
        f.write(" </rte>\n</gpx>\n")


def route_input_benchmark(tools, file, runs, rng):
    """Reading a GPX route of 100,000 points into its plan (the report of
    every leg, and the route as CSV) against gpsbabel converting the same
    file to CSV (its unicsv format). Target: gcnav no slower; goal 3x."""
    gpsbabel = shutil.which("gpsbabel")
    if not gpsbabel:
        print("\n(gpsbabel is not installed: the routes-in benchmark is left out)")
        return
    route = file("route_in.gpx")
    write_gpx_route(route, ROUTE_POINTS, rng)
    gcnav = Subject("gcnav", "routes in",
                    [tools.gcnav, f"--csv={file('route_in_gcnav.csv')}", route,
                     file("route_in.report")], file("route_in_gcnav.csv"))
    gcnav.extra_outputs = [file("route_in.report")]
    babel = Subject("gpsbabel", "routes in",
                    [gpsbabel, "-r", "-i", "gpx", "-f", route, "-o", "unicsv", "-F",
                     file("route_in_babel.csv")], file("route_in_babel.csv"))
    print(f"\nRoutes in: a GPX route of {ROUTE_POINTS:,} points "
          f"({os.path.getsize(route) / 1e6:.1f} MB) read into its plan with --csv, "
          f"against gpsbabel -r -i gpx -o unicsv: {runs} interleaved runs, medians")
    for _ in range(runs):
        gcnav.run_once(tools)
        babel.run_once(tools)
    ratio = babel.median() / gcnav.median()
    for s in (gcnav, babel):
        print(f"  {s.name:<9} {s.median():8.4f} s, {ROUTE_POINTS / s.median():12,.0f} "
              f"points/s, peak {max(s.peak_kib):,} KiB")
    print("\nTargets of routes in:")
    print(f"  {'holds' if ratio >= 1 else 'FAILS'}  gcnav reads a GPX route no slower than "
          f"gpsbabel converts it: {ratio:.2f}x as fast (goal 3x: "
          f"{'met' if ratio >= 3 else 'not met'})")


# ------------------------------------------- composite tracks and meridians --

COMPOSITE_LIMIT = 45          # degrees: --limit of the composite tables
MERIDIAN_SPACING = "0.06"     # 0 deg 06', 0.1 degrees: --meridians of the tables by meridian


def composite_problems(count, rng):
    """Ends within the limit and far apart in longitude, so that most great
    circles run poleward of it and the track is composite."""
    problems = []
    bound = int(COMPOSITE_LIMIT * 0.9 * 3600)
    for _ in range(count):
        side = rng.choice((1, -1))
        latitude = side * rng.randint(0, bound)
        latitude2 = side * rng.randint(0, bound)
        longitude = rng.randint(-180 * 3600, 180 * 3600)
        run = rng.choice((1, -1)) * rng.randint(60 * 3600, 175 * 3600)
        longitude2 = (longitude + run + 180 * 3600) % (360 * 3600) - 180 * 3600
        problems.append((latitude, longitude, latitude2, longitude2))
    return problems


def composite_benchmark(tools, file, runs, inverse_count, rng):
    """Tables of composite tracks (--limit) and tables by meridian
    (--meridians) on either earth, each against the floor printing the same
    lines. Its own interleaved rounds, after the others."""
    write_gcnav_inverse(file("composite.txt"), composite_problems(inverse_count, rng))
    workloads = {
        "composite": ([f"--limit={COMPOSITE_LIMIT}"], "composite.txt"),
        "meridians": ([f"--meridians={MERIDIAN_SPACING}"], "inverse.txt"),
    }
    subjects = []
    for earth, earth_options in (("sphere", []), ("ellipsoid", ["--earth=wgs84"])):
        for kind, (options, problems) in workloads.items():
            workload = f"{earth} {kind}"
            stem = f"{earth}_{kind}"
            command = [tools.gcnav] + earth_options + options + [file(problems)]
            measure(tools, command + [file(f"reference_{stem}.out")])
            output = file(f"gcnav_{stem}.out")
            subjects.append(Subject("gcnav", workload, command + [output], output))
            output = file(f"floor_{stem}.out")
            subjects.append(Subject("floor", workload,
                                    [tools.floor, file(f"reference_{stem}.out"), output],
                                    output, clock=file("floor_clock.txt")))

    print(f"\nComposite tracks (--limit={COMPOSITE_LIMIT}) and tables by meridian "
          f"(--meridians={MERIDIAN_SPACING}): {runs} interleaved runs of each, medians")
    for _ in range(runs):
        for s in subjects:
            s.run_once(tools)
    checks = []
    for s in subjects:
        stem = s.workload.replace(" ", "_")
        if not same_bytes(s.output, file(f"reference_{stem}.out")):
            sys.exit(f"run.py: {s.name}'s {s.workload} output is not the reference")
    for workload in sorted({s.workload for s in subjects}):
        rows = {s.name: s for s in subjects if s.workload == workload}
        lines, table_lines = count_lines(file(f"reference_{workload.replace(' ', '_')}.out"))
        print_table(f"{workload}: {inverse_count:,} inverse problems, {table_lines:,} "
                    f"table lines of {lines:,}", rows, "table lines/s", table_lines)
        value = rows["floor"].median() / rows["gcnav"].median()
        checks.append((value >= 1.0, f"{workload} table lines/s >= 1.0x the floor: "
                                     f"{value:.2f}x"))
    print("\nTargets of composite tracks and tables by meridian:")
    for holds, text in checks:
        print(f"  {'holds' if holds else 'FAILS'}  {text}")


# ------------------------------------------------- routes for the bridge --

EXCHANGE_SEED = SEED + 24
EXCHANGE_OPTIONS = ["--voyage", "--meridians=0.30", "--speed=12", "--depart=2027-01-05T08:00Z"]


def joined_legs(count, rng):
    """A voyage of `count` legs, each departing where the one before arrived,
    between places within 70 degrees of the equator."""
    places = [(rng.randint(-70 * 3600, 70 * 3600), rng.randint(-180 * 3600, 180 * 3600))
              for _ in range(count + 1)]
    return [places[i] + places[i + 1] for i in range(count)]


def exchange_benchmark(tools, file, runs, inverse_count):
    """The cost of writing RTZ and NMEA (--rtz, --nmea) per byte, against the
    report's own: a voyage by meridians every half degree (every crossing a
    waypoint of both files, every one a line of the report), with a passage
    plan, so that RTZ writes both its schedules. A file's cost is the time
    its run takes beyond the run without it, over the bytes it writes; the
    report's, its run's time over the report's bytes. Interleaved runs of
    their own, and the peak memory of each."""
    legs = max(inverse_count // 2, 2)
    write_gcnav_inverse(file("exchange.txt"), joined_legs(legs, random.Random(EXCHANGE_SEED)))
    command = [tools.gcnav] + EXCHANGE_OPTIONS
    report = file("exchange_report.out")
    subjects = {"report": Subject("report", "exchange", command + [file("exchange.txt"), report],
                                  report)}
    for kind in ("rtz", "nmea"):
        target = file(f"exchange.{kind}")
        output = file(f"exchange_{kind}.out")
        subjects[kind] = Subject(kind, "exchange",
                                 command + [f"--{kind}={target}", file("exchange.txt"),
                                            output], output)
        subjects[kind].extra_outputs = [target]
    print(f"\nRoutes for the bridge: a voyage of {legs:,} legs by meridians "
          f"({' '.join(EXCHANGE_OPTIONS)}), with --rtz and with --nmea: {runs} "
          f"interleaved runs of each, medians")
    for _ in range(runs):
        for s in subjects.values():
            s.run_once(tools)
    for kind in ("rtz", "nmea"):
        if not same_bytes(subjects[kind].output, report):
            sys.exit(f"run.py: the report with --{kind} is not the report without it")
    base = subjects["report"]
    base_bytes = os.path.getsize(report)
    base_ns = base.median() / base_bytes * 1e9
    print(f"  report   {base_bytes / 1e6:9.1f} MB in {base.median():8.4f} s: "
          f"{base_ns:6.2f} ns a byte, peak {max(base.peak_kib):,} KiB")
    checks = []
    for kind in ("rtz", "nmea"):
        s = subjects[kind]
        size = os.path.getsize(file(f"exchange.{kind}"))
        extra = s.median() - base.median()
        ns = extra / size * 1e9
        print(f"  {kind:<8} {size / 1e6:9.1f} MB in {extra:8.4f} s more: {ns:6.2f} ns a "
              f"byte, peak {max(s.peak_kib):,} KiB")
        checks.append((ns <= base_ns, f"--{kind} costs no more a byte than the report: "
                                      f"{ns:.2f} ns against {base_ns:.2f} ns"))
    print("\nTargets of the routes for the bridge:")
    for holds, text in checks:
        print(f"  {'holds' if holds else 'FAILS'}  {text}")


if __name__ == "__main__":
    main()
