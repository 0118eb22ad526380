#!/usr/bin/env python3
"""Another program's window that takes the keyboard focus from the player's, as when a person
works in another application before clicking back into the game. Used by the game tests' display
lane (run_game_test.sh, display.txt step `elsewhere`) under a window manager.

Usage: x11_other.py <x> <y>   on $DISPLAY. Opens an untitled 120 x 60 window at (x, y), asks the
window manager to activate it (_NET_ACTIVE_WINDOW, as a pager does) and waits until the root's
_NET_ACTIVE_WINDOW names it (up to 20 s); then prints "focused 0x<id>" and keeps the window until
it is sent SIGTERM. Exit 1 with a message when the window never gets the focus.
Standard library only: libX11 is reached through ctypes."""
import ctypes
import select
import signal
import sys
import time

import x11_close
from x11_close import CLIENT_MESSAGE, Event

SUBSTRUCTURE_REDIRECT_MASK = 1 << 20
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
US_POSITION = 1
US_SIZE = 2
XA_WINDOW = 33


class SizeHints(ctypes.Structure):
    _fields_ = [("flags", ctypes.c_long), ("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("min_width", ctypes.c_int), ("min_height", ctypes.c_int),
                ("max_width", ctypes.c_int), ("max_height", ctypes.c_int), ("width_inc", ctypes.c_int),
                ("height_inc", ctypes.c_int), ("min_aspect", ctypes.c_int * 2), ("max_aspect", ctypes.c_int * 2),
                ("base_width", ctypes.c_int), ("base_height", ctypes.c_int), ("win_gravity", ctypes.c_int)]


def load_x11():
    x11 = x11_close.load_x11()  # the display, atoms, sending events, XSync
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XCreateSimpleWindow.restype = ctypes.c_ulong
    x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                        ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
    x11.XSetWMNormalHints.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(SizeHints)]
    x11.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XGetWindowProperty.argtypes = [
        ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long, ctypes.c_int,
        ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
        ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
    x11.XFree.argtypes = [ctypes.c_void_p]
    x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
    return x11


def active_window(x11, display, root, atom):
    kind, fmt = ctypes.c_ulong(), ctypes.c_int()
    count, after, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
    if x11.XGetWindowProperty(display, root, atom, 0, 1, 0, XA_WINDOW, ctypes.byref(kind), ctypes.byref(fmt),
                              ctypes.byref(count), ctypes.byref(after), ctypes.byref(data)) != 0:
        return 0
    value = 0
    if data.value and count.value == 1 and fmt.value == 32:
        value = ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[0]
    if data.value:
        x11.XFree(data)
    return value


def ask_activation(x11, display, root, window, atom):
    event = Event()
    event.client.type = CLIENT_MESSAGE
    event.client.send_event = 1
    event.client.display = display
    event.client.window = window
    event.client.message_type = atom
    event.client.format = 32
    event.client.data[0] = 2  # from a pager: the window manager does as it is asked
    event.client.data[1] = 0  # CurrentTime
    x11.XSendEvent(display, root, 0, SUBSTRUCTURE_REDIRECT_MASK | SUBSTRUCTURE_NOTIFY_MASK, ctypes.byref(event))


def main():
    if len(sys.argv) != 3:
        print("usage: x11_other.py <x> <y>", file=sys.stderr)
        return 2
    x, y = int(sys.argv[1]), int(sys.argv[2])
    x11 = load_x11()
    display = x11.XOpenDisplay(None) or sys.exit("x11_other: cannot open the display")
    root = x11.XDefaultRootWindow(display)
    window = x11.XCreateSimpleWindow(display, root, x, y, 120, 60, 0, 0, 0xC0C0C0)
    hints = SizeHints()
    hints.flags = US_POSITION | US_SIZE
    hints.x, hints.y, hints.width, hints.height = x, y, 120, 60
    x11.XSetWMNormalHints(display, window, ctypes.byref(hints))
    x11.XMapWindow(display, window)
    active = x11.XInternAtom(display, b"_NET_ACTIVE_WINDOW", 0)
    # The window manager's answer is waited for, however long a loaded host takes: each pass asks
    # again (the first request may come before the window is managed) and reads the property.
    deadline = time.monotonic() + 20
    while active_window(x11, display, root, active) != window:
        if time.monotonic() > deadline:
            print("x11_other: the window manager gave the other window no focus within 20 s", file=sys.stderr)
            return 1
        ask_activation(x11, display, root, window, active)
        x11.XSync(display, 0)
        select.select([x11.XConnectionNumber(display)], [], [], 0.1)
    print("focused 0x%x" % window, flush=True)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    while True:
        signal.pause()


if __name__ == "__main__":
    sys.exit(main())
