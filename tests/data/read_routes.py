#!/usr/bin/env python3
"""Reads gcnav's route files with independent readers and prints what they hold
as plain lines of blank-separated words, for the route tests to compare:

    read_routes.py geojson FILE   Python's json module; per feature a line
                                  "feature TYPE DISTANCE_NM DEPARTURE ARRIVAL",
                                  per part of its line "part", per position
                                  "LON LAT" as written
    read_routes.py currents FILE  the same, with each position's values of
                                  "coordinateProperties": per position
                                  "LON LAT STEER_DEG SMG_KN" as written (None
                                  for null, a leg in no current); fails
                                  unless the arrays are nested as the
                                  coordinates are, of the same lengths
    read_routes.py csv FILE       Python's csv module; fails unless writing the
                                  rows back gives the very bytes read (RFC 4180,
                                  CRLF); then the rows, one per line
    read_routes.py gpx FILE       gpsbabel reads the routes and writes them
                                  again as GPX, which xml.etree reads; per route
                                  "route NAME", per point "LAT LON NAME"
    read_routes.py gdb FILE       the same after a round trip through Garmin's
                                  GDB, which files the points of all routes by
                                  name: gpsbabel writes the routes as GDB and
                                  reads that back
    read_routes.py shapes FILE    per feature of a GeoJSON file, "valid" or
                                  "invalid REASON" as GEOS finds its geometry
                                  (shapely; run with a Python that has it)

Exits 1 with a message on standard error when the file does not read.
"""

import csv
import io
import json
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree


def geojson(path):
    with open(path, encoding="utf-8") as f:
        collection = json.load(f, parse_float=str, parse_int=str)
    if collection.get("type") != "FeatureCollection":
        sys.exit("not a FeatureCollection")
    for feature in collection["features"]:
        geometry, properties = feature["geometry"], feature["properties"]
        print("feature", geometry["type"], properties["distance_nm"],
              properties["departure_heading"], properties["arrival_heading"])
        parts = ([geometry["coordinates"]] if geometry["type"] == "LineString"
                 else geometry["coordinates"])
        for part in parts:
            print("part")
            for lon, lat in part:
                print(lon, lat)


def currents(path):
    with open(path, encoding="utf-8") as f:
        collection = json.load(f, parse_float=str, parse_int=str)
    for feature in collection["features"]:
        geometry, properties = feature["geometry"], feature["properties"]
        if geometry["type"] == "Point":
            continue
        values = properties["coordinateProperties"]
        steer, knots = values["steer_deg"], values["smg_kn"]
        print("feature", geometry["type"])
        single = geometry["type"] == "LineString"
        parts = [geometry["coordinates"]] if single else geometry["coordinates"]
        steers = [steer] if single else steer
        speeds = [knots] if single else knots
        if len(steers) != len(parts) or len(speeds) != len(parts):
            sys.exit(f"{len(parts)} parts, {len(steers)} of steer_deg, "
                     f"{len(speeds)} of smg_kn")
        for part, part_steer, part_knots in zip(parts, steers, speeds):
            if len(part_steer) != len(part) or len(part_knots) != len(part):
                sys.exit(f"a part of {len(part)} positions, {len(part_steer)} "
                         f"steer_deg, {len(part_knots)} smg_kn")
            print("part")
            for (lon, lat), course, speed in zip(part, part_steer, part_knots):
                # null (None) on a leg sailed in no current, both or neither
                if (course is None) != (speed is None) or not all(
                        value is None or isinstance(value, str)
                        for value in (course, speed)):
                    sys.exit(f"not a number: {course} {speed}")
                print(lon, lat, course, speed)


def csv_rows(path):
    with open(path, "rb") as f:
        data = f.read()
    text = data.decode("ascii")
    rows = list(csv.reader(io.StringIO(text, newline="")))
    again = io.StringIO(newline="")
    csv.writer(again, lineterminator="\r\n").writerows(rows)
    if again.getvalue() != text:
        sys.exit("the CSV does not round-trip")
    for row in rows:
        print(" ".join(row))


def gpsbabel_routes(input_format, path):
    return subprocess.run(["gpsbabel", "-r", "-i", input_format, "-f", path, "-o",
                           "gpx", "-F", "-"], capture_output=True, check=True).stdout


def gpx(path):
    print_routes(gpsbabel_routes("gpx", path))


def gdb(path):
    with tempfile.TemporaryDirectory() as scratch:
        garmin = os.path.join(scratch, "routes.gdb")
        subprocess.run(["gpsbabel", "-r", "-i", "gpx", "-f", path, "-o", "gdb", "-F",
                        garmin], capture_output=True, check=True)
        result = subprocess.run(["gpsbabel", "-r", "-i", "gdb", "-f", garmin, "-o",
                                 "gpx", "-F", "-"], capture_output=True)
        if result.returncode != 0 or result.stderr:
            sys.exit("the GDB does not read back: " + result.stderr.decode())
        print_routes(result.stdout)


def shapes(path):
    from shapely.geometry import shape
    from shapely.validation import explain_validity
    with open(path, encoding="utf-8") as f:
        collection = json.load(f)
    for feature in collection["features"]:
        geometry = shape(feature["geometry"])
        print("valid" if geometry.is_valid
              else "invalid " + explain_validity(geometry).replace(" ", "_"))


def print_routes(written):
    root = ElementTree.fromstring(written)
    if not root.tag.endswith("gpx"):
        sys.exit("gpsbabel wrote no GPX")
    namespace = root.tag[:-3]
    for route in root.iter(namespace + "rte"):
        name = route.find(namespace + "name")
        print("route", (name.text if name is not None else "").replace(" ", "_"))
        for point in route.iter(namespace + "rtept"):
            print(point.get("lat"), point.get("lon"), point.find(namespace + "name").text)


if __name__ == "__main__":
    {"geojson": geojson, "currents": currents, "csv": csv_rows, "gpx": gpx, "gdb": gdb,
     "shapes": shapes}[sys.argv[1]](sys.argv[2])
