#!/usr/bin/env python3
"""Generates, from the export table (src/exports/*.txt, one file per family,
read in file-name order), the public C header, the Windows .def
file and the list of exports with their argument-block sizes that the tests
check every build against; also the table as data (torvane_api.json) and the
Python binding's generated module (torvane_exports.py), from which the
binding and the API reference pages are made.

Table lines: `Name  result  kind:name kind:name ...  # one-line description`.
Results are `real` or `text`; argument kinds are `text` (a 4-byte pointer) or
one of the numeric kinds (an 8-byte double), named for how the frame reads them.
"""
import json
import keyword
import re
import sys
from pathlib import Path

NUMERIC = {"real", "int", "single", "handle", "parent", "flag", "colour", "alpha", "mode", "index"}
RESULTS = {"real", "text"}


def parse(path):
    rows, family, seen = [], "", set()
    for lineno, raw in enumerate(Path(path).read_text().splitlines(), 1):
        line = raw.strip()
        if not line:
            continue
        if line.startswith("##"):
            family = line.lstrip("#").strip()
            continue
        if line.startswith("#"):
            continue
        body, _, comment = line.partition("#")
        words = body.split()
        if len(words) < 2:
            sys.exit(f"{path}:{lineno}: expected a name and a result kind")
        name, result, args = words[0], words[1], []
        if not re.fullmatch(r"[A-Z][A-Za-z0-9]*", name):
            sys.exit(f"{path}:{lineno}: bad export name {name!r}")
        if name in seen:
            sys.exit(f"{path}:{lineno}: {name} is listed twice")
        seen.add(name)
        if result not in RESULTS:
            sys.exit(f"{path}:{lineno}: result kind {result!r} is not one of {sorted(RESULTS)}")
        for w in words[2:]:
            kind, _, argname = w.partition(":")
            if kind != "text" and kind not in NUMERIC or not argname:
                sys.exit(f"{path}:{lineno}: bad argument {w!r} (kind:name)")
            args.append((kind, argname))
        rows.append(dict(name=name, result=result, args=args, comment=comment.strip(), family=family))
    return rows


def arg_bytes(row):
    return sum(4 if k == "text" else 8 for k, _ in row["args"])


def c_decl(row):
    ret = "const char*" if row["result"] == "text" else "double"
    params = ", ".join(("const char* " if k == "text" else "double ") + n for k, n in row["args"]) or "void"
    return f"TV_API {ret} TV_CALL {row['name']}({params});"


def header(rows, version=None):
    out = [
        "/* torvane: the public interface. Generated from the export table in src/exports/ (one file per family); do not edit. */",
        "#ifndef TORVANE_H",
        "#define TORVANE_H",
        "",
    ]
    out += version_macros(version) + conventions(rows) + [
        "#if defined(_WIN32) && !defined(_WIN64)",
        "#define TV_CALL __stdcall",
        "#else",
        "#define TV_CALL",
        "#endif",
        "#if defined(TORVANE_BUILDING) && !defined(_WIN32)",
        "#define TV_API __attribute__((visibility(\"default\")))",
        "#else",
        "#define TV_API",
        "#endif",
        "",
        "#ifdef __cplusplus",
        'extern "C" {',
        "#endif",
    ]
    family = None
    width = max(len(c_decl(r)) for r in rows)
    for r in rows:
        if r["family"] != family:
            family = r["family"]
            out += ["", f"/* {family} */"]
        out.append(f"{c_decl(r):<{width}}  /* {r['comment']} */")
    out += ["", "#ifdef __cplusplus", "}", "#endif", "", "#endif /* TORVANE_H */", ""]
    return "\n".join(out)


# What each argument kind means to a caller. Every kind but text travels as an
# 8-byte double; the kind says how the engine reads it.
KIND_MEANINGS = {
    "real": "used unchanged",
    "int": "truncated toward zero, low 32 bits as a signed integer; NaN and reals beyond 64 bits give 0",
    "single": "rounded to the nearest single-precision value",
    "handle": "an object's handle, checked for its kind on every use; 0 names no object",
    "parent": "the handle of the scene object to go under; 0 for the scene's root",
    "flag": "an integer of which only the lowest 8 bits count: non-zero is true (so 256 is false)",
    "colour": "an integer 0x00BBGGRR (red in the low byte); a negative value names a system colour by its low byte",
    "alpha": "the alpha of the colour given just before it, as a single",
    "mode": "a code from the table in the export's description; a code that matches no row changes nothing",
    "index": "which component of a computed vector to return: 0 X, 1 Y, 2 Z, 3 W",
    "text": "a null-terminated 8-bit string, copied before use; a null pointer is an empty text",
}

RESULT_MEANINGS = {
    "real": "setters and actions give 1, creators the new handle, getters their value; 0 on failure",
    "text": "a pointer into engine-owned text, never null (copy it before the next call); empty on failure",
}


def families(rows):
    """(table file stem, family heading) pairs in table order, each once."""
    seen, out = set(), []
    for r in rows:
        key = (r.get("file", ""), r["family"])
        if key not in seen:
            seen.add(key)
            out.append(key)
    return out


def split_version(version):
    m = re.fullmatch(r"(\d+)\.(\d+)\.(\d+)", version or "")
    if not m:
        sys.exit(f"version {version!r} is not MAJOR.MINOR.PATCH")
    return tuple(int(x) for x in m.groups())


def version_macros(version):
    if version is None:
        return []
    major, minor, patch = split_version(version)
    return [
        "/* The version of the interface this header declares; EngineGetVersion returns",
        "   the version of the library actually loaded, as text. */",
        f"#define TORVANE_VERSION_MAJOR {major}",
        f"#define TORVANE_VERSION_MINOR {minor}",
        f"#define TORVANE_VERSION_PATCH {patch}",
        f'#define TORVANE_VERSION_STRING "{major}.{minor}.{patch}"',
        "#define TORVANE_VERSION (TORVANE_VERSION_MAJOR * 10000 + TORVANE_VERSION_MINOR * 100 + TORVANE_VERSION_PATCH)",
        "",
    ]


def wrap(text, width, first, rest):
    lines, line = [], first
    for word in text.split():
        if len(line) + 1 + len(word) > width and line.strip():
            lines.append(line)
            line = rest + word
        else:
            line = line + word if line.endswith(" ") or not line.strip() else line + " " + word
    lines.append(line)
    return lines


def conventions(rows):
    """The comment a caller reads before any function: how values travel,
    what results mean, and which families follow."""
    used = {k for r in rows for k, _ in r["args"]}
    out = ["/* Conventions", ""]
    paragraphs = [
        "Every export takes 8-byte reals and 8-bit text pointers and returns a real, or for a text "
        "result a pointer that is never null. On 32-bit Windows the calling convention is stdcall with "
        "undecorated names (8 bytes of argument block per real, 4 per text).",
        "Failures: a call that fails returns 0 (or an empty text) and leaves its message for "
        "EngineGetLastError; no argument, handle or file can crash the host. What a call did before "
        "it failed stays done.",
        "Handles: objects come back as small positive numbers that name them until EngineDestroy; "
        "materials are named by text within the active material library instead.",
        "Units: angles in degrees, distances in scene units, times in seconds. Pixel positions count "
        "y from the top or from the bottom edge: each export's comment says which.",
    ]
    for p in paragraphs:
        out += wrap(p, 100, "   ", "   ") + [""]
    out.append("   Argument kinds (the names of the parameters say what each one is):")
    width = max(len(k) for k in KIND_MEANINGS)
    for kind in list(KIND_MEANINGS) + sorted(used - set(KIND_MEANINGS)):
        meaning = KIND_MEANINGS.get(kind, "a real, read as the export's description says")
        if kind in used:
            out += wrap(meaning, 100, f"     {kind:<{width}}  ", " " * (width + 7))
    out.append("")
    out.append("   Results:")
    for kind, meaning in RESULT_MEANINGS.items():
        out += wrap(meaning, 100, f"     {kind:<{width}}  ", " " * (width + 7))
    out.append("")
    out += wrap("Families, in this order: " + ", ".join(f for _, f in families(rows)) + ".", 100, "   ", "   ")
    out[-1] += " */"
    out.append("")
    return out


def def_file(rows):
    # MinGW decorates stdcall symbols as Name@bytes; --kill-at exports them as Name.
    lines = ["LIBRARY torvane.dll", "EXPORTS"]
    lines += [f"  {r['name']}@{arg_bytes(r)}" for r in rows]
    return "\n".join(lines) + "\n"


def export_list(rows):
    lines = ["/* Generated: TV_EXPORT(name, argument-block bytes, 'r' real or 't' text result, number of text arguments) */"]
    for r in rows:
        texts = sum(1 for k, _ in r["args"] if k == "text")
        lines.append(f'TV_EXPORT("{r["name"]}", {arg_bytes(r)}, \'{r["result"][0]}\', {texts})')
    return "\n".join(lines) + "\n"


def api_json(rows, version=None):
    """The table as data, for binding generators and documentation tools."""
    api = {
        "name": "torvane",
        "version": version,
        "conventions": {
            "callingConvention": "stdcall on 32-bit Windows with undecorated names; the C convention elsewhere",
            "argumentKinds": {k: {"c": "const char*" if k == "text" else "double",
                                  "bytes": 4 if k == "text" else 8,
                                  "meaning": KIND_MEANINGS.get(k, "a real, read as the export's description says")}
                              for k in list(KIND_MEANINGS) + sorted(NUMERIC - set(KIND_MEANINGS))},
            "resultKinds": {k: {"c": "const char*" if k == "text" else "double", "meaning": m}
                            for k, m in RESULT_MEANINGS.items()},
            "lastError": "EngineGetLastError",
        },
        "families": [{"name": f, "file": stem} for stem, f in families(rows)],
        "exports": [
            {
                "name": r["name"],
                "family": r["family"],
                "file": r.get("file", ""),
                "result": r["result"],
                "arguments": [{"name": n, "kind": k} for k, n in r["args"]],
                "argumentBytes": arg_bytes(r),
                "description": r["comment"],
            }
            for r in rows
        ],
    }
    return json.dumps(api, indent=1) + "\n"


# Real results that name an object or count something come back to Python as
# int: creators (the new handle; the material creators' 1), picking, counts.
def python_int_result(row):
    return row["result"] == "real" and bool(re.search(r"(Create|Count|GetPickedObject|GetPickedObjectsList)$", row["name"]))


def python_exports(rows, version=None):
    """The generated half of the Python binding: one typed function per export."""
    out = [
        '"""torvane exports, generated from the export table in src/exports/; do not edit."""',
        "# The loader (torvane._library) gives every function its ctypes argument and",
        "# result types from SIGNATURES on first use.",
        "from . import _library",
        "",
        f"VERSION = {version!r}",
        "",
        "# name: (result kind, ((argument name, kind), ...))",
        "SIGNATURES = {",
    ]
    for r in rows:
        args = ", ".join(f"({n!r}, {k!r})" for k, n in r["args"])
        out.append(f"    {r['name']!r}: ({r['result']!r}, ({args}{',' if len(r['args']) == 1 else ''})),")
    out += ["}", "", "_lib = _library.Lazy(SIGNATURES)", "_text = _library.text_in", "_str = _library.text_out", ""]
    names = []
    for r in rows:
        params = [n + "_" if keyword.iskeyword(n) else n for _, n in r["args"]]
        call_args = ", ".join(f"_text({p})" if k == "text" else p for (k, _), p in zip(r["args"], params))
        call = f"_lib.{r['name']}({call_args})"
        if r["result"] == "text":
            call = f"_str({call})"
        elif python_int_result(r):
            call = f"int({call})"
        kinds = ", ".join(f"{p}: {k}" for (k, _), p in zip(r["args"], params)) or "none"
        result = "str" if r["result"] == "text" else ("int" if python_int_result(r) else "float")
        out += [
            "",
            f"def {r['name']}({', '.join(params)}):",
            f'    """{r["comment"]}',
            "",
            f'    Family {r["family"]}. Arguments: {kinds}. Returns {result}."""',
            f"    return {call}",
        ]
        names.append(r["name"])
    out += ["", "", "__all__ = ["] + [f"    {n!r}," for n in names] + ["]", ""]
    return "\n".join(out)


def write_if_changed(path, text):
    if not path.exists() or path.read_text() != text:
        path.write_text(text)


# --- the call shim: thread gate and call recording --------------------------
# Every export's body is compiled under its own name, tvImpl_<Name> (the
# export sources are compiled with export_impl.h forced in first), and the
# exported symbol is a generated shim that checks the calling thread, records
# the call when recording is on, and calls the body. The shim list and the
# call tables (export_calls.inc for the hostile sweep, export_dispatch.inc
# for the replay tool) come from the same rows, so all grow with the table.

# Exports a foreign thread may call: they touch no engine state.
UNGATED = {"EngineGetLastError"}


def c_params(row):
    return ", ".join(("const char* " if k == "text" else "double ") + f"a{i}" for i, (k, _) in enumerate(row["args"])) or "void"


def c_args(row):
    return ", ".join(f"a{i}" for i in range(len(row["args"])))


def impl_header(rows, version=None):
    out = [
        "/* Generated from the export table; do not edit. Forced into every export",
        "   source: each export body is compiled as tvImpl_<Name>, and the exported",
        "   symbol is the shim in export_shim.cpp. Stands in for torvane.h there. */",
        "#ifndef TORVANE_EXPORT_IMPL_H",
        "#define TORVANE_EXPORT_IMPL_H",
        "#define TORVANE_H",
        "#if defined(_WIN32) && !defined(_WIN64)",
        "#define TV_CALL __stdcall",
        "#else",
        "#define TV_CALL",
        "#endif",
        "#define TV_API",
    ]
    out += version_macros(version)
    out += [f"#define {r['name']}(...) tvImpl_{r['name']}(__VA_ARGS__)" for r in rows]
    out += ["#ifdef __cplusplus", 'extern "C" {', "#endif"]
    for r in rows:
        ret = "const char*" if r["result"] == "text" else "double"
        out.append(f"{ret} TV_CALL tvImpl_{r['name']}({c_params(r)});")
    out += ["#ifdef __cplusplus", "}", "#endif", "#endif", ""]
    return "\n".join(out)


def shim_source(rows):
    out = [
        "// Generated from the export table; do not edit. The exported symbols: each",
        "// goes straight to the export's body when the engine's own thread calls",
        "// and nothing is recorded; otherwise its slow path refuses a thread other",
        "// than the engine's or records the call (TORVANE_RECORD).",
        '#include "torvane.h"',
        '#include "src/frame/call_gate.h"',
        "",
        'extern "C" {',
    ]
    for r in rows:
        ret = "const char*" if r["result"] == "text" else "double"
        out.append(f"{ret} TV_CALL tvImpl_{r['name']}({c_params(r)});")
    out += ["}", "", "namespace {"]
    for r in rows:
        text = r["result"] == "text"
        ret = "const char*" if text else "double"
        name, args = r["name"], c_args(r)
        out.append(f"[[gnu::noinline, gnu::cold]] {ret} slow{name}({c_params(r)}) {{")
        if name in UNGATED:
            if text:
                out.append("    if (!tv::frame::onEngineThread()) return tv::frame::foreignThreadMessage();")
        else:
            refuse = "tv::frame::refuseForeignThreadText()" if text else "tv::frame::refuseForeignThread()"
            out.append(f"    if (!tv::frame::onEngineThread()) return {refuse};")
        out.append(f"    if (!tv::frame::recording()) return tvImpl_{name}({args});")
        out.append(f'    tv::frame::CallRecord record("{name}", {len(r["args"])});')
        for i, (k, _) in enumerate(r["args"]):
            out.append(f"    record.{'text' if k == 'text' else 'real'}(a{i});")
        out.append(f"    {ret} result = tvImpl_{name}({args});")
        out.append("    record.finish(result);")
        out.append("    return result;")
        out.append("}")
    out += ["}  // namespace", ""]
    for r in rows:
        ret = "const char*" if r["result"] == "text" else "double"
        name, args = r["name"], c_args(r)
        out.append(f"{ret} TV_CALL {name}({c_params(r)}) {{")
        out.append(f"    if (tv::frame::fastPath()) [[likely]] return tvImpl_{name}({args});")
        out.append(f"    return slow{name}({args});")
        out.append("}")
        out.append("")
    return "\n".join(out)


def call_table(rows):
    lines = [
        "/* Generated: TV_CALL_ROW(name, \"kind,kind,...\", \"argument names\", 'r' or 't' result, thunk).",
        "   thunk(const double* reals, const char* const* texts, double& real, const char*& text) calls the",
        "   export with reals[i] or texts[i] at each position i and stores its result. */",
    ]
    for r in rows:
        kinds = ",".join(k for k, _ in r["args"])
        names = ",".join(n for _, n in r["args"])
        call_args = ", ".join(f"t[{i}]" if k == "text" else f"r[{i}]" for i, (k, _) in enumerate(r["args"]))
        target = "text" if r["result"] == "text" else "real"
        thunk = (f"[](const double* r, const char* const* t, double& real, const char*& text) "
                 f"{{ (void)r; (void)t; (void)real; (void)text; {target} = {r['name']}({call_args}); }}")
        lines.append(f'TV_CALL_ROW("{r["name"]}", "{kinds}", "{names}", \'{r["result"][0]}\', {thunk})')
    return "\n".join(lines) + "\n"


def c_type(row):
    ret = "const char*" if row["result"] == "text" else "double"
    params = ", ".join("const char*" if k == "text" else "double" for k, _ in row["args"]) or "void"
    return f"{ret} (TV_CALL*)({params})"


def dispatch_table(rows):
    """The call table again, but calling through an export's address: for a
    host that finds the exports at run time (the replay tool loads the DLL
    itself), where calling by name would need the library linked in."""
    lines = [
        "/* Generated: TV_DISPATCH_ROW(name, \"kind,kind,...\", \"argument names\", 'r' or 't' result, caller).",
        "   caller(TvAnyExport f, const double* reals, const char* const* texts, double& real, const char*& text)",
        "   calls f, the export's address, as the export's own type (TV_CALL from torvane.h) with reals[i] or",
        "   texts[i] at each position i and stores its result. The includer declares TvAnyExport as void (*)(void). */",
    ]
    for r in rows:
        kinds = ",".join(k for k, _ in r["args"])
        names = ",".join(n for _, n in r["args"])
        call_args = ", ".join(f"t[{i}]" if k == "text" else f"r[{i}]" for i, (k, _) in enumerate(r["args"]))
        target = "text" if r["result"] == "text" else "real"
        caller = (f"[](TvAnyExport f, const double* r, const char* const* t, double& real, const char*& text) "
                  f"{{ (void)r; (void)t; (void)real; (void)text; "
                  f"{target} = reinterpret_cast<{c_type(r)}>(f)({call_args}); }}")
        lines.append(f'TV_DISPATCH_ROW("{r["name"]}", "{kinds}", "{names}", \'{r["result"][0]}\', {caller})')
    return "\n".join(lines) + "\n"


def write_shim_outputs(rows, out, version=None):
    write_if_changed(out / "export_impl.h", impl_header(rows, version))
    write_if_changed(out / "export_shim.cpp", shim_source(rows))
    write_if_changed(out / "export_calls.inc", call_table(rows))
    write_if_changed(out / "export_dispatch.inc", dispatch_table(rows))


def read_tables(table_dir):
    rows, names = [], set()
    for table in sorted(Path(table_dir).glob("*.txt")):
        for row in parse(table):
            if row["name"] in names:
                sys.exit(f"{table}: {row['name']} is listed twice")
            names.add(row["name"])
            row["file"] = table.stem
            rows.append(row)
    return rows


def main():
    # Options (--version=X.Y.Z) may come anywhere; the two folders stay positional.
    version = next((a.split("=", 1)[1] for a in sys.argv[1:] if a.startswith("--version=")), None)
    sys.argv = [sys.argv[0]] + [a for a in sys.argv[1:] if not a.startswith("--version=")]
    if len(sys.argv) != 3:
        sys.exit("usage: gen_exports.py TABLE_DIR OUTDIR [--version=MAJOR.MINOR.PATCH]")
    if version is not None:
        split_version(version)
    rows = read_tables(sys.argv[1])
    out = Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    write_if_changed(out / "torvane.h", header(rows, version))
    write_if_changed(out / "torvane_api.json", api_json(rows, version))
    write_if_changed(out / "torvane_exports.py", python_exports(rows, version))
    write_if_changed(out / "torvane.def", def_file(rows))
    write_if_changed(out / "export_list.inc", export_list(rows))
    write_shim_outputs(rows, out, version)


if __name__ == "__main__":
    main()
