#!/usr/bin/env python3
"""Asks an X window to close the way a window manager does when its close button is pressed: a
WM_PROTOCOLS client message carrying WM_DELETE_WINDOW, sent to the window itself (xdotool has no
such command). With --destroy, destroys the window instead (XDestroyWindow from this client, as
`xdotool windowclose`, a crashed window manager or a killed session does). Used by the game
tests' display lane (run_game_test.sh, display.txt).
Usage: x11_close.py [--destroy] <window id>   on $DISPLAY. Exit 0 when the request was sent.
Standard library only: libX11 is reached through ctypes."""
import ctypes
import sys

CLIENT_MESSAGE = 33


class ClientMessage(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int),
        ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p),
        ("window", ctypes.c_ulong),
        ("message_type", ctypes.c_ulong),
        ("format", ctypes.c_int),
        ("data", ctypes.c_long * 5),
    ]


class Event(ctypes.Union):
    # An XEvent is 24 longs whatever its kind.
    _fields_ = [("client", ClientMessage), ("pad", ctypes.c_long * 24)]


def load_x11():
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(Event)]
    x11.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return x11


def close_window(x11, display, window):
    event = Event()
    event.client.type = CLIENT_MESSAGE
    event.client.send_event = 1
    event.client.display = display
    event.client.window = window
    event.client.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.client.format = 32
    event.client.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    event.client.data[1] = 0  # CurrentTime
    return 0 if x11.XSendEvent(display, window, 0, 0, ctypes.byref(event)) else 1


def main():
    args = sys.argv[1:]
    destroy = args[:1] == ["--destroy"]
    if destroy:
        args = args[1:]
    if len(args) != 1:
        print("usage: x11_close.py [--destroy] <window id>", file=sys.stderr)
        return 2
    x11 = load_x11()
    display = x11.XOpenDisplay(None)
    if not display:
        print("x11_close.py: cannot open the display", file=sys.stderr)
        return 1
    if destroy:
        x11.XDestroyWindow(display, int(args[0], 0))
        x11.XSync(display, 0)
        rc = 0
    else:
        rc = close_window(x11, display, int(args[0], 0))
        x11.XFlush(display)
    x11.XCloseDisplay(display)
    return rc


if __name__ == "__main__":
    sys.exit(main())
