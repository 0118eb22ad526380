#!/usr/bin/env python3
"""Waits until an X window has been drawn into a number of times: the DAMAGE extension tells of
every drawing into the window (a frame the player shows), whether it changed the picture or not.
Used by the game tests' display lane (display_lane.sh, display.txt's `frames` step), so that a
form stands for some frames of its own between two pictures, however fast or slow the machine
draws them.
Usage: x11_frames.py <window id> <count> [<seconds>]   on $DISPLAY. Exit 0 once the window has
been drawn into <count> times since the start; 3 when it was not within <seconds> (default 20);
1 when the window or the extension is missing.
Standard library only: libX11 and libXdamage are reached through ctypes."""
import ctypes
import select
import sys
import time

# One event for the damage done since it was last taken away (XDamageSubtract): the drawings
# that come together are counted once, never more than they were.
REPORT_NON_EMPTY = 3
DAMAGE_NOTIFY = 0


class Event(ctypes.Union):
    # An XEvent is 24 longs whatever its kind; its type comes first.
    _fields_ = [("type", ctypes.c_int), ("pad", ctypes.c_long * 24)]


ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
errors = []


@ERROR_HANDLER
def on_error(display, event):
    errors.append(1)
    return 0


def load():
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XSetErrorHandler.argtypes = [ERROR_HANDLER]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XPending.argtypes = [ctypes.c_void_p]
    x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(Event)]
    x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    damage = ctypes.CDLL("libXdamage.so.1")
    i = ctypes.POINTER(ctypes.c_int)
    damage.XDamageQueryExtension.argtypes = [ctypes.c_void_p, i, i]
    damage.XDamageCreate.restype = ctypes.c_ulong
    damage.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
    damage.XDamageSubtract.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
    return x11, damage


def main():
    if len(sys.argv) not in (3, 4) or not sys.argv[2].isdigit():
        print(__doc__, file=sys.stderr)
        return 2
    window, count = int(sys.argv[1], 0), int(sys.argv[2])
    seconds = float(sys.argv[3]) if len(sys.argv) == 4 else 20.0
    try:
        x11, damage = load()
    except OSError as e:
        print("x11_frames: %s" % e, file=sys.stderr)
        return 1
    display = x11.XOpenDisplay(None)
    if not display:
        print("x11_frames: cannot open the display", file=sys.stderr)
        return 1
    event_base, error_base = ctypes.c_int(), ctypes.c_int()
    if not damage.XDamageQueryExtension(display, ctypes.byref(event_base), ctypes.byref(error_base)):
        print("x11_frames: the X server has no DAMAGE extension", file=sys.stderr)
        return 1
    x11.XSetErrorHandler(on_error)
    handle = damage.XDamageCreate(display, window, REPORT_NON_EMPTY)
    x11.XSync(display, 0)
    if errors:
        print("x11_frames: no window %s" % sys.argv[1], file=sys.stderr)
        return 1
    seen, event = 0, Event()
    end = time.monotonic() + seconds
    while seen < count:
        while seen < count and x11.XPending(display):
            x11.XNextEvent(display, ctypes.byref(event))
            if event.type == event_base.value + DAMAGE_NOTIFY:
                seen += 1
                damage.XDamageSubtract(display, handle, 0, 0)
                x11.XFlush(display)
        left = end - time.monotonic()
        if seen >= count or left <= 0:
            break
        select.select([x11.XConnectionNumber(display)], [], [], min(left, 0.5))
    x11.XCloseDisplay(display)
    if seen < count:
        print("x11_frames: window %s drawn into %d times within %g s, fewer than %d" % (
            sys.argv[1], seen, seconds, count), file=sys.stderr)
        return 3
    print("drawn into %d times" % seen)
    return 0


if __name__ == "__main__":
    sys.exit(main())
