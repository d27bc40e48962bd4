#!/usr/bin/env python3
"""Prints the X server's current cursor as XFixes sees it: its name (empty for a cursor made
without one) and a digest of its image, one line: NAME WIDTHxHEIGHT DIGEST. Reads $DISPLAY."""
import ctypes
import ctypes.util
import hashlib
import sys


class CursorImage(ctypes.Structure):
    _fields_ = [
        ("x", ctypes.c_short), ("y", ctypes.c_short),
        ("width", ctypes.c_ushort), ("height", ctypes.c_ushort),
        ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
        ("cursor_serial", ctypes.c_ulong),
        ("pixels", ctypes.POINTER(ctypes.c_ulong)),
        ("atom", ctypes.c_ulong),
        ("name", ctypes.c_char_p),
    ]


def main():
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    xfixes = ctypes.CDLL(ctypes.util.find_library("Xfixes") or "libXfixes.so.3")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XFree.argtypes = [ctypes.c_void_p]
    xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(CursorImage)
    xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("cursor_name: cannot open the display")
    image = xfixes.XFixesGetCursorImage(display)
    if not image:
        sys.exit("cursor_name: no cursor image")
    c = image.contents
    pixels = bytes(memoryview((ctypes.c_ulong * (c.width * c.height)).from_address(
        ctypes.addressof(c.pixels.contents))).cast("B"))
    name = (c.name or b"").decode(errors="replace") or "-"
    print(f"{name} {c.width}x{c.height} {hashlib.sha1(pixels).hexdigest()[:12]}")
    x11.XFree(image)
    x11.XCloseDisplay(display)


if __name__ == "__main__":
    main()
