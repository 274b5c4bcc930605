#!/usr/bin/env python3
"""Mutation runner: breaks one behaviour at a time and tells whether a test sees it.

    tools/mutate/run.py [options] [LIST ...]

Each LIST file holds mutations (the format is in tools/mutate/README.md): a
file of the project, an exact text in it, its replacement, and the tests that
cover it. Without a LIST it takes every list in tests/mutations/, where the
lists live beside the tests they judge. The runner copies the checkout as it stands (tracked files and new
files git does not ignore, uncommitted changes included) into a scratch tree
under build/mutate, builds there only what the named tests need, checks that
those tests pass unmutated, then for each mutation: writes the change, builds,
runs the tests (stopping at the first failure), and writes the file back. It
prints one line per mutation (caught, survived, no-match, build-failed or
equivalent) and the totals, and with --results writes them as a TSV file.

Exit status: 0 when every mutation that ran was caught or marked equivalent,
1 when any survived, did not match or failed to build, 2 on a usage error or
when the tests fail before any mutation.
"""

import argparse
import fcntl
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import time
from dataclasses import dataclass, field
from pathlib import Path

CHECKOUT = Path(__file__).resolve().parents[2]
# The mutation lists, one per area of the code, beside the tests they judge.
LISTS = CHECKOUT / "tests" / "mutations"

# The scratch tree's build: optimised a little (tests run many times), no
# debug information, assertions compiled in (as in the sanitizer trees that
# run the unit tests in CI), every test executable as one CTest test, and
# libraries compiled file by file so that a mutation recompiles one file.
CONFIGURE_FLAGS = [
    "-G", "Ninja",
    "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g0",
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g0",
    "-DVESK_UNIT_TESTS=ON",
    "-DVESK_WHOLE_TESTS=ON",
    "-DVESK_UNITY_TESTS=ON",
    "-DVESK_UNITY_LIBRARIES=OFF",
    "-DVESK_BENCH=OFF",
]

# The second scratch build, for the mutations marked "sanitize: address": a
# change whose only effect is a read past the end (or before the start) of a
# string or buffer is undefined behaviour that the tests' own checks do not
# see, so those run under AddressSanitizer and UBSan, with the sanitizer
# tree's own flags (-O1 -g1, as tools/test.sh builds build/asan). The standard
# library's bounds checks are on as well: a read one past the end of a string
# view lands on the string's terminator, inside its buffer, where only they see
# it. The build shares the scratch sources and is configured, built and run
# unmutated only when a list has such a line.
SANITIZER_BUILD = "asan"
SANITIZER_CONFIGURE_FLAGS = [
    "-G", "Ninja",
    "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
    "-DCMAKE_CXX_FLAGS=-D_GLIBCXX_ASSERTIONS",
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1",
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1",
    "-DVESK_SANITIZE=ON",
    "-DVESK_UNIT_TESTS=ON",
    "-DVESK_WHOLE_TESTS=ON",
    "-DVESK_UNITY_TESTS=ON",
    "-DVESK_UNITY_LIBRARIES=OFF",
    "-DVESK_BENCH=OFF",
]
SANITIZERS = ("address",)

OUTCOMES = ("caught", "survived", "no-match", "build-failed", "equivalent")


@dataclass
class Mutation:
    list_path: Path
    line: int
    name: str
    file: str = ""
    tests: list = field(default_factory=list)
    old: str = None
    new: str = None
    nth: int = 0  # 0: the text must occur once; K: its K-th occurrence
    equivalent: str = ""
    sanitize: str = ""  # "address": run in the sanitizer build

    def where(self):
        return f"{self.list_path.name}:{self.line}"


class ListError(Exception):
    pass


# A list is a sequence of entries; each starts with "mutation:". Inside one:
#   file: <path from the checkout's root>
#   tests: <test executable or CTest test> ...
#   old: <text on one line>          or  old:  then a block  <<< ... >>>
#   new: <text on one line, may be empty>  or  new:  then a block
#   nth: <K>                         (optional)
#   equivalent: <why>                (optional: not run)
#   sanitize: address                (optional: run in the sanitizer build)
# Lines starting with "#" and blank lines between fields are ignored.
def parse_list(path):
    mutations = []
    lines = path.read_text(encoding="utf-8").split("\n")
    i = 0
    current = None

    def block(start):
        # Reads "<<<" ... ">>>" starting at lines[start]; returns (text, next index).
        if start >= len(lines) or lines[start].rstrip() != "<<<":
            raise ListError(f"{path}:{start + 1}: expected '<<<' to open a block")
        body = []
        j = start + 1
        while j < len(lines) and lines[j].rstrip() != ">>>":
            body.append(lines[j])
            j += 1
        if j >= len(lines):
            raise ListError(f"{path}:{start + 1}: block not closed with '>>>'")
        return "\n".join(body), j + 1

    while i < len(lines):
        raw = lines[i]
        stripped = raw.strip()
        if not stripped or stripped.startswith("#"):
            i += 1
            continue
        key, sep, value = raw.partition(":")
        key = key.strip()
        if not sep or key not in ("mutation", "file", "tests", "old", "new", "nth", "equivalent",
                                    "sanitize"):
            raise ListError(f"{path}:{i + 1}: expected a field ('mutation:', 'file:', ...), found {raw!r}")
        if key == "mutation":
            current = Mutation(path, i + 1, value.strip())
            mutations.append(current)
            i += 1
            continue
        if current is None:
            raise ListError(f"{path}:{i + 1}: '{key}:' before the first 'mutation:'")
        if key in ("old", "new"):
            text = value[1:] if value.startswith(" ") else value
            if text.strip() == "":
                if i + 1 < len(lines) and lines[i + 1].rstrip() == "<<<":
                    text, i = block(i + 1)
                else:
                    text, i = "", i + 1
            else:
                i += 1
            setattr(current, key, text)
            continue
        if key == "file":
            current.file = value.strip()
        elif key == "tests":
            current.tests = value.split()
        elif key == "nth":
            current.nth = int(value)
        elif key == "equivalent":
            current.equivalent = value.strip() or "marked equivalent"
        elif key == "sanitize":
            current.sanitize = value.strip()
            if current.sanitize not in SANITIZERS:
                raise ListError(f"{path}:{i + 1}: 'sanitize:' takes {', '.join(SANITIZERS)}, "
                                f"not {current.sanitize!r}")
        i += 1

    for m in mutations:
        missing = [k for k in ("file", "tests") if not getattr(m, k)]
        if m.old is None:
            missing.append("old")
        if m.new is None:
            missing.append("new")
        if missing:
            raise ListError(f"{m.list_path}:{m.line}: mutation {m.name!r} lacks {', '.join(missing)}")
        if m.old == "":
            raise ListError(f"{m.list_path}:{m.line}: mutation {m.name!r} has an empty old text")
        if m.old == m.new:
            raise ListError(f"{m.list_path}:{m.line}: mutation {m.name!r} changes nothing")
    return mutations


def apply_mutation(text, m):
    """Returns the mutated text, or (None, why) when the old text does not fit."""
    count = text.count(m.old)
    if count == 0:
        return None, "the old text is not in the file"
    if m.nth == 0:
        if count > 1:
            return None, f"the old text occurs {count} times (give nth:)"
        return text.replace(m.old, m.new, 1), ""
    if m.nth > count:
        return None, f"the old text occurs {count} times, not {m.nth}"
    start = -1
    for _ in range(m.nth):
        start = text.index(m.old, start + 1)
    return text[:start] + m.new + text[start + len(m.old):], ""


def run(cmd, **kwargs):
    return subprocess.run(cmd, text=True, capture_output=True, **kwargs)


def sync_scratch(src):
    """Copies the checkout's files into src where their bytes differ, and removes
    files the checkout no longer has (the build folder is left alone)."""
    listed = run(["git", "-C", str(CHECKOUT), "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                 check=True).stdout.split("\0")
    wanted = set()
    for rel in filter(None, listed):
        origin = CHECKOUT / rel
        if not origin.is_file() or origin.is_symlink():
            continue
        wanted.add(rel)
        target = src / rel
        data = origin.read_bytes()
        if target.is_file() and target.read_bytes() == data:
            continue
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_bytes(data)
        shutil.copymode(origin, target)
    for path in list(src.rglob("*")):
        rel = path.relative_to(src).as_posix()
        if rel == "build" or rel.startswith("build/"):
            continue
        if path.is_file() and rel not in wanted:
            path.unlink()


class Xvfb:
    """A private X server for the tests that need one (as tools/xvfb.sh starts)."""

    def __init__(self):
        self.process = None

    def start(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        deadline = time.time() + 30
        while not number.endswith(b"\n") and time.time() < deadline:
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        if not number.strip():
            raise RuntimeError("Xvfb did not start")
        return ":" + number.decode().strip()

    def stop(self):
        if self.process:
            self.process.terminate()
            self.process.wait()
            self.process = None


class Scratch:
    def __init__(self, work, jobs, timeout, verbose, build="mutate", flags=CONFIGURE_FLAGS):
        self.src = work / "src"
        self.build = self.src / "build" / build
        self.flags = flags
        self.jobs = jobs
        self.timeout = timeout
        self.verbose = verbose
        self.ctest_tests = None  # name -> ctest record
        self.outputs = None  # the build's ninja outputs and phony targets
        self.env = dict(os.environ, GTEST_FAIL_FAST="1")

    def prepare(self, sync=True):
        self.src.mkdir(parents=True, exist_ok=True)
        if sync:
            sync_scratch(self.src)
        if not (self.build / "build.ninja").exists():
            result = run(["cmake", "-S", str(self.src), "-B", str(self.build)] + self.flags)
            if result.returncode != 0:
                sys.exit(f"mutate: configuring the scratch tree failed:\n{result.stdout}{result.stderr}")

    def ninja_outputs(self):
        if self.outputs is None:
            result = run(["ninja", "-C", str(self.build), "-t", "targets", "all"], check=True)
            self.outputs = {line.split(":")[0] for line in result.stdout.splitlines() if ":" in line}
        return self.outputs

    def query_ctest(self):
        result = run(["ctest", "--test-dir", str(self.build), "--show-only=json-v1"], check=True)
        tests = json.loads(result.stdout).get("tests", [])
        self.ctest_tests = {t["name"]: t for t in tests}

    def resolve(self, names):
        """Returns (ninja targets, ctest test names, needs an X server) for the named
        test executables and CTest tests."""
        if self.ctest_tests is None:
            self.query_ctest()
        outputs = self.ninja_outputs()
        targets, tests, needs_x = set(), set(), False
        for name in names:
            matched = False
            for test in self.ctest_tests.values():
                command = test.get("command") or []
                exe = Path(command[0]).name if command else ""
                if test["name"] != name and exe != name and test["name"] != name + "_NOT_BUILT":
                    continue
                matched = True
                tests.add(test["name"])
                for arg in command:
                    path = Path(arg)
                    if path.is_absolute() and self.build in path.parents:
                        rel = path.relative_to(self.build).as_posix()
                        if rel in outputs:
                            targets.add(rel)
                labels = set()
                for prop in test.get("properties", []):
                    if prop["name"] == "LABELS":
                        labels.update(prop["value"])
                needs_x = needs_x or "x11" in labels
            if name in outputs:
                targets.add(name)
                matched = True
            if not matched:
                sys.exit(f"mutate: no test executable or CTest test is named {name!r}")
        return sorted(targets), tests, needs_x

    def build_targets(self, targets, recache=False):
        # A mutated file is always compiled afresh and its cache entry written
        # again: an entry left by a compile that outlived an interrupted run
        # (the original written back before the compiler read the file) would
        # otherwise hand the unmutated object to every later run of it.
        env = dict(os.environ, CCACHE_RECACHE="1") if recache else None
        result = run(["ninja", "-C", str(self.build), "-j", str(self.jobs)] + list(targets), env=env)
        if result.returncode == 0:
            return True, ""
        lines = result.stdout.strip().splitlines() or [""]
        errors = [line for line in lines if "error" in line.lower()]
        return False, (errors or lines[-1:])[0][:200]

    def run_tests(self, names, display):
        """Runs the CTest tests; returns the names of those that failed (empty when all passed)."""
        pattern = "^(" + "|".join(re.escape(n) for n in sorted(names)) + ")$"
        env = dict(self.env)
        if display:
            env["DISPLAY"] = display
        cmd = ["ctest", "--test-dir", str(self.build), "-R", pattern, "--stop-on-failure",
               "--timeout", str(self.timeout), "-j", str(max(1, self.jobs))]
        result = run(cmd, env=env)
        if self.verbose:
            print(result.stdout, result.stderr, sep="\n")
        if result.returncode == 0:
            return []
        failed = re.findall(r"^\s*\d+ - (\S+) \(", result.stdout, re.M)
        return failed or ["ctest exit " + str(result.returncode)]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("lists", nargs="*", type=Path,
                        help="mutation list files (default: every list in tests/mutations/)")
    parser.add_argument("--jobs", type=int, default=int(os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", "2")),
                        help="compile jobs and parallel tests (default: CMAKE_BUILD_PARALLEL_LEVEL or 2)")
    parser.add_argument("--only", action="append", default=[],
                        help="run only the mutations whose name contains this text (repeatable)")
    parser.add_argument("--work", type=Path, default=CHECKOUT / "build" / "mutate",
                        help="scratch folder (default: build/mutate in the checkout)")
    parser.add_argument("--results", type=Path, help="write the results as a TSV file")
    parser.add_argument("--timeout", type=int, default=900, help="seconds a test may run (default 900)")
    parser.add_argument("--check", action="store_true", help="only check that every mutation matches its file")
    parser.add_argument("--no-baseline", action="store_true",
                        help="skip running the tests unmutated first (they must pass)")
    parser.add_argument("--verbose", action="store_true", help="print the tests' output")
    args = parser.parse_args()

    lists = args.lists or sorted(LISTS.glob("*.mut"))
    try:
        mutations = [m for path in lists for m in parse_list(path)]
    except (OSError, ListError, ValueError) as error:
        print(f"mutate: {error}", file=sys.stderr)
        return 2
    if args.only:
        mutations = [m for m in mutations if any(text in m.name for text in args.only)]
    if not mutations:
        print("mutate: no mutations to run", file=sys.stderr)
        return 2

    if args.check:
        bad = 0
        for m in mutations:
            _, why = apply_mutation((CHECKOUT / m.file).read_text(encoding="utf-8"), m) \
                if (CHECKOUT / m.file).is_file() else (None, "no such file")
            if why:
                bad += 1
                print(f"no-match     {m.where():<28} {m.name}  ({why})")
        print(f"mutate: {len(mutations) - bad} of {len(mutations)} mutations match their files")
        return 1 if bad else 0

    args.work.mkdir(parents=True, exist_ok=True)
    lock = open(args.work / "lock", "w")
    try:
        fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except OSError:
        print(f"mutate: another run is using {args.work}", file=sys.stderr)
        return 2

    # The plain scratch build runs every mutation; those marked "sanitize:" run
    # in the sanitizer build, made only when a list has such a line.
    scratches = {"": Scratch(args.work, args.jobs, args.timeout, args.verbose)}
    scratches[""].prepare()
    if any(m.sanitize for m in mutations):
        scratches["address"] = Scratch(args.work, args.jobs, args.timeout, args.verbose,
                                       SANITIZER_BUILD, SANITIZER_CONFIGURE_FLAGS)
        scratches["address"].prepare(sync=False)
    for key, scratch in scratches.items():
        names = sorted({t for m in mutations if m.sanitize == key for t in m.tests})
        if not names:
            continue
        targets, _, _ = scratch.resolve(names)
        ok, why = scratch.build_targets(targets)
        if not ok:
            tree = "sanitizer tree" if key else "unmutated tree"
            print(f"mutate: the {tree} does not build: {why}", file=sys.stderr)
            return 2
        scratch.query_ctest()  # the executables exist now: their cases are known

    xvfb = Xvfb()
    display = None
    interrupted = []

    def on_term(*_):
        interrupted.append(True)
        raise KeyboardInterrupt

    signal.signal(signal.SIGTERM, on_term)
    results = []
    counts = dict.fromkeys(OUTCOMES, 0)
    started = time.time()
    try:
        resolved = {}
        for m in mutations:
            resolved[m.where()] = scratches[m.sanitize].resolve(m.tests)
        if any(r[2] for r in resolved.values()):
            display = xvfb.start()
        if not args.no_baseline:
            for key, scratch in scratches.items():
                tests = [resolved[m.where()][1] for m in mutations if m.sanitize == key]
                if not tests:
                    continue
                failed = scratch.run_tests(set().union(*tests), display)
                if failed:
                    tree = " in the sanitizer tree" if key else ""
                    print(f"mutate: these tests fail before any mutation{tree}: {', '.join(failed)}",
                          file=sys.stderr)
                    return 2
        for m in mutations:
            targets, tests, _ = resolved[m.where()]
            scratch = scratches[m.sanitize]
            outcome, detail = "survived", ""
            path = scratch.src / m.file
            if m.equivalent:
                outcome, detail = "equivalent", m.equivalent
            elif not path.is_file():
                outcome, detail = "no-match", "no such file"
            else:
                original = path.read_bytes()
                mutated, why = apply_mutation(original.decode("utf-8"), m)
                if mutated is None:
                    outcome, detail = "no-match", why
                else:
                    try:
                        path.write_text(mutated, encoding="utf-8")
                        built, why = scratch.build_targets(targets, recache=True)
                        if not built:
                            outcome, detail = "build-failed", why
                        else:
                            failed = scratch.run_tests(tests, display)
                            if failed:
                                outcome, detail = "caught", "by " + ", ".join(failed)
                    finally:
                        path.write_bytes(original)
            counts[outcome] += 1
            results.append((m, outcome, detail))
            print(f"{outcome:<12} {m.where():<28} {m.name}" + (f"  [{detail}]" if detail else ""), flush=True)
    except KeyboardInterrupt:
        interrupted.append(True)
        print("mutate: interrupted; every file was written back", file=sys.stderr)
    finally:
        xvfb.stop()

    total = sum(counts.values())
    minutes = (time.time() - started) / 60
    print(f"mutate: {total} mutations in {minutes:.1f} min: " +
          ", ".join(f"{counts[o]} {o}" for o in OUTCOMES))
    if args.results:
        with open(args.results, "w", encoding="utf-8") as out:
            out.write("list\tline\tmutation\tfile\toutcome\tdetail\n")
            for m, outcome, detail in results:
                out.write(f"{m.list_path.name}\t{m.line}\t{m.name}\t{m.file}\t{outcome}\t{detail}\n")
    if interrupted:
        return 2
    bad = counts["survived"] + counts["no-match"] + counts["build-failed"]
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
