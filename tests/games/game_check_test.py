#!/usr/bin/env python3
"""Tests of game_check.py, the PNG and debug-log checks of run_game_test.sh."""
import os
import struct
import sys
import tempfile
import unittest
import zlib

sys.dont_write_bytecode = True  # run from the source tree: leave no cache there
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import game_check  # noqa: E402

# A 5 x 3 image: opaque colours, one half-clear and one clear pixel.
W, H = 5, 3
PIXELS = [[(255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 128), (0, 0, 0, 0), (255, 255, 255, 255)],
          [(0, 0, 0, 255), (255, 255, 255, 255), (255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 128)],
          [(255, 255, 255, 255), (0, 0, 0, 0), (0, 0, 0, 255), (255, 0, 0, 255), (0, 255, 0, 255)]]
# Black and white only, for the grey formats.
GREY = [[(0, 0, 0, 255) if (x + y) % 2 else (255, 255, 255, 255) for x in range(W)] for y in range(H)]


def chunk(tag, data):
    return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data))


def pack_bits(values, depth):
    out, acc, used = bytearray(), 0, 0
    for v in values:
        acc = acc << depth | v
        used += depth
        if used == 8:
            out.append(acc)
            acc, used = 0, 0
    if used:
        out.append(acc << (8 - used))
    return bytes(out)


def encode(image, colour, depth, interlace=False, filter_kind=0):
    """A PNG of `image` (rows of RGBA tuples) in the given format."""
    palette = []
    for row in image:
        for p in row:
            if p not in palette:
                palette.append(p)
    top = (1 << depth) - 1

    def samples(p):
        if colour == 3:
            return [palette.index(p)]
        if colour == 0:
            return [p[0] * top // 255]
        values = [c * top // 255 for c in (p[:3] if colour == 2 else p if colour == 6 else (p[0], p[3]))]
        return values

    def row_bytes(pixels):
        values = [v for p in pixels for v in samples(p)]
        if depth == 16:
            return b"".join(struct.pack(">H", v) for v in values)
        return pack_bits(values, depth) if depth < 8 else bytes(values)

    channels = game_check.CHANNELS[colour]
    bpp = max(1, channels * depth // 8)
    passes = game_check.ADAM7 if interlace else ((0, 0, 1, 1),)
    raw = bytearray()
    for x0, y0, dx, dy in passes:
        rows = [row_bytes(image[y][x0::dx]) for y in range(y0, len(image), dy) if x0 < len(image[0])]
        previous = bytes(len(rows[0])) if rows else b""
        for row in rows:
            if filter_kind == 1:
                encoded = bytes((row[i] - (row[i - bpp] if i >= bpp else 0)) & 255 for i in range(len(row)))
            elif filter_kind == 4:
                encoded = bytes((row[i] - game_check.paeth(row[i - bpp] if i >= bpp else 0, previous[i],
                                                           previous[i - bpp] if i >= bpp else 0)) & 255
                                for i in range(len(row)))
            else:
                encoded = row
            raw += bytes([filter_kind]) + encoded
            previous = row
    extra = b""
    if colour == 3:
        extra = chunk(b"PLTE", bytes(c for p in palette for c in p[:3])) + chunk(b"tRNS", bytes(p[3] for p in palette))
    header = struct.pack(">IIBBBBB", len(image[0]), len(image), depth, colour, 0, 0, 1 if interlace else 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + extra + chunk(b"IDAT", zlib.compress(bytes(raw))) +
            chunk(b"IEND", b""))


class Files:
    """Files in a temporary directory removed when the test ends."""

    def __init__(self, test):
        self.dir = tempfile.TemporaryDirectory()
        test.addCleanup(self.dir.cleanup)

    def write(self, name, data):
        path = os.path.join(self.dir.name, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        return path


class PngComparison(unittest.TestCase):
    def setUp(self):
        self.files = Files(self)
        self.reference = self.files.write("ref.png", encode(PIXELS, 6, 8))
        self.grey_reference = self.files.write("grey.png", encode(GREY, 6, 8))

    def test_every_format_decodes_to_the_same_pixels(self):
        cases = [
            ("RGBA 16, Paeth", PIXELS, 6, 16, False, 4),
            ("palette 4-bit with transparency, Sub", PIXELS, 3, 4, False, 1),
            ("palette 8-bit, interlaced", PIXELS, 3, 8, True, 0),
            ("RGBA 8, interlaced, Paeth", PIXELS, 6, 8, True, 4),
            ("grey 1-bit", GREY, 0, 1, False, 0),
            ("grey 16-bit, interlaced", GREY, 0, 16, True, 1),
            ("grey + alpha 8", GREY, 4, 8, False, 4),
            ("RGB 8 (no alpha: opaque)", GREY, 2, 8, False, 1),
        ]
        for name, image, colour, depth, interlace, kind in cases:
            with self.subTest(name):
                path = self.files.write("case.png", encode(image, colour, depth, interlace, kind))
                reference = self.reference if image is PIXELS else self.grey_reference
                self.assertIsNone(game_check.compare_png(reference, path))

    def test_a_changed_pixel_is_named(self):
        changed = [list(row) for row in PIXELS]
        changed[2][3] = (255, 0, 1, 255)
        path = self.files.write("changed.png", encode(changed, 3, 8, True))
        problem = game_check.compare_png(self.reference, path)
        self.assertIn("1 pixels differ; first at (3, 2)", problem)
        clear_changed = [list(row) for row in PIXELS]
        clear_changed[0][2] = (0, 0, 255, 255)  # only the alpha differs
        path = self.files.write("alpha.png", encode(clear_changed, 6, 8))
        self.assertIn("first at (2, 0)", game_check.compare_png(self.reference, path))

    def test_size_and_damage_are_reported_not_raised(self):
        good = encode(PIXELS, 6, 8)
        bad_crc = bytearray(good)
        bad_crc[40] ^= 1
        cases = [
            ("smaller", encode([row[:4] for row in PIXELS], 6, 8), "size 4x3, expected 5x3"),
            ("bad CRC", bytes(bad_crc), "wrong CRC"),
            ("cut short", good[:60], "past the end"),
            ("no signature", b"GIF89a" + good[6:], "no signature"),
            ("empty", b"", "no signature"),
        ]
        for name, data, message in cases:
            with self.subTest(name):
                problem = game_check.compare_png(self.reference, self.files.write("bad.png", data))
                self.assertIn(message, problem)


class FileComparison(unittest.TestCase):
    def test_pngs_by_pixels_others_by_bytes_and_missing_files(self):
        files = Files(self)
        expected = os.path.join(files.dir.name, "expected")
        saved = os.path.join(files.dir.name, "saved")
        files.write("expected/a.png", encode(PIXELS, 3, 8))
        files.write("saved/a.png", encode(PIXELS, 6, 16))
        files.write("expected/sub/b.bin", b"\x01\x02\x03")
        files.write("saved/sub/b.bin", b"\x01\x02\x03")
        self.assertEqual(game_check.check_files(expected, saved), [])
        files.write("saved/sub/b.bin", b"\x01\x02\x04\x05")
        files.write("expected/c.txt", b"x")
        problems = game_check.check_files(expected, saved)
        self.assertEqual(len(problems), 2)
        self.assertIn("c.txt: missing", problems[0])
        self.assertIn("sub/b.bin: 4 bytes, expected 3; first difference at byte 2", problems[1])


class DebugLines(unittest.TestCase):
    def check(self, wanted, log):
        files = Files(self)
        return game_check.check_debug(files.write("want.txt", wanted.encode()), files.write("log.txt", log.encode()),
                                      "/w/game", "/w/game/data.win")

    def test_lines_in_order_with_others_between(self):
        log = "start\nload /w/game/data.win\nnoise\n\tindented\nend\n"
        cases = [
            ("in order with placeholders", "load @game@\n\n\tindented\nend\n", True),
            ("out of order", "end\nload @game@\n", False),
            ("a part of a line is not a line", "load\n", False),
            ("indentation counts", "indented\n", False),
            ("one log line serves one expected line", "end\nend\n", False),
        ]
        for name, wanted, ok in cases:
            with self.subTest(name):
                self.assertEqual(self.check(wanted, log) == [], ok)


# Pictures of a form: the game's colour around a panel of paper, buttons of face framed by edge.
GAME = (32, 64, 128, 255)
PAPER = game_check.FORM_PAPER + (255,)
EDGE = game_check.FORM_EDGE + (255,)
FACE = game_check.FORM_BUTTON_FACE + (255,)
INK = (16, 16, 16, 255)


def form_picture(buttons, width=60, height=30, panel=(4, 4, 56, 26)):
    """A width x height picture: a panel (x1, y1, x2, y2, inclusive) and buttons (x1, y1, x2, y2,
    their frame's outer corners), each with a label of ink in its middle."""
    image = [[GAME] * width for _ in range(height)]

    def fill(x1, y1, x2, y2, colour):
        for y in range(max(0, y1), min(height, y2 + 1)):
            for x in range(max(0, x1), min(width, x2 + 1)):
                image[y][x] = colour
    fill(*panel, PAPER)
    for x1, y1, x2, y2 in buttons:
        fill(x1, y1, x2, y2, EDGE)
        fill(x1 + 1, y1 + 1, x2 - 1, y2 - 1, FACE)
        fill((x1 + x2) // 2 - 1, (y1 + y2) // 2 - 1, (x1 + x2) // 2 + 1, (y1 + y2) // 2 + 1, INK)
    return image


class FormButtons(unittest.TestCase):
    def check(self, image, count):
        return game_check.check_buttons(Files(self).write("shot.png", encode(image, 2, 8)), count)

    def test_whole_buttons_inside_the_form_pass(self):
        problems, said = self.check(form_picture([(8, 10, 27, 22), (32, 10, 51, 22)]), 2)
        self.assertEqual(problems, [])
        self.assertIn("2 buttons: 20x13 at 8,10, 20x13 at 32,10", said)

    def test_a_button_cut_out_of_the_form_or_broken_fails(self):
        cases = [
            ("cut by the window's edge", form_picture([(-5, 10, 14, 22)], panel=(0, 4, 56, 26)),
             "cut by the window's edge"),
            ("past the form's edge", form_picture([(1, 10, 20, 22)]), "lies outside the form"),
            ("a label over the frame", form_picture([(8, 10, 27, 22)]), "frame is broken"),
            ("one button too few", form_picture([(8, 10, 27, 22)]), "shows 1 buttons, expected 2"),
        ]
        cases[2][1][16][27] = INK
        for name, image, message in cases:
            with self.subTest(name):
                problems, _ = self.check(image, 2 if "few" in name else 1)
                self.assertTrue(any(message in p for p in problems), problems)


class TextDescent(unittest.TestCase):
    def check(self, rows_below, least):
        """A reference with ink down to row 10, a picture whose different ink reaches rows_below
        further (None: no ink where they differ)."""
        files = Files(self)
        reference = form_picture([])
        picture = form_picture([])
        for x in range(10, 20):
            for y in range(6, 11):
                reference[y][x] = INK
            if rows_below is not None:
                picture[10 + rows_below][x] = INK
        return game_check.check_descent(files.write("shot.png", encode(picture, 2, 8)),
                                        files.write("ref.png", encode(reference, 2, 8)), least)

    def test_text_below_the_baseline_passes_and_cut_text_fails(self):
        self.assertEqual(self.check(3, 3)[0], [])
        self.assertIn("1 words reach 3 rows below", self.check(3, 3)[1])
        self.assertIn("fewer than 3", self.check(2, 3)[0][0])
        self.assertIn("no dark text shows", self.check(None, 3)[0][0])

    def test_every_word_must_reach_below(self):
        """Two words: one reaching 3 rows below the baseline, the other only 1 (cut)."""
        files = Files(self)
        reference, picture = form_picture([]), form_picture([])
        for x in list(range(8, 18)) + list(range(24, 34)):
            for y in range(6, 11):
                reference[y][x] = INK
            picture[13 if x < 20 else 11][x] = INK
        problems, said = game_check.check_descent(files.write("shot.png", encode(picture, 2, 8)),
                                                  files.write("ref.png", encode(reference, 2, 8)), 3)
        self.assertIn("2 words reach 3, 1 rows below", said)
        self.assertIn("columns 24 to 33 reaches 1", problems[0])
        # A word gone whole (underscores drawn nowhere) fails even when the others reach below.
        for y in range(30):
            for x in range(24, 34):
                picture[y][x] = reference[y][x] if y < 6 or y > 10 else form_picture([])[y][x]
        problems, _ = game_check.check_descent(files.write("gone.png", encode(picture, 2, 8)),
                                               files.write("ref.png", encode(reference, 2, 8)), 3)
        self.assertIn("columns 24 to 33) the picture shows no dark text", problems[0])


    def test_rows_above_below_are_left_out(self):
        """A header that differs above the compared rows (a frame rate) fails the check unless
        below= leaves it out."""
        files = Files(self)
        reference, picture = form_picture([]), form_picture([])
        for x in range(10, 20):
            for y in range(16, 21):
                reference[y][x] = INK
            picture[23][x] = INK
            picture[6][x + 20] = INK  # the header's text, not descending
        shot = files.write("shot.png", encode(picture, 2, 8))
        ref = files.write("ref.png", encode(reference, 2, 8))
        self.assertNotEqual(game_check.check_descent(shot, ref, 3)[0], [])
        self.assertEqual(game_check.check_descent(shot, ref, 3, below=10)[0], [])


class SamePictures(unittest.TestCase):
    def test_a_difference_above_below_is_left_out(self):
        files = Files(self)
        picture, other = form_picture([]), form_picture([])
        other[5][10] = INK
        a, b = files.write("a.png", encode(picture, 2, 8)), files.write("b.png", encode(other, 2, 8))
        self.assertNotEqual(game_check.check_same(a, b)[0], [])
        self.assertEqual(game_check.check_same(a, b, below=6)[0], [])
        self.assertNotEqual(game_check.check_same(a, b, below=5)[0], [])

    def test_equal_pictures_pass_and_one_pixel_fails(self):
        files = Files(self)
        picture = form_picture([])
        same = files.write("a.png", encode(picture, 2, 8))
        problems, said = game_check.check_same(same, files.write("b.png", encode(picture, 2, 8)))
        self.assertEqual(problems, [])
        self.assertIn("the same", said)
        picture[3][5] = INK
        problems, _ = game_check.check_same(files.write("c.png", encode(picture, 2, 8)), same)
        self.assertIn("1 pixels differ, within 1x1 at 5,3", problems[0])


def error_form(text_rows=(10, 13), buttons=((8, 22, 27, 32), (32, 22, 51, 32)), panel=(4, 2, 56, 37)):
    """A form of a title (ink in rows 4 to 5), lines of text (ink in the rows given), a hint (ink in
    rows 17 to 18) and a row of buttons."""
    image = form_picture(buttons, height=40, panel=panel)
    for row in (4, 5, 17, 18) + tuple(text_rows):
        for x in range(10, 30, 2):
            image[row][x] = INK
    return image


class EmptiedForm(unittest.TestCase):
    def check(self, image, reference):
        files = Files(self)
        return game_check.check_emptied(files.write("cleared.png", encode(image, 2, 8)),
                                        files.write("full.png", encode(reference, 2, 8)))

    def test_the_form_without_its_text_passes_anything_else_fails(self):
        changed = error_form(text_rows=())
        changed[17][31] = INK
        cases = [
            ("its text taken away", error_form(text_rows=()), None),
            ("its text still there", error_form(), "left between them at rows 10-10, 13-13"),
            ("a line of it left", error_form(text_rows=(13,)), "left between them at rows 13-13"),
            ("a smaller form in the full one", error_form(text_rows=(), panel=(4, 2, 56, 35)),
             "changed its size or place"),
            ("a second row of buttons", error_form(text_rows=(), buttons=((8, 22, 27, 32), (8, 7, 27, 15))),
             "left between them at rows 7-15"),
            ("the hint drawn otherwise", changed, "rows 17-18 differ from the reference's"),
        ]
        for name, image, message in cases:
            with self.subTest(name):
                problems, said = self.check(image, error_form())
                if message is None:
                    self.assertEqual(problems, [])
                    self.assertIn("rows of its title, hint and buttons 4-5, 17-18, 22-32", said)
                else:
                    self.assertTrue(problems and message in problems[0], problems)

    def test_the_reference_must_show_a_text(self):
        problems, _ = self.check(error_form(text_rows=()), error_form(text_rows=()))
        self.assertIn("the reference shows no form with a title, text", problems[0])


class ButtonMiddle(unittest.TestCase):
    def test_the_nth_button_in_reading_order(self):
        path = Files(self).write("form.png", encode(error_form(), 2, 8))
        cases = [(1, (17, 27), []), (2, (41, 27), []), (3, None, ["form.png shows 2 buttons, no button 3"])]
        for number, middle, problems in cases:
            with self.subTest(number):
                self.assertEqual(game_check.button_middle(path, number), (middle, problems))


WHITE, BLACK = (255, 255, 255, 255), (0, 0, 0, 255)
BLUE = game_check.FORM_SELECTION + (255,)


def overlay_picture(stray=False, outline=True, text=True, width=120, height=24):
    """A game picture with the frame-rate line's stand-in at its top left: white bars of text in
    rows 1 to 8, the outline around them; `stray` adds a black copy further right."""
    image = [[GAME] * width for _ in range(height)]
    glyphs = [(x, y) for x in range(2, 40) if x % 4 != 3 for y in range(1, 9)] if text else []
    if outline:
        for x, y in glyphs:
            for dx, dy in ((-1, 0), (1, 0), (0, -1), (0, 2)):
                image[y + dy][x + dx] = BLACK
    for x, y in glyphs:
        image[y][x] = WHITE
    if stray:
        for x, y in glyphs:
            image[y][x + 60] = BLACK
    return image


def selection_picture(band_rows=10, text=WHITE, width=60, height=30):
    """A form's field: its frame in the selection's blue, and a band of it `band_rows` high with
    text on it."""
    image = [[PAPER] * width for _ in range(height)]
    for x in range(5, 55):
        image[5][x] = image[24][x] = BLUE
    for y in range(5, 25):
        image[y][5] = image[y][54] = BLUE
    for y in range(8, 8 + band_rows):
        for x in range(8, 40):
            image[y][x] = text if (x % 3 == 0 and y < 8 + band_rows - 1) else BLUE
    return image


class PictureChecks(unittest.TestCase):
    def expect(self, check, cases):
        """Each case (name, picture, message): the check of the picture finds nothing when the
        message is None, else a first problem holding it. Returns what the passing ones said."""
        files = Files(self)
        said = []
        for name, image, message in cases:
            with self.subTest(name):
                problems, line = check(files.write("shot.png", encode(image, 2, 8)))
                if message is None:
                    self.assertEqual(problems, [])
                    said.append(line)
                else:
                    self.assertTrue(problems and message in problems[0], problems)
        return said

    def test_the_frame_rate_line_outlined_with_nothing_beside_it(self):
        self.expect(game_check.check_overlay, [
            ("drawn", overlay_picture(), None),
            ("not drawn", overlay_picture(text=False, outline=False), "no frame-rate line"),
            ("without outline", overlay_picture(outline=False), "has no outline"),
            ("a black copy beside it", overlay_picture(stray=True), "stand apart from the white text, in columns 62"),
        ])

    def test_the_selected_text_stands_white_on_the_band(self):
        said = self.expect(game_check.check_highlight, [
            ("highlighted", selection_picture(), None),
            ("no band, only the field's frame", selection_picture(band_rows=0), "no band of the selection's colour"),
            ("a band too low for text", selection_picture(band_rows=4), "no band of the selection's colour"),
            ("dark text on the band", selection_picture(text=INK), "no text shows on the band"),
        ])
        self.assertIn("band in rows 8 to 17 with 90 pixels", said[0])

    def test_a_picture_holds_its_label_pixel_for_pixel(self):
        files = Files(self)
        picture = overlay_picture(width=40, height=12)
        label = [row[0:8] for row in picture[0:5]]  # the line's left end, found nowhere else
        ppm = b"P6\n8 5\n255\n" + bytes(c for row in label for p in row for c in p[:3])
        shot = files.write("shot.png", encode(picture, 2, 8))
        problems, said = game_check.check_holds(shot, files.write("label.ppm", ppm))
        self.assertEqual(problems, [])
        self.assertIn("at 0,0", said)
        self.assertEqual(game_check.check_holds(shot, files.write("label.png", encode(label, 2, 8)))[0], [])
        label[4][7] = INK  # one pixel other than the picture's
        changed = b"P6\n8 5\n255\n" + bytes(c for row in label for p in row for c in p[:3])
        problems, _ = game_check.check_holds(shot, files.write("other.ppm", changed))
        self.assertIn("is nowhere in the picture", problems[0])
        problems, _ = game_check.check_holds(shot, files.write("cut.ppm", changed[:-5]))
        self.assertIn("cut short", problems[0])


if __name__ == "__main__":
    unittest.main()
