"""The example hosts as built against the installed package (through find_package and through
pkg-config): the bytes of the installed qorwarp, and the plug-in's refusal passed on.

QOR_EXAMPLE_HOSTS lists the built hosts, separated by ':'; those named *_loaded are given the
installed plug-in, QOR_INSTALLED_PLUGIN, as their first argument."""

import os
import subprocess

import numpy
import pytest
from PIL import Image

from test_qorplugin import PGU, SAMPLE_DIR, WARPING_FILE, qorwarp

HOSTS = [host for host in os.environ.get("QOR_EXAMPLE_HOSTS", "").split(":") if host]


def host_command(host, *arguments):
    plugin = [os.environ["QOR_INSTALLED_PLUGIN"]] if host.endswith("_loaded") else []
    return [host, *plugin, *map(str, arguments)]


def read_ppm(path):
    data = path.read_bytes()
    magic, width, height, maximum, pixels = data.split(maxsplit=4)
    assert (magic, maximum) == (b"P6", b"255")
    return numpy.frombuffer(pixels, dtype=numpy.uint8).reshape(int(height), int(width), 3)


@pytest.fixture(scope="module")
def card_ppm(tmp_path_factory):
    card = Image.open(os.path.join(SAMPLE_DIR, "test-card.png")).convert("RGB")
    path = tmp_path_factory.mktemp("card") / "test-card.ppm"
    path.write_bytes(b"P6\n%d %d\n255\n" % card.size + card.tobytes())
    return path


@pytest.mark.parametrize("host", HOSTS)
@pytest.mark.parametrize("height, rotation", [(1200, 0), (1350, 1.5)])
def test_host_warps_as_qorwarp(tmp_path, card_ppm, host, height, rotation):
    output = tmp_path / "warped.ppm"
    subprocess.run(host_command(host, WARPING_FILE, card_ppm, output, f"{PGU[0]}x{PGU[1]}",
                                height, rotation), check=True)
    numpy.testing.assert_array_equal(read_ppm(output),
                                     qorwarp(tmp_path, card_ppm, "nearest", height, rotation))


@pytest.mark.parametrize("host", HOSTS)
def test_host_passes_refusals_on_and_keeps_files(tmp_path, card_ppm, host):
    output = tmp_path / "warped.ppm"
    missing = subprocess.run(host_command(host, tmp_path / "none.warp", card_ppm, output,
                                          "800x480", 1200, 0), capture_output=True, text=True)
    assert missing.returncode == 1 and not output.exists()
    assert "Cannot load warping file (status 9)" in missing.stderr
    output.write_bytes(b"the user's file")
    existing = subprocess.run(host_command(host, WARPING_FILE, card_ppm, output, "800x480",
                                           1200, 0), capture_output=True, text=True)
    assert existing.returncode == 1 and output.read_bytes() == b"the user's file"
    usage = subprocess.run(host_command(host, WARPING_FILE, card_ppm, output, "800x0", 1200, 0),
                           capture_output=True, text=True)
    assert usage.returncode == 2 and "WIDTHxHEIGHT" in usage.stderr
