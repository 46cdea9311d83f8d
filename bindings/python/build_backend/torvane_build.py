"""Builds the torvane Python package from the export table, with nothing but
Python's own library, so that `pip install bindings/python` works offline
and needs no build requirements.

The package's hand-written modules (torvane/*.py) are joined by the generated
module of exports (torvane/_exports.py) and the table as data
(torvane/torvane_api.json), both made from src/exports/ by
scripts/gen_exports.py at build time.

As a PEP 517 back end it offers build_wheel and build_sdist. As a script,
`python3 torvane_build.py --out DIR [--exports DIR]` writes the ready package
folder DIR/torvane, which is how the CMake build makes it for the tests.
"""
import base64
import hashlib
import importlib.util
import io
import os
import sys
import tarfile
import zipfile
from pathlib import Path

HERE = Path(__file__).resolve().parent.parent      # bindings/python
# The repository around it; a source distribution carries the table and the
# generator in _table/ instead.
ROOT = next((r for r in (HERE.parent.parent, HERE / "_table") if (r / "scripts" / "gen_exports.py").exists()),
            HERE.parent.parent)
NAME = "torvane"
SUMMARY = "Python binding of the torvane 3D engine's C interface"


def _generator():
    sys.dont_write_bytecode = True  # leave no cache files in the source tree
    path = ROOT / "scripts" / "gen_exports.py"
    if not path.exists():
        raise RuntimeError(f"{path} is missing: the binding is built from a torvane source tree")
    module_spec = importlib.util.spec_from_file_location("gen_exports", path)
    module = importlib.util.module_from_spec(module_spec)
    module_spec.loader.exec_module(module)
    return module


def version():
    return (ROOT / "VERSION").read_text().split()[0]


def package_files(exports_dir=None):
    """{path inside the wheel: bytes} for the whole package."""
    gen = _generator()
    rows = gen.read_tables(exports_dir or ROOT / "src" / "exports")
    if not rows:
        raise RuntimeError("the export table is empty")
    ver = version()
    files = {}
    for source in sorted((HERE / NAME).glob("*.py")):
        if source.name != "_exports.py":
            files[f"{NAME}/{source.name}"] = source.read_bytes()
    files[f"{NAME}/_exports.py"] = gen.python_exports(rows, ver).encode()
    files[f"{NAME}/torvane_api.json"] = gen.api_json(rows, ver).encode()
    return files


def _metadata():
    readme = (HERE / "README.md").read_text()
    return (f"Metadata-Version: 2.1\nName: {NAME}\nVersion: {version()}\nSummary: {SUMMARY}\n"
            f"Requires-Python: >=3.8\nDescription-Content-Type: text/markdown\n\n{readme}")


def _record_line(path, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return f"{path},sha256={digest},{len(data)}"


def _dist_info(files):
    info = f"{NAME}-{version()}.dist-info"
    extra = {
        f"{info}/METADATA": _metadata().encode(),
        f"{info}/WHEEL": b"Wheel-Version: 1.0\nGenerator: torvane_build\nRoot-Is-Purelib: true\nTag: py3-none-any\n",
        f"{info}/top_level.txt": f"{NAME}\n".encode(),
    }
    return info, extra


# --- PEP 517 hooks -----------------------------------------------------------
def get_requires_for_build_wheel(config_settings=None):
    return []


def get_requires_for_build_sdist(config_settings=None):
    return []


def prepare_metadata_for_build_wheel(metadata_directory, config_settings=None):
    info, extra = _dist_info({})
    target = Path(metadata_directory) / info
    target.mkdir(parents=True, exist_ok=True)
    for path, data in extra.items():
        (Path(metadata_directory) / path).write_bytes(data)
    return info


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    files = package_files()
    info, extra = _dist_info(files)
    files.update(extra)
    name = f"{NAME}-{version()}-py3-none-any.whl"
    record = [_record_line(p, d) for p, d in files.items()] + [f"{info}/RECORD,,"]
    with zipfile.ZipFile(Path(wheel_directory) / name, "w", zipfile.ZIP_DEFLATED) as z:
        for path, data in files.items():
            z.writestr(zipfile.ZipInfo(path, date_time=(2020, 1, 1, 0, 0, 0)), data, zipfile.ZIP_DEFLATED)
        z.writestr(f"{info}/RECORD", "\n".join(record) + "\n")
    return name


def build_sdist(sdist_directory, config_settings=None):
    # The source distribution carries the table and its generator, so it
    # builds anywhere the same way, still offline.
    base = f"{NAME}-{version()}"
    name = f"{base}.tar.gz"
    sources = {"PKG-INFO": _metadata().encode()}
    for path in ["pyproject.toml", "README.md", "examples/lit_cube.py", "build_backend/torvane_build.py"]:
        sources[path] = (HERE / path).read_bytes()
    for source in sorted((HERE / NAME).glob("*.py")):
        sources[f"{NAME}/{source.name}"] = source.read_bytes()
    sources["_table/VERSION"] = (ROOT / "VERSION").read_bytes()
    sources["_table/scripts/gen_exports.py"] = (ROOT / "scripts" / "gen_exports.py").read_bytes()
    for table in sorted((ROOT / "src" / "exports").glob("*.txt")):
        sources[f"_table/src/exports/{table.name}"] = table.read_bytes()
    with tarfile.open(Path(sdist_directory) / name, "w:gz") as tar:
        for path, data in sources.items():
            ti = tarfile.TarInfo(f"{base}/{path}")
            ti.size = len(data)
            ti.mtime = 0
            tar.addfile(ti, io.BytesIO(data))
    return name


def main(argv):
    import argparse
    ap = argparse.ArgumentParser(description="Writes the torvane Python package folder.")
    ap.add_argument("--out", required=True, help="folder to write torvane/ into")
    ap.add_argument("--exports", help="the export table folder (default: the repository's src/exports)")
    args = ap.parse_args(argv)
    out = Path(args.out)
    for path, data in package_files(args.exports).items():
        target = out / path
        target.parent.mkdir(parents=True, exist_ok=True)
        if not target.exists() or target.read_bytes() != data:
            target.write_bytes(data)


if __name__ == "__main__":
    main(sys.argv[1:])
