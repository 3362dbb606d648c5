"""qorplugin: the QOR warping plug-in from Python, with images as numpy arrays.

    import qorplugin
    pgu_image = qorplugin.warp(image, "sample.warp", pgu=(800, 480), height=1200, rotation=0)

image is a numpy array of shape (height, width, 3), uint8 (RGB, top row first); so is the result,
of the PGU's size. Session warps many frames with one warping file and section."""

from ._library import ENVIRONMENT_VARIABLE, library_path
from ._session import QORPluginError, Session, warp

__all__ = ["ENVIRONMENT_VARIABLE", "QORPluginError", "Session", "library_path", "warp"]
__version__ = "1.0.0"
