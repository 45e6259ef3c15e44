#!/usr/bin/python3
"""The current triangle along a great circle, integrated on its own.

    check_current.py LAT1 LON1 LAT2 LON2 SPEED SET DRIFT EVERY

Decimal degrees (north and east positive), knots, the set in degrees and the
table's interval in nautical miles, on the sphere of one nautical mile per
minute of arc. For every point of the table (every EVERY nautical miles,
short of the arrival) prints its run in nautical miles, the minutes to reach
it and the course to steer there in degrees; then "total" and the minutes of
the whole track. The heading comes from the great circle as vectors, the
course to steer and the speed made good from the triangle, and the time is
Simpson's rule with 400 intervals per stretch: nothing of gcnav's.
"""
import math
import sys

NM_PER_RADIAN = 60 * 180 / math.pi


def unit(lat, lon):
    lat, lon = math.radians(lat), math.radians(lon)
    return (math.cos(lat) * math.cos(lon), math.cos(lat) * math.sin(lon), math.sin(lat))


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def main():
    lat1, lon1, lat2, lon2, speed, set_deg, drift, every = map(float, sys.argv[1:9])
    a, b = unit(lat1, lon1), unit(lat2, lon2)
    length = math.acos(max(-1.0, min(1.0, dot(a, b))))
    t = [y - dot(a, b) * x for x, y in zip(a, b)]
    norm = math.sqrt(dot(t, t))
    t = [x / norm for x in t]
    current = math.radians(set_deg)

    def course(s):
        p = [math.cos(s) * x + math.sin(s) * y for x, y in zip(a, t)]
        d = [-math.sin(s) * x + math.cos(s) * y for x, y in zip(a, t)]
        lat = math.asin(p[2])
        lon = math.atan2(p[1], p[0])
        east = (-math.sin(lon), math.cos(lon), 0.0)
        north = (-math.sin(lat) * math.cos(lon), -math.sin(lat) * math.sin(lon),
                 math.cos(lat))
        return math.atan2(dot(d, east), dot(d, north))

    def triangle(s):
        c = course(s)
        across = drift * math.sin(current - c)
        along = drift * math.cos(current - c)
        ahead = math.sqrt(speed * speed - across * across)
        steer = math.degrees(c + math.atan2(-across, ahead)) % 360
        return steer, ahead + along

    def hours(s0, s1, n=400):
        h = (s1 - s0) / n
        total = 0.0
        for i in range(n + 1):
            weight = 1 if i in (0, n) else (4 if i % 2 else 2)
            total += weight / triangle(s0 + i * h)[1]
        return total * h / 3 * NM_PER_RADIAN

    step = every / NM_PER_RADIAN
    minutes, s, k = 0.0, 0.0, 1
    while k * step < length:
        minutes += 60 * hours(s, k * step)
        s = k * step
        print(f"{k * every:.6f} {minutes:.6f} {triangle(s)[0]:.9f}")
        k += 1
    minutes += 60 * hours(s, length)
    print(f"total {minutes:.6f}")


main()
