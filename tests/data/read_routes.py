#!/usr/bin/env python3
"""Reads gcnav's route files with independent readers and prints what they hold
as plain lines of blank-separated words, for the route tests to compare:

    read_routes.py geojson FILE   Python's json module; per feature a line
                                  "feature TYPE DISTANCE_NM DEPARTURE ARRIVAL",
                                  per part of its line "part", per position
                                  "LON LAT" as written
    read_routes.py csv FILE       Python's csv module; fails unless writing the
                                  rows back gives the very bytes read (RFC 4180,
                                  CRLF); then the rows, one per line
    read_routes.py gpx FILE       gpsbabel reads the routes and writes them
                                  again as GPX, which xml.etree reads; per route
                                  "route NAME", per point "LAT LON NAME"

Exits 1 with a message on standard error when the file does not read.
"""

import csv
import io
import json
import subprocess
import sys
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


def gpx(path):
    result = subprocess.run(["gpsbabel", "-r", "-i", "gpx", "-f", path, "-o", "gpx",
                             "-F", "-"], capture_output=True, check=True)
    root = ElementTree.fromstring(result.stdout)
    if not root.tag.endswith("gpx"):
        sys.exit("gpsbabel wrote no GPX")
    namespace = root.tag[:-3]
    for route in root.iter(namespace + "rte"):
        name = route.find(namespace + "name")
        print("route", (name.text if name is not None else "").replace(" ", "_"))
        for point in route.iter(namespace + "rtept"):
            print(point.get("lat"), point.get("lon"), point.find(namespace + "name").text)


if __name__ == "__main__":
    {"geojson": geojson, "csv": csv_rows, "gpx": gpx}[sys.argv[1]](sys.argv[2])
