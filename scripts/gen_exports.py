#!/usr/bin/env python3
"""Generates, from the export table (src/exports/*.txt, one file per family,
read in file-name order), the public C header, the Windows .def
file and the list of exports with their argument-block sizes that the tests
check every build against.

Table lines: `Name  result  kind:name kind:name ...  # one-line description`.
Results are `real` or `text`; argument kinds are `text` (a 4-byte pointer) or
one of the numeric kinds (an 8-byte double), named for how the frame reads them.
"""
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


def header(rows):
    out = [
        "/* torvane: the public interface. Generated from src/exports/exports.txt; do not edit. */",
        "#ifndef TORVANE_H",
        "#define TORVANE_H",
        "",
        "/* Every export takes 8-byte reals and 8-bit text pointers and returns a real,",
        "   or for a text result a pointer that is never null. On 32-bit Windows the",
        "   calling convention is stdcall with undecorated names. A failed call returns",
        "   0 (or an empty text) and leaves its message for EngineGetLastError. */",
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


def write_if_changed(path, text):
    if not path.exists() or path.read_text() != text:
        path.write_text(text)


# --- the call shim: thread gate and call recording --------------------------
# Every export's body is compiled under its own name, tvImpl_<Name> (the
# export sources are compiled with export_impl.h forced in first), and the
# exported symbol is a generated shim that checks the calling thread, records
# the call when recording is on, and calls the body. The shim list and the
# call table (export_calls.inc, for replay and the hostile sweep) come from
# the same rows, so both grow with the table.

# Exports a foreign thread may call: they touch no engine state.
UNGATED = {"EngineGetLastError"}


def c_params(row):
    return ", ".join(("const char* " if k == "text" else "double ") + f"a{i}" for i, (k, _) in enumerate(row["args"])) or "void"


def c_args(row):
    return ", ".join(f"a{i}" for i in range(len(row["args"])))


def impl_header(rows):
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


def write_shim_outputs(rows, out):
    write_if_changed(out / "export_impl.h", impl_header(rows))
    write_if_changed(out / "export_shim.cpp", shim_source(rows))
    write_if_changed(out / "export_calls.inc", call_table(rows))


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: gen_exports.py TABLE_DIR OUTDIR")
    rows, names = [], set()
    for table in sorted(Path(sys.argv[1]).glob("*.txt")):
        for row in parse(table):
            if row["name"] in names:
                sys.exit(f"{table}: {row['name']} is listed twice")
            names.add(row["name"])
            rows.append(row)
    out = Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    write_if_changed(out / "torvane.h", header(rows))
    write_if_changed(out / "torvane.def", def_file(rows))
    write_if_changed(out / "export_list.inc", export_list(rows))
    write_shim_outputs(rows, out)


if __name__ == "__main__":
    main()
