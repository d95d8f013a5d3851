# SPDX-License-Identifier: MIT
"""The Python package tunepitch (python/), built by the project's CMake:
the extension, the shared library beside it and the licence notices, as
the build tree lays them out in python/tunepitch.  The version is
project()'s, in CMakeLists.txt."""
import os
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = os.path.dirname(os.path.abspath(__file__))


def version():
    with open(os.path.join(ROOT, "CMakeLists.txt")) as f:
        return re.search(r"project\(tunepitch VERSION ([0-9.]+)", f.read()).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = os.path.abspath(os.path.join(self.build_temp, "cmake"))
        # The library, the engine and the module only, in Release, with this
        # interpreter; warnings are not errors for a user's compiler.  The
        # tuner ON, so that a configure without an FFT stops saying so.
        subprocess.run(["cmake", "-S", ROOT, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                        f"-DPython3_EXECUTABLE={sys.executable}", "-DTUNEPITCH_BUILD_PYTHON=ON",
                        "-DTUNEPITCH_BUILD_TUNER=ON", "-DTUNEPITCH_BUILD_TESTS=OFF", "-DTUNEPITCH_BUILD_EXAMPLES=OFF",
                        "-DTUNEPITCH_INSTALL=OFF", "-DTUNEPITCH_WARNINGS_AS_ERRORS=OFF"], check=True)
        # Without pybind11 or Python's headers the configure leaves the
        # module out, and the build has no such target.
        made = subprocess.run(["cmake", "--build", build, "--target", "tunepitch-python"]).returncode == 0
        built = os.path.join(build, "python", "tunepitch")
        if not made or not os.path.isdir(built) or not any(n.startswith("_tunepitch") for n in os.listdir(built)):
            sys.exit("tunepitch: CMake did not build the Python module; its configure messages above say why")
        target = os.path.dirname(os.path.abspath(self.get_ext_fullpath(ext.name)))
        shutil.copytree(built, target, dirs_exist_ok=True, symlinks=False)


setup(
    name="tunepitch",
    version=version(),
    description="Musical pitch conversions and a tuner engine, on numpy arrays",
    license="MIT",
    packages=["tunepitch"],
    package_dir={"": "python"},
    ext_modules=[Extension("tunepitch._tunepitch", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    install_requires=["numpy"],
    extras_require={"files": ["soundfile"]},
    python_requires=">=3.9",
    zip_safe=False,
)
