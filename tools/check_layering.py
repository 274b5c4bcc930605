#!/usr/bin/env python3
"""Layering check: a folder includes only headers it may depend on.

Usage: tools/check_layering.py <configured build tree>

Everything comes from the CMake targets of the configured tree: the CMake file
API gives each target's folder and sources, `cmake --graphviz` gives the link
dependencies. A component folder is the source folder of a library or an
executable; a header belongs to the deepest component folder holding it.
A target's files (its sources, and the headers beside them) may include:
  - headers of its own folders (where the target and its sources live),
  - headers of the folders of every target it links, directly or not,
  - anything outside the source tree (system and generated headers).
Every other include is reported, and the check fails.

The link dependencies themselves must point down the layers of LAYERS: a
library may link the libraries of its own layer folder and of layers ranked
below it, nothing else; every library of the source folders (all but tests,
benchmarks, fuzz targets and tools) must lie in a layer. Executables may link
anything.
"""

import json
import os
import re
import subprocess
import sys
import tempfile

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
COMPONENT_TYPES = {"STATIC_LIBRARY", "SHARED_LIBRARY", "MODULE_LIBRARY", "OBJECT_LIBRARY",
                   "INTERFACE_LIBRARY", "EXECUTABLE"}
HEADER_SUFFIXES = (".h", ".hpp", ".hxx", ".inc")
LIBRARY_TYPES = COMPONENT_TYPES - {"EXECUTABLE"}
# The layers from the bottom up: (folder, rank). A folder's libraries may
# link those of their own layer folder and of lower ranks; layers of one rank
# do not link each other. The deepest listed folder holding a library is its
# layer.
LAYERS = [
    ("base", 0),  # depends on nothing of the project
    ("card", 1), ("audio_engine", 1), ("platform", 1),
    ("toolkit/foundation", 2),
    ("toolkit/gpu", 3),  # the glyph atlas and shaping read the theme and the font catalogue
    ("toolkit/painter", 4),
    ("toolkit/chrome", 5),
    ("toolkit/element", 6),
    ("toolkit/chrome/menus", 7),  # the caption, hosted root and popup menu are elements
    ("toolkit/controls", 7),
    ("toolkit/window", 7.5),  # hosts the caption, the menu bar and the menu levels of chrome/menus
    ("toolkit/code_editor", 8), ("toolkit/host", 8),
    ("toolkit/collections", 8),  # the views share the type-ahead and badges of the stock controls
    ("toolkit/dock", 8),  # floats panels into windows of its own
    ("toolkit/controls/palette", 8.5),  # the quick-access overlay lists the dock's panels
    ("toolkit/window/accessibility", 8.7),  # automation adapters reach the controls, collections and dock
    ("game/textmode", 9),
    ("game/screen", 10),  # the screen base, beside the Shell
    ("game/shell", 11),
    ("game/bench", 12), ("game/screens", 12),
    ("game/diagnostics", 13),
]
# Folders outside the layers: what they hold may link anything.
UNLAYERED = ("tests", "bench", "fuzz", "tools")
SOURCE_SUFFIXES = HEADER_SUFFIXES + (".c", ".cc", ".cpp", ".cxx")


def read_json(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def batch_members(batch):
    """The source files a generated test batch (cmake/VeskHelpers.cmake) includes."""
    folder = os.path.dirname(batch)
    with open(batch, encoding="utf-8") as f:
        names = re.findall(r'^#include "([^"]+)"', f.read(), re.MULTILINE)
    return [os.path.normpath(os.path.join(folder, name)) for name in names]


def load_code_model(build):
    """Returns (source root, {target name: {"type", "folder", "sources"}})."""
    reply = os.path.join(build, ".cmake", "api", "v1", "reply")
    indexes = sorted(f for f in os.listdir(reply) if f.startswith("index-"))
    if not indexes:
        raise SystemExit(f"check_layering: no CMake file API reply in {reply}")
    index = read_json(os.path.join(reply, indexes[-1]))
    model_file = index["reply"]["codemodel-v2"]["jsonFile"]
    model = read_json(os.path.join(reply, model_file))
    root = model["paths"]["source"]
    targets = {}
    for entry in model["configurations"][0]["targets"]:
        target = read_json(os.path.join(reply, entry["jsonFile"]))
        sources = []
        for source in target.get("sources", []):
            path = os.path.normpath(os.path.join(root, source["path"]))
            in_build = path.startswith(build + os.sep)
            if in_build and os.path.basename(os.path.dirname(path)) == "vesk_unity":
                sources.extend(os.path.relpath(member, root) for member in batch_members(path)
                               if not member.startswith(build + os.sep))
            elif not source.get("isGenerated") and not in_build and path.startswith(root + os.sep):
                sources.append(os.path.relpath(path, root))
        folder = target["paths"]["source"]
        targets[target["name"]] = {"type": target["type"], "folder": "" if folder == "." else folder,
                                   "sources": sources}
    return root, targets


def load_link_graph(build):
    """Returns {target name: set of target names it links directly}."""
    with tempfile.TemporaryDirectory() as tmp:
        dot = os.path.join(tmp, "deps.dot")
        subprocess.run(["cmake", f"--graphviz={dot}", build], check=True, stdout=subprocess.DEVNULL)
        with open(dot, encoding="utf-8") as f:
            text = f.read()
    names = dict(re.findall(r'"(node\d+)" \[ label = "([^"]+)"', text))
    edges = {}
    for source, target in re.findall(r'"(node\d+)" -> "(node\d+)"', text):
        edges.setdefault(names[source], set()).add(names[target])
    return edges


def closure(start, edges):
    seen, stack = set(), [start]
    while stack:
        for dep in edges.get(stack.pop(), ()):
            if dep not in seen:
                seen.add(dep)
                stack.append(dep)
    return seen


def owner(path, folders):
    """The deepest component folder holding the file, or None."""
    folder = os.path.dirname(path)
    while True:
        if folder in folders:
            return folder
        if not folder:
            return None
        folder = os.path.dirname(folder)


def layer_of(folder):
    """The (folder, rank) of the deepest layer holding the folder, or None."""
    best = None
    for prefix, rank in LAYERS:
        if (folder == prefix or folder.startswith(prefix + "/")) and (best is None or len(prefix) > len(best[0])):
            best = (prefix, rank)
    return best


def unlayered(folder):
    return any(folder == top or folder.startswith(top + "/") for top in UNLAYERED)


def check_layers(components, edges):
    """Problems with the link dependencies of the libraries: each must point
    down the layers."""
    problems = []
    for name, t in sorted(components.items()):
        if t["type"] not in LIBRARY_TYPES or unlayered(t["folder"]):
            continue
        layer = layer_of(t["folder"])
        if layer is None:
            problems.append(f"{t['folder']}: library {name} lies in no layer (tools/check_layering.py LAYERS)")
            continue
        for dep in sorted(edges.get(name, ())):
            if dep not in components or unlayered(components[dep]["folder"]):
                continue
            dep_layer = layer_of(components[dep]["folder"])
            if dep_layer is None or dep_layer[0] == layer[0]:
                continue
            if dep_layer[1] >= layer[1]:
                problems.append(f"{t['folder']}: library {name} (layer {layer[0]}) links {dep}"
                                f" of {dep_layer[0]}, which is not below it")
    return problems


def resolve(root, including, quote, name):
    """The repository-relative path an include names, or None when it is not a
    file of the source tree. Quoted names are looked up beside the including
    file first; the repository root is the include root."""
    candidates = [os.path.join(os.path.dirname(including), name)] if quote == '"' else []
    candidates.append(name)
    for candidate in candidates:
        path = os.path.normpath(candidate)
        if not path.startswith("..") and os.path.isfile(os.path.join(root, path)):
            return path
    return None


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    build = os.path.abspath(argv[1])
    edges = load_link_graph(build)  # also refreshes the file API reply
    root, targets = load_code_model(build)
    build_rel = os.path.relpath(build, root)

    components = {name: t for name, t in targets.items() if t["type"] in COMPONENT_TYPES}
    folders = {}
    for name, t in components.items():
        folders.setdefault(t["folder"], set()).add(name)

    # What each file may include: a listed source, what its target links; a
    # header beside the sources, what any target of its folder links.
    allowed_by_file = {}
    headers_by_folder = {}
    for name, t in components.items():
        own = {t["folder"]} | {owner(s, folders) for s in t["sources"]}
        allowed = own | {components[d]["folder"] for d in closure(name, edges) if d in components}
        for path in t["sources"]:
            if path.endswith(SOURCE_SUFFIXES):
                allowed_by_file.setdefault(path, {})[name] = allowed
        for folder in own:
            headers_by_folder.setdefault(folder, set()).update(allowed)
    for folder, allowed in headers_by_folder.items():
        for where, _, entries in os.walk(os.path.join(root, folder)):
            for entry in entries:
                path = os.path.relpath(os.path.join(where, entry), root)
                if (entry.endswith(HEADER_SUFFIXES) and owner(path, folders) == folder
                        and path not in allowed_by_file and not path.startswith(build_rel + os.sep)):
                    allowed_by_file[path] = {f"no target of {folder}": allowed}

    problems = []
    for path in sorted(allowed_by_file):
        users = allowed_by_file[path]
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            lines = f.readlines()
        for number, line in enumerate(lines, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            header = resolve(root, path, match.group(1), match.group(2))
            if header is None:
                continue
            header_folder = owner(header, folders)
            for user, allowed in sorted(users.items()):
                if header_folder is None:
                    problems.append(f"{path}:{number}: includes {header}, which belongs to no component"
                                    f" ({user})")
                elif header_folder not in allowed:
                    libs = ", ".join(sorted(folders[header_folder]))
                    verb = "links" if user.startswith("no target") else "does not link"
                    problems.append(f"{path}:{number}: includes {header}, but {user} {verb} {libs}")
    layer_problems = check_layers(components, edges)
    for problem in problems + layer_problems:
        print(problem)
    if problems or layer_problems:
        if problems:
            print(f"check_layering: {len(problems)} include(s) cross a dependency the build does not have",
                  file=sys.stderr)
        if layer_problems:
            print(f"check_layering: {len(layer_problems)} link(s) do not point down the layers", file=sys.stderr)
        return 1
    print(f"check_layering: {len(allowed_by_file)} files of {len(components)} targets include only"
          " what they link, and every library links down the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
