#!/usr/bin/env python3
"""The table scripts/bench prints: reads the Google Benchmark JSON files of one run (one per program) and
bench/targets.tsv, and prints each measured benchmark against its baseline or target, the growth exponents
of benchmarks run at several sizes and the counters the programs report.

Usage: bench_table.py <folder of NAME.json files> <targets.tsv>
Exits 1 when a result file is unreadable, a benchmark reported an error or a target names a missing counter.
"""
import json
import math
import os
import re
import sys
from collections import namedtuple

Target = namedtuple("Target", "name base rule target what")

UNIT_NS = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}
# Options Google Benchmark appends to a run's name ("BM_X/1024/min_time:1.000/real_time"); targets may
# leave them out.
RUN_OPTION = re.compile(r"^(min_time|min_warmup_time|iterations|repeats|real_time|manual_time|threads|process_time)")
NOT_COUNTERS = {"name", "run_name", "run_type", "repetitions", "repetition_index", "threads", "iterations",
                "real_time", "cpu_time", "time_unit", "aggregate_name", "aggregate_unit", "family_index",
                "per_family_instance_index", "items_per_second", "bytes_per_second", "label"}


def read_targets(path):
    targets = []
    with open(path) as f:
        for number, line in enumerate(f, 1):
            if line.startswith("#") or not line.strip():
                continue
            fields = line.rstrip("\n").split("\t")
            if len(fields) != 5:
                raise ValueError(f"{path}:{number}: expected 5 tab-separated fields, found {len(fields)}")
            targets.append(Target(*fields))
    return targets


def plain_name(run_name):
    return "/".join(p for p in run_name.split("/") if not RUN_OPTION.match(p))


class Program:
    """The medians and counters of one benchmark program's run, by run name."""

    def __init__(self, name, data):
        self.name = name
        self.errors = []
        self.median = {}  # run name -> median real time in ns
        self.counters = {}  # run name -> {counter: value}
        self.alias = {}  # a run name without its options -> the run name
        for b in data.get("benchmarks", []):
            run = b.get("run_name", b.get("name", "?"))
            if b.get("error_occurred"):
                self.errors.append(f"{name}: {run}: {b.get('error_message', 'error')}")
                continue
            if b.get("aggregate_name") != "median":
                continue
            self.median[run] = b["real_time"] * UNIT_NS[b["time_unit"]]
            self.counters[run] = {k: v for k, v in b.items()
                                  if k not in NOT_COUNTERS and isinstance(v, (int, float)) and not isinstance(v, bool)}
            self.alias.setdefault(plain_name(run), run)

    def find(self, name):
        """The run a target's name means: itself, or the one run of that name with options."""
        if name in self.median:
            return name
        return self.alias.get(name)

    def time(self, name):
        run = self.find(name)
        return None if run is None else self.median[run]

    def sized(self):
        """Runs at several sizes (NAME/1024, NAME/4096, ...): stem -> [(size, ns)] by size, each size once."""
        out = {}
        for run, t in self.median.items():
            parts = plain_name(run).split("/")
            if len(parts) == 2 and parts[1].isdigit() and t > 0:
                out.setdefault(parts[0], {})[int(parts[1])] = t
        return {stem: sorted(points.items()) for stem, points in out.items()}


def exponents(points):
    """log(t2 / t1) / log(n2 / n1) between neighbouring sizes: 1.0 is linear, 2.0 quadratic."""
    return [(a, b, math.log(tb / ta) / math.log(b / a)) for (a, ta), (b, tb) in zip(points, points[1:]) if b > a]


def duration(ns):
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if ns >= scale:
            return f"{ns / scale:.3g} {unit}"
    return f"{ns:.3g} ns"


def limit(target, form):
    return "-" if target == "-" else form.format(target)


def verdict(value, target, higher_better):
    try:
        limit = float(target)
    except ValueError:
        return "-"
    return "ok" if (value >= limit if higher_better else value <= limit) else "MISSED"


def program_rows(prog, targets):
    """Rows (program, what, value, target, verdict), growth lines and errors of one program."""
    rows, growth, errors = [], [], []
    used = set()
    sized = prog.sized()
    steps = {stem: exponents(points) for stem, points in sized.items()}
    for stem, points in sorted(sized.items()):
        if not steps[stem]:
            continue
        growth.append((prog.name, stem, ", ".join(f"{a}->{b}: {e:.2f}" for a, b, e in steps[stem])))
        base = stem + "_Baseline"
        if not stem.endswith("_Baseline") and base in sized:
            base_at = dict(sized[base])
            ratios = [f"{n}: {t / base_at[n]:.1f}x" for n, t in points if n in base_at]
            growth.append((prog.name, f"{stem} / {base}", ", ".join(ratios)))
    for t in targets:
        if t.rule == "growth":
            if steps.get(t.name):
                a, b, e = steps[t.name][-1]
                rows.append((prog.name, f"{t.what} ({a}->{b})", f"{e:.2f}", limit(t.target, "<= {}"),
                             verdict(e, t.target, False)))
            continue
        run = prog.find(t.name)
        if run is None:
            continue
        used.add(run)
        value = prog.median[run]
        base = prog.find(t.base) if t.base != "-" else None
        if t.rule == "time" and base is not None:
            used.add(base)
            r = value / prog.median[base]
            rows.append((prog.name, t.what, f"{r:.2f}x", limit(t.target, "<= {}x"), verdict(r, t.target, False)))
        elif t.rule == "throughput" and base is not None:
            used.add(base)
            r = prog.median[base] / value
            rows.append((prog.name, t.what, f"{r:.2f} of it", limit(t.target, ">= {}"), verdict(r, t.target, True)))
        elif t.rule == "cost":
            # What a piece of code costs when it has nothing to do: the time itself (a ratio to the same code
            # doing everything says nothing), with that full run beside it when the line names one.
            shown = duration(value)
            if base is not None:
                used.add(base)
                shown += f" (against {duration(prog.median[base])})"
            shown_limit = "-" if t.target == "-" else f"<= {duration(float(t.target) * 1e3)}"
            rows.append((prog.name, t.what, shown, shown_limit, verdict(value / 1e3, t.target, False)))
        elif t.rule.startswith("counter:"):
            key = t.rule.split(":", 1)[1]
            c = prog.counters[run]
            if key not in c:
                errors.append(f"{prog.name}: {t.name} reports no counter {key}")
                continue
            op, bound = t.target[:2], t.target[2:]
            bound = c.get(bound, bound)  # the limit may be another counter of the same run
            try:
                shown_limit = f"{op} {float(bound):.2f}"
            except ValueError:
                errors.append(f"{prog.name}: {t.name}: the target {t.target!r} is neither a number nor a counter")
                continue
            rows.append((prog.name, t.what, f"{c[key]:.2f}", shown_limit, verdict(c[key], bound, op == ">=")))
    # Pairs named X / X_Baseline without a target line still show their ratio.
    for b in prog.median:
        if not b.endswith("_Baseline"):
            continue
        stem = b[: -len("_Baseline")]
        for name in prog.median:
            if (name.startswith(stem) and name != b and name not in used and not name.endswith("_Baseline")
                    and not plain_name(name)[len(stem):].lstrip("/").isdigit()):
                used.add(name)
                rows.append((prog.name, name, f"{prog.median[name] / prog.median[b]:.2f}x", "-", "-"))
    return rows, growth, errors


def report(folder, targets):
    """The table's lines and whether anything was broken."""
    rows, growth, counters, errors = [], [], [], []
    for f in sorted(os.listdir(folder)):
        if not f.endswith(".json"):
            continue
        name = f[: -len(".json")].replace("bench_", "", 1)
        try:
            with open(os.path.join(folder, f)) as fh:
                prog = Program(name, json.load(fh))
        except (ValueError, KeyError) as e:
            errors.append(f"{name}: unreadable results ({e})")
            continue
        errors += prog.errors
        r, g, e = program_rows(prog, targets)
        rows += r
        growth += g
        errors += e
        for run, c in prog.counters.items():
            shown = {k: v for k, v in c.items() if k != "ns_per_call"}
            if shown:
                counters.append((name, run, ", ".join(f"{k}={v:.3g}" for k, v in sorted(shown.items()))))
    lines = [""]
    head = ("program", "what", "ratio", "target", "verdict")
    widths = [max([len(r[i]) for r in rows] + [len(h)]) for i, h in enumerate(head)]
    fmt = "  ".join(f"{{:<{n}}}" for n in widths)
    lines.append(fmt.format(*head).rstrip())
    lines += [fmt.format(*r).rstrip() for r in rows]
    if counters:
        lines += ["", "counters (medians):"] + [f"  {p} {n}: {t}" for p, n, t in counters]
    if growth:
        lines += ["", "growth exponents between sizes (1.0 is linear), and sized ratios to baselines:"]
        lines += [f"  {p} {n}: {t}" for p, n, t in growth]
    if errors:
        lines += ["", "broken:"] + ["  " + e for e in errors]
    return lines, bool(errors)


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    lines, broken = report(argv[1], read_targets(argv[2]))
    print("\n".join(lines))
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
