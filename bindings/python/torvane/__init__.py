"""Python binding of torvane, a real-time 3D engine with a flat C interface.

Every export of the engine is a function of this package with the same name
and arguments (see help(torvane.CameraSetFocal)). Reals go in as float or
int; handles come back as int, text as str. A failed call returns 0 (or "")
and last_error() says why.

    import torvane as tv
    tv.EngineCreate()
    tv.snapshot(tv.CubeCreate(1, 1, 1, 0), "cube.bmp")
"""
from ._exports import *  # noqa: F401,F403  (every export)
from ._exports import SIGNATURES, VERSION, __all__ as _exports_all
from ._exports import (CameraCopyToTexture, CameraCreate, CameraSetTargetObject, EngineGetLastError, LightCreate,
                       LightSetDiffuseColor, MaterialCreate, MaterialLibraryActivate, MaterialLibraryCreate,
                       MaterialSaveTexture, ObjectSetPosition)
from ._library import load_library

__version__ = VERSION
__all__ = list(_exports_all) + ["last_error", "snapshot", "load_library", "SIGNATURES", "VERSION"]


class TorvaneError(RuntimeError):
    """A call the engine refused; the message is EngineGetLastError's."""


def last_error():
    """The message of the last failed call, or an empty text."""
    return EngineGetLastError()


def _checked(what, result):
    if result == 0:
        raise TorvaneError(f"{what}: {last_error()}")
    return result


def snapshot(target, file_name, width=640, height=480, distance=(1.8, 1.4, 2.2)):
    """Renders the scene around `target` into a BMP picture, without a window.

    A camera is placed at `distance` (x, y, z) from the target and aimed at it,
    with a white light beside the camera, so the sides it sees are lit. The
    picture is rendered through the camera off screen into the texture of a
    material "snapshot" of a material library of its own, which becomes the
    active one. Raises TorvaneError when a step fails.
    """
    tx, ty, tz = distance
    camera = _checked("CameraCreate", CameraCreate(target))
    _checked("ObjectSetPosition", ObjectSetPosition(camera, tx, ty, tz))
    _checked("CameraSetTargetObject", CameraSetTargetObject(camera, target))
    light = _checked("LightCreate", LightCreate(1, camera))
    _checked("ObjectSetPosition", ObjectSetPosition(light, 1, 1, 0))
    _checked("LightSetDiffuseColor", LightSetDiffuseColor(light, 0xFFFFFF))
    library = _checked("MaterialLibraryCreate", MaterialLibraryCreate())
    _checked("MaterialLibraryActivate", MaterialLibraryActivate(library))
    _checked("MaterialCreate", MaterialCreate("snapshot", ""))
    _checked("CameraCopyToTexture", CameraCopyToTexture(camera, "snapshot", width, height))
    _checked("MaterialSaveTexture", MaterialSaveTexture("snapshot", file_name))
    return file_name
