#!/usr/bin/env python3
"""Writes the sample routes in samples/: one half-hour drive in Beijing, from Tiananmen east along
Chang'an Avenue, anticlockwise round the 2nd Ring Road and back along Chang'an Avenue, as a CSV with
a header line, a GPX track and an NMEA log, a fix every 15 seconds with the small wander of a real
receiver. Seeded, so running it again writes the same files. The capture samples/session.pcapng is
made with the programs themselves (see the README's Wireshark section)."""
import datetime
import math
import pathlib
import random

# Corners of the drive (longitude, latitude, WGS-84), in driving order, back to the start.
CORNERS = [
    ("天安门东", 116.40125, 39.90770),
    ("建国门", 116.43475, 39.90805),
    ("东直门", 116.43410, 39.94050),
    ("东北二环", 116.43290, 39.94860),
    ("德胜门", 116.37950, 39.94905),
    ("西直门", 116.35565, 39.94055),
    ("复兴门", 116.35640, 39.90730),
    ("天安门西", 116.39210, 39.90760),
    ("天安门东", 116.40125, 39.90770),
]
START = datetime.datetime(2024, 5, 18, 6, 30, 0, tzinfo=datetime.timezone.utc)  # 14:30 in Beijing
STEP_SECONDS = 15


def metres(a, b):
    mean_lat = math.radians((a[1] + b[1]) / 2)
    return math.hypot((b[0] - a[0]) * 111320 * math.cos(mean_lat), (b[1] - a[1]) * 110540)


def fixes():
    rng = random.Random(20240518)
    points = [(lon, lat) for _, lon, lat in CORNERS]
    legs = [(points[i], points[i + 1], metres(points[i], points[i + 1])) for i in range(len(points) - 1)]
    total = sum(length for _, _, length in legs)
    travelled, t = 0.0, 0
    while travelled < total:
        # Find the leg and place the point on it.
        along = travelled
        for a, b, length in legs:
            if along <= length:
                f = along / length
                lon, lat = a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f
                course = (math.degrees(math.atan2((b[0] - a[0]) * math.cos(math.radians(lat)), b[1] - a[1])) + 360) % 360
                break
            along -= length
        # A receiver's wander of a couple of metres.
        lon += rng.gauss(0, 2.0) / 85000
        lat += rng.gauss(0, 2.0) / 111000
        # Ring-road traffic: mostly 30-55 km/h, now and then a red light.
        kmh = 0.0 if rng.random() < 0.08 else rng.uniform(30, 55)
        yield t, lon, lat, kmh, course
        travelled += kmh / 3.6 * STEP_SECONDS
        t += STEP_SECONDS
    yield t, CORNERS[-1][1], CORNERS[-1][2], 0.0, 90.0


def nmea(body):
    check = 0
    for c in body.encode():
        check ^= c
    return f"${body}*{check:02X}"


def degrees_minutes(value, width):
    degrees = int(abs(value))
    minutes = (abs(value) - degrees) * 60
    return f"{degrees:0{width}d}{minutes:07.4f}"


def main():
    out = pathlib.Path(__file__).resolve().parent.parent / "samples"
    drive = list(fixes())

    csv = ["lon,lat,time"] + [f"{lon:.6f},{lat:.6f},{t}" for t, lon, lat, _, _ in drive]
    (out / "beijing-2nd-ring.csv").write_text("\n".join(csv) + "\n", encoding="utf-8")

    gpx = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<gpx version="1.1" creator="Brelvane samples" xmlns="http://www.topografix.com/GPX/1/1">',
           "  <trk>", "    <name>北京二环</name>", "    <trkseg>"]
    for t, lon, lat, _, _ in drive:
        when = (START + datetime.timedelta(seconds=t)).strftime("%Y-%m-%dT%H:%M:%SZ")
        gpx.append(f'      <trkpt lat="{lat:.6f}" lon="{lon:.6f}"><ele>45</ele><time>{when}</time></trkpt>')
    gpx += ["    </trkseg>", "  </trk>", "</gpx>"]
    (out / "beijing-2nd-ring.gpx").write_text("\n".join(gpx) + "\n", encoding="utf-8")

    log = []
    for t, lon, lat, kmh, course in drive:
        when = START + datetime.timedelta(seconds=t)
        hms, dmy = when.strftime("%H%M%S.00"), when.strftime("%d%m%y")
        la, lo = degrees_minutes(lat, 2), degrees_minutes(lon, 3)
        log.append(nmea(f"GPRMC,{hms},A,{la},N,{lo},E,{kmh / 1.852:.1f},{course:.1f},{dmy},,,A"))
        log.append(nmea(f"GPGGA,{hms},{la},N,{lo},E,1,09,0.9,45.0,M,-8.5,M,,"))
        log.append(nmea("GPGSA,A,3,02,05,10,12,13,15,18,24,29,,,,1.6,0.9,1.3"))
    (out / "beijing-2nd-ring.nmea").write_bytes(("\r\n".join(log) + "\r\n").encode())
    print(f"{len(drive)} fixes, {drive[-1][0] // 60} minutes")


main()
