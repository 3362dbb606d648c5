"""A session with the plug-in: one warping file and one section, any number of frames."""

import ctypes

import numpy

from ._library import load_library
from ._text import TextPointer, from_text, to_text


class QORPluginError(Exception):
    """A call the plug-in refused: its status and the plug-in's message for it."""

    def __init__(self, status, message, call):
        super().__init__(f"{call} failed: {message} (status {status})")
        self.status = status
        self.message = message
        self.call = call


# The plug-in keeps one state for its whole process: one session at a time per loaded library.
_open_libraries = set()

# The most bytes an image may have: its byte count is passed as a 32-bit unsigned integer.
MAX_IMAGE_BYTES = 2**32 - 1


class Session:
    """Loads the plug-in, sets the PGU resolution, the section (by driver height in mm and/or
    mirror rotation in degrees) and the warping file once, then warps frames with warp(image).

        with qorplugin.Session("sample.warp", pgu=(800, 480), height=1200) as session:
            for frame in frames:
                pgu_image = session.warp(frame)

    library names the plug-in (else $QORPLUGIN_LIBRARY, else the installed one). Refused calls
    raise QORPluginError; a plug-in that cannot be loaded, OSError."""

    def __init__(self, warping_file, pgu, height=None, rotation=None, algorithm="nearest",
                 library=None):
        self._open = False
        self._buffers = {}
        self._plugin = load_library(library)
        self._handle = self._plugin._handle
        if self._handle in _open_libraries:
            raise RuntimeError(
                "a session with this plug-in library is open already: close it first")
        self._check("Init", self._plugin.Init())
        self._open = True
        _open_libraries.add(self._handle)
        try:
            self.algorithm = algorithm
            self._pgu_width, self._pgu_height = (int(side) for side in pgu)
            if self._pgu_width < 0 or self._pgu_height < 0:
                raise ValueError(f"the PGU resolution {pgu} has a negative side")
            self._set_unsigned("PGUHorizontalResolution", self._pgu_width)
            self._set_unsigned("PGUVerticalResolution", self._pgu_height)
            self.select_section(height=height, rotation=rotation)
            self._set_warping_file(warping_file)
        except BaseException:
            self.close()
            raise

    @property
    def algorithm(self):
        """The name of the algorithm each warp uses, as the plug-in's catalogue spells it."""
        return self._algorithm_name

    @algorithm.setter
    def algorithm(self, name):
        names = self.algorithms()
        lowered = [known.lower() for known in names]
        if str(name).lower() not in lowered:
            raise ValueError(f"unknown algorithm {name!r}: the plug-in has {', '.join(names)}")
        self._algorithm = lowered.index(str(name).lower())
        self._algorithm_name = names[self._algorithm]

    def algorithms(self):
        """The names of the plug-in's algorithms, in the order of their indices."""
        count = ctypes.c_int32()
        self._check("GetAlgoNumber", self._plugin.GetAlgoNumber(ctypes.byref(count)))
        names = []
        for index in range(count.value):
            name = TextPointer()
            self._check("GetAlgoDescription",
                        self._plugin.GetAlgoDescription(index, ctypes.byref(name)))
            names.append(from_text(name))
        return names

    def select_section(self, height=None, rotation=None):
        """Chooses the section for the next warps: the one nearest to the driver height (mm)
        and/or the mirror rotation (degrees) given; the values not given take no part."""
        for name, value in (("DriverHeight", height), ("RotationMirror", rotation)):
            if value is not None:
                number = self._keep(name, ctypes.c_double(float(value)))
                self._check(f"SetDataDouble({name})",
                            self._plugin.SetDataDouble(to_text(name), 1, ctypes.byref(number)))

    def warp(self, image):
        """The PGU image, of shape (height, width, 3) and dtype uint8, that image (of the same
        form, any size) warps to through the chosen section."""
        if not isinstance(image, numpy.ndarray) or image.dtype != numpy.uint8 or \
                image.ndim != 3 or image.shape[2] != 3:
            raise ValueError("the image must be a numpy array of shape (height, width, 3), uint8")
        if not self._open:
            raise RuntimeError("the session is closed")
        for name, size in (("input", image.size), ("PGU", 3 * self._pgu_width * self._pgu_height)):
            if size > MAX_IMAGE_BYTES:
                raise ValueError(f"the {name} image would have {size} bytes, more than 2^32 - 1")
        source = numpy.ascontiguousarray(image)
        output = numpy.zeros((self._pgu_height, self._pgu_width, 3), dtype=numpy.uint8)
        self._set_image("InputImage", source)
        self._set_unsigned("InputImageHorizontalResolution", source.shape[1])
        self._set_unsigned("InputImageVerticalResolution", source.shape[0])
        self._set_image("OutputImage", output)
        self._check("Run", self._plugin.Run(self._algorithm))
        return output

    def close(self):
        """Releases the plug-in's state; the session cannot warp any more."""
        if self._open:
            self._plugin.Release()
            self._open = False
            _open_libraries.discard(self._handle)
        self._buffers.clear()

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()

    def __del__(self):
        if getattr(self, "_open", False):
            self.close()

    def _check(self, call, status):
        if status != 0:
            message = TextPointer()
            self._plugin.GetErrorDescription(status, ctypes.byref(message))
            raise QORPluginError(status, from_text(message), call)

    def _set_unsigned(self, name, value):
        number = self._keep(name, ctypes.c_uint32(value))
        self._check(f"SetDataUnsignedInt({name})",
                    self._plugin.SetDataUnsignedInt(to_text(name), 1, ctypes.byref(number)))

    def _keep(self, name, value):
        # The plug-in keeps the host's pointers and reads through them in Run: what a pointer
        # points to lives as long as the session or until the parameter is set again.
        self._buffers[name] = value
        return value

    def _set_image(self, name, array):
        self._keep(name, array)
        pixels = array.ctypes.data_as(ctypes.POINTER(ctypes.c_uint8))
        self._check(f"SetDataUnsignedChar({name})",
                    self._plugin.SetDataUnsignedChar(to_text(name), array.size, pixels))

    def _set_warping_file(self, warping_file):
        path = self._keep("WarpingDataPath", to_text(str(warping_file)))
        pointers = (TextPointer * 1)(ctypes.cast(path, TextPointer))
        self._check("SetDataString(WarpingDataPath)",
                    self._plugin.SetDataString(to_text("WarpingDataPath"), 1, pointers))


def warp(image, warping_file, pgu, height=None, rotation=None, algorithm="nearest", library=None):
    """The PGU image that image (a numpy array of shape (height, width, 3), uint8) warps to
    through the section of warping_file nearest to height (mm) and/or rotation (degrees), for a
    PGU of pgu = (width, height) pixels."""
    with Session(warping_file, pgu, height=height, rotation=rotation, algorithm=algorithm,
                 library=library) as session:
        return session.warp(image)
