"""Builds the ostrevy module with the project's CMake build for the wheel.

setuptools calls build_ext; it configures CMake with only the module (no
window, tests or benchmarks), for the interpreter that runs it, and copies
the module and its type stub where setuptools packs them. The version is
the CMake project's.
"""

import os
import pathlib
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

SOURCE = pathlib.Path(__file__).resolve().parent


def project_version():
    text = (SOURCE / "CMakeLists.txt").read_text()
    return re.search(r"project\(Ostrevy VERSION ([0-9.]+)", text).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build_dir = pathlib.Path(self.build_temp).resolve() / "cmake"
        configure = ["cmake", "-S", str(SOURCE), "-B", str(build_dir), "-DCMAKE_BUILD_TYPE=Release",
                     "-DOSTREVY_BUILD_APP=OFF", "-DOSTREVY_BUILD_TESTS=OFF", "-DOSTREVY_BUILD_BENCH=OFF",
                     "-DOSTREVY_BUILD_PYTHON=ON", f"-DOSTREVY_PYTHON={sys.executable}"]
        if shutil.which("ninja"):
            configure += ["-G", "Ninja"]
        if shutil.which("ccache"):
            configure += ["-DCMAKE_CXX_COMPILER_LAUNCHER=ccache", "-DCMAKE_C_COMPILER_LAUNCHER=ccache"]
        subprocess.run(configure, check=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(os.cpu_count() or 1))
        subprocess.run(["cmake", "--build", str(build_dir), "--target", "ostrevy_python", "-j", jobs], check=True)
        built = next((build_dir / "python").glob("ostrevy.*.so"))
        target = pathlib.Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(built, target)
        shutil.copy2(SOURCE / "python" / "ostrevy.pyi", target.parent / "ostrevy.pyi")


setup(
    version=project_version(),
    ext_modules=[Extension("ostrevy", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
)
