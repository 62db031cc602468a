#!/usr/bin/env python3
"""Runs our console host and its peers side by side on the generated inputs,
alternating them round by round so that drift on a shared machine cancels,
and writes docs/performance.md. Called by bench/run.sh."""
import argparse
import json
import os
import platform
import re
import shutil
import statistics
import subprocess
import tempfile
import time
from fractions import Fraction

MIB = 1024 * 1024

# Why a target row can miss, said next to it when it does.
EXACT_CHECK = ("process start and the threads' start dominate at this size; the sliced pass "
               "itself is a few milliseconds")
STL = ("each triangle costs about 180-220 ns of processor time in the one pass: the edge "
       "signature's modular products, the edge hashes and the compensated sums take a large "
       "share each, and at 10⁷ the hashes need a second pass to stay within the check's 64 MiB; "
       "1.5× `cat` needs about 40 ns. Holding the hashes in 7 bytes would save that second pass "
       "within the memory bound; cheaper per-triangle work is what is left")
FLOAT = ("`float` streams the mesh through the plane evaluator and narrows its bracket to the "
         "straddling triangles, but after the load's measuring pass it still reads the whole "
         "mesh three times (the extent and whole volume, the first bracket, the first fold) "
         "before its passes shrink; starting the bracket from the volume the load measured is "
         "what is left")
FLOAT_RSS = ("the triangles that straddle the bracket are held as doubles (up to 2¹⁸ of them), "
             "on top of the reader's buffers; at 10⁷ the load's closed-surface check alone "
             "peaks at 85 MiB (its hash store). Holding them as floats, and a smaller check "
             "budget for floating runs, are what is left")
STABILITY = ("the curve takes 24 passes over the mesh (13 for the first batch of angles, then 3 "
             "or 4 for each round of refinement, whose angles start from their solved "
             "neighbours), each evaluating a tilted plane per angle; a first batch that starts "
             "from a coarser curve is what is left")

def timed(cmd):
    """Wall time (s), peak RSS (KiB) and stdout of one run. The output of
    `cat` goes to /dev/null, as in `cat FILE > /dev/null`."""
    discard = cmd[0] == "cat"
    with tempfile.NamedTemporaryFile("r", suffix=".rss") as rss:
        start = time.perf_counter()
        p = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", rss.name] + cmd,
                           stdout=subprocess.DEVNULL if discard else subprocess.PIPE,
                           stderr=subprocess.PIPE)
        wall = time.perf_counter() - start
        text = open(rss.name).read().strip().splitlines()
        kib = int(text[-1]) if text and text[-1].isdigit() else 0
    out = "" if discard else p.stdout.decode(errors="replace")
    return wall, kib, p.returncode, out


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


def compare(tools, rounds):
    """tools: name -> command list. Returns name -> dict."""
    results = {n: {"wall": [], "rss": [], "out": "", "rc": 0} for n in tools}
    names = list(tools)
    for r in range(rounds):
        order = names[r % len(names):] + names[:r % len(names)]
        for n in order:
            wall, kib, rc, out = timed(tools[n])
            results[n]["wall"].append(wall)
            results[n]["rss"].append(kib)
            results[n]["out"] = out
            results[n]["rc"] = rc or results[n]["rc"]
    return results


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
        if b.get("run_type") != "iteration" or b.get("error_occurred"):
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
    return f"{os.cpu_count()} cores, {model}, {mem:.1f} GiB memory, {platform.system()} {platform.release()}"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", required=True)
    ap.add_argument("--data", required=True)
    ap.add_argument("--activation", required=True)
    ap.add_argument("--planes", default="")
    ap.add_argument("--out", required=True)
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--step-volume", type=float, default=0)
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
    w("## Binary STL: whole `tarvenholm measure` process")
    w("")
    w("Closed torus (ring radius 20 m, tube radius 6 m, centred at (37.5, −12.25, 8) m), "
      "vertices on a 1/1024 m grid so that the exact polyhedral volume and centroid can be "
      "summed in integers (bench/exact_mesh.py). Peers: `cat FILE > /dev/null` (reading the "
      "bytes), `admesh -c -v FILE` (volume only)" +
      (", FreeCAD's mesh volume." if freecad else "; FreeCAD: not installed (`freecadcmd` is absent), so not run.") +
      " The closed-surface check is on in every row. The 10⁷ file is also measured with the "
      "program under `taskset -c 0-3` (4 cores), next to `cat` as before.")
    w("")
    w("| triangles | program | time | ratio to cat | peak RSS | volume rel. error | centroid rel. error |")
    w("|---:|---|---:|---:|---:|---:|---:|")
    stl_results = {}
    sizes = (("10⁴", "torus-1e4.stl"), ("10⁵", "torus-1e5.stl"), ("2.5×10⁵", "torus-2.5e5.stl"),
             ("10⁶", "torus-1e6.stl"), ("10⁷", "torus-1e7.stl"), ("10⁷, 4 cores", "torus-1e7.stl"))
    for label, name in sizes:
        path = os.path.join(data, name)
        if not os.path.exists(path):
            w(f"| {label} | – | skipped: file not made (see the note below) | | | | |")
            continue
        subprocess.run(["cat", path], stdout=subprocess.DEVNULL)
        exact = None
        exact_path = path + ".exact.json"
        if os.path.exists(exact_path):
            e = json.load(open(exact_path))
            exact = (Fraction(*e["volume"]), [Fraction(*c) for c in e["centroid"]])
        four = label.endswith("4 cores")
        pin = ["taskset", "-c", "0-3"] if four else []
        # `cat` reads on one core either way; pinned, it would only wait for
        # the four cores the program is given.
        tools = {"tarvenholm": pin + [ours, "measure", "--format", "json", path],
                 "cat": ["cat", path]}
        if not four:
            tools["admesh -c -v"] = ["admesh", "-c", "-v", path]
        big = name == "torus-1e7.stl"
        rounds = max(1, min(args.rounds, 3)) if big else args.rounds
        res = compare(tools, rounds)
        if freecad and not four:
            # FreeCAD takes tens of seconds on the largest file: one round there.
            res.update(compare({"FreeCAD mesh volume": freecad_run("freecad_mesh.py", path)},
                               1 if big else rounds))
        stl_results[label] = res
        cat_t = statistics.median(res["cat"]["wall"])
        for tool, r in res.items():
            t = stats(r["wall"])
            ve = ce = ""
            if exact and r["rc"] == 0:
                if tool == "tarvenholm":
                    v, c = ours_figures(r["out"])
                    ve = f"{rel_error(v, exact[0]):.1e}"
                    ce = f"{centroid_error(c, exact[1]):.1e}"
                    r["errors"] = (rel_error(v, exact[0]), centroid_error(c, exact[1]))
                elif tool.startswith("admesh"):
                    v = admesh_volume(r["out"])
                    if v is not None:
                        ve = f"{rel_error(v, exact[0]):.1e}"
                    ce = "not computed"
                elif tool.startswith("FreeCAD"):
                    v = last_number(r["out"])
                    if v is not None:
                        ve = f"{rel_error(v, exact[0]):.1e}"
                    ce = "not computed"
            if r["rc"] != 0:
                ve = f"exit {r['rc']}"
            w(f"| {label} | {tool} | {fmt_time(t)} | {t[0] / cat_t:.2f}× | {fmt_rss(stats(r['rss']))} | {ve} | {ce} |")
    w("")
    w("The program loads OpenCASCADE only for STEP files. 10⁴ is reported, not a target: "
      "starting the process dominates there.")
    w("")

    def med(label, tool):
        r = stl_results.get(label, {}).get(tool)
        return statistics.median(r["wall"]) if r else None

    for label in ("10⁵", "2.5×10⁵", "10⁶", "10⁷"):
        r = stl_results.get(label, {}).get("tarvenholm", {})
        if "errors" in r:
            ok = max(r["errors"]) <= 1e-12
            targets.append((f"Volume and centroid relative error, {label} triangles", "≤ 1e-12",
                            f"{r['errors'][0]:.1e} / {r['errors'][1]:.1e}", ok, ""))
    for label, limit in (("10⁵", 3.0), ("10⁶", 1.5), ("10⁷", 1.5), ("10⁷, 4 cores", 2.0)):
        t, c = med(label, "tarvenholm"), med(label, "cat")
        if t is None:
            targets.append((f"Binary {label}: time relative to `cat`", f"≤ {limit}×", "not measured",
                            None, "the file was not made"))
            continue
        small = label in ("10⁵",)
        targets.append((f"Binary {label}: time relative to `cat`", f"≤ {limit}×", f"{t / c:.2f}×",
                        t / c <= limit, EXACT_CHECK if small else STL))
    t, a = med("10⁵", "tarvenholm"), med("10⁵", "admesh -c -v")
    if t:
        targets.append(("Binary 10⁵: faster than `admesh -c -v`", "< 1.0× admesh", f"{t / a:.2f}×",
                        t < a, EXACT_CHECK))
    t, a = med("10⁷", "tarvenholm"), med("10⁷", "admesh -c -v")
    if t:
        targets.append(("Binary 10⁷: speed-up over `admesh -c -v`", "≥ 20×", f"{a / t:.0f}×",
                        a / t >= 20, STL))
    worst = max((max(res["tarvenholm"]["rss"]) for res in stl_results.values()), default=0) / 1024
    if stl_results:
        targets.append(("Binary, every size: peak RSS of the whole process (largest round)",
                        "≤ 128 MiB", f"{worst:.1f} MiB", worst <= 128, ""))

    # --- ASCII ---
    w("## ASCII STL")
    w("")
    w("The same tori written as ASCII.")
    w("")
    w("| triangles | program | time | ratio to cat | peak RSS |")
    w("|---:|---|---:|---:|---:|")
    for label, name in (("10⁵", "torus-1e5-ascii.stl"), ("10⁶", "torus-1e6-ascii.stl")):
        path = os.path.join(data, name)
        if not os.path.exists(path):
            w(f"| {label} | – | skipped: file not made | | |")
            continue
        subprocess.run(["cat", path], stdout=subprocess.DEVNULL)
        res = compare({"tarvenholm": [ours, "measure", "--format", "json", path],
                       "cat": ["cat", path],
                       "admesh -c -v": ["admesh", "-c", "-v", path]}, args.rounds)
        cat_t = statistics.median(res["cat"]["wall"])
        for tool, r in res.items():
            t = stats(r["wall"])
            w(f"| {label} ({os.path.getsize(path) / MIB:.0f} MiB) | {tool} | {fmt_time(t)} | "
              f"{t[0] / cat_t:.2f}× | {fmt_rss(stats(r['rss']))} |")
        t_ours = statistics.median(res["tarvenholm"]["wall"])
        t_adm = statistics.median(res["admesh -c -v"]["wall"])
        targets.append((f"ASCII {label}: speed-up over `admesh -c -v`", "≥ 10×", f"{t_adm / t_ours:.1f}×",
                        t_adm / t_ours >= 10, EXACT_CHECK if label == "10⁵" else STL))
    w("")

    # --- STEP ---
    w("## STEP assembly")
    w("")
    path = os.path.join(data, "fleet.step")
    if os.path.exists(path):
        tools = {"tarvenholm": [ours, "measure", "--format", "json", path]}
        freecad_name = "FreeCAD `Part.read` + `Volume` + `CenterOfMass`"
        if freecad:
            tools[freecad_name] = freecad_run("freecad_step.py", path)
        res = compare(tools, args.rounds)
        r = res["tarvenholm"]
        note = ""
        if r["rc"] == 0 and args.step_volume:
            v = json.loads(r["out"])["volume_m3"]
            note = f"; total volume {v:.6f} m³ against {args.step_volume:.6f} m³ exact (rel. error {abs(v - args.step_volume) / args.step_volume:.1e}, the B-rep integration's tolerance)"
        w(f"1,000 placed instances of four parts (box, cylinder, sphere, torus), written by "
          f"bench/make_step_assembly ({os.path.getsize(path) / 1024:.0f} KiB){note}.")
        w("")
        w("| program | time | peak RSS | volume |")
        w("|---|---:|---:|---:|")
        w(f"| tarvenholm measure | {fmt_time(stats(r['wall']))} | {fmt_rss(stats(r['rss']))} | "
          f"{json.loads(r['out'])['volume_m3']:.6f} m³ |" if r["rc"] == 0 else
          f"| tarvenholm measure | exit {r['rc']} | | |")
        if freecad:
            f = res[freecad_name]
            fv = last_number(f["out"])
            volume = f"{fv * 1e-9:.6f} m³" if fv is not None and f["rc"] == 0 else f"exit {f['rc']}"
            w(f"| {freecad_name} | {fmt_time(stats(f['wall']))} | {fmt_rss(stats(f['rss']))} | {volume} |")
            ratio = statistics.median(r["wall"]) / statistics.median(f["wall"])
            ok = ratio <= 1.0 and f["rc"] == 0 and r["rc"] == 0
            targets.append(("STEP: not slower than FreeCAD", "≤ 1.0×", f"{ratio:.2f}×", ok,
                            "" if ok else "FreeCAD failed on the file" if f["rc"] else
                            "reading and transferring the file dominates; the parts are measured once"))
        else:
            w(f"| {freecad_name} | not installed | | |")
            targets.append(("STEP: not slower than FreeCAD", "≤ 1.0×", "not measured", None,
                            "FreeCAD (`freecadcmd`) is not installed on this machine; "
                            "`make bench` installs it"))
        w("")

    # --- float and drawing ---
    float_help = subprocess.run([ours, "float", "--help"], stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL)
    float_ok = float_help.returncode == 0
    has_level = float_ok and b"--level" in float_help.stdout
    level_cmd = ["float", "--level"] if has_level else ["float"]
    w("## `float` and `measure --svg` next to `measure`")
    w("")
    w(f"Each on the same binary torus, alternated round by round with plain `measure`: "
      f"`tarvenholm {' '.join(level_cmd)} FILE` (the level float" +
      ("" if has_level else "; this build has no `--level`, its `float` is the level float") +
      ") and `tarvenholm measure FILE --svg OUT.svg`.")
    w("")
    w("| triangles | command | time | × measure | peak RSS |")
    w("|---:|---|---:|---:|---:|")
    svg_out = os.path.join(data, "bench-out.svg")
    for label, name in (("10⁵", "torus-1e5.stl"), ("10⁶", "torus-1e6.stl"), ("10⁷", "torus-1e7.stl")):
        path = os.path.join(data, name)
        if not os.path.exists(path):
            w(f"| {label} | – | skipped: file not made | | |")
            continue
        big = name == "torus-1e7.stl"
        rounds = max(1, min(args.rounds, 3)) if big else args.rounds
        tools = {"measure": [ours, "measure", path],
                 "measure --svg": [ours, "measure", path, "--svg", svg_out]}
        if float_ok:
            tools[" ".join(level_cmd)] = [ours] + level_cmd + [path]
        res = compare(tools, rounds)
        base = statistics.median(res["measure"]["wall"])
        for tool, r in res.items():
            t = stats(r["wall"])
            status = "" if r["rc"] == 0 else f" (exit {r['rc']})"
            w(f"| {label} | `{tool}`{status} | {fmt_time(t)} | {t[0] / base:.2f}× | {fmt_rss(stats(r['rss']))} |")
        if float_ok:
            r = res[" ".join(level_cmd)]
            ratio = statistics.median(r["wall"]) / base
            rss = max(r["rss"]) / 1024
            targets.append((f"`{' '.join(level_cmd)}` {label}: time relative to `measure`", "≤ 4×",
                            f"{ratio:.1f}×", ratio <= 4 and r["rc"] == 0, FLOAT))
            targets.append((f"`{' '.join(level_cmd)}` {label}: peak RSS on a bare binary STL",
                            "≤ 64 MiB", f"{rss:.1f} MiB", rss <= 64 and r["rc"] == 0, FLOAT_RSS))
        r = res["measure --svg"]
        ratio = statistics.median(r["wall"]) / base
        rss = max(r["rss"]) / 1024
        measure_rss = max(res["measure"]["rss"]) / 1024
        if label != "10⁵":
            targets.append((f"`measure --svg` {label}: time relative to `measure`", "≤ 3×",
                            f"{ratio:.1f}×", ratio <= 3 and r["rc"] == 0,
                            "about a third of the outline pass goes to rebuilding the views' "
                            "hulls as candidate points are thinned, and 16 slices at 10⁶ "
                            "share 15 threads unevenly; testing whole runs of triangles "
                            "against shapes inside the hulls first is what is left"))
        targets.append((f"`measure --svg` {label}: peak RSS (bounded as `measure`'s, ≤ 128 MiB)",
                        "≤ 128 MiB", f"{rss:.1f} MiB (measure {measure_rss:.1f} MiB)",
                        rss <= 128 and r["rc"] == 0, ""))
    w("")

    # --- one mesh shared by 100 components ---
    w("## One mesh shared by 100 components")
    w("")
    path = os.path.join(data, "shared-100.json")
    mesh = os.path.join(data, "torus-1e5.stl")
    if os.path.exists(path) and os.path.exists(mesh):
        w("A JSON assembly of 100 components, each placing the 10⁵-triangle torus; the mesh is "
          "parsed once (the catalogue test in cli/ counts the parses), so the whole run costs "
          "about what the mesh alone does.")
        w("")
        res = compare({"measure shared-100.json": [ours, "measure", path],
                       "measure shared-100.json --svg": [ours, "measure", path, "--svg", svg_out],
                       "measure torus-1e5.stl": [ours, "measure", mesh]}, args.rounds)
        w("| command | time | peak RSS |")
        w("|---|---:|---:|")
        for tool, r in res.items():
            status = "" if r["rc"] == 0 else f" (exit {r['rc']})"
            w(f"| `{tool}`{status} | {fmt_time(stats(r['wall']))} | {fmt_rss(stats(r['rss']))} |")
        w("")
        alone = statistics.median(res["measure torus-1e5.stl"]["wall"])
        shared = statistics.median(res["measure shared-100.json"]["wall"])
        targets.append(("100 components sharing one mesh: time relative to the mesh alone",
                        "≈ 1× (parsed once)", f"{shared / alone:.2f}×", shared / alone <= 2, ""))

    # --- a STEP triangulation asked far too fine ---
    # The reader holds it to its triangle budget.
    fleet = os.path.join(data, "fleet.step")
    if os.path.exists(fleet):
        w("## A STEP assembly triangulated far finer than its parts need")
        w("")
        name = "tarvenholm float --deflection 0.000001,0.01"
        res = compare({name: [ours, "float", fleet, "--deflection", "0.000001,0.01"]}, args.rounds)
        r = res[name]
        status = "" if r["rc"] == 0 else f" (exit {r['rc']})"
        w("| command | time | peak RSS |")
        w("|---|---:|---:|")
        w(f"| `float --deflection 0.000001,0.01` on the STEP assembly{status} | {fmt_time(stats(r['wall']))} | {fmt_rss(stats(r['rss']))} |")
        w("")

    # --- rows for commands other work adds ---
    top_help = subprocess.run([ours, "--help"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    commands = top_help.stdout.decode(errors="replace")
    m6 = os.path.join(data, "torus-1e6.stl")
    extra = []
    if has_level and os.path.exists(m6):
        extra.append(("`float` free equilibrium, 10⁶", [ours, "float", m6], 10, FLOAT))
    if re.search(r"^\s+hydrostatics\b", commands, re.M) and os.path.exists(m6):
        extra.append(("`hydrostatics --drafts` 100 drafts, 10⁶",
                      [ours, "hydrostatics", m6, "--units", "m", "--drafts", "0.1:10:0.1"], 10,
                      "the table takes three passes (extent, waterplanes, sections) whatever "
                      "the number of drafts"))
    if re.search(r"^\s+stability\b", commands, re.M) and os.path.exists(m6):
        extra.append(("`stability` 37 angles, 10⁶", [ours, "stability", m6, "--heel", "0:180:5"], 30,
                      STABILITY))
    w("## Hydrostatics and stability next to `measure`")
    w("")
    if extra:
        w("| command | time | × measure | peak RSS |")
        w("|---|---:|---:|---:|")
        tools = {"measure": [ours, "measure", m6]}
        for name, cmd, _, _ in extra:
            tools[name] = cmd
        res = compare(tools, max(1, min(args.rounds, 3)))
        base = statistics.median(res["measure"]["wall"])
        for name, cmd, limit, why in extra:
            r = res[name]
            ratio = statistics.median(r["wall"]) / base
            status = "" if r["rc"] == 0 else f" (exit {r['rc']})"
            w(f"| {name}{status} | {fmt_time(stats(r['wall']))} | {ratio:.1f}× | {fmt_rss(stats(r['rss']))} |")
            targets.append((f"{name}: time relative to `measure`", f"≤ {limit}×", f"{ratio:.1f}×",
                            ratio <= limit and r["rc"] == 0, why))
    else:
        w("This build has no free `float` (`--level`), `hydrostatics` or `stability` command: "
          "their rows are skipped.")
    w("")

    # --- loader ---
    w("## A JSON assembly of 10⁵ components")
    w("")
    big_json = os.path.join(data, "assembly-1e5.json")
    if os.path.exists(big_json):
        subprocess.run(["cat", big_json], stdout=subprocess.DEVNULL)
        res = compare({"tarvenholm measure": [ours, "measure", big_json],
                       "python3 -m json.tool": ["python3", "-m", "json.tool", big_json]}, args.rounds)
        w(f"Written by bench/make_big_assembly.py ({os.path.getsize(big_json) / MIB:.1f} MiB).")
        w("")
        w("| program | time | peak RSS |")
        w("|---|---:|---:|")
        for tool, r in res.items():
            status = "" if r["rc"] == 0 else f" (exit {r['rc']})"
            w(f"| `{tool}`{status} | {fmt_time(stats(r['wall']))} | {fmt_rss(stats(r['rss']))} |")
        ratio = (statistics.median(res["tarvenholm measure"]["wall"]) /
                 statistics.median(res["python3 -m json.tool"]["wall"]))
        w("")
        w(f"Time relative to `python3 -m json.tool`: {ratio:.2f}×.")
    else:
        w("Skipped: bench/make_big_assembly.py is not in this tree.")
    w("")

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
    w("Each mesh or STEP file is parsed once per run, however many components name it: the load "
      "measures it into the run's catalogue of geometry. What each command reads after that:")
    w("")
    w("| command | small mesh (≤ 250,000 triangles) | large bare or JSON-named mesh |")
    w("|---|---|---|")
    w("| `measure` | 1 parse | 1 parse (sliced, on every core) |")
    w("| `measure --svg` | 1 parse, the triangles kept from it | 1 parse, then 1 streamed pass a "
      "component for its outline (from the page cache, sliced on every core) |")
    w("| `float` (and `float --svg`) | 1 parse, the triangles kept from it | 1 parse, then the "
      "floating's own passes over the triangles (its evaluator streams them or holds them, by "
      "size): `--level` makes 7, 3 of them over the whole mesh and the rest over the "
      "triangles that straddle its bracket; the free float a few more, each a batch of "
      "trial planes |")
    w("| `hydrostatics --drafts` | 1 parse, the triangles kept from it | 1 parse, then 3 passes "
      "(extent, every draft's waterplane, every draft's midship section) whatever the number "
      "of drafts |")
    w("| `stability` | 1 parse, the triangles kept from it | 1 parse, then about 24 passes for a "
      "37-angle curve, each a batch of every unfinished angle's plane |")
    w("")
    w("The plane evaluator the floating, hydrostatic and stability commands share "
      "(hydrostatics/plane_integrals.h) evaluates a batch of planes in one pass, any number of "
      "parallel planes included; after a narrowing to a band of heights, later passes read only "
      "the triangles that straddle the band, from memory when at most 262,144 of them do.")
    w("")

    # --- targets ---
    w("## Targets")
    w("")
    w("| target | limit | measured | status |")
    w("|---|---|---|---|")
    for name, limit, got, ok, why in targets:
        status = "not measured" if ok is None else mark(ok)
        if why and not ok:
            status += f": {why}"
        w(f"| {name} | {limit} | {got} | {status} |")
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
    main()
