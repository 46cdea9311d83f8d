#!/usr/bin/env python3
"""Writes the API reference, one Markdown page per family file of the export
table, from torvane_api.json (made by gen_exports.py) and the hand-written
prose in docs/api/prose/.

A family file NN_name.txt becomes the page name.md. Its prose, if any, is
docs/api/prose/name.md: the text before the first `### ExportName` heading
opens the page; each `### ExportName` section is added to that export's entry
(defaults, failure texts, examples). A family without prose still gets its
generated page. A picture pictures/name.png is shown when the pictures
command (docs/api/pictures.py) has a scene for the family.

usage: gen_docs.py torvane_api.json PROSE_DIR SCENES_DIR OUT_DIR
"""
import json
import re
import sys
from pathlib import Path


def page_name(stem):
    return re.sub(r"^\d+_", "", stem)


def read_prose(path):
    """(intro, {export name: text}) of a prose file; empty when it is missing."""
    if not path.exists():
        return "", {}
    intro, sections, current = [], {}, None
    for line in path.read_text().splitlines():
        m = re.match(r"^###\s+(\w+)\s*$", line)
        if m:
            current = m.group(1)
            sections[current] = []
        elif current:
            sections[current].append(line)
        else:
            intro.append(line)
    return "\n".join(intro).strip(), {k: "\n".join(v).strip() for k, v in sections.items()}


def c_signature(e):
    ret = "const char*" if e["result"] == "text" else "double"
    params = ", ".join(("const char* " if a["kind"] == "text" else "double ") + a["name"] for a in e["arguments"])
    return f"{ret} {e['name']}({params or 'void'});"


HANDLE_FAILURES = ("a handle of 0 where an object is needed (\"handle 0 names no object: a camera is needed\"), "
                   "one that names no object, a freed one (\"handle 7 names an object that has been freed\") "
                   "or one of another kind (\"handle 7 is a cube, not a camera\")")


def failures(e):
    """What makes the export fail, as far as its argument kinds tell; the
    prose adds what is particular to it."""
    out = []
    if any(a["kind"] == "handle" for a in e["arguments"]):
        out.append(HANDLE_FAILURES)
    if any(a["kind"] == "parent" for a in e["arguments"]):
        out.append("a parent handle that is not 0 and names no live scene object")
    return out


# Sample values for a generated call, by argument kind; handles are named
# after the argument (a host holds them in variables).
SAMPLES = {"int": "1", "single": "1.5", "real": "1.0", "colour": "0x00FF00", "alpha": "0.5", "flag": "1",
           "mode": "0", "index": "0", "parent": "0"}
TEXT_SAMPLES = {"fileName": '"models/ship.obj"', "paths": '"textures"'}


def sample_call(e, python=False):
    args = []
    for a in e["arguments"]:
        k, n = a["kind"], a["name"]
        if k == "handle":
            args.append(n)
        elif k == "text":
            args.append(TEXT_SAMPLES.get(n, '"stone"'))
        elif n in ("width", "height"):
            args.append("640" if n == "width" else "480")
        else:
            args.append(SAMPLES.get(k, "1"))
    call = f"{'tv.' if python else ''}{e['name']}({', '.join(args)})"
    if e["result"] == "text":
        return f"text = {call}" if python else f"const char* text = {call};"
    return f"result = {call}" if python else f"double result = {call};"


def export_entry(e, kinds, prose):
    lines = [f"### {e['name']}", "", "```c", c_signature(e), "```", "", e["description"], ""]
    if e["arguments"]:
        lines += ["| argument | kind | read as |", "|---|---|---|"]
        for a in e["arguments"]:
            lines.append(f"| `{a['name']}` | {a['kind']} | {kinds[a['kind']]['meaning']} |")
        lines.append("")
    result = "text (never a null pointer)" if e["result"] == "text" else "real"
    lines.append(f"Result: {result}. Argument block: {e['argumentBytes']} bytes.")
    lines.append("")
    extra = prose.get(e["name"], "")
    if extra:
        lines += [extra, ""]
    if "```" not in extra:
        lines += ["```c", sample_call(e), "```", "", "```python", sample_call(e, python=True), "```", ""]
    fails = failures(e)
    if fails:
        lines.append("Fails (returns " + ("an empty text" if e["result"] == "text" else "0") +
                     ", message in `EngineGetLastError`) on " + "; ".join(fails) + ".")
        lines.append("")
    return lines


def family_page(stem, exports, api, prose_dir, scenes_dir):
    name = page_name(stem)
    intro, prose = read_prose(prose_dir / f"{name}.md")
    headings = []
    for e in exports:
        if e["family"] not in headings:
            headings.append(e["family"])
    kinds = api["conventions"]["argumentKinds"]
    lines = [f"# {' and '.join(headings)}", "",
             f"<!-- Generated from src/exports/{stem}.txt and docs/api/prose/{name}.md; do not edit. -->", ""]
    if (scenes_dir / f"{name}.py").exists():
        lines += [f"![{headings[0]}](pictures/{name}.png)", ""]
    if intro:
        lines += [intro, ""]
    else:
        lines += [f"The exports of src/exports/{stem}.txt. (No hand-written notes for this family yet.)", ""]
    lines += ["| export | result | description |", "|---|---|---|"]
    for e in exports:
        lines.append(f"| [`{e['name']}`](#{e['name'].lower()}) | {e['result']} | {e['description']} |")
    lines.append("")
    current = None
    for e in exports:
        if e["family"] != current:
            current = e["family"]
            lines += [f"## {current}", ""]
        lines += export_entry(e, kinds, prose)
    unknown = sorted(set(prose) - {e["name"] for e in exports})
    for u in unknown:
        print(f"gen_docs.py: {prose_dir / (name + '.md')}: no export {u} in {stem}.txt", file=sys.stderr)
        lines += [f"### {u}", "", prose[u], ""]
    return "\n".join(lines).rstrip() + "\n"


def index_page(api, files):
    lines = ["# torvane API reference", "",
             f"Version {api['version']}. One page per family of exports, generated from the export table "
             "(`src/exports/`). Start with [getting started](../getting-started.md).", "",
             "## Conventions", "",
             "Every export takes 8-byte reals (`double`) and 8-bit texts (`const char*`) and returns a real or, "
             "for a text result, a pointer that is never null. A call that fails returns 0 (or an empty text) and "
             "leaves its message for `EngineGetLastError`. Angles are in degrees, distances in scene units.", "",
             "| kind | read as |", "|---|---|"]
    for k, v in api["conventions"]["argumentKinds"].items():
        lines.append(f"| {k} | {v['meaning']} |")
    lines += ["", "## Families", "", "| page | families | exports |", "|---|---|---|"]
    for stem, exports in files.items():
        fams = []
        for e in exports:
            if e["family"] not in fams:
                fams.append(e["family"])
        lines.append(f"| [{page_name(stem)}]({page_name(stem)}.md) | {', '.join(fams)} | {len(exports)} |")
    return "\n".join(lines) + "\n"


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    api = json.loads(Path(sys.argv[1]).read_text())
    prose_dir, scenes_dir, out = Path(sys.argv[2]), Path(sys.argv[3]), Path(sys.argv[4])
    out.mkdir(parents=True, exist_ok=True)
    files = {}
    for e in api["exports"]:
        files.setdefault(e["file"], []).append(e)
    pages = {"index.md": index_page(api, files)}
    for stem, exports in files.items():
        pages[f"{page_name(stem)}.md"] = family_page(stem, exports, api, prose_dir, scenes_dir)
    for name, text in pages.items():
        path = out / name
        if not path.exists() or path.read_text() != text:
            path.write_text(text)


if __name__ == "__main__":
    main()
