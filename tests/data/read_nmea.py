#!/usr/bin/env python3
"""An NMEA 0183 file as pynmea2 reads it, one line per sentence:

    python3 read_nmea.py FILE

    WPL<TAB>name<TAB>latitude<TAB>longitude      (signed degrees)
    RTE<TAB>count<TAB>number<TAB>route<TAB>name<TAB>name...

Every sentence must end in CR LF, be at most 82 characters with it, and
pass pynmea2's checksum; a fault is said on standard error and the exit
status is 1.
"""
import sys

import pynmea2


def degrees(value, direction, degree_digits):
    magnitude = int(value[:degree_digits]) + float(value[degree_digits:]) / 60
    return -magnitude if direction in "SW" else magnitude


def main():
    data = open(sys.argv[1], "rb").read()
    lines = data.split(b"\r\n")
    faults = 0
    if lines[-1] != b"":
        print("the file does not end in CR LF", file=sys.stderr)
        faults += 1
    for line in lines[:-1]:
        if len(line) + 2 > 82 or b"\n" in line or b"\r" in line:
            print(f"sentence {line!r} of {len(line) + 2} characters", file=sys.stderr)
            faults += 1
        try:
            sentence = pynmea2.parse(line.decode("ascii"), check=True)
        except Exception as error:  # pynmea2 names the fault
            print(f"{line!r}: {error}", file=sys.stderr)
            faults += 1
            continue
        if isinstance(sentence, pynmea2.types.talker.WPL):
            print("\t".join(["WPL", sentence.waypoint_id,
                             f"{degrees(sentence.lat, sentence.lat_dir, 2):.7f}",
                             f"{degrees(sentence.lon, sentence.lon_dir, 3):.7f}"]))
        elif isinstance(sentence, pynmea2.types.talker.RTE):
            print("\t".join(["RTE", sentence.num_in_seq, sentence.sen_num,
                             sentence.active_route_id] + sentence.waypoint_list))
        else:
            print(f"an unexpected sentence {line!r}", file=sys.stderr)
            faults += 1
    sys.exit(1 if faults else 0)


main()
