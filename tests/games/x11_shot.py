#!/usr/bin/env python3
"""Takes a picture of an X window as it is on the screen: the window is raised, its rectangle is
read from the root window and written as a PNG file, and the number of distinct colours in it is
printed (a window that draws nothing, black or cleared, shows one). Used by the game tests'
display lane (run_game_test.sh, display.txt's `screenshot` step).
Usage: x11_shot.py <window id> <out.png> [<r>,<g>,<b>]   on $DISPLAY. Exit 0 when the picture was
written; with a colour, exit 3 when no pixel of the picture has it (the `colour` step).
Standard library only: libX11 is reached through ctypes."""
import array
import ctypes
import struct
import sys
import time
import zlib

Z_PIXMAP = 2
ALL_PLANES = ctypes.c_ulong(~0 & 0xFFFFFFFFFFFFFFFF)


class XImage(ctypes.Structure):
    _fields_ = [
        ("width", ctypes.c_int),
        ("height", ctypes.c_int),
        ("xoffset", ctypes.c_int),
        ("format", ctypes.c_int),
        ("data", ctypes.c_void_p),
        ("byte_order", ctypes.c_int),
        ("bitmap_unit", ctypes.c_int),
        ("bitmap_bit_order", ctypes.c_int),
        ("bitmap_pad", ctypes.c_int),
        ("depth", ctypes.c_int),
        ("bytes_per_line", ctypes.c_int),
        ("bits_per_pixel", ctypes.c_int),
        ("red_mask", ctypes.c_ulong),
        ("green_mask", ctypes.c_ulong),
        ("blue_mask", ctypes.c_ulong),
    ]


def load_x11():
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XRaiseWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    u = ctypes.POINTER(ctypes.c_uint)
    i = ctypes.POINTER(ctypes.c_int)
    x11.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), i, i, u, u, u, u]
    x11.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                          ctypes.c_int, i, i, ctypes.POINTER(ctypes.c_ulong)]
    x11.XGetImage.restype = ctypes.POINTER(XImage)
    x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                              ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return x11


def png(width, height, rows):
    """A PNG file of 8-bit RGB rows (bytes, 3 per pixel)."""
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + r for r in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) not in (3, 4):
        print(__doc__, file=sys.stderr)
        return 2
    window = int(sys.argv[1], 0)
    x11 = load_x11()
    display = x11.XOpenDisplay(None)
    if not display:
        print("x11_shot: cannot open the display", file=sys.stderr)
        return 1
    root = x11.XDefaultRootWindow(display)
    x11.XRaiseWindow(display, window)
    x11.XSync(display, 0)
    # The player redraws both windows every frame: give it a few to draw over what was raised.
    time.sleep(0.5)
    parent = ctypes.c_ulong()
    gx, gy = ctypes.c_int(), ctypes.c_int()
    w, h, border, depth = ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint()
    if not x11.XGetGeometry(display, window, ctypes.byref(parent), ctypes.byref(gx), ctypes.byref(gy),
                            ctypes.byref(w), ctypes.byref(h), ctypes.byref(border), ctypes.byref(depth)):
        print("x11_shot: no window %s" % sys.argv[1], file=sys.stderr)
        return 1
    x, y, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
    x11.XTranslateCoordinates(display, window, root, 0, 0, ctypes.byref(x), ctypes.byref(y), ctypes.byref(child))
    # Only the part on the screen can be read.
    sw, sh = ctypes.c_uint(), ctypes.c_uint()
    x11.XGetGeometry(display, root, ctypes.byref(parent), ctypes.byref(gx), ctypes.byref(gy),
                     ctypes.byref(sw), ctypes.byref(sh), ctypes.byref(border), ctypes.byref(depth))
    left, top = max(x.value, 0), max(y.value, 0)
    right, bottom = min(x.value + w.value, sw.value), min(y.value + h.value, sh.value)
    if right <= left or bottom <= top:
        print("x11_shot: window %s is off the screen" % sys.argv[1], file=sys.stderr)
        return 1
    image = x11.XGetImage(display, root, left, top, right - left, bottom - top, ALL_PLANES, Z_PIXMAP)
    if not image or image.contents.bits_per_pixel != 32:
        print("x11_shot: cannot read the screen (32 bits a pixel expected)", file=sys.stderr)
        return 1
    im = image.contents
    data = ctypes.string_at(im.data, im.bytes_per_line * im.height)
    rows, colours = [], set()
    for row in range(im.height):
        line = data[row * im.bytes_per_line: row * im.bytes_per_line + im.width * 4]
        # Little-endian 32-bit pixels: blue, green, red, unused.
        rgb = bytearray(im.width * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = line[2::4], line[1::4], line[0::4]
        rows.append(bytes(rgb))
        colours.update(v & 0xFFFFFF for v in array.array("I", line))
    with open(sys.argv[2], "wb") as out:
        out.write(png(im.width, im.height, rows))
    print("%dx%d %d colours" % (im.width, im.height, len(colours)))
    x11.XCloseDisplay(display)
    if len(sys.argv) == 4:
        r, g, b = (int(v) for v in sys.argv[3].split(","))
        return 0 if (r << 16 | g << 8 | b) in colours else 3
    return 0


if __name__ == "__main__":
    sys.exit(main())
