"""Finds and loads the torvane library, and gives its functions their types.

Search order: the file named by TORVANE_LIBRARY; a library beside this
package; then the system's own search (an installed libtorvane.so, or
torvane.dll on the PATH). On Windows the DLL is 32-bit and stdcall, so it
loads only into a 32-bit Python.
"""
import ctypes
import ctypes.util
import os
import struct
import sys

_WINDOWS = sys.platform == "win32"
_NAMES = ["torvane.dll"] if _WINDOWS else ["libtorvane.so", "libtorvane.so.0"]


def _candidates():
    explicit = os.environ.get("TORVANE_LIBRARY")
    if explicit:
        yield explicit
        return
    here = os.path.dirname(os.path.abspath(__file__))
    for name in _NAMES:
        yield os.path.join(here, name)
    yield from _NAMES
    found = ctypes.util.find_library("torvane")
    if found:
        yield found


def load_library():
    """The library as a ctypes object, without function types."""
    if _WINDOWS and struct.calcsize("P") != 4:
        raise OSError("torvane.dll is a 32-bit library: use a 32-bit Python to load it")
    loader = ctypes.WinDLL if _WINDOWS else ctypes.CDLL
    tried = []
    for path in _candidates():
        if os.path.sep in path and not os.path.exists(path):
            tried.append(f"{path} (no such file)")
            continue
        try:
            return loader(path)
        except OSError as e:
            tried.append(f"{path} ({e})")
    raise OSError("the torvane library could not be loaded; tried: " + "; ".join(tried) +
                  ". Set TORVANE_LIBRARY to the library's path.")


def bind(lib, signatures):
    """Gives each export its argument and result types from the table."""
    for name, (result, args) in signatures.items():
        f = getattr(lib, name)
        f.argtypes = [ctypes.c_char_p if kind == "text" else ctypes.c_double for _, kind in args]
        f.restype = ctypes.c_char_p if result == "text" else ctypes.c_double
    return lib


class Lazy:
    """Stands in for the library until the first call, so that importing the
    package never fails for want of the library (its documentation and
    signatures stay readable)."""

    def __init__(self, signatures):
        self._signatures = signatures
        self._lib = None

    def __getattr__(self, name):
        if self._lib is None:
            self._lib = bind(load_library(), self._signatures)
        f = getattr(self._lib, name)
        setattr(self, name, f)  # later calls skip this lookup
        return f


def text_in(value):
    """A text argument: str as UTF-8, bytes unchanged, None as a null pointer
    (which the engine reads as an empty text)."""
    if value is None or isinstance(value, bytes):
        return value
    if isinstance(value, (str, os.PathLike)):
        return os.fsencode(value) if isinstance(value, os.PathLike) else value.encode("utf-8", "surrogateescape")
    raise TypeError(f"a text argument must be str or bytes, not {type(value).__name__}")


def text_out(value):
    """A text result as str (the engine's pointer is never null)."""
    return (value or b"").decode("utf-8", "surrogateescape")
