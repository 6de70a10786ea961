#!/usr/bin/env python3
# Changes one sound constant at a time in a copy of the tree, rebuilds one test target
# and runs its tests, and lists every change that no test notices.
"""Mutation run over the constants listed in scripts/mutants.txt.

Each worker keeps a persistent copy of the tree (and its own build folder) under
build-mutate/ (or --work-dir). For every mutant a worker writes the changed file into
its copy, rebuilds the line's test target incrementally, runs the line's gtest filter,
and writes the original file back. The working tree itself is never touched.

Outcomes: "caught" (a test failed; the tests that failed are named), "caught by
timeout", "NOT CAUGHT" (every selected test passed), and "caught by build" for a line
marked as meant not to build whose change indeed does not compile. List errors count
neither as caught nor as not caught, each named with its line and why: an exact text not
found exactly once, a filter that selects no test, tests that fail on the unchanged
tree, a change that does not build (unless marked so) or that builds although marked so,
and a test binary missing after its build or running no test.

The window tests (editor_tests, panel_tests) run each under a virtual display of their
worker's own (xvfb-run), so no display is needed to start the run.

Run from anywhere:  python3 scripts/mutate.py [--workers 3] [--jobs 2] [--match RE]
The last line printed is "caught N, not caught M, equivalent E, list errors L, not run
R"; the exit status is 0 only when nothing was left uncaught, the list had no errors
and every mutant ran. --match and --lines run part of the list.
"""

import argparse
import dataclasses
import os
import queue
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

REPO = Path (__file__).resolve().parent.parent
DEFAULT_LIST = REPO / "scripts" / "mutants.txt"
SEPARATOR = " | "
WINDOW_TARGETS = ("editor_tests", "panel_tests")
# Where each worker starts looking for a free display: apart, so that workers (and another
# run beside this one) do not pick the same one at the same moment.
DISPLAY_BASE = 140


@dataclasses.dataclass
class Mutant:
    line: int
    file: str
    text: str
    replacement: str
    target: str
    filter: str
    equivalent: str = ""      # the reason, for a mutant named as equivalent
    no_build: str = ""        # the reason, for a change meant not to compile
    error: str = ""           # a list error

    def label (self) -> str:
        show = lambda t: t.replace ("\n", "\\n")
        return f"line {self.line}: {self.file}: '{show (self.text)}' -> '{show (self.replacement)}'"


def unescape (field: str) -> str:
    # A field that must itself hold " | " writes the bar as "\|"; "\n" is a line break
    # (for a text that spans lines) and "\\" a backslash.
    out, i = [], 0
    while i < len (field):
        if field[i] == "\\" and i + 1 < len (field) and field[i + 1] in "|\\n":
            out.append ("\n" if field[i + 1] == "n" else field[i + 1])
            i += 2
        else:
            out.append (field[i])
            i += 1
    return "".join (out)


def split_fields (line: str):
    # Split on " | " that is not escaped.
    fields, current, i = [], [], 0
    while i < len (line):
        if line.startswith ("\\", i) and i + 1 < len (line):
            current.append (line[i:i + 2])
            i += 2
        elif line.startswith (SEPARATOR, i):
            fields.append ("".join (current))
            current = []
            i += len (SEPARATOR)
        else:
            current.append (line[i])
            i += 1
    fields.append ("".join (current))
    return [unescape (f) for f in fields]


def parse_list (path: Path):
    mutants = []
    for number, raw in enumerate (path.read_text (encoding="utf-8").splitlines(), start=1):
        stripped = raw.strip()
        if not stripped or stripped.startswith ("#"):
            continue
        fields = split_fields (stripped)
        m = Mutant (line=number, file="", text="", replacement="", target="", filter="")
        if len (fields) not in (5, 6):
            m.error = (f"expected 5 fields (or 6 with 'equivalent: reason' or 'does not build: reason'), "
                       f"found {len (fields)}")
            mutants.append (m)
            continue
        m.file, m.text, m.replacement, m.target, m.filter = fields[:5]
        if len (fields) == 6:
            mark = fields[5]
            for label, field in (("equivalent:", "equivalent"), ("does not build:", "no_build")):
                if mark.startswith (label) and mark[len (label):].strip():
                    setattr (m, field, mark[len (label):].strip())
                    break
            else:
                m.error = "the sixth field must read 'equivalent: <reason>' or 'does not build: <reason>'"
        if not m.error and (not m.text or m.text == m.replacement):
            m.error = "the exact text is empty or equal to its replacement"
        if not m.error and (not m.target or not m.filter):
            m.error = "no test target or no test filter"
        mutants.append (m)
    return mutants


def check_texts (mutants, root: Path):
    cache = {}
    for m in mutants:
        if m.error:
            continue
        path = root / m.file
        if m.file not in cache:
            cache[m.file] = path.read_text (encoding="utf-8") if path.is_file() else None
        content = cache[m.file]
        if content is None:
            m.error = "no such file"
            continue
        count = content.count (m.text)
        if count != 1:
            m.error = f"the exact text is found {count} times, not once"


def tracked_files (root: Path):
    out = subprocess.run (["git", "-C", str (root), "ls-files", "-z", "--cached", "--others",
                           "--exclude-standard"], check=True, capture_output=True).stdout
    return sorted ({p for p in out.decode().split ("\0") if p and (root / p).is_file()})


def sync_copy (root: Path, copy: Path, files):
    """Makes the copy's sources equal to the tree's. A file is rewritten only when its
    bytes differ, so unchanged files keep their times and stay built; a rewritten file
    gets the current time, so the build always sees it as new."""
    wanted = set (files)
    for rel in files:
        src, dst = root / rel, copy / rel
        data = src.read_bytes()
        if dst.is_file() and dst.read_bytes() == data:
            continue
        dst.parent.mkdir (parents=True, exist_ok=True)
        dst.write_bytes (data)
        shutil.copymode (src, dst)
    for dirpath, dirnames, filenames in os.walk (copy):
        rel_dir = Path (dirpath).relative_to (copy)
        if rel_dir == Path ("."):
            dirnames[:] = [d for d in dirnames if not d.startswith ("build") and d != ".git"]
        for name in filenames:
            rel = (rel_dir / name).as_posix()
            if rel not in wanted:
                (copy / rel).unlink()


class Worker:
    def __init__ (self, index: int, args):
        self.index = index
        self.args = args
        # The copy sits at <work>/w<N>/<tree name> so that its paths relative to the
        # compiler cache's base folder are those of the tree: cached objects are shared.
        self.copy = Path (args.work_dir) / f"w{index}" / REPO.name
        self.build = self.copy / "build"
        self.log = Path (args.work_dir) / f"w{index}.log"
        self.failed = [] # the tests that failed in its last run

    def run (self, command, timeout=None, env=None):
        with open (self.log, "a", encoding="utf-8") as log:
            log.write ("$ " + " ".join (command) + "\n")
            log.flush()
            # In a session of its own, so that a timeout ends everything it started (a
            # virtual display, a window manager) and not only the command itself.
            process = subprocess.Popen (command, cwd=self.copy, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, env=env, start_new_session=True)
            try:
                out, _ = process.communicate (timeout=timeout)
            except subprocess.TimeoutExpired:
                os.killpg (process.pid, signal.SIGKILL)
                out, _ = process.communicate()
                log.write ((out or b"").decode (errors="replace")[-4000:] + "\n[timed out]\n")
                return None, ""
            text = out.decode (errors="replace")
            log.write (text[-4000:] + "\n")
            return process.returncode, text

    def prepare (self, files):
        self.copy.mkdir (parents=True, exist_ok=True)
        sync_copy (REPO, self.copy, files)
        if not (self.build / "CMakeCache.txt").is_file():
            rc, _ = self.run (["cmake", "-S", ".", "-B", "build", "-G", "Ninja",
                               "-DCMAKE_BUILD_TYPE=Release", "-DTAVOLIN_BENCH=OFF"])
            if rc != 0:
                raise RuntimeError (f"worker {self.index}: configuring failed, see {self.log}")

    def build_target (self, target):
        rc, _ = self.run (["cmake", "--build", "build", "-j", str (self.args.jobs), "--target", target])
        return rc == 0

    def binary (self, target):
        # Only where the build puts test programs: a search of the whole folder could
        # take another program of the same name for the target's tests.
        for candidate in (self.build / "tests" / target, self.build / target):
            if candidate.is_file() and os.access (candidate, os.X_OK):
                return candidate
        return None

    def run_tests (self, target, gtest_filter):
        """Returns (passed, tests run), (None, 0) on a timeout, or (None, -1) when the
        target has no test binary."""
        exe = self.binary (target)
        if exe is None:
            return None, -1
        with tempfile.TemporaryDirectory (prefix="mutate-home-") as home:
            env = dict (os.environ, HOME=home)
            command = [str (exe), f"--gtest_filter={gtest_filter}", "--gtest_brief=1"]
            # The window tests send real keys and may start a window manager: workers sharing
            # one display would hand each other's keys on, so each has a display of its own.
            if target in WINDOW_TARGETS and shutil.which ("xvfb-run"):
                command = ["xvfb-run", "-a", "-n", str (DISPLAY_BASE + 10 * self.index), "-s", "-screen 0 1920x1080x24"] + command
            rc, text = self.run (command, timeout=self.args.timeout, env=env)
        if rc is None:
            return None, 0
        found = re.search (r"\[==========\] (\d+) tests? from", text)
        # The tests that failed, each once (the summary lists them again).
        self.failed = list (dict.fromkeys (re.findall (r"^\[  FAILED  \] ([\w/.]+)", text, re.M)))
        return rc == 0, int (found.group (1)) if found else 0


def main():
    parser = argparse.ArgumentParser (description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument ("--list", default=str (DEFAULT_LIST), help="the list of mutants")
    parser.add_argument ("--workers", type=int, default=1, help="copies of the tree working in parallel")
    parser.add_argument ("--jobs", type=int, default=6, help="build jobs per worker")
    parser.add_argument ("--work-dir", default=str (REPO / "build-mutate"), help="where the copies live")
    parser.add_argument ("--timeout", type=float, default=600, help="seconds for one test run")
    parser.add_argument ("--match", default="", help="only lines whose file or text matches this expression")
    parser.add_argument ("--lines", default="", help="only these lines of the list (comma-separated numbers)")
    parser.add_argument ("--check-equivalent", action="store_true",
                         help="also run the mutants named as equivalent and show which are caught")
    args = parser.parse_args()

    mutants = parse_list (Path (args.list))
    check_texts (mutants, REPO)
    if args.match:
        pattern = re.compile (args.match)
        mutants = [m for m in mutants if pattern.search (m.file) or pattern.search (m.text)]
    if args.lines:
        wanted = {int (n) for n in args.lines.split (",") if n.strip()}
        mutants = [m for m in mutants if m.line in wanted]

    equivalent = [m for m in mutants if m.equivalent and not m.error]
    errors = [m for m in mutants if m.error]
    todo = [m for m in mutants if not m.error and (not m.equivalent or args.check_equivalent)]

    files = tracked_files (REPO)
    workers = [Worker (i + 1, args) for i in range (max (1, args.workers))]
    print (f"{len (todo)} mutants to run on {len (workers)} worker(s); copies in {args.work_dir}", flush=True)

    lock = threading.Lock()
    results = {}          # mutant line -> outcome
    baseline = {}         # (target, filter) -> None (pending), True (passes) or an error text
    baseline_ready = {}   # (target, filter) -> threading.Event
    claimed = set()       # (target, filter) whose check a worker has taken on

    for m in todo:
        key = (m.target, m.filter)
        if key not in baseline_ready:
            baseline_ready[key] = threading.Event()
            baseline[key] = None

    def report (m, outcome, by=()):
        with lock:
            results[m.line] = outcome
            shown = "NOT CAUGHT" if outcome == "not caught" else outcome
            note = f"  [named equivalent: {m.equivalent}]" if m.equivalent else ""
            failed = f"  [failed: {', '.join (by)}]" if by else ""
            print (f"{shown:>18}  {m.label()}{note}{failed}", flush=True)

    # Mutants of one file run one after another on one worker, so a restore and the
    # next change touch the same file and each build recompiles a single source.
    groups = {}
    for m in todo:
        groups.setdefault (m.file, []).append (m)
    work = queue.Queue()
    for file in sorted (groups):
        work.put (groups[file])

    failures = []

    def establish_baseline (worker, key):
        # The first worker to need a (target, filter) checks that it passes unchanged.
        with lock:
            first = key not in claimed
            claimed.add (key)
        if first:
            if not worker.build_target (key[0]):
                verdict = f"the target '{key[0]}' does not build unchanged (see {worker.log})"
            else:
                passed, count = worker.run_tests (*key)
                if count < 0:
                    verdict = f"the target '{key[0]}' leaves no test binary"
                elif passed is None:
                    verdict = "its tests time out on the unchanged tree"
                elif count == 0:
                    verdict = "the filter selects no test"
                elif not passed:
                    verdict = "its tests fail on the unchanged tree"
                else:
                    verdict = True
            with lock:
                baseline[key] = verdict
            baseline_ready[key].set()
        baseline_ready[key].wait()
        return baseline[key]

    def run_mutant (worker, m):
        # The changed file is in place: True once the outcome is reported, else the
        # list error. Only a line that says so may fail to build.
        if not worker.build_target (m.target):
            if not m.no_build:
                return f"the change does not build (see {worker.log}); a line meant so says 'does not build: <reason>'"
            report (m, "caught by build")
            return True
        if m.no_build:
            return "marked as not building, but the change builds"
        passed, count = worker.run_tests (m.target, m.filter)
        if count < 0:
            return f"the target '{m.target}' leaves no test binary"
        if passed is None:
            report (m, "caught by timeout")
        elif passed and count == 0:
            return "no test ran"
        else:
            report (m, "not caught" if passed else "caught", () if passed else worker.failed)
        return True

    def run_worker (worker):
        try:
            worker.prepare (files)
            while True:
                try:
                    group = work.get_nowait()
                except queue.Empty:
                    return
                path = worker.copy / group[0].file
                original = path.read_bytes()
                text = original.decode ("utf-8")
                try:
                    for m in group:
                        key = (m.target, m.filter)
                        verdict = establish_baseline (worker, key)
                        if verdict is True:
                            path.write_text (text.replace (m.text, m.replacement, 1), encoding="utf-8")
                            verdict = run_mutant (worker, m)
                            path.write_bytes (original)
                        if verdict is not True:
                            m.error = verdict
                            with lock:
                                print (f"{'list error':>18}  {m.label()}: {verdict}", flush=True)
                finally:
                    path.write_bytes (original)
        except Exception as e:  # a worker that breaks down leaves its groups to the others
            with lock:
                failures.append (f"worker {worker.index}: {e}")

    threads = [threading.Thread (target=run_worker, args=(w,)) for w in workers]
    for t in threads:
        t.start()
    for t in threads:
        t.join()

    errors = [m for m in mutants if m.error]
    ran = [m for m in todo if m.line in results]
    missing = [m for m in todo if m.line not in results and not m.error]
    caught = [m for m in ran if results[m.line] != "not caught" and not m.equivalent]
    by_build = [m for m in caught if results[m.line] == "caught by build"]
    uncaught = [m for m in ran if results[m.line] == "not caught" and not m.equivalent]

    print()
    for f in failures:
        print ("worker failure: " + f)
    if errors:
        print (f"list errors ({len (errors)}):")
        for m in errors:
            print (f"  {m.label() if m.file else f'line {m.line}'}: {m.error}")
    if missing:
        print (f"not run ({len (missing)}): " + ", ".join (str (m.line) for m in missing))
    if args.check_equivalent and equivalent:
        print ("named equivalent, but caught: " + (", ".join (str (m.line) for m in equivalent
               if results.get (m.line, "not caught") != "not caught") or "none"))
    if by_build:
        print (f"caught by a failed build ({len (by_build)}): " + ", ".join (str (m.line) for m in by_build))
    if uncaught:
        print (f"not caught ({len (uncaught)}):")
        for m in uncaught:
            print ("  " + m.label())
    print (f"caught {len (caught)}, not caught {len (uncaught)}, equivalent {len (equivalent)}, "
           f"list errors {len (errors)}, not run {len (missing)}")
    return 0 if not uncaught and not errors and not missing and not failures else 1


if __name__ == "__main__":
    sys.exit (main())
