#!/usr/bin/python3
"""Counts pixels of a screenshot (binary PPM) in the 3D view, right of the panel.

  screen_pixels.py SHOT.ppm  ->  "<drawn> <highlighted> <background>"

drawn: pixels that differ from the clear colour (0.9 grey); highlighted:
pixels of the highlight colour of mesh B, where green clearly leads;
background: pixels of the clear colour (the scene has been drawn).
"""

import sys

PANEL_RIGHT = 540  # the panel ends at x = 530


def read_ppm(path):
    with open(path, "rb") as handle:
        data = handle.read()
    fields = []
    position = 0
    while len(fields) < 4:
        while data[position:position + 1].isspace():
            position += 1
        if data[position:position + 1] == b"#":
            position = data.index(b"\n", position)
            continue
        end = position
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[position:end])
        position = end
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[position + 1:]


def main():
    width, height, pixels = read_ppm(sys.argv[1])
    drawn = highlighted = background = 0
    # Every second pixel of every second row is plenty for both counts.
    for y in range(0, height, 2):
        row = y * width * 3
        for x in range(PANEL_RIGHT, width, 2):
            r, g, b = pixels[row + 3 * x], pixels[row + 3 * x + 1], pixels[row + 3 * x + 2]
            if abs(r - 229) + abs(g - 229) + abs(b - 229) > 30:
                drawn += 1
            else:
                background += 1
            if g > 40 and g > 2 * r and g > 2 * b:
                highlighted += 1
    print(drawn, highlighted, background)


if __name__ == "__main__":
    main()
