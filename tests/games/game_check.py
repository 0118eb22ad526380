#!/usr/bin/env python3
"""Checks of run_game_test.sh that a shell does badly; standard library only.

  game_check.py files <expected dir> <save dir>
      Every file under <expected dir> must exist at the same relative path under <save dir>:
      PNG images equal pixel by pixel (decoded: colour type, bit depth, filters, compression
      and chunks may differ; a missing alpha channel counts as opaque), other files byte for byte.
  game_check.py debug <expected lines> <debug log> <work dir> <game file>
      Every line of <expected lines> (@work@ and @game@ replaced; blank lines skipped) must be a
      whole line of the log, in this order; other lines may stand between them.
  game_check.py buttons <count> <picture>...
      Each picture (a screenshot of the game window, PNG) shows <count> buttons of the player's
      forms, each whole: its face (grey 210) framed (grey 96) on all four sides inside the picture,
      its label within the frame, and the form's paper (grey 236) around the frame, so the button
      lies inside the form and the window. Prints each button's rectangle.
  game_check.py descent <rows> [below=<y>] <picture> <reference> [<picture> <reference>...]
      Pairs of pictures of forms laid out alike, whose texts differ only in some characters (the
      reference's without descenders: "xxxx"); with below=<y>, only rows from y on are compared
      (a window whose header shows a measured frame rate). Where a pair differs, each word of <picture> (its
      dark pixels between blank columns of 3 pixels or more) must reach at least <rows> rows below
      the lowest dark pixel of <reference> (its baseline): underscores and the tails of g, j, p and
      y show, not cut. Prints how far each reaches.
  game_check.py same [below=<y>] <picture> <reference> [<picture> <reference>...]
      The pictures of each pair are the same size and the same pixel for pixel (with below=<y>,
      from row y on). Prints the pairs.
  game_check.py overlay <picture>...
      Each picture (of a game window under -debug) shows the debug overlay's frame-rate line at
      its top left: white text in its top 10 rows (above the profiler's bars), outlined in black,
      and no black pixel of the outline away from the white text (a copy of the text standing
      apart). Prints how much of each it found.
  game_check.py highlight <picture>...
      Each picture shows a form's selected text: a band of the selection's blue (64, 112, 200) at
      least 6 rows high, with white text on it. Prints the band.
  game_check.py emptied <picture> <reference>
      The form of <picture> is the form of <reference> with its text taken away (the error form
      after Clear): the form's paper (grey 236) has the same size and place, its title, its hint
      and its row of buttons are the same rows, pixel for pixel, and nothing else stands on the
      paper. Prints the rows compared.
  game_check.py button <number> <picture>
      Prints the middle "x y" of the <number>th button (from 1, in reading order) of the player's
      forms that the picture shows (as `buttons` finds them); exit 1 when there is none.
  game_check.py holds <picture> <reference>
      The picture holds the reference picture (PNG or binary PPM) somewhere, pixel for pixel:
      a label rendered the way the window draws it. Prints where.

Exit status: 0 when everything matches, 1 with the differences on stderr, 2 on bad usage.
"""
import os
import re
import struct
import sys
import zlib

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
# Channels per pixel of each colour type: grey, RGB, palette, grey + alpha, RGBA.
CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}
ALLOWED_DEPTHS = {0: (1, 2, 4, 8, 16), 2: (8, 16), 3: (1, 2, 4, 8), 4: (8, 16), 6: (8, 16)}
# Adam7 passes: x start, y start, x step, y step.
ADAM7 = ((0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2))
MAX_PIXELS = 1 << 26


class PngError(Exception):
    pass


def read_chunks(data):
    if not data.startswith(PNG_SIGNATURE):
        raise PngError("not a PNG file (no signature)")
    at = len(PNG_SIGNATURE)
    chunks = []
    while at + 8 <= len(data):
        length, tag = struct.unpack(">I4s", data[at:at + 8])
        if at + 12 + length > len(data):
            raise PngError("chunk %r runs past the end of the file" % tag)
        body = data[at + 8:at + 8 + length]
        (crc,) = struct.unpack(">I", data[at + 8 + length:at + 12 + length])
        if zlib.crc32(tag + body) != crc:
            raise PngError("chunk %r has a wrong CRC" % tag)
        chunks.append((tag, body))
        at += 12 + length
        if tag == b"IEND":
            return chunks
    raise PngError("no IEND chunk")


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def unfilter(raw, at, width, height, bits_per_pixel):
    """Undoes the scanline filters of one (sub-)image; returns its rows and the offset after it."""
    stride = (width * bits_per_pixel + 7) // 8
    bpp = max(1, bits_per_pixel // 8)
    rows = []
    previous = bytearray(stride)
    for _ in range(height):
        if at + 1 + stride > len(raw):
            raise PngError("image data too short")
        kind = raw[at]
        row = bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        if kind == 0:
            # Unfiltered (what x11_shot.py writes): nothing to undo, byte by byte in Python is slow.
            rows.append(row)
            previous = row
            continue
        for i in range(stride):
            left = row[i - bpp] if i >= bpp else 0
            up = previous[i]
            corner = previous[i - bpp] if i >= bpp else 0
            if kind == 1:
                row[i] = (row[i] + left) & 0xFF
            elif kind == 2:
                row[i] = (row[i] + up) & 0xFF
            elif kind == 3:
                row[i] = (row[i] + ((left + up) >> 1)) & 0xFF
            elif kind == 4:
                row[i] = (row[i] + paeth(left, up, corner)) & 0xFF
            elif kind != 0:
                raise PngError("unknown filter type %d" % kind)
        rows.append(row)
        previous = row
    return rows, at


def samples(row, count, depth):
    """The first `count` samples of a row, as integers of `depth` bits."""
    if depth == 8:
        return list(row[:count])
    if depth == 16:
        return [row[2 * i] << 8 | row[2 * i + 1] for i in range(count)]
    per_byte = 8 // depth
    mask = (1 << depth) - 1
    return [(row[i // per_byte] >> (8 - depth * (i % per_byte + 1))) & mask for i in range(count)]


def decode_png(path, rgb8=False):
    """The image as (width, height, pixels): pixels is a list of RGBA tuples of 16-bit values, or
    with rgb8 of RGB tuples of 8-bit values."""
    with open(path, "rb") as f:
        chunks = read_chunks(f.read())
    if not chunks or chunks[0][0] != b"IHDR" or len(chunks[0][1]) != 13:
        raise PngError("no IHDR chunk first")
    width, height, depth, colour, method, filtering, interlace = struct.unpack(">IIBBBBB", chunks[0][1])
    if colour not in CHANNELS or depth not in ALLOWED_DEPTHS[colour]:
        raise PngError("colour type %d with bit depth %d is not a PNG format" % (colour, depth))
    if method != 0 or filtering != 0 or interlace not in (0, 1):
        raise PngError("unknown compression, filter or interlace method")
    if width == 0 or height == 0 or width * height > MAX_PIXELS:
        raise PngError("image size %dx%d out of range" % (width, height))
    palette, transparent, idat = [], None, b""
    for tag, body in chunks[1:]:
        if tag == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body) - 2, 3)]
        elif tag == b"tRNS":
            transparent = body
        elif tag == b"IDAT":
            idat += body
    try:
        raw = zlib.decompress(idat)
    except zlib.error as e:
        raise PngError("image data does not inflate: %s" % e)

    channels = CHANNELS[colour]
    top = (1 << depth) - 1
    scale = lambda v: v * 65535 // top  # noqa: E731 (every depth to 16 bits)
    key = None
    if transparent is not None and colour in (0, 2):
        key = struct.unpack(">" + "H" * (len(transparent) // 2), transparent)

    def pixel(values):
        if colour == 3:
            if values[0] >= len(palette):
                raise PngError("palette index %d out of range" % values[0])
            r, g, b = palette[values[0]]
            alpha = transparent[values[0]] if transparent is not None and values[0] < len(transparent) else 255
            return (r * 257, g * 257, b * 257, alpha * 257)
        if colour in (0, 4):
            grey = scale(values[0])
            alpha = scale(values[1]) if colour == 4 else (0 if key == tuple(values[:1]) else 65535)
            return (grey, grey, grey, alpha)
        rgb = tuple(scale(v) for v in values[:3])
        alpha = scale(values[3]) if colour == 6 else (0 if key == tuple(values[:3]) else 65535)
        return rgb + (alpha,)

    image = [None] * (width * height)
    passes = ADAM7 if interlace else ((0, 0, 1, 1),)
    at = 0
    for x0, y0, dx, dy in passes:
        w = (width - x0 + dx - 1) // dx
        h = (height - y0 + dy - 1) // dy
        if w == 0 or h == 0:
            continue
        rows, at = unfilter(raw, at, w, h, channels * depth)
        if colour == 2 and depth == 8 and key is None and not interlace:
            # 8-bit RGB without a transparent key, the pictures the display lane takes: whole rows.
            for j, row in enumerate(rows):
                image[j * width:(j + 1) * width] = (
                    list(zip(row[0::3], row[1::3], row[2::3])) if rgb8 else
                    [(r * 257, g * 257, b * 257, 65535) for r, g, b in zip(row[0::3], row[1::3], row[2::3])])
            return width, height, image
        for j, row in enumerate(rows):
            values = samples(row, w * channels, depth)
            for i in range(w):
                image[(y0 + j * dy) * width + x0 + i * dx] = pixel(values[i * channels:(i + 1) * channels])
    if rgb8:
        image = [(p[0] >> 8, p[1] >> 8, p[2] >> 8) for p in image]
    return width, height, image


def compare_png(expected, actual):
    """None when the images are equal pixel by pixel, else what differs."""
    try:
        ew, eh, epix = decode_png(expected)
    except (OSError, PngError) as e:
        return "expected image %s: %s" % (expected, e)
    try:
        aw, ah, apix = decode_png(actual)
    except (OSError, PngError) as e:
        return "cannot decode %s: %s" % (actual, e)
    if (ew, eh) != (aw, ah):
        return "size %dx%d, expected %dx%d" % (aw, ah, ew, eh)
    differing = [i for i in range(ew * eh) if epix[i] != apix[i]]
    if not differing:
        return None
    i = differing[0]
    eight = lambda p: tuple(v >> 8 for v in p)  # noqa: E731
    return "%d pixels differ; first at (%d, %d): RGBA %s, expected %s" % (
        len(differing), i % ew, i // ew, eight(apix[i]), eight(epix[i]))


def check_files(expected_dir, save_dir):
    problems = []
    for root, _, names in os.walk(expected_dir):
        for name in sorted(names):
            expected = os.path.join(root, name)
            relative = os.path.relpath(expected, expected_dir)
            actual = os.path.join(save_dir, relative)
            if not os.path.isfile(actual):
                problems.append("%s: missing from the save area %s" % (relative, save_dir))
                continue
            if name.lower().endswith(".png"):
                problem = compare_png(expected, actual)
            else:
                with open(expected, "rb") as e, open(actual, "rb") as a:
                    want, got = e.read(), a.read()
                problem = None
                if want != got:
                    at = next((i for i in range(min(len(want), len(got))) if want[i] != got[i]),
                              min(len(want), len(got)))
                    problem = "%d bytes, expected %d; first difference at byte %d" % (len(got), len(want), at)
            if problem:
                problems.append("%s: %s" % (relative, problem))
    return problems


def check_debug(expected_lines, log, work, game):
    with open(expected_lines, encoding="utf-8", errors="replace") as f:
        wanted = [line.rstrip("\r\n").replace("@work@", work).replace("@game@", game) for line in f]
    wanted = [line for line in wanted if line]
    with open(log, encoding="utf-8", errors="replace") as f:
        lines = [line.rstrip("\r\n") for line in f]
    at = 0
    for number, want in enumerate(wanted, 1):
        while at < len(lines) and lines[at] != want:
            at += 1
        if at == len(lines):
            return ["line %d of %s not found in the debug log (in this order): %s" % (number, expected_lines, want)]
        at += 1
    return []


# The colours the player's forms are drawn in (src/graphics/dialog_window.cpp).
FORM_BUTTON_FACE = (210, 210, 210)
FORM_EDGE = (96, 96, 96)
FORM_PAPER = (236, 236, 236)


def rgb_picture(path):
    """(width, height, pixels) with 8-bit (r, g, b) pixels, or raises PngError/OSError."""
    return decode_png(path, rgb8=True)


def face_components(width, height, pixels, colour):
    """The bounding boxes (x1, y1, x2, y2, inclusive) of the 4-connected areas of one colour."""
    seen = bytearray(width * height)
    boxes = []
    for start in range(width * height):
        if seen[start] or pixels[start] != colour:
            continue
        seen[start] = 1
        stack = [start]
        x1 = x2 = start % width
        y1 = y2 = start // width
        while stack:
            i = stack.pop()
            x, y = i % width, i // width
            x1, x2, y1, y2 = min(x1, x), max(x2, x), min(y1, y), max(y2, y)
            for j, inside in ((i - 1, x > 0), (i + 1, x + 1 < width), (i - width, y > 0), (i + width, y + 1 < height)):
                if inside and not seen[j] and pixels[j] == colour:
                    seen[j] = 1
                    stack.append(j)
        boxes.append((x1, y1, x2, y2))
    return boxes


def ring(box, distance):
    """The points at `distance` outside a box, corners left out."""
    x1, y1, x2, y2 = box
    points = [(x, y1 - distance) for x in range(x1, x2 + 1)] + [(x, y2 + distance) for x in range(x1, x2 + 1)]
    points += [(x1 - distance, y) for y in range(y1, y2 + 1)] + [(x2 + distance, y) for y in range(y1, y2 + 1)]
    return points


def button_faces(width, height, pixels):
    """The faces of the form buttons a picture shows (x1, y1, x2, y2, inclusive), in reading order."""
    boxes = face_components(width, height, pixels, FORM_BUTTON_FACE)
    # A face is at least 8 pixels each way: a few pixels of a text's edge may have the face's grey,
    # and the counters of a label's letters (the inside of an "o") are faces within a face.
    boxes = [b for b in boxes if b[2] - b[0] >= 7 and b[3] - b[1] >= 7]
    inner = lambda a, b: a != b and b[0] <= a[0] and b[1] <= a[1] and a[2] <= b[2] and a[3] <= b[3]  # noqa: E731
    return sorted((b for b in boxes if not any(inner(b, o) for o in boxes)), key=lambda b: (b[1], b[0]))


def check_buttons(picture, count):
    """Problems with the form buttons a picture shows, and a line describing them."""
    try:
        width, height, pixels = rgb_picture(picture)
    except (OSError, PngError) as e:
        return ["cannot read %s: %s" % (picture, e)], ""
    buttons = button_faces(width, height, pixels)
    name = os.path.basename(picture)
    problems = []
    if len(buttons) != count:
        problems.append("%s shows %d buttons, expected %d" % (name, len(buttons), count))
    described = []
    for n, box in enumerate(buttons, 1):
        x1, y1, x2, y2 = box
        what = "%s: button %d (%dx%d at %d,%d)" % (name, n, x2 - x1 + 3, y2 - y1 + 3, x1 - 1, y1 - 1)
        described.append("%dx%d at %d,%d" % (x2 - x1 + 3, y2 - y1 + 3, x1 - 1, y1 - 1))
        if x1 < 2 or y1 < 2 or x2 + 2 >= width or y2 + 2 >= height:
            problems.append("%s is cut by the window's edge (the picture is %dx%d)" % (what, width, height))
            continue
        frame = [p for p in ring(box, 1) if pixels[p[1] * width + p[0]] != FORM_EDGE]
        if frame:
            problems.append("%s: its frame is broken at %d points, first %d,%d (a label past it, or a button "
                            "over another)" % (what, len(frame), frame[0][0], frame[0][1]))
        outside = [p for p in ring(box, 2) if pixels[p[1] * width + p[0]] != FORM_PAPER]
        if outside:
            problems.append("%s lies outside the form: %d points around its frame are not the form's paper, "
                            "first %d,%d" % (what, len(outside), outside[0][0], outside[0][1]))
    return problems, "%s: %d buttons: %s" % (name, len(buttons), ", ".join(described))


def button_middle(picture, number):
    """The middle (x, y) of the <number>th button (from 1, in reading order) a picture shows, and
    the problems when there is none."""
    try:
        width, height, pixels = rgb_picture(picture)
    except (OSError, PngError) as e:
        return None, ["cannot read %s: %s" % (picture, e)]
    buttons = button_faces(width, height, pixels)
    if not 1 <= number <= len(buttons):
        return None, ["%s shows %d buttons, no button %d" % (os.path.basename(picture), len(buttons), number)]
    x1, y1, x2, y2 = buttons[number - 1]
    return ((x1 + x2) // 2, (y1 + y2) // 2), []


def form_rows(width, height, pixels):
    """The form a picture shows: the box (x1, y1, x2, y2, inclusive) of its paper (the largest area of
    the paper's grey), and the bands of rows within it that hold more than paper (its title, the
    lines of its text, its hint, its buttons), top first, each (first row, last row)."""
    areas = face_components(width, height, pixels, FORM_PAPER)
    if not areas:
        return None, []
    box = max(areas, key=lambda b: (b[2] - b[0] + 1) * (b[3] - b[1] + 1))
    x1, y1, x2, y2 = box
    bands = []
    for y in range(y1, y2 + 1):
        if any(pixels[y * width + x] != FORM_PAPER for x in range(x1, x2 + 1)):
            if bands and bands[-1][1] == y - 1:
                bands[-1][1] = y
            else:
                bands.append([y, y])
    return box, [tuple(b) for b in bands]


def check_emptied(picture, reference):
    """Problems when the form of <picture> is not the one of <reference> with its text taken away
    (the error form after Clear), and a line saying what was compared."""
    pair = PicturePair(picture, reference)
    if pair.problem:
        return [pair.problem], ""
    box, bands = form_rows(pair.width, pair.height, pair.shot)
    ref_box, ref_bands = form_rows(pair.width, pair.height, pair.ref)
    describe = lambda b: "%dx%d at %d,%d" % (b[2] - b[0] + 1, b[3] - b[1] + 1, b[0], b[1])  # noqa: E731
    if ref_box is None or len(ref_bands) < 4:
        return ["%s: the reference shows no form with a title, text, a hint and buttons" % pair.names], ""
    if box is None:
        return ["%s: the picture shows no form" % pair.names], ""
    if box != ref_box:
        return ["%s: the form's paper is %s, in the reference %s: the form changed its size or place" % (
            pair.names, describe(box), describe(ref_box))], ""
    # The title, the hint and the buttons stay as they were; nothing stands between the title and
    # the hint where the reference has its text.
    kept = [ref_bands[0], ref_bands[-2], ref_bands[-1]]
    said = "%s: the form %s, rows of its title, hint and buttons %s" % (
        pair.names, describe(box), ", ".join("%d-%d" % b for b in kept))
    if bands != kept:
        between = [b for b in bands if b not in kept]
        return ["%s; the picture has rows %s: %s" % (
            said, ", ".join("%d-%d" % b for b in bands),
            "text or buttons left between them at rows %s" % ", ".join("%d-%d" % b for b in between)
            if between else "the title, hint or buttons moved")], said
    x1, _, x2, _ = box
    moved = [b for b in kept if any(pair.shot[y * pair.width + x] != pair.ref[y * pair.width + x]
                                    for y in range(b[0], b[1] + 1) for x in range(x1, x2 + 1))]
    if moved:
        return ["%s; rows %s differ from the reference's" % (said, ", ".join("%d-%d" % b for b in moved))], said
    return [], said


class PicturePair:
    """Two pictures of one size read for comparing: their names, pixels and the differing ones."""

    def __init__(self, picture, reference, below=0):
        self.problem = None
        self.names = "%s against %s" % (os.path.basename(picture), os.path.basename(reference))
        try:
            self.width, self.height, self.shot = rgb_picture(picture)
            rw, rh, self.ref = rgb_picture(reference)
        except (OSError, PngError) as e:
            self.problem = "cannot read the pictures: %s" % e
            return
        if (self.width, self.height) != (rw, rh):
            self.problem = "%s: sizes %dx%d and %dx%d differ" % (self.names, self.width, self.height, rw, rh)
            return
        self.differing = [i for i in range(below * self.width, self.width * self.height)
                          if self.shot[i] != self.ref[i]]


def check_descent(picture, reference, rows, below=0):
    """Problems with the text below the baseline, and a line saying how far it reaches; rows
    above <below> are left out of the comparison."""
    pair = PicturePair(picture, reference, below)
    if pair.problem:
        return [pair.problem], ""
    names, width, shot, ref, differing = pair.names, pair.width, pair.shot, pair.ref, pair.differing
    if not differing:
        return ["%s: the pictures do not differ (no text to compare)" % names], ""
    xs, ys = [i % width for i in differing], [i // width for i in differing]
    x1, x2, y1, y2 = min(xs), max(xs), min(ys), max(ys)
    dark = lambda p: sum(p) < 3 * 128  # noqa: E731

    def lowest(pixels, left, right):
        found = [y for y in range(y1, y2 + 1) for x in range(left, right + 1) if dark(pixels[y * width + x])]
        return max(found) if found else None
    area = "%dx%d at %d,%d" % (x2 - x1 + 1, y2 - y1 + 1, x1, y1)
    base = lowest(ref, x1, x2)
    if base is None:
        return ["%s: the reference shows no dark text where the pictures differ (%s)" % (names, area)], ""
    # The words of a picture: runs of columns with dark pixels, 3 blank columns or more apart.
    def words_of(pixels):
        inked = [x for x in range(x1, x2 + 1) if any(dark(pixels[y * width + x]) for y in range(y1, y2 + 1))]
        runs = []
        for x in inked:
            if runs and x - runs[-1][1] <= 3:
                runs[-1][1] = x
            else:
                runs.append([x, x])
        return runs
    words = words_of(shot)
    if not words:
        return ["%s: no dark text shows where the pictures differ (%s): it is cut away" % (names, area)], ""
    # A word of the reference with nothing of the picture under it: a word cut away whole (the
    # underscores of "____" that lay wholly below the glyphs' cells).
    for left, right in words_of(ref):
        if not any(w[0] <= right and left <= w[1] for w in words):
            return ["%s: where the reference has a word (columns %d to %d) the picture shows no dark text: "
                    "it is cut away" % (names, left, right)], ""
    reach = [(lowest(shot, left, right) - base, left, right) for left, right in words]
    said = "%s: %d words reach %s rows below the reference's baseline (row %d)" % (
        names, len(reach), ", ".join(str(r[0]) for r in reach), base)
    short = [r for r in reach if r[0] < rows]
    if short:
        return ["%s; the word at columns %d to %d reaches %d, fewer than %d: the text is cut below its baseline"
                % (said, short[0][1], short[0][2], short[0][0], rows)], said
    return [], said


def check_same(picture, reference, below=0):
    """Problems when two pictures differ, and a line saying what was compared; rows above <below>
    are left out of the comparison."""
    pair = PicturePair(picture, reference, below)
    if pair.problem:
        return [pair.problem], ""
    if pair.differing:
        xs, ys = [i % pair.width for i in pair.differing], [i // pair.width for i in pair.differing]
        return ["%s: %d pixels differ, within %dx%d at %d,%d" % (
            pair.names, len(pair.differing), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1, min(xs), min(ys))], ""
    return [], "%s: the same %dx%d pixels%s" % (pair.names, pair.width, pair.height,
                                                 " from row %d" % below if below else "")


WHITE, BLACK = (255, 255, 255), (0, 0, 0)
# The overlay's text lies in rows 0 to 12, the profiler's bars from row 10 on.
OVERLAY_ROWS = 10
# The colours of a form's selected text (src/graphics/dialog_window_view.cpp).
FORM_SELECTION = (64, 112, 200)
FORM_SELECTED_TEXT = WHITE


def reads_picture(check):
    """A check of a picture's pixels, check(name, width, height, pixels), made a check of its file;
    a file that cannot be read is its problem."""
    def checked(picture):
        try:
            width, height, pixels = rgb_picture(picture)
        except (OSError, PngError) as e:
            return ["cannot read %s: %s" % (picture, e)], ""
        return check(os.path.basename(picture), width, height, pixels)
    checked.__doc__ = check.__doc__
    return checked


@reads_picture
def check_overlay(name, width, height, pixels):
    """Problems with the frame-rate line at a picture's top left, and a line saying what it found."""
    rows = min(OVERLAY_ROWS, height)
    whites = {(i % width, i // width) for i in range(rows * width) if pixels[i] == WHITE}
    blacks = [(i % width, i // width) for i in range(rows * width) if pixels[i] == BLACK]
    said = "%s: %d white and %d black pixels in the top %d rows" % (name, len(whites), len(blacks), rows)
    if len(whites) < 20:
        return ["%s: no frame-rate line (fewer than 20 white pixels)" % said], said
    if len(blacks) < 20:
        return ["%s: the frame-rate line has no outline (fewer than 20 black pixels)" % said], said
    # Each outline pixel lies a pixel left, right or above, or two below, of the text; the last row
    # looked at may hold the outline of text below it.
    stray = [(x, y) for x, y in blacks if y < rows - 1 and
             not any((x + dx, y + dy) in whites for dx in (-1, 0, 1) for dy in (-2, -1, 0, 1))]
    if stray:
        xs = [x for x, _ in stray]
        return ["%s: %d black pixels stand apart from the white text, in columns %d to %d (a copy of the "
                "text beside it)" % (said, len(stray), min(xs), max(xs))], said
    return [], said


@reads_picture
def check_highlight(name, width, height, pixels):
    """Problems with a form's selected text, and a line describing its band."""
    # The band: rows of 6 or more in a row with 8 pixels of the selection's colour or more each
    # (a field's frame in that colour has 2 in a row between its top and bottom edges).
    blocks = []
    for y in range(height):
        if sum(1 for p in pixels[y * width:(y + 1) * width] if p == FORM_SELECTION) < 8:
            continue
        if blocks and y == blocks[-1][1] + 1:
            blocks[-1][1] = y
        else:
            blocks.append([y, y])
    tall = [b for b in blocks if b[1] - b[0] + 1 >= 6]
    if not tall:
        return ["%s: no band of the selection's colour %s at least 6 rows high (the selected text is not "
                "highlighted)" % (name, FORM_SELECTION)], ""
    y1, y2 = max(tall, key=lambda b: b[1] - b[0])
    # The text on it: its pixels have the band within 6 pixels on their left and on their right
    # (the field's paper beyond the band's end lies farther from one of them).
    text = 0
    for y in range(y1, y2 + 1):
        row = pixels[y * width:(y + 1) * width]
        blue = [x for x in range(width) if row[x] == FORM_SELECTION]
        for x in range(width):
            if row[x] == FORM_SELECTED_TEXT and any(0 < x - b <= 6 for b in blue) and any(0 < b - x <= 6 for b in blue):
                text += 1
    said = "%s: the selection's band in rows %d to %d with %d pixels of its text" % (name, y1, y2, text)
    if text < 5:
        return ["%s: no text shows on the band" % said], said
    return [], said


def read_ppm(path):
    """(width, height, pixels) of a binary PPM with 8-bit samples, or raises PngError/OSError."""
    with open(path, "rb") as f:
        data = f.read()
    fields, at = [], 0
    while len(fields) < 4:
        while at < len(data) and data[at:at + 1].isspace():
            at += 1
        end = at
        while end < len(data) and not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    if fields[0] != b"P6" or not all(f.isdigit() for f in fields[1:]) or int(fields[3]) != 255:
        raise PngError("not a binary PPM of 8-bit samples")
    width, height = int(fields[1]), int(fields[2])
    body = data[at + 1:]
    if width * height > MAX_PIXELS or len(body) < width * height * 3:
        raise PngError("PPM of %dx%d cut short" % (width, height))
    return width, height, [tuple(body[i * 3:i * 3 + 3]) for i in range(width * height)]


def check_holds(picture, reference):
    """Problems when a picture does not hold the reference, and a line saying where it does."""
    names = "%s holding %s" % (os.path.basename(picture), os.path.basename(reference))
    try:
        width, height, shot = rgb_picture(picture)
        with open(reference, "rb") as f:
            ppm = f.read(2) == b"P6"
        rw, rh, ref = read_ppm(reference) if ppm else rgb_picture(reference)
    except (OSError, PngError) as e:
        return ["cannot read the pictures: %s" % e], ""
    if rw == 0 or rh == 0 or rw > width or rh > height:
        return ["%s: the reference (%dx%d) cannot lie in the picture (%dx%d)" % (names, rw, rh, width, height)], ""
    rows = [bytes(c for p in shot[y * width:(y + 1) * width] for c in p) for y in range(height)]
    want = [bytes(c for p in ref[y * rw:(y + 1) * rw] for c in p) for y in range(rh)]
    for y in range(height - rh + 1):
        at = rows[y].find(want[0])
        while at >= 0:
            if at % 3 == 0 and all(rows[y + k][at:at + 3 * rw] == want[k] for k in range(1, rh)):
                return [], "%s: at %d,%d" % (names, at // 3, y)
            at = rows[y].find(want[0], at + 1)
    return ["%s: the reference (%dx%d) is nowhere in the picture" % (names, rw, rh)], ""


def main(argv):
    if len(argv) == 4 and argv[1] == "files":
        problems = check_files(argv[2], argv[3])
    elif len(argv) == 6 and argv[1] == "debug":
        problems = check_debug(*argv[2:])
    elif len(argv) >= 4 and argv[1] == "buttons" and argv[2].isdigit():
        problems = []
        for picture in argv[3:]:
            found, said = check_buttons(picture, int(argv[2]))
            problems += found
            print(said)
    elif len(argv) >= 5 and argv[1] == "descent" and argv[2].isdigit() and \
            (len(argv) % 2 == 1 or (len(argv) >= 6 and re.fullmatch(r"below=[0-9]+", argv[3]))):
        problems = []
        below, first = (int(argv[3][6:]), 4) if len(argv) % 2 == 0 else (0, 3)
        for at in range(first, len(argv), 2):
            found, said = check_descent(argv[at], argv[at + 1], int(argv[2]), below)
            problems += found
            print(said)
    elif len(argv) >= 4 and argv[1] == "same" and \
            (len(argv) % 2 == 0 or (len(argv) >= 5 and re.fullmatch(r"below=[0-9]+", argv[2]))):
        problems = []
        below, first = (int(argv[2][6:]), 3) if len(argv) % 2 == 1 else (0, 2)
        for at in range(first, len(argv), 2):
            found, said = check_same(argv[at], argv[at + 1], below)
            problems += found
            print(said)
    elif len(argv) >= 3 and argv[1] in ("overlay", "highlight"):
        problems = []
        for picture in argv[2:]:
            found, said = (check_overlay if argv[1] == "overlay" else check_highlight)(picture)
            problems += found
            print(said)
    elif len(argv) == 4 and argv[1] == "emptied":
        problems, said = check_emptied(argv[2], argv[3])
        print(said)
    elif len(argv) == 4 and argv[1] == "button" and argv[2].isdigit():
        middle, problems = button_middle(argv[3], int(argv[2]))
        if middle:
            print("%d %d" % middle)
    elif len(argv) == 4 and argv[1] == "holds":
        problems, said = check_holds(argv[2], argv[3])
        print(said)
    else:
        sys.stderr.write(__doc__)
        return 2
    for p in problems:
        sys.stderr.write("run_game_test: %s\n" % p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
