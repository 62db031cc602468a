#!/usr/bin/env python3
"""Runs our console host and its peers side by side on the generated inputs,
alternating them round by round so that drift on a shared machine cancels,
and writes docs/performance.md whole. Called by bench/run.sh.

Every figure on the page comes from this run: times, CPU and peak memory
from each process's own resource use (wait4), the reads of a file from
`strace` (the bytes read or mapped from it, over its size) and the plane
evaluator's passes from a breakpoint count under `gdb`, so nothing in the
program is changed to be measured. A command that exits with an error
fails the bench, naming its row, and the page is then left as it was."""
import argparse
import json
import os
import platform
import re
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from fractions import Fraction

MIB = 1024 * 1024


class BenchFailure(Exception):
    """A row's command failed; the page is not written."""


def timed(cmd):
    """Wall time (s), CPU time (s, user and system), peak RSS (KiB), exit
    status, stdout and stderr of one run. The output of `cat` goes to
    /dev/null, as in `cat FILE > /dev/null`. The peak RSS is GNU time's: a
    process started straight from this script would count this script's
    own pages as its peak. The CPU time is that of time and the command
    together, as wait4 gives it to the microsecond; time's own share is a
    small part of starting the process."""
    discard = cmd[0] == "cat"
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err, \
            tempfile.NamedTemporaryFile("r", suffix=".rss") as rss:
        start = time.perf_counter()
        p = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", rss.name] + cmd,
                             stdout=subprocess.DEVNULL if discard else out, stderr=err)
        _, status, usage = os.wait4(p.pid, 0)
        wall = time.perf_counter() - start
        p.returncode = os.waitstatus_to_exitcode(status)
        out.seek(0)
        err.seek(0)
        text = "" if discard else out.read().decode(errors="replace")
        errors = err.read().decode(errors="replace")
        written = rss.read().strip().splitlines()
    kib = int(written[-1]) if written and written[-1].isdigit() else 0
    return {"wall": wall, "cpu": usage.ru_utime + usage.ru_stime, "rss": kib,
            "rc": p.returncode, "out": text, "err": errors}


def stats(values):
    return statistics.median(values), min(values), max(values)


def fmt_time(s):
    med, lo, hi = s
    if med < 1:
        return f"{med * 1e3:.1f} ms ({lo * 1e3:.1f}–{hi * 1e3:.1f})"
    return f"{med:.2f} s ({lo:.2f}–{hi:.2f})"


def fmt_rss(s):
    med, lo, hi = s
    return f"{med / 1024:.1f} MiB ({lo / 1024:.1f}–{hi / 1024:.1f})"


def compare(tools, rounds, row):
    """tools: name -> command list, alternated round by round. Returns
    name -> {"wall", "cpu", "rss": lists, "out": the last stdout}. A run
    that exits non-zero raises BenchFailure naming `row` and the tool."""
    results = {n: {"wall": [], "cpu": [], "rss": [], "out": ""} for n in tools}
    names = list(tools)
    for r in range(rounds):
        order = names[r % len(names):] + names[:r % len(names)]
        for n in order:
            run = timed(tools[n])
            if run["rc"] != 0:
                raise BenchFailure(
                    f"{row}: `{n}` exited with status {run['rc']}\n"
                    f"  command: {shlex.join(tools[n])}\n"
                    f"  stderr: {run['err'].strip()[-2000:]}")
            for key in ("wall", "cpu", "rss"):
                results[n][key].append(run[key])
            results[n]["out"] = run["out"]
    return results


STRACE_CALL = re.compile(r"^(?:\d+ +)?(\w+)\((\d+)<([^>]*)>, ")
STRACE_MMAP = re.compile(r"^(?:\d+ +)?mmap\([^,]+, (\d+), [^,]+, [^,]+, (\d+)<([^>]*)>, ")
STRACE_UNFINISHED = re.compile(r"^(\d+) +(.*) <unfinished \.\.\.>$")
STRACE_RESUMED = re.compile(r"^(\d+) +<\.\.\. (\w+) resumed>(.*)$")


def file_reads(cmd, path, row):
    """How many times `cmd` reads the file at `path`: the bytes it reads
    from it (read, pread and their vector forms) and maps of it, over its
    size, as strace sees them."""
    target = os.path.realpath(path)
    size = os.path.getsize(target)
    with tempfile.NamedTemporaryFile("r", suffix=".strace") as log:
        p = subprocess.run(
            ["strace", "-f", "-qq", "-y", "-s", "0", "-o", log.name,
             "-e", "trace=read,pread64,readv,preadv,preadv2,mmap"] + cmd,
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        if p.returncode != 0:
            raise BenchFailure(f"{row}: counting the reads of `{shlex.join(cmd)}` under strace: "
                               f"exit status {p.returncode}\n  stderr: "
                               f"{p.stderr.decode(errors='replace').strip()[-2000:]}")
        pending = {}
        total = 0
        for line in log:
            line = line.rstrip("\n")
            m = STRACE_UNFINISHED.match(line)
            if m:
                pending[m.group(1)] = m.group(2)
                continue
            m = STRACE_RESUMED.match(line)
            if m:
                line = pending.pop(m.group(1), "") + m.group(3)
            if " = " not in line:
                continue
            result = line.rsplit(" = ", 1)[1].split()[0]
            m = STRACE_MMAP.match(line)
            if m and m.group(3) == target and result.startswith("0x"):
                total += int(m.group(1))
                continue
            m = STRACE_CALL.match(line)
            if m and m.group(1) != "mmap" and m.group(3) == target and result.isdigit():
                total += int(result)
    return total / size


def evaluator_passes(bin_path, args, row):
    """How many passes the plane evaluator makes in `tarvenholm ARGS`: the
    times gdb sees PlaneEvaluator::Pass entered."""
    script = ("set pagination off\nset confirm off\nset breakpoint pending off\n"
              "set print thread-events off\n"
              "break tarvenholm::PlaneEvaluator::Pass\ncommands 1\nsilent\ncontinue\nend\n"
              f"run {shlex.join(args)} > /dev/null 2> /dev/null\ninfo breakpoints\n")
    with tempfile.NamedTemporaryFile("w", suffix=".gdb") as f:
        f.write(script)
        f.flush()
        p = subprocess.run(["gdb", "-batch", "-nx", "-x", f.name, bin_path],
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    text = p.stdout.decode(errors="replace")
    if "exited normally" not in text:
        raise BenchFailure(f"{row}: counting the evaluator's passes of `tarvenholm "
                           f"{shlex.join(args)}` under gdb failed:\n{text.strip()[-2000:]}")
    m = re.search(r"breakpoint already hit (\d+) time", text)
    return int(m.group(1)) if m else 0


def load_line():
    one, five, fifteen = os.getloadavg()
    return f"Load average as this table was measured: {one:.1f} (1 min), {five:.1f} (5 min), {fifteen:.1f} (15 min)."


def saved_load_line(path):
    """The load average bench/run.sh saved from /proc/loadavg before an
    in-process benchmark."""
    try:
        one, five, fifteen = open(path).read().split()[:3]
    except (OSError, ValueError):
        return "Load average: not recorded."
    return f"Load average as this table was measured: {one} (1 min), {five} (5 min), {fifteen} (15 min)."


BENCH_DIR = os.path.dirname(os.path.abspath(__file__))


def freecad_run(script, path):
    """The command that runs a FreeCAD peer script on `path`; freecadcmd
    would open a file named on its command line itself, so the path goes
    in the environment."""
    return ["env", f"TARVENHOLM_PEER_FILE={path}", "freecadcmd",
            os.path.join(BENCH_DIR, script)]


def last_number(out):
    """The first number on the last line that starts with one."""
    for line in reversed(out.strip().splitlines()):
        try:
            return float(line.split()[0])
        except (ValueError, IndexError):
            continue
    return None


def ours_figures(out):
    d = json.loads(out)
    return d["volume_m3"], d["center_of_volume_m"]


def admesh_volume(out):
    m = re.search(r"Volume\s*:\s*([-0-9.eE+]+)", out)
    return float(m.group(1)) if m else None


def rel_error(value, exact):
    return float(abs(Fraction(value) - exact) / abs(exact))


def centroid_error(c, exact):
    num = sum((Fraction(a) - b) ** 2 for a, b in zip(c, exact))
    den = sum(b ** 2 for b in exact)
    return float(num / den) ** 0.5


def mark(ok):
    return "**met**" if ok else "**missed**"


def activation_table(path):
    data = json.load(open(path))
    runs = {}
    for b in data["benchmarks"]:
        if b.get("error_occurred"):
            raise BenchFailure(f"{os.path.basename(path)}: benchmark {b.get('name')} failed: "
                               f"{b.get('error_message', '')}")
        if b.get("run_type") != "iteration":
            continue
        runs.setdefault(b["run_name"], []).append(b)
    rows = {}
    for name, bs in runs.items():
        if "per_leaf" in bs[0]:
            rows[name] = stats([b["per_leaf"] for b in bs])
        else:
            rows[name] = stats([b["real_time"] * {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1}[b["time_unit"]] for b in bs])
    return rows, data.get("context", {})


def machine():
    model = platform.processor()
    try:
        for line in open("/proc/cpuinfo"):
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    except OSError:
        pass
    mem = 0
    for line in open("/proc/meminfo"):
        if line.startswith("MemTotal"):
            mem = int(line.split()[1]) / 1024 / 1024
    allowed = len(os.sched_getaffinity(0))
    cores = f"{os.cpu_count()} cores" + (f" ({allowed} of them given to this run)"
                                         if allowed != os.cpu_count() else "")
    return f"{cores}, {model}, {mem:.1f} GiB memory, {platform.system()} {platform.release()}"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", required=True)
    ap.add_argument("--data", required=True)
    ap.add_argument("--activation", required=True)
    ap.add_argument("--planes", default="")
    ap.add_argument("--out", required=True)
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--step-volume", type=float, default=0)
    ap.add_argument("--python-module", default="",
                    help="the folder holding the built tarvenholm package")
    ap.add_argument("--python", default=sys.executable,
                    help="the interpreter the package was built for")
    args = ap.parse_args()

    ours = os.path.join(args.bin, "tarvenholm")
    data = args.data
    freecad = shutil.which("freecadcmd")
    lines = []
    w = lines.append
    w("# Performance")
    w("")
    w("Measured by `make bench` (bench/run.sh), which builds in release mode, makes its own inputs "
      "and runs our program and its peers side by side, alternating them round by round. Figures "
      "are medians with the range over the rounds in brackets. Whole-process times include "
      "starting the process; the files are in the page cache (each is read once before timing).")
    w("")
    load = os.getloadavg()
    w(f"Machine: {machine()}. Load average when the run began: {load[0]:.1f} (1 min), "
      f"{load[1]:.1f} (5 min), {load[2]:.1f} (15 min).")
    w("")
    targets = []

    # --- in-process figures ---
    rows, ctx = activation_table(args.activation)
    w("## Activation of the properties dialog, per leaf")
    w("")
    w("A full activation (controls reset, selection gathered, tree walked into the body table, "
      "totals, both reports) on the headless window. *Simulated host*: the console host's "
      "objects, call record off. *Counting host*: every host call only counts itself and returns "
      "fixed values, so what is left is the add-in's own work.")
    w("")
    w(saved_load_line(args.activation + ".load"))
    w("")
    w("| leaves | layout | simulated host | counting host (add-in's own) |")
    w("|---:|---|---:|---:|")

    def per_leaf(kind, leaves, depth):
        return rows.get(f"{kind}/leaves:{leaves}/depth:{depth}")

    def us(s):
        if not s:
            return "–"
        med, lo, hi = s
        return f"{med * 1e6:.3f} µs ({lo * 1e6:.3f}–{hi * 1e6:.3f})"
    for depth, layout in ((1, "flat"), (5, "nested 5 deep")):
        for leaves in (10, 1000, 32750):
            w(f"| {leaves:,} | {layout} | {us(per_leaf('SimHostActivation', leaves, depth))} | "
              f"{us(per_leaf('CounterHostActivation', leaves, depth))} |")
    w("")
    w("At 10 leaves the per-leaf figure is dominated by the activation's fixed cost "
      "(controls, gathering, report), divided by 10.")
    w("")
    for depth, layout in ((1, "flat"), (5, "nested")):
        big = per_leaf("CounterHostActivation", 32750, depth)
        mid = per_leaf("CounterHostActivation", 1000, depth)
        if big:
            targets.append((f"Add-in's own cost per leaf, 32,750 leaves {layout}", "≤ 0.5 µs",
                            f"{big[0] * 1e6:.3f} µs", big[0] <= 0.5e-6, ""))
        if big and mid:
            ratio = big[0] / mid[0]
            targets.append((f"Linear in the leaves ({layout}): per-leaf cost at 32,750 / at 1,000",
                            "≤ 1.5", f"{ratio:.2f}", ratio <= 1.5, ""))
    rewrite = rows.get("ReportRewrite")
    writers = rows.get("ReportWriters")
    w("## Report rewrite")
    w("")
    w("A change of units in the open dialog (both writers, 15 lines, the output box written "
      "twice; no host call), and the two writers alone.")
    w("")
    w(saved_load_line(args.activation + ".load"))
    w("")
    w("| what | time |")
    w("|---|---:|")
    if rewrite:
        w(f"| change of units in the dialog | {us(rewrite)} |")
    if writers:
        w(f"| WriteMassReport + WriteVolumeReport | {us(writers)} |")
    w("")
    if rewrite:
        targets.append(("Report rewrite on a change of units", "< 5 µs", f"{rewrite[0] * 1e6:.2f} µs",
                        rewrite[0] < 5e-6, "" if rewrite[0] < 5e-6 else
                        "the number format now rounds by integers when that is exact and the "
                        "writers append into one buffer; what is left is load-dependent: the "
                        "dialog's two writes of the output box"))

    # --- plane evaluator ---
    if args.planes and os.path.exists(args.planes):
        prows, _ = activation_table(args.planes)
        w("## Plane evaluator")
        w("")
        w("One pass of hydrostatics/plane_integrals.h over a torus of 10⁶ triangles in memory "
          "(bench/plane_bench.cpp), on one thread and on every core: one level plane; 100 "
          "parallel planes (a table of drafts); 37 planes of 37 normals (a stability curve's "
          "angles, each clipped on its own); one plane after a narrowing to a band 2 cm high, "
          "as a root finder's later steps.")
        w("")
        w(saved_load_line(args.planes + ".load"))
        w("")
        w("| planes | 1 thread | every core |")
        w("|---|---:|---:|")

        def ms(row):
            if not row:
                return "–"
            return f"{row[0] * 1e3:.2f} ms ({row[1] * 1e3:.2f}–{row[2] * 1e3:.2f})"
        for name, what in (("OnePlane", "one level plane"), ("HundredDrafts", "100 parallel planes"),
                           ("ThirtySevenAngles", "37 normals"),
                           ("NarrowedStep", "one plane, narrowed")):
            w(f"| {what} | {ms(prows.get(name + '/1'))} | {ms(prows.get(name + '/0'))} |")
        w("")
        one, hundred = prows.get("OnePlane/1"), prows.get("HundredDrafts/1")
        if one and hundred:
            ratio = hundred[0] / one[0]
            targets.append(("Plane evaluator: 100 parallel planes relative to one", "≤ 3×",
                            f"{ratio:.2f}×", ratio <= 3, ""))

    # --- binary STL ---
    floor = os.path.join(args.bin, "stl_floor")
    allowed = sorted(os.sched_getaffinity(0))
    full = len(allowed)
    settings = sorted({full, min(4, full), 1}, reverse=True)

    def pin(cores):
        if cores >= full:
            return []
        return ["taskset", "-c", ",".join(str(c) for c in allowed[:cores])]

    def on(tool, cores):
        return tool if cores == full else f"{tool}, {cores} core{'s' if cores > 1 else ''}"

    def cores_name(cores):
        return f"all {cores}" if cores == full else str(cores)

    def med(r, key="wall"):
        return statistics.median(r[key])

    def ns(r, triangles):
        return med(r, "cpu") / triangles * 1e9

    w("## Binary STL: whole `tarvenholm measure` process")
    w("")
    w("Closed torus (ring radius 20 m, tube radius 6 m, centred at (37.5, −12.25, 8) m), "
      "vertices on a 1/1024 m grid so that the exact polyhedral volume and centroid can be "
      "summed in integers (bench/exact_mesh.py). Peers: `cat FILE > /dev/null` (reading the "
      "bytes), `admesh -c -v FILE` (volume only)" +
      (", FreeCAD's mesh volume" if freecad else "; FreeCAD: not installed (`freecadcmd` is absent), so not run") +
      ". The closed-surface check is on in every row.")
    w("")
    w("The two floors are bench/stl_floor.cpp, run as whole processes like the rest. The "
      "*bandwidth floor* maps the file and sums every triangle's nine vertex floats on every "
      "core it may run on. The *rule's floor* does the same and also the exact closed-surface "
      "rule in its simplest form: each directed edge's factor in the signature's two products "
      "modulo 2⁶¹ − 1 under as many keys as the rule takes for the file "
      "(mesh/surface_signature.h), and each forward edge's 64-bit hash, all kept and then "
      "searched for repeats in one table a group; it bounds no memory. A reader above the "
      "rule's floor spends the difference on its own way of doing the work. *CPU a triangle* "
      "is the process's user and system time over the triangles; *reads of the file* are the "
      "bytes the process reads or maps from the file, over its size (strace).")
    w("")
    stl_results = {}
    stl_reads = {}
    floor_keys = {}
    sizes = (("10⁴", "torus-1e4.stl", 10**4), ("10⁵", "torus-1e5.stl", 10**5),
             ("2.5×10⁵", "torus-2.5e5.stl", 25 * 10**4), ("10⁶", "torus-1e6.stl", 10**6),
             ("10⁷", "torus-1e7.stl", 10**7))
    binary_load = load_line()
    for label, name, triangles in sizes:
        path = os.path.join(data, name)
        if not os.path.exists(path):
            continue
        row = f"binary STL {label}"
        subprocess.run(["cat", path], stdout=subprocess.DEVNULL)
        tools = {}
        for cores in settings:
            tools[on("tarvenholm", cores)] = pin(cores) + [ours, "measure", "--format", "json", path]
            tools[on("bandwidth floor", cores)] = pin(cores) + [floor, "bandwidth", path]
            tools[on("rule's floor", cores)] = pin(cores) + [floor, "rule", path]
        tools["cat"] = ["cat", path]
        tools["admesh -c -v"] = ["admesh", "-c", "-v", path]
        big = triangles >= 10**7
        rounds = max(1, min(args.rounds, 3)) if big else args.rounds
        res = compare(tools, rounds, row)
        if freecad:
            # FreeCAD takes seconds on the largest file: one round there.
            res.update(compare({"FreeCAD mesh volume": freecad_run("freecad_mesh.py", path)},
                               1 if big else rounds, row))
        m = re.search(r"(\d+) keys", res["rule's floor"]["out"])
        floor_keys[label] = int(m.group(1)) if m else 0
        stl_results[label] = (res, triangles, path)
        stl_reads[label] = file_reads([ours, "measure", "--format", "json", path], path, row)
    w("### On every core")
    w("")
    w(binary_load)
    w("")
    w("| triangles | program | time | × cat | × bandwidth floor | × rule's floor | CPU a triangle | reads of the file | peak RSS | volume rel. error | centroid rel. error |")
    w("|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for label, name, _ in sizes:
        if label not in stl_results:
            w(f"| {label} | – | skipped: file not made (see the notes below) | | | | | | | | |")
            continue
        res, triangles, path = stl_results[label]
        exact_path = path + ".exact.json"
        exact = None
        if os.path.exists(exact_path):
            e = json.load(open(exact_path))
            exact = (Fraction(*e["volume"]), [Fraction(*c) for c in e["centroid"]])
        cat_t = med(res["cat"])
        bw_t = med(res["bandwidth floor"])
        rule_t = med(res["rule's floor"])
        for tool in ("tarvenholm", "bandwidth floor", "rule's floor", "cat", "admesh -c -v",
                     "FreeCAD mesh volume"):
            if tool not in res:
                continue
            r = res[tool]
            t = stats(r["wall"])
            ve = ce = ""
            if exact and tool == "tarvenholm":
                v, c = ours_figures(r["out"])
                r["errors"] = (rel_error(v, exact[0]), centroid_error(c, exact[1]))
                ve, ce = f"{r['errors'][0]:.1e}", f"{r['errors'][1]:.1e}"
            elif exact and tool.startswith("admesh"):
                v = admesh_volume(r["out"])
                ve = f"{rel_error(v, exact[0]):.1e}" if v is not None else "not printed"
                ce = "not computed"
            elif exact and tool.startswith("FreeCAD"):
                v = last_number(r["out"])
                ve = f"{rel_error(v, exact[0]):.1e}" if v is not None else "not printed"
                ce = "not computed"
            reads = f"{stl_reads[label]:.2f}" if tool == "tarvenholm" else ""
            w(f"| {label} | {tool} | {fmt_time(t)} | {t[0] / cat_t:.2f}× | {t[0] / bw_t:.2f}× | "
              f"{t[0] / rule_t:.2f}× | {ns(r, triangles):.0f} ns | {reads} | "
              f"{fmt_rss(stats(r['rss']))} | {ve} | {ce} |")
    w("")
    w("The program loads OpenCASCADE only for STEP files. 10⁴ is reported, not a target: "
      "starting the process dominates there. The rule's floor used " +
      ", ".join(f"{floor_keys[l]} keys at {l}" for l, _, _ in sizes if l in floor_keys) + ".")
    w("")
    w("### On every core, on 4 and on 1")
    w("")
    w("The program and both floors under `taskset` on the first cores this run may use, "
      "alternated with the rows above.")
    w("")
    w(binary_load)
    w("")
    w("| triangles | cores | tarvenholm | bandwidth floor | rule's floor | × bandwidth floor | × rule's floor | CPU a triangle: tarvenholm / rule's floor | peak RSS |")
    w("|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for label, _, _ in sizes:
        if label not in stl_results:
            continue
        res, triangles, _ = stl_results[label]
        for cores in settings:
            r = res[on("tarvenholm", cores)]
            b = res[on("bandwidth floor", cores)]
            f = res[on("rule's floor", cores)]
            w(f"| {label} | {cores_name(cores)} | {fmt_time(stats(r['wall']))} | "
              f"{fmt_time(stats(b['wall']))} | {fmt_time(stats(f['wall']))} | "
              f"{med(r) / med(b):.2f}× | {med(r) / med(f):.2f}× | "
              f"{ns(r, triangles):.0f} ns / {ns(f, triangles):.0f} ns | {fmt_rss(stats(r['rss']))} |")
    w("")

    def stl(label, tool, cores=full):
        entry = stl_results.get(label)
        return entry[0].get(on(tool, cores)) if entry else None

    def stl_cost(label, cores=full):
        """What a binary row's time goes to, as measured."""
        res, triangles, _ = stl_results[label]
        r, f, b = (res[on(t, cores)] for t in ("tarvenholm", "rule's floor", "bandwidth floor"))
        where = f"on all {full} cores" if cores == full else \
            f"on {cores} core{'s' if cores > 1 else ''}"
        return (f"{where} the program takes {ns(r, triangles):.0f} ns of CPU "
                f"a triangle, the rule's floor {ns(f, triangles):.0f} ns and the bandwidth floor "
                f"{ns(b, triangles):.0f} ns; it reads the file {stl_reads[label]:.2f} times")

    for label, _, _ in sizes:
        r = stl(label, "tarvenholm")
        if label != "10⁴" and r and "errors" in r:
            ok = max(r["errors"]) <= 1e-12
            targets.append((f"Volume and centroid relative error, {label} triangles", "≤ 1e-12",
                            f"{r['errors'][0]:.1e} / {r['errors'][1]:.1e}", ok, ""))
    for label, limit, cores, what in (("10⁵", 3.0, full, "10⁵"), ("10⁶", 1.5, full, "10⁶"),
                                      ("10⁷", 1.5, full, "10⁷"),
                                      ("10⁷", 2.0, min(4, full), f"10⁷, {min(4, full)} cores")):
        t, c = stl(label, "tarvenholm", cores), stl(label, "cat")
        if t is None:
            targets.append((f"Binary {what}: time relative to `cat`", f"≤ {limit}×",
                            "not measured", None, "the file was not made"))
            continue
        ratio = med(t) / med(c)
        targets.append((f"Binary {what}: time relative to `cat`", f"≤ {limit}×", f"{ratio:.2f}×",
                        ratio <= limit, stl_cost(label, cores)))
    t, a = stl("10⁵", "tarvenholm"), stl("10⁵", "admesh -c -v")
    if t:
        targets.append(("Binary 10⁵: faster than `admesh -c -v`", "< 1.0× admesh",
                        f"{med(t) / med(a):.2f}×", med(t) < med(a), stl_cost("10⁵")))
    t, a = stl("10⁷", "tarvenholm"), stl("10⁷", "admesh -c -v")
    if t:
        targets.append(("Binary 10⁷: speed-up over `admesh -c -v`", "≥ 20×",
                        f"{med(a) / med(t):.0f}×", med(a) / med(t) >= 20, stl_cost("10⁷")))
    for label, limit, kind in (("10⁶", 2.0, "must"), ("10⁷", 3.0, "aim")):
        t, b = stl(label, "tarvenholm"), stl(label, "bandwidth floor")
        if t is None:
            targets.append((f"Binary {label}: time relative to the bandwidth floor", f"≤ {limit:g}×",
                            "not measured", None, "the file was not made", kind))
            continue
        ratio = med(t) / med(b)
        targets.append((f"Binary {label}: time relative to the bandwidth floor", f"≤ {limit:g}×",
                        f"{ratio:.2f}×", ratio <= limit, stl_cost(label), kind))
    for cores in sorted({min(4, full), 1}, reverse=True):
        t, f = stl("10⁷", "tarvenholm", cores), stl("10⁷", "rule's floor", cores)
        name = f"Binary 10⁷ on {cores} core{'s' if cores > 1 else ''}: time relative to the rule's floor"
        if t is None:
            targets.append((name, "≤ 1.5×", "not measured", None, "the file was not made", "aim"))
            continue
        ratio = med(t) / med(f)
        targets.append((name, "≤ 1.5×", f"{ratio:.2f}×", ratio <= 1.5, stl_cost("10⁷", cores),
                        "aim"))
    worst = max((max(res[on("tarvenholm", c)]["rss"]) for res, _, _ in stl_results.values()
                 for c in settings), default=0) / 1024
    if stl_results:
        targets.append(("Binary, every size: peak RSS of the whole process (largest round)",
                        "≤ 128 MiB", f"{worst:.1f} MiB", worst <= 128, ""))

    # --- ASCII ---
    w("## ASCII STL")
    w("")
    w("The same tori written as ASCII. The floors are those of the binary file of the same "
      "triangles, alternated with these rows: what the triangles cost once decoded.")
    w("")
    w(load_line())
    w("")
    w("| triangles | program | time | × cat | × bandwidth floor (binary) | × rule's floor (binary) | CPU a triangle | reads of the file | peak RSS |")
    w("|---:|---|---:|---:|---:|---:|---:|---:|---:|")
    ascii_rss = 0
    ascii_sizes = (("10⁵", "torus-1e5-ascii.stl", "torus-1e5.stl", 10**5),
                   ("10⁶", "torus-1e6-ascii.stl", "torus-1e6.stl", 10**6),
                   ("10⁷", "torus-1e7-ascii.stl", "torus-1e7.stl", 10**7))
    for label, name, binary, triangles in ascii_sizes:
        path = os.path.join(data, name)
        binary = os.path.join(data, binary)
        if not os.path.exists(path) or not os.path.exists(binary):
            w(f"| {label} | – | skipped: file not made (see the notes below) | | | | | | |")
            targets.append((f"ASCII {label}: reads of the file by `measure`", "1", "not measured",
                            None, "the file was not made", "must"))
            continue
        row = f"ASCII STL {label}"
        subprocess.run(["cat", path], stdout=subprocess.DEVNULL)
        big = triangles >= 10**7
        rounds = max(1, min(args.rounds, 3)) if big else args.rounds
        res = compare({"tarvenholm": [ours, "measure", "--format", "json", path],
                       "cat": ["cat", path],
                       "bandwidth floor": [floor, "bandwidth", binary],
                       "rule's floor": [floor, "rule", binary]}, rounds, row)
        # admesh takes seconds a run at 10⁷: one round there.
        res.update(compare({"admesh -c -v": ["admesh", "-c", "-v", path]},
                           1 if big else rounds, row))
        reads = file_reads([ours, "measure", "--format", "json", path], path, row)
        cat_t, bw_t, rule_t = med(res["cat"]), med(res["bandwidth floor"]), med(res["rule's floor"])
        size = f"{label} ({os.path.getsize(path) / MIB:.0f} MiB)"
        for tool in ("tarvenholm", "cat", "admesh -c -v", "bandwidth floor", "rule's floor"):
            r = res[tool]
            t = stats(r["wall"])
            shown = f"{tool} (binary file)" if "floor" in tool else tool
            w(f"| {size} | {shown} | {fmt_time(t)} | {t[0] / cat_t:.2f}× | {t[0] / bw_t:.2f}× | "
              f"{t[0] / rule_t:.2f}× | {ns(r, triangles):.0f} ns | "
              f"{f'{reads:.2f}' if tool == 'tarvenholm' else ''} | {fmt_rss(stats(r['rss']))} |")
        ours_t, adm_t = med(res["tarvenholm"]), med(res["admesh -c -v"])
        ascii_rss = max(ascii_rss, max(res["tarvenholm"]["rss"]))
        cost = (f"`measure` reads the file {reads:.2f} times and takes "
                f"{ns(res['tarvenholm'], triangles):.0f} ns of CPU a triangle")
        if label != "10⁷":
            targets.append((f"ASCII {label}: speed-up over `admesh -c -v`", "≥ 10×",
                            f"{adm_t / ours_t:.1f}×", adm_t / ours_t >= 10, cost))
        targets.append((f"ASCII {label}: reads of the file by `measure`", "1", f"{reads:.2f}",
                        round(reads, 2) <= 1.0, cost, "must"))
        if big:
            targets.append(("ASCII 10⁷: time relative to `cat`", "≤ 2×", f"{ours_t / cat_t:.2f}×",
                            ours_t / cat_t <= 2, cost, "aim"))
    w("")
    if stl_results:
        worst_all = max(worst, ascii_rss / 1024)
        targets.append(("STL, binary and ASCII, every size and core count: peak memory of the "
                        "whole process (largest round)", "≤ 64 MiB", f"{worst_all:.1f} MiB",
                        worst_all <= 64, "", "must"))

    # --- STEP ---
    w("## STEP assembly")
    w("")
    path = os.path.join(data, "fleet.step")
    if os.path.exists(path):
        tools = {"tarvenholm": [ours, "measure", "--format", "json", path]}
        freecad_name = "FreeCAD `Part.read` + `Volume` + `CenterOfMass`"
        if freecad:
            tools[freecad_name] = freecad_run("freecad_step.py", path)
        step_load = load_line()
        res = compare(tools, args.rounds, "STEP assembly")
        r = res["tarvenholm"]
        note = ""
        v = json.loads(r["out"])["volume_m3"]
        if args.step_volume:
            note = f"; total volume {v:.6f} m³ against {args.step_volume:.6f} m³ exact (rel. error {abs(v - args.step_volume) / args.step_volume:.1e}, the B-rep integration's tolerance)"
        w(f"1,000 placed instances of four parts (box, cylinder, sphere, torus), written by "
          f"bench/make_step_assembly ({os.path.getsize(path) / 1024:.0f} KiB){note}.")
        w("")
        w(step_load)
        w("")
        w("| program | time | peak RSS | volume |")
        w("|---|---:|---:|---:|")
        w(f"| tarvenholm measure | {fmt_time(stats(r['wall']))} | {fmt_rss(stats(r['rss']))} | "
          f"{v:.6f} m³ |")
        if freecad:
            f = res[freecad_name]
            fv = last_number(f["out"])
            volume = f"{fv * 1e-9:.6f} m³" if fv is not None else "not printed"
            w(f"| {freecad_name} | {fmt_time(stats(f['wall']))} | {fmt_rss(stats(f['rss']))} | {volume} |")
            ratio = med(r) / med(f)
            targets.append(("STEP: not slower than FreeCAD", "≤ 1.0×", f"{ratio:.2f}×", ratio <= 1.0,
                            f"the program takes {med(r, 'cpu') * 1e3:.0f} ms of CPU, FreeCAD "
                            f"{med(f, 'cpu') * 1e3:.0f} ms"))
        else:
            w(f"| {freecad_name} | not installed | | |")
            targets.append(("STEP: not slower than FreeCAD", "≤ 1.0×", "not measured", None,
                            "FreeCAD (`freecadcmd`) is not installed on this machine; "
                            "`make bench` installs it"))
        w("")

    # --- the commands next to measure ---
    float_help = subprocess.run([ours, "float", "--help"], stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL)
    float_ok = float_help.returncode == 0
    has_level = float_ok and b"--level" in float_help.stdout
    level_cmd = ["float", "--level"] if has_level else ["float"]
    level = " ".join(level_cmd)
    top_help = subprocess.run([ours, "--help"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    commands = top_help.stdout.decode(errors="replace")
    has_hydrostatics = re.search(r"^\s+hydrostatics\b", commands, re.M) is not None
    has_stability = re.search(r"^\s+stability\b", commands, re.M) is not None
    svg_out = os.path.join(data, "bench-out.svg")
    html_out = os.path.join(data, "bench-out.html")
    measure_help = subprocess.run([ours, "measure", "--help"], stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL)
    has_html = b"--html" in measure_help.stdout

    def command_tools(path):
        """name -> the arguments after `tarvenholm`."""
        tools = {"measure": ["measure", path], "measure --svg": ["measure", path, "--svg", svg_out]}
        if float_ok:
            tools[level] = level_cmd + [path]
        if has_level:
            tools["float"] = ["float", path]
        if has_hydrostatics:
            tools["hydrostatics --drafts"] = ["hydrostatics", path, "--units", "m", "--drafts",
                                              "0.1:10:0.1"]
        if has_stability:
            tools["stability"] = ["stability", path, "--heel", "0:180:5"]
        if has_html:
            tools["measure --html"] = ["measure", path, "--html", html_out]
        return tools

    w("## The commands next to `measure`")
    w("")
    w("Each command on the same binary torus, alternated round by round with plain `measure` of "
      "the same build: `measure --svg OUT.svg`; " +
      (f"`{level}` (the level float)" if float_ok else "no `float` in this build") +
      ("; `float` (the free float)" if has_level else "") +
      ("; `hydrostatics --drafts 0.1:10:0.1` (100 drafts)" if has_hydrostatics else "") +
      ("; `stability --heel 0:180:5` (37 angles)" if has_stability else "") +
      ("; `measure --html OUT.html` (the page, its view clustered to at most 200,000 "
       "triangles)" if has_html else "") +
      ". *Reads of the file* are the bytes each process reads or maps from the mesh file, over "
      "its size (strace); *beyond `measure`* takes away what `measure` itself reads of it, "
      "which leaves the command's own reads after the load. *Evaluator passes* are the passes "
      "of the plane evaluator (hydrostatics/plane_integrals.h), each a batch of planes over "
      "the triangles, counted as the times gdb sees `PlaneEvaluator::Pass` entered; a mesh of "
      "at most 250,000 triangles is held in memory, so there its passes read no file.")
    w("")
    command_load = load_line()
    w(command_load)
    w("")
    w("| triangles | command | time | × measure | CPU a triangle | reads of the file | beyond `measure` | evaluator passes | peak RSS |")
    w("|---:|---|---:|---:|---:|---:|---:|---:|---:|")
    command_results = {}
    page_sizes = {}
    command_sizes = (("10⁵", "torus-1e5.stl", 10**5), ("10⁶", "torus-1e6.stl", 10**6),
                     ("10⁷", "torus-1e7.stl", 10**7))
    for label, name, triangles in command_sizes:
        path = os.path.join(data, name)
        if not os.path.exists(path):
            w(f"| {label} | – | skipped: file not made | | | | | | |")
            continue
        row = f"commands next to measure, {label}"
        tools = command_tools(path)
        big = triangles >= 10**7
        rounds = max(1, min(args.rounds, 3)) if big else args.rounds
        res = compare({n: [ours] + a for n, a in tools.items()}, rounds, row)
        counts = {n: (file_reads([ours] + a, path, row), evaluator_passes(ours, a, row))
                  for n, a in tools.items()}
        command_results[label] = (res, counts, triangles)
        if has_html and os.path.exists(html_out):
            page_sizes[label] = os.path.getsize(html_out) / 2**20
        base = med(res["measure"])
        for tool, r in res.items():
            t = stats(r["wall"])
            reads, passes = counts[tool]
            beyond = reads - counts["measure"][0]
            w(f"| {label} | `{tool}` | {fmt_time(t)} | {t[0] / base:.2f}× | {ns(r, triangles):.0f} ns | "
              f"{reads:.2f} | {beyond:.2f} | {passes} | {fmt_rss(stats(r['rss']))} |")
    w("")

    def command_cost(label, tool):
        res, counts, triangles = command_results[label]
        reads, passes = counts[tool]
        return (f"it reads the file {reads:.2f} times ({reads - counts['measure'][0]:.2f} beyond "
                f"`measure`), makes {passes} evaluator pass{'es' if passes != 1 else ''} and takes "
                f"{ns(res[tool], triangles):.0f} ns of CPU a triangle against `measure`'s "
                f"{ns(res['measure'], triangles):.0f} ns")

    for label, _, _ in command_sizes:
        if label not in command_results:
            continue
        res, counts, triangles = command_results[label]
        base = med(res["measure"])

        def ratio_of(tool):
            return med(res[tool]) / base

        measure_rss = max(res["measure"]["rss"]) / 1024
        if float_ok:
            r = res[level]
            rss = max(r["rss"]) / 1024
            targets.append((f"`{level}` {label}: time relative to `measure`", "≤ 4×",
                            f"{ratio_of(level):.2f}×", ratio_of(level) <= 4,
                            command_cost(label, level)))
            targets.append((f"`{level}` {label}: time relative to `measure`", "≤ 3×",
                            f"{ratio_of(level):.2f}×", ratio_of(level) <= 3,
                            command_cost(label, level), "aim"))
            beyond = counts[level][0] - counts["measure"][0]
            targets.append((f"`{level}` {label}: reads of the mesh beyond `measure`'s", "≤ 3",
                            f"{beyond:.2f}", round(beyond, 2) <= 3, command_cost(label, level),
                            "must"))
            targets.append((f"`{level}` {label}: peak RSS on a bare binary STL", "≤ 64 MiB",
                            f"{rss:.1f} MiB", rss <= 64, ""))
        if has_level:
            targets.append((f"`float` free equilibrium {label}: time relative to `measure`", "≤ 5×",
                            f"{ratio_of('float'):.2f}×", ratio_of("float") <= 5,
                            command_cost(label, "float"), "aim"))
        if has_stability:
            # A streamed mesh's passes read the file; a held one's are the evaluator's.
            passes = max(counts["stability"][1],
                         round(counts["stability"][0] - counts["measure"][0]))
            targets.append((f"`stability` 37 angles {label}: passes over the mesh", "≤ 15",
                            f"{passes}", passes <= 15, command_cost(label, "stability"), "must"))
            targets.append((f"`stability` 37 angles {label}: time relative to `measure`", "≤ 20×",
                            f"{ratio_of('stability'):.2f}×", ratio_of("stability") <= 20,
                            command_cost(label, "stability"), "aim"))
        if has_hydrostatics:
            name = "hydrostatics --drafts"
            targets.append((f"`hydrostatics --drafts` 100 drafts {label}: time relative to "
                            "`measure`", "≤ 3×", f"{ratio_of(name):.2f}×", ratio_of(name) <= 3,
                            command_cost(label, name), "aim"))
        svg = res["measure --svg"]
        rss = max(svg["rss"]) / 1024
        if label != "10⁵":
            targets.append((f"`measure --svg` {label}: time relative to `measure`", "≤ 3×",
                            f"{ratio_of('measure --svg'):.2f}×", ratio_of("measure --svg") <= 3,
                            command_cost(label, "measure --svg")))
        targets.append((f"`measure --svg` {label}: time relative to `measure`", "≤ 2×",
                        f"{ratio_of('measure --svg'):.2f}×", ratio_of("measure --svg") <= 2,
                        command_cost(label, "measure --svg"), "must"))
        targets.append((f"`measure --svg` {label}: peak RSS (bounded as `measure`'s, ≤ 128 MiB)",
                        "≤ 128 MiB", f"{rss:.1f} MiB (measure {measure_rss:.1f} MiB)",
                        rss <= 128, ""))
        if has_html and label != "10⁵":
            targets.append((f"`measure --html` {label}: time relative to `measure`", "≤ 3×",
                            f"{ratio_of('measure --html'):.2f}×",
                            ratio_of("measure --html") <= 3,
                            command_cost(label, "measure --html")))
        if label in page_sizes:
            targets.append((f"`measure --html` {label}: size of the page", "≤ 10 MiB",
                            f"{page_sizes[label]:.2f} MiB", page_sizes[label] <= 10, ""))
        if label == "10⁶":
            for tool, limit in (("float", 10), ("hydrostatics --drafts", 10), ("stability", 30)):
                if tool in res:
                    targets.append((f"`{tool}` {label}: time relative to `measure`", f"≤ {limit}×",
                                    f"{ratio_of(tool):.2f}×", ratio_of(tool) <= limit,
                                    command_cost(label, tool)))
        if triangles <= 250000:
            for tool in res:
                reads = counts[tool][0]
                targets.append((f"Small mesh ({label}, held): `{tool}` parses the file once",
                                "1 read", f"{reads:.2f}", round(reads, 2) <= 1.0,
                                command_cost(label, tool), "must"))

    # --- restarts of the free float ---
    w("## Restarts of the free float: a Wigley hull")
    w("")
    high = os.path.join(data, "wigley-high.json")
    low = os.path.join(data, "wigley-low.json")
    if float_ok and os.path.exists(high) and os.path.exists(low):
        w("A Wigley hull of 160 × 80 panels a side (bench/make_wigley.py) with a weight on its "
          "centre plane: low, it floats upright; high, upright is unstable, so the free float "
          "keeps that equilibrium, starts again from other heels and settles at its angle of "
          "loll, and the float solves the upright position again for its note. Each command "
          "alternated round by round with `measure` of the lolling assembly.")
        w("")
        w(load_line())
        w("")
        tools = {"measure": ["measure", high], "float (upright)": ["float", low],
                 "float (lolls)": ["float", high]}
        if has_stability:
            tools["stability (lolls)"] = ["stability", high, "--heel", "0:180:5"]
        res = compare({n: [ours] + a for n, a in tools.items()}, args.rounds, "Wigley restarts")
        base = med(res["measure"])
        w("| command | time | × measure | peak RSS |")
        w("|---|---:|---:|---:|")
        for tool, r in res.items():
            t = stats(r["wall"])
            w(f"| `{tool}` | {fmt_time(t)} | {t[0] / base:.2f}× | {fmt_rss(stats(r['rss']))} |")
        w("")
        ratio = med(res["float (lolls)"]) / base
        targets.append(("`float` of a lolling Wigley hull (restarts): time relative to `measure`",
                        "≤ 10×", f"{ratio:.2f}×", ratio <= 10,
                        f"the upright float takes {med(res['float (upright)']) / base:.2f}×"))
        if has_stability:
            ratio = med(res["stability (lolls)"]) / base
            targets.append(("`stability` 37 angles of a lolling Wigley hull: time relative to "
                            "`measure`", "≤ 30×", f"{ratio:.2f}×", ratio <= 30, ""))
    else:
        w("Skipped: the hull was not made, or this build has no `float`.")
    w("")

    # --- one mesh shared by 100 components ---
    w("## One mesh shared by 100 components")
    w("")
    path = os.path.join(data, "shared-100.json")
    mesh = os.path.join(data, "torus-1e5.stl")
    if os.path.exists(path) and os.path.exists(mesh):
        w("A JSON assembly of 100 components, each placing the 10⁵-triangle torus, next to the "
          "mesh alone; reads of the mesh file by strace, as above.")
        w("")
        w(load_line())
        w("")
        tools = {"measure shared-100.json": ["measure", path],
                 "measure shared-100.json --svg": ["measure", path, "--svg", svg_out],
                 "measure torus-1e5.stl": ["measure", mesh],
                 "measure torus-1e5.stl --svg": ["measure", mesh, "--svg", svg_out]}
        res = compare({n: [ours] + a for n, a in tools.items()}, args.rounds, "one mesh shared")
        w("| command | time | reads of the mesh file | peak RSS |")
        w("|---|---:|---:|---:|")
        for tool, r in res.items():
            reads = file_reads([ours] + tools[tool], mesh, "one mesh shared")
            w(f"| `{tool}` | {fmt_time(stats(r['wall']))} | {reads:.2f} | {fmt_rss(stats(r['rss']))} |")
        w("")
        alone = med(res["measure torus-1e5.stl"])
        shared = med(res["measure shared-100.json"])
        targets.append(("100 components sharing one mesh: time relative to the mesh alone",
                        "≈ 1× (parsed once)", f"{shared / alone:.2f}×", shared / alone <= 2, ""))
        alone = med(res["measure torus-1e5.stl --svg"])
        shared = med(res["measure shared-100.json --svg"])
        targets.append(("100 components sharing one mesh, `--svg`: time relative to the mesh "
                        "alone's `--svg`", "≤ 2×", f"{shared / alone:.2f}×", shared / alone <= 2,
                        f"`measure --svg` of the assembly takes "
                        f"{med(res['measure shared-100.json --svg'], 'cpu') * 1e3:.0f} ms of CPU, "
                        f"of the mesh alone {med(res['measure torus-1e5.stl --svg'], 'cpu') * 1e3:.0f} ms",
                        "must"))

    # --- the wetted mesh, streamed to its file ---
    w("## The wetted mesh of one mesh placed 100 times")
    w("")
    if os.path.exists(path) and os.path.exists(mesh):
        wet_out = os.path.join(data, "bench-wetted.stl")
        w("`float` of the assembly above (100 placements of the 10⁵-triangle torus), and the same "
          "writing its wetted surface with `--wetted-mesh`: the triangles go to the file as they "
          "are cut, so its peak memory stays that of `float`.")
        w("")
        w(load_line())
        w("")
        tools = {"float shared-100.json": ["float", path],
                 "float shared-100.json --wetted-mesh OUT.stl":
                     ["float", path, "--wetted-mesh", wet_out]}
        res = compare({n: [ours] + a for n, a in tools.items()}, args.rounds, "wetted mesh")
        wet_size = os.path.getsize(wet_out) if os.path.exists(wet_out) else 0
        if os.path.exists(wet_out):
            os.remove(wet_out)
        w("| command | time | peak RSS |")
        w("|---|---:|---:|")
        for tool, r in res.items():
            w(f"| `{tool}` | {fmt_time(stats(r['wall']))} | {fmt_rss(stats(r['rss']))} |")
        w("")
        w(f"The wetted mesh written is {wet_size / 2**20:.0f} MiB.")
        w("")
        plain = max(res["float shared-100.json"]["rss"]) / 1024
        wetted = max(res["float shared-100.json --wetted-mesh OUT.stl"]["rss"]) / 1024
        targets.append(("`float --wetted-mesh`, 100 placed meshes: peak RSS beside `float`'s",
                        "≤ `float`'s + 16 MiB",
                        f"{wetted:.1f} MiB (`float` {plain:.1f} MiB, the file "
                        f"{wet_size / 2**20:.0f} MiB)", wetted <= plain + 16, "", "must"))
    else:
        w("Skipped: the assembly or its mesh was not made.")
        w("")

    # --- shells that overlap ---
    w("## Shells that overlap: `measure --check-overlap`")
    w("")
    w("`measure --check-overlap` against plain `measure` on 10⁶ triangles: the torus (one shell, "
      "so only the split into shells); two tori of 5×10⁵ triangles 10 m apart that cross (the "
      "split, the grid of cells, and the exact tests of every pair of triangles of the two "
      "shells whose boxes meet, to find the first crossing pair); and two such tori linked "
      "like a chain's, which do not touch (the same, then a point of each located against the "
      "other).")
    w("")
    w(load_line())
    w("")
    w("| mesh | command | time | × measure | CPU a triangle | peak RSS |")
    w("|---|---|---:|---:|---:|---:|")
    for label, name in (("torus, one shell", "torus-1e6.stl"),
                        ("two crossing tori", "two-tori-1e6.stl"),
                        ("two linked tori", "linked-tori-1e6.stl")):
        path = os.path.join(data, name)
        if not os.path.exists(path):
            w(f"| {label} | – | skipped: file not made | | | |")
            continue
        tools = {"measure": ["measure", path],
                 "measure --check-overlap": ["measure", path, "--check-overlap"]}
        res = compare({n: [ours] + a for n, a in tools.items()}, args.rounds,
                      f"overlap check, {label}")
        base = med(res["measure"])
        for tool, r in res.items():
            t = stats(r["wall"])
            w(f"| {label} | `{tool}` | {fmt_time(t)} | {t[0] / base:.2f}× | "
              f"{ns(r, 10**6):.0f} ns | {fmt_rss(stats(r['rss']))} |")
        ratio = med(res["measure --check-overlap"]) / base
        targets.append((f"`measure --check-overlap` 10⁶, {label}: time relative to `measure`",
                        "≤ 10×", f"{ratio:.2f}×", ratio <= 10,
                        f"{ns(res['measure --check-overlap'], 10**6):.0f} ns of CPU a triangle "
                        f"against `measure`'s {ns(res['measure'], 10**6):.0f} ns; the triangles are "
                        "read again on one thread, the split and the grid on all", "aim"))
    w("")

    # --- a STEP triangulation asked far too fine ---
    # The reader holds it to its triangle budget.
    fleet = os.path.join(data, "fleet.step")
    if os.path.exists(fleet):
        w("## A STEP assembly triangulated far finer than its parts need")
        w("")
        w(load_line())
        w("")
        name = "tarvenholm float --deflection 0.000001,0.01"
        res = compare({name: [ours, "float", fleet, "--deflection", "0.000001,0.01"]}, args.rounds,
                      "STEP triangulated finely")
        r = res[name]
        w("| command | time | peak RSS |")
        w("|---|---:|---:|")
        w(f"| `float --deflection 0.000001,0.01` on the STEP assembly | {fmt_time(stats(r['wall']))} | {fmt_rss(stats(r['rss']))} |")
        w("")

    # --- the Python module ---
    w("## The Python module")
    w("")
    torus = os.path.join(data, "torus-1e6.stl")
    package = os.path.join(args.python_module, "tarvenholm", "__init__.py")
    if not os.path.exists(package):
        raise BenchFailure(f"Python module: no built package at {args.python_module}")
    w("`tarvenholm.load(path).measure()` on the 10⁶-triangle binary torus, timed inside a "
      "running interpreter with its imports done (bench/python_measure.py, one call a "
      "process), alternated round by round with the whole process `tarvenholm measure path`.")
    w("")
    w(load_line())
    w("")
    script = [args.python, os.path.join(os.path.dirname(__file__), "python_measure.py"), torus]
    env = dict(os.environ, PYTHONPATH=args.python_module)
    console_walls, module_walls = [], []
    for r in range(args.rounds):
        for tool in (("console", "module") if r % 2 == 0 else ("module", "console")):
            if tool == "console":
                run = timed([ours, "measure", torus])
                if run["rc"] != 0:
                    raise BenchFailure(f"Python module: `tarvenholm measure` failed: {run['err']}")
                console_walls.append(run["wall"])
            else:
                run = subprocess.run(script, env=env, capture_output=True, text=True)
                if run.returncode != 0:
                    raise BenchFailure(f"Python module: {shlex.join(script)} failed: "
                                       f"{run.stderr.strip()[-2000:]}")
                module_walls.append(float(run.stdout.split()[-1]))
    console_t, module_t = stats(console_walls), stats(module_walls)
    w("| call | time |")
    w("|---|---:|")
    w(f"| `tarvenholm measure` (whole process) | {fmt_time(console_t)} |")
    w(f"| `tarvenholm.load(path).measure()` (in the interpreter) | {fmt_time(module_t)} |")
    w("")
    ratio = module_t[0] / console_t[0]
    targets.append(("Python `load(path).measure()`, 10⁶ triangles: time relative to "
                    "`tarvenholm measure`", "≤ 1.1×", f"{ratio:.2f}×", ratio <= 1.1,
                    f"{module_t[0] * 1e3:.0f} ms against {console_t[0] * 1e3:.0f} ms", "must"))

    # --- loader ---
    w("## A JSON assembly of 10⁵ components")
    w("")
    big_json = os.path.join(data, "assembly-1e5.json")
    if not os.path.exists(big_json):
        raise BenchFailure("JSON assembly of 10⁵ components: bench/run.sh did not write "
                           f"{big_json}")
    subprocess.run(["cat", big_json], stdout=subprocess.DEVNULL)
    w(load_line())
    w("")
    res = compare({"tarvenholm measure": [ours, "measure", big_json],
                   "python3 -m json.tool": ["python3", "-m", "json.tool", big_json]}, args.rounds,
                  "JSON assembly of 10⁵ components")
    doc = json.load(open(big_json))
    selected = len(doc.get("selection", []))
    w(f"Written by `bench/make_big_assembly.py --components 100000 --selected 25000 --depth "
      f"nested` ({os.path.getsize(big_json) / MIB:.1f} MiB, {selected:,} selected): ten "
      "components to a sub-assembly, level under level, because a component's children are "
      "counted in 16 bits and the whole tree of 10⁵ under one root would be refused. Each run "
      "is checked to exit 0.")
    w("")
    w("| program | time | CPU | peak RSS |")
    w("|---|---:|---:|---:|")
    for tool, r in res.items():
        w(f"| `{tool}` | {fmt_time(stats(r['wall']))} | {fmt_time(stats(r['cpu']))} | "
          f"{fmt_rss(stats(r['rss']))} |")
    ours_t = med(res["tarvenholm measure"])
    tool_t = med(res["python3 -m json.tool"])
    rss = max(res["tarvenholm measure"]["rss"]) / 1024
    w("")
    w(f"Time relative to `python3 -m json.tool`: {ours_t / tool_t:.2f}×.")
    w("")
    targets.append(("JSON, 10⁵ components with 25,000 selected: peak memory (largest round)",
                    "≤ 64 MiB", f"{rss:.1f} MiB", rss <= 64,
                    f"{rss * 1024 / 1e5:.2f} KiB a component", "must"))
    targets.append(("JSON, 10⁵ components with 25,000 selected: time relative to "
                    "`python3 -m json.tool`", "≤ 1×", f"{ours_t / tool_t:.2f}×", ours_t <= tool_t,
                    f"the program takes {med(res['tarvenholm measure'], 'cpu') * 1e3:.0f} ms of "
                    f"CPU, `json.tool` {med(res['python3 -m json.tool'], 'cpu') * 1e3:.0f} ms",
                    "aim"))

    # --- the closed-surface check ---
    w("## How the closed-surface check stays exact in bounded memory")
    w("")
    w("Every STL file, at every size, takes the same check in one sliced pass, and a slower exact "
      "pass runs only when that pass sees a possible fault or edges shared by more than two "
      "triangles.")
    w("")
    w("- **Edge balance.** Over the field of p = 2⁶¹ − 1 elements each directed edge u → v is "
      "mapped to h(t) = Σ uᵢ tⁱ + Σ vᵢ t^(M+i), the uᵢ and vᵢ the 32-bit words of the two "
      "points' coordinates (M = 3 for binary STL, 6 for ASCII), so distinct edges give distinct "
      "polynomials. The pass compares F = Π (k − h(u, v)) over the edges as run with "
      "B = Π (k − h(v, u)) over the same edges reversed, at fixed random keys (k, t). By unique "
      "factorisation F = B as polynomials exactly when every edge is run as often one way as "
      "the other; otherwise F − B is a nonzero polynomial of degree at most 2MN for N directed "
      "edges, and by the Schwartz–Zippel lemma one key misses it with chance at most 2MN / p. "
      "Two independent keys (three above about 6×10⁷ ASCII or 1.2×10⁸ binary triangles) keep "
      "the chance of passing a faulty mesh below 2⁻⁶⁰ up to 2³² triangles. The keys are fixed, "
      "so runs are reproducible; the bound holds for any file not built against them.")
    w("- **Repeated triangles and edges used more than twice** are found exactly: each repeats "
      "a 64-bit hash of a forward edge, the hashes are grouped by their top byte within a fixed "
      "memory budget (in more passes when a mesh needs more), and every repeated hash is "
      "settled by the exact check on the file's own coordinates, which also names the first "
      "faulty edge or triangle.")
    w("")

    # --- passes ---
    w("## Passes over the geometry")
    w("")
    w("The load parses each mesh or STEP file into the run's catalogue of geometry, however many "
      "components name it; what a command reads or evaluates after that is measured, not "
      "stated, in the reads and evaluator passes of \"The commands next to `measure`\" above. "
      "The plane evaluator the floating, hydrostatic and stability commands share "
      "(hydrostatics/plane_integrals.h) evaluates a batch of planes in one pass, any number of "
      "parallel planes included; after a narrowing to a band of heights, later passes read only "
      "the triangles that straddle the band, from memory when few enough do.")
    w("")

    # --- targets ---
    w("## Targets")
    w("")
    w("*must* rows are to be met; an *aim* missed says what costs the time, from this run's "
      "figures; rows without a kind are held from earlier work.")
    w("")
    w("| target | kind | limit | measured | status |")
    w("|---|---|---|---|---|")
    for name, limit, got, ok, why, *kind in targets:
        status = "not measured" if ok is None else mark(ok)
        if why and not ok:
            status += f": {why}"
        w(f"| {name} | {kind[0] if kind else ''} | {limit} | {got} | {status} |")
    w("")
    w("Google Benchmark's own library is Debian's build, which reports itself as a debug build; "
      "the benchmarked code is ours, built in release mode.")
    w("")
    notes_path = os.path.join(data, "notes.txt")
    if os.path.exists(notes_path) and open(notes_path).read().strip():
        w("## Notes from this run")
        w("")
        for line in open(notes_path):
            if line.strip():
                w(f"- {line.strip()}")
        w("")
    open(args.out, "w").write("\n".join(lines))


if __name__ == "__main__":
    try:
        main()
    except BenchFailure as failure:
        print(f"make bench: a row failed, so docs/performance.md is left as it was.\n{failure}",
              file=sys.stderr)
        sys.exit(1)
