"""The plug-in's text: NUL-terminated UTF-16 in the machine's byte order, on every system."""

import ctypes
import sys

TextPointer = ctypes.POINTER(ctypes.c_uint16)

_ENCODING = "utf-16-le" if sys.byteorder == "little" else "utf-16-be"


def to_text(value):
    """A buffer holding value as the plug-in's text; it must outlive every use of the pointer."""
    units = value.encode(_ENCODING)
    return (ctypes.c_uint16 * (len(units) // 2 + 1)).from_buffer_copy(units + b"\0\0")


def from_text(pointer):
    """The str of a text the plug-in answered, or "" for a null pointer."""
    if not pointer:
        return ""
    length = 0
    while pointer[length] != 0:
        length += 1
    return ctypes.string_at(pointer, 2 * length).decode(_ENCODING)
