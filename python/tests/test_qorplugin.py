"""The qorplugin module as installed, against the installed qorwarp: the same warps byte for byte,
sessions over many frames, and the plug-in's refusals as exceptions.

Run by scripts/suites/packages.sh with QORWARP (the installed qorwarp), QOR_SAMPLE_DIR (the
installed sample.warp and test-card.png) and, for the module that cmake --install placed,
QOR_INSTALLED_PLUGIN (the library it must find by itself)."""

import os
import shutil
import subprocess

import numpy
import pytest
from PIL import Image

import qorplugin

SAMPLE_DIR = os.environ["QOR_SAMPLE_DIR"]
WARPING_FILE = os.path.join(SAMPLE_DIR, "sample.warp")
PGU = (800, 480)


@pytest.fixture(scope="module")
def card():
    return numpy.asarray(Image.open(os.path.join(SAMPLE_DIR, "test-card.png")).convert("RGB"))


def qorwarp(tmp_path, image_path, algorithm, height, rotation, warping_file=WARPING_FILE):
    """The PGU image the installed qorwarp makes of image_path, as an array."""
    output = tmp_path / f"qorwarp-{algorithm}-{height}-{rotation}.png"
    command = [os.environ["QORWARP"], "warp", "--warping", str(warping_file), "--input",
               str(image_path), "--output", str(output), "--pgu", f"{PGU[0]}x{PGU[1]}",
               "--algorithm", algorithm]
    if height is not None:
        command += ["--height", str(height)]
    if rotation is not None:
        command += ["--rotation", str(rotation)]
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    return numpy.asarray(Image.open(output).convert("RGB"))


@pytest.mark.parametrize("algorithm, height, rotation", [
    ("nearest", 1200, 0),
    ("bilinear", 1200, 0),
    ("nearest", 1050, None),
    ("bilinear", None, 1.5),
    ("Bilinear", 1280, 0.8),
])
def test_warp_gives_the_bytes_of_qorwarp(tmp_path, card, algorithm, height, rotation):
    expected = qorwarp(tmp_path, os.path.join(SAMPLE_DIR, "test-card.png"), algorithm, height,
                       rotation)
    warped = qorplugin.warp(card, WARPING_FILE, pgu=PGU, height=height, rotation=rotation,
                            algorithm=algorithm)
    assert warped.shape == (PGU[1], PGU[0], 3) and warped.dtype == numpy.uint8
    numpy.testing.assert_array_equal(warped, expected)


def test_session_warps_frames_as_the_one_call_form_does(card):
    # Frames of other sizes and contents, one given as a view that is not contiguous; then another
    # section chosen within the same session.
    frames = [card, numpy.ascontiguousarray(card[::-1, ::-1]), card[::2, ::3], card[:, ::-1]]
    with qorplugin.Session(WARPING_FILE, pgu=PGU, height=1200, algorithm="bilinear") as session:
        warped = [session.warp(frame) for frame in frames]
        session.select_section(height=1350)
        higher = session.warp(card)
    for frame, result in zip(frames, warped):
        numpy.testing.assert_array_equal(
            result, qorplugin.warp(frame, WARPING_FILE, pgu=PGU, height=1200,
                                   algorithm="bilinear"))
    numpy.testing.assert_array_equal(
        higher, qorplugin.warp(card, WARPING_FILE, pgu=PGU, height=1350, algorithm="bilinear"))
    assert not numpy.array_equal(warped[0], higher)
    assert not numpy.array_equal(warped[0], warped[1])


def test_warping_file_path_with_any_characters(tmp_path, card):
    folder = tmp_path / "Spiegel \u00fc \u2713 \U0001d11e"
    folder.mkdir()
    shutil.copy(WARPING_FILE, folder / "sample.warp")
    numpy.testing.assert_array_equal(
        qorplugin.warp(card, folder / "sample.warp", pgu=PGU, height=1200),
        qorplugin.warp(card, WARPING_FILE, pgu=PGU, height=1200))


@pytest.mark.parametrize("arguments, status, message", [
    (dict(warping_file="/no/such/file.warp", height=1200), 9, "Cannot load warping file"),
    (dict(warping_file=WARPING_FILE), 11, "Missing one or several input parameters"),
    (dict(warping_file=WARPING_FILE, height=1050, rotation=1.5), 12,
     "Mirror rotation and driver's height values do not match warping file data"),
    (dict(warping_file=WARPING_FILE, height=1200, pgu=(0, 480)), 4,
     "Empty or inconsistent data"),
])
def test_refusals_raise_the_status_and_message(card, arguments, status, message):
    arguments.setdefault("pgu", PGU)
    with pytest.raises(qorplugin.QORPluginError) as raised:
        qorplugin.warp(card, **arguments)
    assert (raised.value.status, raised.value.message) == (status, message)
    assert f"(status {status})" in str(raised.value)


@pytest.mark.parametrize("image", [
    numpy.zeros((4, 4, 3), dtype=numpy.float32),
    numpy.zeros((4, 4), dtype=numpy.uint8),
    numpy.zeros((4, 4, 4), dtype=numpy.uint8),
    [[[0, 0, 0]]],
])
def test_images_of_another_form_are_refused(image):
    with pytest.raises(ValueError, match=r"shape \(height, width, 3\), uint8"):
        qorplugin.warp(image, WARPING_FILE, pgu=PGU, height=1200)


@pytest.mark.parametrize("image, pgu, message", [
    (numpy.zeros((4, 4, 3), dtype=numpy.uint8), (-1, 480), "negative side"),
    (numpy.zeros((4, 4, 3), dtype=numpy.uint8), (2**21, 2**21), "PGU image would have"),
    # A view of 12 GB that takes no memory: refused before a copy is made.
    (numpy.broadcast_to(numpy.zeros((1, 1, 3), dtype=numpy.uint8), (2**16, 2**16, 3)), PGU,
     "input image would have"),
])
def test_sizes_beyond_32_bits_are_refused_before_any_allocation(image, pgu, message):
    with pytest.raises(ValueError, match=message):
        qorplugin.warp(image, WARPING_FILE, pgu=pgu, height=1200)


def test_unknown_algorithm_names_the_known_ones():
    with pytest.raises(ValueError, match="Nearest, Bilinear"):
        qorplugin.Session(WARPING_FILE, pgu=PGU, height=1200, algorithm="bicubic")


def test_one_session_at_a_time(card):
    first = qorplugin.Session(WARPING_FILE, pgu=PGU, height=1200)
    with pytest.raises(RuntimeError, match="open already"):
        qorplugin.Session(WARPING_FILE, pgu=PGU, height=1050)
    expected = first.warp(card)
    first.close()
    with pytest.raises(RuntimeError, match="closed"):
        first.warp(card)
    with qorplugin.Session(WARPING_FILE, pgu=PGU, height=1200) as second:
        numpy.testing.assert_array_equal(second.warp(card), expected)


def test_the_library_named_by_path_or_environment(monkeypatch, card):
    plugin = qorplugin.library_path()
    with pytest.raises(OSError, match="/no/such/libQORPlugin.so"):
        qorplugin.warp(card, WARPING_FILE, pgu=PGU, height=1200, library="/no/such/libQORPlugin.so")
    monkeypatch.setenv(qorplugin.ENVIRONMENT_VARIABLE, "/elsewhere/libQORPlugin.so")
    assert qorplugin.library_path() == "/elsewhere/libQORPlugin.so"
    with pytest.raises(OSError, match="/elsewhere/libQORPlugin.so"):
        qorplugin.warp(card, WARPING_FILE, pgu=PGU, height=1200)
    # A path given wins over the environment.
    assert qorplugin.warp(card, WARPING_FILE, pgu=PGU, height=1200, library=plugin).any()


@pytest.mark.skipif("QOR_INSTALLED_PLUGIN" not in os.environ,
                    reason="the module was not placed by cmake --install")
def test_the_installed_module_finds_the_installed_library(monkeypatch):
    monkeypatch.delenv(qorplugin.ENVIRONMENT_VARIABLE, raising=False)
    assert os.path.samefile(qorplugin.library_path(), os.environ["QOR_INSTALLED_PLUGIN"])
