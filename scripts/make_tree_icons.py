#!/usr/bin/env python3
"""Draws the buddy-tree pictures (group images and presence icons), 16 x 18 pixels each.

Run from the repository root; writes client/resources/tree/IL_Buddy_NN.png. Plain Python:
shapes are sampled 4 x 4 per pixel for smooth edges, then written as RGBA PNG with zlib.
"""
import math
import os
import struct
import zlib

W, H, SS = 16, 18, 4
OUT = os.path.join("client", "resources", "tree")


def png(path, pixels):
    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def render(shapes):
    """shapes: list of (inside(x, y) -> bool, (r, g, b)); later shapes paint over earlier ones."""
    rows = []
    for py in range(H):
        row = []
        for px in range(W):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SS):
                for sx in range(SS):
                    x, y = px + (sx + 0.5) / SS, py + (sy + 0.5) / SS
                    colour = None
                    for inside, rgb in shapes:
                        if inside(x, y):
                            colour = rgb
                    if colour:
                        acc[0] += colour[0]
                        acc[1] += colour[1]
                        acc[2] += colour[2]
                        acc[3] += 1
            n = acc[3]
            if n == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append((round(acc[0] / n), round(acc[1] / n), round(acc[2] / n), round(255 * n / (SS * SS))))
        rows.append(row)
    return rows


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ellipse(cx, cy, rx, ry):
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def both(a, b):
    return lambda x, y: a(x, y) and b(x, y)


def polygon(points):
    def inside(x, y):
        result = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result
    return inside


def darker(rgb, f=0.6):
    return tuple(int(c * f) for c in rgb)


def lighter(rgb, f=0.45):
    return tuple(int(c + (255 - c) * f) for c in rgb)


def folder(colour, opened, mark=None):
    edge = darker(colour, 0.55)
    shapes = [
        (rect(1, 4, 7, 7), edge),
        (rect(1.8, 4.8, 6.2, 7), colour),
        (rect(1, 6, 15, 15), edge),
        (rect(1.8, 6.8, 14.2, 14.2), lighter(colour, 0.25)),
    ]
    if opened:
        shapes += [
            (polygon([(3, 9), (16, 9), (14, 15), (1, 15)]), edge),
            (polygon([(3.7, 9.8), (14.9, 9.8), (13.4, 14.2), (2.1, 14.2)]), colour),
        ]
    if mark:
        shapes += [(circle(12.5, 5, 3.2), (255, 255, 255)), (circle(12.5, 5, 2.4), mark)]
    return render(shapes)


def person(body, female, badge=None):
    skin, outline = (246, 214, 180), darker(body, 0.5)
    shapes = []
    if female:
        # Long hair behind the head and a flared dress.
        shapes += [(ellipse(7, 7.2, 4.3, 5), (92, 58, 36))]
        shapes += [(polygon([(7, 9.5), (13.5, 17.5), (0.5, 17.5)]), outline),
                   (polygon([(7, 10.6), (12.3, 16.8), (1.7, 16.8)]), body)]
    else:
        shapes += [(both(ellipse(7, 17, 6.2, 6.4), rect(0, 0, 16, 17.6)), outline),
                   (both(ellipse(7, 17, 5.4, 5.6), rect(0, 0, 16, 16.8)), body)]
    shapes += [(circle(7, 6, 3.4), outline), (circle(7, 6, 2.7), skin)]
    if female:
        shapes += [(both(circle(7, 6, 2.8), rect(0, 0, 16, 4.9)), (92, 58, 36))]
    if badge:
        kind, colour = badge
        shapes += [(circle(12.2, 13.6, 3.6), (255, 255, 255)), (circle(12.2, 13.6, 2.9), colour)]
        white = (255, 255, 255)
        if kind == "bar":  # busy: a no-entry bar
            shapes += [(rect(10.4, 13.0, 14.0, 14.2), white)]
        elif kind == "clock":  # away: clock hands
            shapes += [(rect(11.8, 11.6, 12.6, 14.0), white), (rect(11.8, 13.3, 13.8, 14.0), white)]
        elif kind == "dot":  # be right back: a dot
            shapes += [(circle(12.2, 13.6, 1.0), white)]
        elif kind == "fork":  # meal: a fork
            shapes += [(rect(11.8, 11.4, 12.6, 15.8), white), (rect(10.9, 11.4, 13.5, 12.9), white),
                       (rect(11.6, 11.0, 12.8, 11.6), colour)]
        elif kind == "people":  # meeting: two heads
            shapes += [(circle(11.1, 13.6, 0.9), white), (circle(13.3, 13.6, 0.9), white)]
        elif kind == "phone":  # phone: a handset
            shapes += [(both(ellipse(12.2, 13.6, 2.0, 1.2), lambda x, y: y >= 13.0), white)]
    return render(shapes)


GREY, GREEN, PINK = (150, 150, 150), (46, 160, 67), (214, 84, 150)
RED, ORANGE, BLUE = (214, 48, 49), (235, 150, 20), (52, 120, 220)
PURPLE, TEAL, BROWN = (140, 80, 190), (0, 150, 150), (150, 100, 50)

IMAGES = [
    folder((240, 196, 70), False),            # 0 buddy group, collapsed
    folder((240, 196, 70), True),             # 1 buddy group, expanded
    folder((110, 190, 110), False, GREEN),    # 2 marked distributed group, collapsed
    folder((110, 190, 110), True, GREEN),     # 3 marked distributed group, expanded
    folder((120, 160, 225), False),           # 4 distributed group or unit, collapsed
    folder((120, 160, 225), True),            # 5 distributed group or unit, expanded
    person(GREY, False),                      # 6 offline, blocked or not accepted
    person(GREEN, False),                     # 7 online
    person(PINK, True),                       # 8 online, female
    person(GREEN, False, ("bar", RED)),       # 9 busy
    person(PINK, True, ("bar", RED)),         # 10 busy, female
    person(GREEN, False, ("clock", ORANGE)),  # 11 away
    person(GREEN, False, ("dot", BLUE)),      # 12 be right back
    person(GREEN, False, ("fork", PURPLE)),   # 13 meal
    person(GREEN, False, ("people", TEAL)),   # 14 meeting
    person(GREEN, False, ("phone", BROWN)),   # 15 on the phone
]

def envelope():
    edge, paper, flap = (150, 90, 20), (255, 236, 160), (235, 170, 40)
    return render([
        (rect(0.5, 4, 15.5, 15), edge),
        (rect(1.3, 4.8, 14.7, 14.2), paper),
        (polygon([(1.3, 4.8), (14.7, 4.8), (8, 10.5)]), flap),
        (circle(13, 4, 3), (214, 48, 49)),
    ])


def padlock():
    steel, body = (90, 90, 100), (230, 170, 30)
    ring = lambda x, y: 2.6 ** 2 <= (x - 8) ** 2 + (y - 7) ** 2 <= 3.8 ** 2 and y <= 8
    return render([
        (ring, steel),
        (rect(2.5, 8, 13.5, 16.5), darker(body)),
        (rect(3.3, 8.8, 12.7, 15.7), body),
        (circle(8, 11.5, 1.3), (60, 40, 0)),
        (rect(7.5, 11.5, 8.5, 14.2), (60, 40, 0)),
    ])


# Notification-area pictures that the presence icons do not cover: a new note and the lock.
TRAY = {17: envelope(), 18: padlock()}

if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    for index, pixels in enumerate(IMAGES):
        png(os.path.join(OUT, "IL_Buddy_%02d.png" % index), pixels)
    for index, pixels in TRAY.items():
        png(os.path.join(OUT, "IL_TrayIcon_%02d.png" % index), pixels)
    with open(os.path.join(OUT, "tree.qrc"), "w") as f:
        f.write("<RCC>\n  <qresource prefix=\"/tree\">\n")
        for index in range(len(IMAGES)):
            f.write("    <file>IL_Buddy_%02d.png</file>\n" % index)
        for index in TRAY:
            f.write("    <file>IL_TrayIcon_%02d.png</file>\n" % index)
        f.write("  </qresource>\n</RCC>\n")
