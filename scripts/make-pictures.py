#!/usr/bin/env python3
"""Writes the program's pictures: resources/icons/*.svg (buttons and menu items, drawn on a
16-unit grid so one-unit strokes fall on whole pixels at 1x and 2x), resources/pictures/*.svg
(splash, about box, decorations), resources/rasto.qrc and the application icon in the hicolor
sizes (PNGs through rsvg-convert, when present).

The command table names each command's picture; resources/command-pictures.txt lists those names,
written from the table (the command table's test fails while the list differs from it). Here every
listed picture gets its drawing, once, whichever commands show it.

Run from anywhere: python3 scripts/make-pictures.py. The output is committed; the build only
compiles it in.
"""
import math
import os
import shutil
import subprocess

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RES = os.path.join(ROOT, "resources")

INK = "#2f3440"
PAPER = "#ffffff"
SKY = "#7cc4f5"
SUN = "#ffc62e"
HILL = "#43a047"
RED = "#e53935"
GREEN = "#43a047"
BLUE = "#1e66d0"
WOOD = "#9a6233"
STEEL = "#aab4c0"


def svg(body, w=16, h=16):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" version="1.2" baseProfile="tiny" '
            f'width="{w}" height="{h}" viewBox="0 0 {w} {h}">\n{body}\n</svg>\n')


def hexrgb(c):
    return int(c[1:3], 16), int(c[3:5], 16), int(c[5:7], 16)


def rgbhex(r, g, b):
    return "#%02x%02x%02x" % (max(0, min(255, round(r))), max(0, min(255, round(g))),
                              max(0, min(255, round(b))))


def negative(c):
    r, g, b = hexrgb(c)
    return rgbhex(255 - r, 255 - g, 255 - b)


def lighten(c):
    r, g, b = hexrgb(c)
    return rgbhex(r + (255 - r) * 0.6, g + (255 - g) * 0.6, b + (255 - b) * 0.6)


def darken(c):
    r, g, b = hexrgb(c)
    return rgbhex(r * 0.38, g * 0.38, b * 0.38)


def same(c):
    return c


# ---- the little photograph that every picture effect is shown on ---------------------------

# Sun on the dividing line and a hill with a vertex there, so each half is drawn on its own.
def photo_half(side, f):
    if side == "left":
        sky = '<rect x="1" y="3" width="7" height="10" fill="%s"/>' % f(SKY)
        sun = '<path d="M8,4 A2.5,2.5 0 0 0 8,9 Z" fill="%s"/>' % f(SUN)
        hill = '<path d="M1,13 V10 L5,7.5 L8,9.5 V13 Z" fill="%s"/>' % f(HILL)
    else:
        sky = '<rect x="8" y="3" width="7" height="10" fill="%s"/>' % f(SKY)
        sun = '<path d="M8,4 A2.5,2.5 0 0 1 8,9 Z" fill="%s"/>' % f(SUN)
        hill = '<path d="M8,13 V9.5 L11.5,7 L15,10 V13 Z" fill="%s"/>' % f(HILL)
    return sky + sun + hill


FRAME = '<rect x="0.5" y="2.5" width="15" height="11" fill="none" stroke="%s"/>' % INK


def photo(f=same):
    return photo_half("left", f) + photo_half("right", f) + FRAME


def split_photo(f):
    # Before on the left, after on the right, a white line between them.
    return (photo_half("left", same) + photo_half("right", f) +
            '<rect x="7.75" y="3" width="0.5" height="10" fill="#ffffff"/>' + FRAME)


def blurred_photo(spread, layers):
    parts = ['<rect x="1" y="3" width="14" height="10" fill="%s"/>' % SKY]
    parts.append('<defs><radialGradient id="s" cx="8" cy="6.5" r="%g" gradientUnits="userSpaceOnUse">'
                 '<stop offset="0" stop-color="%s"/><stop offset="%g" stop-color="%s"/>'
                 '<stop offset="1" stop-color="%s" stop-opacity="0"/></radialGradient></defs>'
                 % (2.5 + spread * 1.6, SUN, 1.0 / (1 + spread), SUN, SUN))
    parts.append('<rect x="1" y="3" width="14" height="10" fill="url(#s)"/>')
    for i in range(layers):
        dy = spread * (i - (layers - 1) / 2) / max(1, (layers - 1) / 2)
        parts.append('<path d="M1,13 V%g L5,%g L8,%g L11.5,%g L15,%g V13 Z" fill="%s" '
                     'fill-opacity="%g"/>' % (10 + dy, 7.5 + dy, 9.5 + dy, 7 + dy, 10 + dy, HILL,
                                              1.6 / layers))
    parts.append(FRAME)
    return "".join(parts)


def noisy_photo():
    seed = 7
    dots = []
    for _ in range(26):
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        x = 1 + seed % 14
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        y = 3 + seed % 10
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        colour = ("#ffffff", "#000000", RED)[seed % 3]
        dots.append('<rect x="%d" y="%d" width="1" height="1" fill="%s"/>' % (x, y, colour))
    return photo() + "".join(dots)


def lined_photo(horizontal):
    lines = []
    if horizontal:
        for y in range(4, 13, 2):
            lines.append('<rect x="1" y="%d" width="14" height="1" fill="%s"/>' % (y, INK))
    else:
        for x in range(2, 15, 2):
            lines.append('<rect x="%d" y="3" width="1" height="10" fill="%s"/>' % (x, INK))
    return photo() + "".join(lines)


def channels(removed):
    circles = {"r": (5.5, 6.5, RED), "g": (10.5, 6.5, GREEN), "b": (8, 10.8, BLUE)}
    out = []
    for key in ("r", "g", "b"):
        cx, cy, colour = circles[key]
        if key == removed:
            out.append('<circle cx="%g" cy="%g" r="3.8" fill="none" stroke="%s" stroke-width="1" '
                       'stroke-dasharray="1.5,1"/>' % (cx, cy, "#8a8f99"))
        else:
            out.append('<circle cx="%g" cy="%g" r="3.8" fill="%s" fill-opacity="0.85"/>'
                       % (cx, cy, colour))
    cx, cy, _ = circles[removed]
    out.append('<path d="M%g,%g L%g,%g" stroke="%s" stroke-width="1.6" stroke-linecap="round"/>'
               % (cx - 3, cy + 3, cx + 3, cy - 3, INK))
    return "".join(out)


def mirror(vertical):
    # A flag and its reflection across a dashed axis.
    if vertical:  # top to bottom
        body = ('<path d="M2,1.5 H14 L8,7 Z" fill="%s" stroke="%s" stroke-linejoin="round"/>'
                '<path d="M2,14.5 H14 L8,9 Z" fill="%s" stroke="%s" stroke-linejoin="round"/>'
                '<path d="M0.5,8 H15.5" stroke="%s" stroke-dasharray="2,1"/>'
                % (BLUE, INK, "#bcd3f5", INK, RED))
    else:
        body = ('<path d="M1.5,2 V14 L7,8 Z" fill="%s" stroke="%s" stroke-linejoin="round"/>'
                '<path d="M14.5,2 V14 L9,8 Z" fill="%s" stroke="%s" stroke-linejoin="round"/>'
                '<path d="M8,0.5 V15.5" stroke="%s" stroke-dasharray="2,1"/>'
                % (BLUE, INK, "#bcd3f5", INK, RED))
    return body


def rotation(clockwise):
    # An upright picture and a quarter-turn arrow round it.
    body = ('<rect x="5.5" y="5.5" width="6" height="8" fill="%s" stroke="%s"/>'
            '<rect x="6" y="10" width="5" height="3" fill="%s"/>'
            '<circle cx="8.5" cy="8" r="1.2" fill="%s"/>'
            '<path d="M2.5,10 A6,6 0 0 1 11,2.6" fill="none" stroke="%s" stroke-width="1.6"/>'
            '<path d="M9.5,0.3 L14,3.3 L9.2,5.3 Z" fill="%s"/>'
            % (SKY, INK, HILL, SUN, BLUE, BLUE))
    if clockwise:
        return body
    return '<g transform="translate(16,0) scale(-1,1)">%s</g>' % body


def old_tv():
    lines = "".join('<rect x="3" y="%g" width="8" height="0.6" fill="#5d6470"/>' % y
                    for y in (6, 7.5, 9, 10.5, 12))
    return ('<path d="M5,4.5 L2.5,0.8 M9,4.5 L11.5,0.8" stroke="%s" stroke-linecap="round"/>'
            '<rect x="0.5" y="4.5" width="15" height="10" rx="1.5" fill="%s" stroke="%s"/>'
            '<rect x="2.5" y="5.5" width="9" height="8" rx="1" fill="#c8d4de"/>%s'
            '<circle cx="13.5" cy="7.5" r="1" fill="%s"/>'
            '<circle cx="13.5" cy="11" r="1" fill="%s"/>'
            '<rect x="4" y="14.5" width="2" height="1" fill="%s"/>'
            '<rect x="10" y="14.5" width="2" height="1" fill="%s"/>'
            % (INK, WOOD, INK, lines, SUN, "#e0e0e0", INK, INK))


def depth():
    colours = [RED, SUN, GREEN, SKY, BLUE, "#8e44ad", "#000000", "#808080", "#ffffff"]
    out = []
    for i, c in enumerate(colours):
        x, y = 1 + (i % 3) * 5, 1 + (i // 3) * 5
        out.append('<rect x="%g" y="%g" width="4" height="4" fill="%s" stroke="%s" '
                   'stroke-width="0.8"/>' % (x + 0.4, y + 0.4, c, INK))
    return "".join(out)


# ---- file, edit, help ---------------------------------------------------------------------

SHEET = ('<path d="M3.5,1.5 H9.5 L12.5,4.5 V14.5 H3.5 Z" fill="%s" stroke="%s" '
         'stroke-linejoin="round"/><path d="M9.5,1.5 V4.5 H12.5" fill="#e6eaf0" stroke="%s" '
         'stroke-linejoin="round"/>' % (PAPER, INK, INK))


def new_sheet():
    return (SHEET + '<circle cx="11.5" cy="11.5" r="3.5" fill="%s"/>'
            '<path d="M11.5,9.5 V13.5 M9.5,11.5 H13.5" stroke="#ffffff" stroke-width="1.4"/>'
            % GREEN)


def folder():
    return ('<path d="M1.5,13.5 V3.5 H6 L7.5,5 H13.5 V7.5" fill="#e8a93a" stroke="%s" '
            'stroke-linejoin="round"/><path d="M1.5,13.5 L3.5,7.5 H15.5 L13.5,13.5 Z" '
            'fill="#ffd36b" stroke="%s" stroke-linejoin="round"/>' % (INK, INK))


def floppy():
    return ('<path d="M1.5,1.5 H12.5 L14.5,3.5 V14.5 H1.5 Z" fill="%s" stroke="%s" '
            'stroke-linejoin="round"/><rect x="4" y="1.5" width="8" height="5" fill="#ffffff" '
            'stroke="%s" stroke-width="0.8"/><rect x="9.5" y="2.5" width="1.5" height="3" '
            'fill="%s"/><rect x="4" y="9" width="8" height="5.5" fill="#dfe6ee" stroke="%s" '
            'stroke-width="0.8"/>' % (BLUE, INK, INK, INK, INK))


def pencil(scale=1.0, dx=0.0, dy=0.0):
    # Drawn pointing down, turned 45 degrees so it writes towards the lower left.
    return ('<g transform="translate(%g,%g) scale(%g) rotate(45 8 8)">'
            '<rect x="6" y="-1" width="4" height="3" fill="#f48fb1" stroke="%s" stroke-width="0.9"/>'
            '<rect x="6" y="2" width="4" height="9" fill="%s" stroke="%s" stroke-width="0.9"/>'
            '<path d="M6,11 L8,15.5 L10,11 Z" fill="#f3d9b1" stroke="%s" stroke-width="0.9" '
            'stroke-linejoin="round"/><path d="M7.3,14 L8,15.5 L8.7,14 Z" fill="%s"/></g>'
            % (dx, dy, scale, INK, SUN, INK, INK, INK))


def printer():
    return ('<rect x="4.5" y="1.5" width="7" height="5" fill="#ffffff" stroke="%s"/>'
            '<rect x="1.5" y="5.5" width="13" height="6" rx="1" fill="%s" stroke="%s"/>'
            '<rect x="4.5" y="9.5" width="7" height="5" fill="#ffffff" stroke="%s"/>'
            '<path d="M6,11.5 H10 M6,13 H9" stroke="%s" stroke-width="0.8"/>'
            '<circle cx="12.5" cy="7.5" r="0.8" fill="%s"/>'
            % (INK, STEEL, INK, INK, "#8a8f99", GREEN))


def turn_arrow(redo):
    body = ('<path d="M4.5,5 H10 A3.5,3.5 0 0 1 10,12 H5.5" fill="none" stroke="%s" '
            'stroke-width="2" stroke-linecap="round"/><path d="M1,5 L5.5,1.2 V8.8 Z" '
            'fill="%s"/>' % (BLUE, BLUE))
    return body if not redo else '<g transform="translate(16,0) scale(-1,1)">%s</g>' % body


def copy_sheets():
    sheet = ('<rect x="%g" y="%g" width="8" height="10" fill="#ffffff" stroke="%s"/>'
             '<path d="M%g,%g h4 M%g,%g h4 M%g,%g h3" stroke="#8a8f99" stroke-width="0.8"/>')
    return (sheet % (1.5, 1.5, INK, 3.5, 4.5, 3.5, 6.5, 3.5, 8.5) +
            sheet % (6.5, 4.5, INK, 8.5, 7.5, 8.5, 9.5, 8.5, 11.5))


def clipboard():
    return ('<rect x="2.5" y="2.5" width="10" height="12" rx="1" fill="%s" stroke="%s"/>'
            '<rect x="5" y="1" width="5" height="3" rx="0.8" fill="%s" stroke="%s" '
            'stroke-width="0.8"/><rect x="6.5" y="6.5" width="8" height="8.5" fill="#ffffff" '
            'stroke="%s"/><path d="M8.5,9 h4 M8.5,11 h4 M8.5,13 h3" stroke="#8a8f99" '
            'stroke-width="0.8"/>' % (WOOD, INK, STEEL, INK, INK))


def scissors():
    return ('<path d="M5.5,10.5 L11,1.5 M10.5,10.5 L5,1.5" stroke="%s" stroke-width="1.5" '
            'stroke-linecap="round"/><circle cx="8" cy="6.3" r="0.7" fill="%s"/>'
            '<circle cx="4.5" cy="12.3" r="2.3" fill="none" stroke="%s" stroke-width="1.5"/>'
            '<circle cx="11.5" cy="12.3" r="2.3" fill="none" stroke="%s" stroke-width="1.5"/>'
            % (STEEL.replace("aab4c0", "6b7683"), INK, RED, RED))


def help_mark():
    return ('<circle cx="8" cy="8" r="7" fill="%s"/>'
            '<path d="M5.7,6.2 A2.3,2.3 0 1 1 9.3,8.1 C8.4,8.6 8,9.2 8,10.2" fill="none" '
            'stroke="#ffffff" stroke-width="1.8" stroke-linecap="round"/>'
            '<circle cx="8" cy="12.6" r="1.1" fill="#ffffff"/>' % BLUE)


def about_mark():
    return ('<circle cx="8" cy="8" r="7" fill="%s"/><circle cx="8" cy="4.6" r="1.2" '
            'fill="#ffffff"/><rect x="7" y="6.8" width="2" height="5.7" fill="#ffffff"/>' % BLUE)


def save_as():
    return floppy() + pencil(0.62, 6.3, 6.3)


def export_jpeg():
    return ('<g transform="translate(0,-1) scale(0.75)">%s</g>' % photo() +
            '<path d="M8.5,12.5 H13" stroke="%s" stroke-width="1.8"/>'
            '<path d="M12,9.2 L15.7,12.5 L12,15.8 Z" fill="%s"/>' % (RED, RED))


def close_door():
    return ('<rect x="2.5" y="1.5" width="8" height="13" fill="#d7a46a" stroke="%s"/>'
            '<circle cx="8.5" cy="8" r="0.8" fill="%s"/>'
            '<path d="M9.5,8 H14" stroke="%s" stroke-width="1.6"/>'
            '<path d="M13,5 L16,8 L13,11 Z" fill="%s"/>' % (INK, INK, RED, RED))


def clear_sheet():
    return ('<rect x="1.5" y="1.5" width="13" height="13" fill="#a9cdf7" stroke="%s"/>'
            '<path d="M4,12 L12,4" stroke="#ffffff" stroke-width="2.2" stroke-linecap="round"/>'
            '<path d="M4,8 L8,4 M8,12 L12,8" stroke="#ffffff" stroke-width="1.2" '
            'stroke-linecap="round"/>' % INK)


def window_box(x, y, w, h, fill="#ffffff"):
    return ('<rect x="%g" y="%g" width="%g" height="%g" fill="%s" stroke="%s"/>'
            '<rect x="%g" y="%g" width="%g" height="2" fill="%s"/>'
            % (x, y, w, h, fill, INK, x + 0.5, y + 0.5, w - 1, BLUE))


def tile():
    return window_box(1.5, 1.5, 13, 6) + window_box(1.5, 8.5, 13, 6)


def cascade():
    return window_box(1.5, 1.5, 9, 7) + window_box(3.5, 4.5, 9, 7) + window_box(5.5, 7.5, 9, 7)


def arrange():
    return ('<rect x="1.5" y="1.5" width="13" height="13" fill="#808080" stroke="%s"/>'
            % INK + window_box(2.5, 11.5, 4, 2.5) + window_box(7, 11.5, 4, 2.5))


# ---- tools -----------------------------------------------------------------------------------

def arrow():
    return ('<path d="M3.5,1.5 V13 L6.3,10.4 L8.4,14.8 L10.3,13.9 L8.2,9.6 H11.8 Z" '
            'fill="#ffffff" stroke="%s" stroke-linejoin="round"/>' % INK)


def crop():
    return ('<path d="M4.5,0.5 V11.5 H15.5 M0.5,4.5 H11.5 V15.5" fill="none" stroke="%s" '
            'stroke-width="1.6"/><rect x="5.5" y="5.5" width="5" height="5" fill="%s" '
            'fill-opacity="0.6"/>' % (INK, SKY))


def magnifier():
    return ('<path d="M10.2,10.2 L14.5,14.5" stroke="%s" stroke-width="2.6" '
            'stroke-linecap="round"/><circle cx="6.5" cy="6.5" r="4.7" fill="#d8efff" '
            'stroke="%s" stroke-width="1.5"/><path d="M4,5.5 A2.8,2.8 0 0 1 6,3.7" fill="none" '
            'stroke="#ffffff" stroke-width="1.1" stroke-linecap="round"/>' % (WOOD, INK))


def brush():
    return ('<path d="M14.8,1.2 L8.8,7.2" stroke="%s" stroke-width="2.4" stroke-linecap="round"/>'
            '<path d="M8.1,6.1 L9.9,7.9 L8.6,9.2 L6.8,7.4 Z" fill="%s" stroke="%s" '
            'stroke-width="0.8"/><path d="M6.9,7.6 L8.4,9.1 C8,12.4 5.5,14.6 1.2,14.8 '
            'C2.6,13.8 3,12.6 3.2,11.2 C3.5,9.3 5,8 6.9,7.6 Z" fill="%s" stroke="%s" '
            'stroke-width="0.9" stroke-linejoin="round"/>' % (WOOD, STEEL, INK, RED, INK))


def airbrush():
    dots = "".join('<circle cx="%g" cy="%g" r="0.7" fill="%s"/>' % (x, y, BLUE)
                   for x, y in ((11, 2), (13.5, 1.5), (12.5, 4), (14.8, 3.6), (11.2, 5.6),
                                (13.8, 6.2), (15, 0.6)))
    return ('<rect x="2.5" y="6.5" width="6" height="8" rx="1.2" fill="%s" stroke="%s"/>'
            '<rect x="4" y="4" width="3" height="2.5" fill="%s" stroke="%s" stroke-width="0.8"/>'
            '<path d="M7,5 H9.5" stroke="%s" stroke-width="1.2"/>'
            '<rect x="2.5" y="9" width="6" height="2" fill="#ffffff" fill-opacity="0.7"/>%s'
            % (BLUE, INK, STEEL, INK, INK, dots))


def bucket():
    return ('<g transform="rotate(-35 7 9)"><path d="M2.5,6.5 H11.5 L10.5,14.5 H3.5 Z" '
            'fill="%s" stroke="%s" stroke-linejoin="round"/><ellipse cx="7" cy="6.5" rx="4.5" '
            'ry="1.4" fill="%s" stroke="%s" stroke-width="0.9"/><path d="M2.8,6.5 C2.8,1.8 '
            '11.2,1.8 11.2,6.5" fill="none" stroke="%s" stroke-width="0.9"/></g>'
            '<path d="M12.6,6.6 C14.6,8.6 15.5,11 14.3,12.6 C13.4,13.7 11.8,13.1 12,11.6 '
            'C12.2,10.2 12.9,8.8 12.6,6.6 Z" fill="%s" stroke="%s" stroke-width="0.8"/>'
            % (STEEL, INK, BLUE, INK, INK, BLUE, INK))


def eraser():
    return ('<g transform="rotate(-40 8 8)"><rect x="2" y="5" width="7" height="6" rx="1" '
            'fill="#f48fb1" stroke="%s"/><rect x="9" y="5" width="5" height="6" rx="1" '
            'fill="#5c8fe0" stroke="%s"/></g><path d="M1,15.5 H15" stroke="%s" '
            'stroke-width="1" stroke-dasharray="2,1"/>' % (INK, INK, "#8a8f99"))


def picker():
    return ('<path d="M1.8,14.2 L2.2,12.2 L8.2,6.2 L9.8,7.8 L3.8,13.8 Z" fill="#e3f2fd" '
            'stroke="%s" stroke-width="0.9" stroke-linejoin="round"/>'
            '<path d="M2.6,12.7 L6.2,9.1 L6.9,9.8 L3.3,13.4 Z" fill="%s"/>'
            '<path d="M7.2,5.2 L10.8,8.8" stroke="%s" stroke-width="1.8" stroke-linecap="round"/>'
            '<path d="M9.3,6.7 L12.3,3.7 A1.8,1.8 0 0 1 14.8,6.2 L11.8,9.2" fill="%s" '
            'stroke="%s" stroke-width="0.9"/>' % (INK, RED, INK, INK, INK))


def text_letter():
    return ('<path d="M2.5,14.5 L7,1.5 H9 L13.5,14.5" fill="none" stroke="%s" stroke-width="2" '
            'stroke-linejoin="round"/><path d="M4.8,10 H11.2" stroke="%s" stroke-width="1.6"/>'
            '<path d="M1,14.5 H5 M11,14.5 H15" stroke="%s" stroke-width="1"/>' % (INK, INK, INK))


def ellipse():
    return ('<ellipse cx="8" cy="8" rx="6.8" ry="4.8" fill="#cfe3ff" stroke="%s" '
            'stroke-width="1.3"/>' % INK)


def rectangle():
    return ('<rect x="1.5" y="3.5" width="13" height="9" fill="#cfe3ff" stroke="%s" '
            'stroke-width="1.3"/>' % INK)


def ball(inner, middle, outer, gid):
    return ('<defs><radialGradient id="%s" cx="6" cy="6" r="8" fx="5.5" fy="5.5" '
            'gradientUnits="userSpaceOnUse"><stop offset="0" stop-color="%s"/>'
            '<stop offset="0.45" stop-color="%s"/><stop offset="1" stop-color="%s"/>'
            '</radialGradient></defs><circle cx="8" cy="8" r="6.6" fill="url(#%s)"/>'
            % (gid, inner, middle, outer, gid))


# ---- the application's own icon ---------------------------------------------------------------

def app_icon():
    # An easel's canvas with a painted hill and sun, and a brush across its corner.
    return svg('<rect x="1" y="1" width="30" height="30" rx="5" fill="%s"/>'
               '<rect x="4.5" y="4.5" width="23" height="19" fill="%s" stroke="#ffffff"/>'
               '<circle cx="12" cy="11" r="3.6" fill="%s"/>'
               '<path d="M5,23 V18 L12,13.5 L17,17 L22,12 L27,16.5 V23 Z" fill="%s"/>'
               '<path d="M30,11 L19.5,25" stroke="%s" stroke-width="3" stroke-linecap="round"/>'
               '<path d="M18.2,23.8 L20.6,25.8 C19.6,29 17.2,30.4 13.6,30.2 C15.4,28.8 15.6,25.2 '
               '18.2,23.8 Z" fill="%s" stroke="#ffffff" stroke-width="0.8"/>'
               % (BLUE, SKY, SUN, HILL, WOOD, RED), 32, 32)


# ---- bigger pictures ---------------------------------------------------------------------------

def hourglass_frame(i, n):
    # 30 x 52: the sand runs from the top bulb to the bottom one over the cycle.
    t = i / (n - 1)
    top = 1 - t
    parts = ['<rect x="3" y="1" width="24" height="3" rx="1" fill="%s"/>' % WOOD,
             '<rect x="3" y="48" width="24" height="3" rx="1" fill="%s"/>' % WOOD,
             '<path d="M6,4 H24 C24,14 17,20 16,26 C17,32 24,38 24,48 H6 C6,38 13,32 14,26 '
             'C13,20 6,14 6,4 Z" fill="#e9f6ff" fill-opacity="0.9" stroke="#ffffff" '
             'stroke-width="1"/>']
    if top > 0.02:
        # Sand in the top bulb: a level that sinks towards the neck.
        level = 6 + (1 - top) * 18
        half = max(1.2, 9 * (1 - (level - 6) / 20))
        parts.append('<path d="M%g,%g H%g L15.6,25.5 H14.4 Z" fill="%s"/>'
                     % (15 - half, level, 15 + half, SUN))
    if 0.02 < t < 0.98:
        parts.append('<rect x="14.5" y="25" width="1" height="%g" fill="%s"/>'
                     % (22 - 10 * t, SUN))
    if t > 0.02:
        height = 16 * t
        parts.append('<path d="M7.5,47 H22.5 C21.5,%g 17,%g 15,%g C13,%g 8.5,%g 7.5,47 Z" '
                     'fill="%s"/>' % (47 - height * 0.6, 47 - height, 47 - height,
                                      47 - height, 47 - height * 0.6, SUN))
    return "".join(parts)


def splash_frames(n=33):
    groups = []
    for i in range(n):
        groups.append('<g transform="translate(%d,0)">%s</g>' % (30 * i, hourglass_frame(i, n)))
    return svg("".join(groups), 30 * n, 52)


def splash_background():
    stripes = "".join(
        '<rect x="%d" y="238" width="25" height="8" fill="%s"/>' % (75 + 25 * i, c)
        for i, c in enumerate([RED, "#fb8c00", SUN, HILL, "#00acc1", BLUE, "#8e24aa",
                               "#d81b60", "#6d4c41", "#546e7a"]))
    return svg(
        '<defs><linearGradient id="bg" x1="0" y1="0" x2="0" y2="300" '
        'gradientUnits="userSpaceOnUse"><stop offset="0" stop-color="#0d2d6b"/>'
        '<stop offset="1" stop-color="#3a1c71"/></linearGradient>'
        '<linearGradient id="hill" x1="0" y1="150" x2="0" y2="300" '
        'gradientUnits="userSpaceOnUse"><stop offset="0" stop-color="#2e7d32"/>'
        '<stop offset="1" stop-color="#123d16"/></linearGradient></defs>'
        '<rect width="400" height="300" fill="url(#bg)"/>'
        '<circle cx="345" cy="195" r="22" fill="%s" fill-opacity="0.9"/>'
        '<path d="M0,300 V205 C70,170 130,180 200,200 C270,220 330,170 400,180 V300 Z" '
        'fill="url(#hill)"/>'
        '<text x="200" y="140" font-family="DejaVu Sans" font-size="64" font-weight="bold" '
        'fill="#ffffff" text-anchor="middle">Rasto</text>'
        '<text x="200" y="170" font-family="DejaVu Sans" font-size="15" fill="#cfe3ff" '
        'text-anchor="middle">edytor grafiki rastrowej  ·  0.2 beta</text>%s'
        '<rect x="0.5" y="0.5" width="399" height="299" fill="none" stroke="#ffffff" '
        'stroke-opacity="0.6"/>' % (SUN, stripes), 400, 300)


def splash_brush():
    # 41 x 66, upright: a brush with paint on its tip.
    return svg('<rect x="17" y="2" width="7" height="36" rx="3" fill="%s" stroke="#ffffff" '
               'stroke-width="1"/><rect x="15.5" y="37" width="10" height="9" fill="%s" '
               'stroke="#ffffff" stroke-width="1"/><path d="M15.5,46 H25.5 C26,54 23,60 '
               '20.5,64 C18,60 15,54 15.5,46 Z" fill="%s" stroke="#ffffff" stroke-width="1"/>'
               % (WOOD, STEEL, RED), 41, 66)


def splash_palette():
    # 41 x 65: a painter's palette with paint blobs, standing on its edge.
    blobs = "".join('<circle cx="%g" cy="%g" r="4" fill="%s"/>' % (x, y, c)
                    for x, y, c in ((20, 12, RED), (28, 22, SUN), (29, 36, HILL),
                                    (23, 49, BLUE), (12, 40, "#8e24aa")))
    return svg('<path d="M20,2 C33,2 39,16 39,32 C39,50 31,63 19,63 C9,63 2,55 2,46 '
               'C2,40 9,40 9,34 C9,28 3,27 3,20 C3,9 10,2 20,2 Z" fill="#e8c391" '
               'stroke="#ffffff" stroke-width="1.2"/><circle cx="13" cy="24" r="3.5" '
               'fill="#0d2d6b"/>%s' % blobs, 41, 65)


def banner(host):
    # 200 x 31: the web address as a banner for the about box.
    return svg('<defs><linearGradient id="b" x1="0" y1="0" x2="200" y2="0" '
               'gradientUnits="userSpaceOnUse"><stop offset="0" stop-color="%s"/>'
               '<stop offset="1" stop-color="#3a1c71"/></linearGradient></defs>'
               '<rect x="0.5" y="0.5" width="199" height="30" rx="6" fill="url(#b)" '
               'stroke="%s"/><text x="100" y="20.5" font-family="DejaVu Sans" font-size="12.5" '
               'font-weight="bold" fill="#ffffff" text-anchor="middle">%s</text>'
               % (BLUE, INK, host), 200, 31)


def about_picture():
    # 137 x 79: an easel holding a small landscape.
    return svg('<path d="M40,78 L58,10 M97,78 L79,10 M68.5,4 V78" stroke="%s" '
               'stroke-width="3" stroke-linecap="round"/>'
               '<rect x="33" y="14" width="71" height="46" fill="%s" stroke="%s" '
               'stroke-width="2"/><circle cx="56" cy="30" r="8" fill="%s"/>'
               '<path d="M34,59 V46 L55,36 L70,44 L85,33 L103,44 V59 Z" fill="%s"/>'
               '<rect x="28" y="59" width="81" height="4" fill="%s"/>'
               '<path d="M112,70 L130,38" stroke="%s" stroke-width="3" stroke-linecap="round"/>'
               '<path d="M110,67 L114,70 C112,75 108,77 104,77 C107,74 107,70 110,67 Z" '
               'fill="%s"/>' % (WOOD, SKY, INK, SUN, HILL, WOOD, WOOD, RED), 137, 79)


def panel_decoration():
    # 66 x 20 in the right-hand panel: a colour ribbon.
    colours = [RED, "#fb8c00", SUN, HILL, "#00acc1", BLUE, "#8e24aa"]
    cells = "".join('<rect x="%g" y="14" width="%g" height="4" fill="%s"/>'
                    % (2 + i * 62 / len(colours), 62 / len(colours) + 0.2, c)
                    for i, c in enumerate(colours))
    return svg('<rect x="0.5" y="0.5" width="65" height="19" rx="3" fill="#0d2d6b"/>'
               '<text x="33" y="11.5" font-family="DejaVu Sans" font-size="10" '
               'font-weight="bold" fill="#ffffff" text-anchor="middle">Rasto</text>%s' % cells,
               66, 20)


def tool_area():
    # Behind the two tool bars: a light vertical sheen, tiled sideways.
    return svg('<defs><linearGradient id="t" x1="0" y1="0" x2="0" y2="64" '
               'gradientUnits="userSpaceOnUse"><stop offset="0" stop-color="#f7f9fc"/>'
               '<stop offset="0.5" stop-color="#e4e9f1"/><stop offset="1" stop-color="#d3dbe7"/>'
               '</linearGradient></defs><rect width="64" height="64" fill="url(#t)"/>', 64, 64)


# ---- the drawing of each picture the command table names ---------------------------------

ICONS = {
    "new": new_sheet,
    "open": folder,
    "save": floppy,
    "save-as": save_as,
    "export": export_jpeg,
    "print": printer,
    "close": close_door,
    "undo": lambda: turn_arrow(False),
    "redo": lambda: turn_arrow(True),
    "copy": copy_sheets,
    "paste": clipboard,
    "cut": scissors,
    "help": help_mark,
    "about": about_mark,
    "clear": clear_sheet,
    "tile": tile,
    "cascade": cascade,
    "arrange": arrange,
    "blur": lambda: blurred_photo(1.2, 4),
    "blur-more": lambda: blurred_photo(2.6, 7),
    "noise": noisy_photo,
    "light": lambda: split_photo(lighten),
    "dark": lambda: split_photo(darken),
    "negative": lambda: split_photo(negative),
    "remove-red": lambda: channels("r"),
    "remove-green": lambda: channels("g"),
    "remove-blue": lambda: channels("b"),
    "flip-vertical": lambda: mirror(True),
    "flip-horizontal": lambda: mirror(False),
    "old-tv": old_tv,
    "rotate-left": lambda: rotation(False),
    "rotate-right": lambda: rotation(True),
    "hlines": lambda: lined_photo(True),
    "vlines": lambda: lined_photo(False),
    "color-depth": depth,
    "tool-arrow": arrow,
    "tool-crop": crop,
    "tool-magnifier": magnifier,
    "tool-brush": brush,
    "tool-pencil": lambda: pencil(),
    "tool-airbrush": airbrush,
    "tool-fill": bucket,
    "tool-eraser": eraser,
    "tool-picker": picker,
    "tool-text": text_letter,
    "tool-ellipse": ellipse,
    "tool-rectangle": rectangle,
    "tool-ball-bw": lambda: ball("#ffffff", "#8a8a8a", "#000000", "bw"),
    "tool-ball-color": lambda: ball("#ffffff", RED, "#5a0d0b", "c"),
}

HOST = os.environ.get("RASTO_WEB_HOST", "rasto.example.org")

PICTURES = [
    ("splash", splash_background),
    ("splash-frames", splash_frames),
    ("splash-brush", splash_brush),
    ("splash-palette", splash_palette),
    ("about-banner", lambda: banner(HOST)),
    ("about-picture", about_picture),
    ("panel-decoration", panel_decoration),
    ("tool-area", tool_area),
]


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def command_pictures():
    with open(os.path.join(RES, "command-pictures.txt"), encoding="utf-8") as f:
        return [line.strip() for line in f if line.strip() and not line.startswith("#")]


def main():
    names = command_pictures()
    missing = [n for n in names if n not in ICONS]
    unused = [n for n in ICONS if n not in names]
    if missing or unused:
        raise SystemExit("no drawing for %s; drawn but named by no command: %s"
                         % (missing or "none", unused or "none"))
    icons = os.path.join(RES, "icons")
    for old in os.listdir(icons):
        if old.endswith(".svg") and old[:-4] not in names:
            os.remove(os.path.join(icons, old))
    qrc = ['<!DOCTYPE RCC>', '<RCC version="1.0">', '<qresource prefix="/">']
    for name in names:
        write(os.path.join(icons, name + ".svg"), svg(ICONS[name]()))
        qrc.append('    <file>icons/%s.svg</file>' % name)
    for name, draw in PICTURES:
        write(os.path.join(RES, "pictures", name + ".svg"), draw())
        qrc.append('    <file>pictures/%s.svg</file>' % name)
    write(os.path.join(RES, "rasto.svg"), app_icon())
    qrc.append('    <file>rasto.svg</file>')
    qrc += ['</qresource>', '</RCC>', '']
    write(os.path.join(RES, "rasto.qrc"), "\n".join(qrc))

    converter = shutil.which("rsvg-convert")
    if converter:
        for size in (16, 22, 24, 32, 48, 64, 128, 256):
            out = os.path.join(ROOT, "packaging", "icons", "%dx%d" % (size, size), "rasto.png")
            os.makedirs(os.path.dirname(out), exist_ok=True)
            subprocess.run([converter, "-w", str(size), "-h", str(size), "-o", out,
                            os.path.join(RES, "rasto.svg")], check=True)
    else:
        print("rsvg-convert not found: the hicolor PNGs were left as they are")


if __name__ == "__main__":
    main()
