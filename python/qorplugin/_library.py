"""Finding and loading the plug-in library, and the signatures of its thirteen functions."""

import ctypes
import os
import sys

from ._text import TextPointer

ENVIRONMENT_VARIABLE = "QORPLUGIN_LIBRARY"
FILE_NAME = "QORPlugin.dll" if sys.platform == "win32" else "libQORPlugin.so"

_SIGNATURES = {
    "Init": [],
    "Release": [],
    "GetPluginType": [ctypes.POINTER(TextPointer)],
    "GetPluginGUID": [ctypes.POINTER(TextPointer)],
    "GetPluginDescription": [ctypes.POINTER(TextPointer)],
    "GetAlgoNumber": [ctypes.POINTER(ctypes.c_int32)],
    "GetAlgoDescription": [ctypes.c_uint32, ctypes.POINTER(TextPointer)],
    "GetErrorDescription": [ctypes.c_int32, ctypes.POINTER(TextPointer)],
    "SetDataDouble": [TextPointer, ctypes.c_uint32, ctypes.POINTER(ctypes.c_double)],
    "SetDataUnsignedInt": [TextPointer, ctypes.c_uint32, ctypes.POINTER(ctypes.c_uint32)],
    "SetDataUnsignedChar": [TextPointer, ctypes.c_uint32, ctypes.POINTER(ctypes.c_uint8)],
    "SetDataString": [TextPointer, ctypes.c_uint32, ctypes.POINTER(TextPointer)],
    "Run": [ctypes.c_int32],
}


def library_path(path=None):
    """The plug-in to load: the path given, else the one $QORPLUGIN_LIBRARY names, else the one
    installed with this module, else the file name alone for the system's loader to search."""
    if path is not None:
        return os.fspath(path)
    if os.environ.get(ENVIRONMENT_VARIABLE):
        return os.environ[ENVIRONMENT_VARIABLE]
    try:
        from ._installed_library import PLUGIN_FROM_PACKAGE
    except ImportError:  # installed with pip: no library beside the module
        return FILE_NAME
    installed = os.path.normpath(os.path.join(os.path.dirname(__file__), PLUGIN_FROM_PACKAGE))
    return installed if os.path.isfile(installed) else FILE_NAME


def load_library(path=None):
    """The plug-in at library_path(path), with the signatures of its functions set. Raises OSError
    when it cannot be loaded."""
    chosen = library_path(path)
    try:
        library = ctypes.CDLL(chosen)
    except OSError as error:
        raise OSError(
            f"cannot load the QOR plug-in {chosen}: {error}. Name it with library=PATH or "
            f"${ENVIRONMENT_VARIABLE}"
        ) from error
    for name, arguments in _SIGNATURES.items():
        try:
            function = getattr(library, name)
        except AttributeError as error:
            raise OSError(f"{chosen} is no QOR plug-in: it lacks the function {name}") from error
        function.argtypes = arguments
        function.restype = ctypes.c_int32
    return library
