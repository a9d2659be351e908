#!/usr/bin/env python3
"""Runs the application's window and the baseline alternately and compares them.

Start-up: wall time from starting the program to its clean exit right after the
first painted frame (connected to a simulated board), and the instructions that run
executes under callgrind (repeatable where times are not). Peak memory: the largest
resident set of the connected runs. CPU connected: CPU time spent after the first
paint over the run's length, a simulated board streaming reports while its buttons
move. CPU and wake-ups with no board: the same with no board plugged in; the
application runs on the system's own platform, waiting for its word of arrivals,
and once more told nothing (rescanning every tick, the design's polling); the
baseline then has no timer at all. Medians, ratio = app / baseline.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def instructions(program, args):
    """Instructions executed by one run under callgrind, or None without valgrind."""
    if shutil.which("valgrind") is None:
        return None
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "callgrind.out")
        subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}", program] + args,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        with open(out) as counts:
            for line in counts:
                if line.startswith("summary:") or line.startswith("totals:"):
                    return int(line.split()[1])
    return None


def run(program, args):
    """Returns (wall seconds, peak RSS KiB, CPU after first paint ms, widgets, wake-ups after first paint)."""
    start = time.perf_counter()
    proc = subprocess.Popen([program] + args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    out = proc.stdout.read().decode()
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{os.path.basename(program)} {' '.join(args)} failed: {status}")
    fields = dict(item.split("=") for item in out.split() if "=" in item)
    return (wall, usage.ru_maxrss, float(fields["cpu_after_paint_ms"]), int(fields["widgets"]),
            int(fields["wakeups_after_paint"]))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("app")
    parser.add_argument("baseline")
    parser.add_argument("--seconds", type=float, default=30)
    parser.add_argument("--repeats", type=int, default=3)
    parser.add_argument("--startups", type=int, default=10)
    parser.add_argument("--quick", action="store_true")
    parser.add_argument("--x11", action="store_true")
    a = parser.parse_args()
    if a.quick:
        a.seconds, a.repeats, a.startups = 3, 1, 3
    system = ["--system"] if sys.platform.startswith("linux") else []

    programs = {"app": a.app, "baseline": a.baseline}
    startup = {p: [] for p in programs}
    rss = {p: [] for p in programs}
    connected = {p: [] for p in programs}
    idle = {p: [] for p in programs}
    wakeups = {p: [] for p in programs}
    polled = {p: [] for p in programs}
    polled_wakeups = {p: [] for p in programs}
    widgets = {}
    run(a.app, ["--board"]), run(a.baseline, ["--board"])  # warm the file cache
    for i in range(a.startups):
        order = list(programs.items()) if i % 2 == 0 else list(reversed(programs.items()))
        for name, program in order:
            wall = run(program, ["--board"])[0]
            startup[name].append(wall * 1000)
    for i in range(a.repeats):
        order = list(programs.items()) if i % 2 == 0 else list(reversed(programs.items()))
        for name, program in order:
            _, peak, cpu, count, _ = run(program, ["--board", "--seconds", str(a.seconds)])
            rss[name].append(peak / 1024)
            connected[name].append(cpu * 30 / a.seconds)
            widgets[name] = count
            args = (system if name == "app" else []) + ["--no-board", "--seconds", str(a.seconds)]
            _, peak, cpu, _, woken = run(program, args)
            rss[name].append(peak / 1024)
            idle[name].append(cpu * 30 / a.seconds)
            wakeups[name].append(woken / a.seconds)
            if system:  # the same with the design's polling: the baseline's figures serve again
                told_nothing = args + ["--told-nothing"] if name == "app" else args
                _, _, cpu, _, woken = run(program, told_nothing)
                polled[name].append(cpu * 30 / a.seconds)
                polled_wakeups[name].append(woken / a.seconds)
    counted = {name: instructions(program, ["--board"]) for name, program in programs.items()}

    where = " (system platform)" if system else ""
    median = statistics.median
    rows = [
        ("start-up to first paint and exit", "ms", startup, median, "<= 1.05"),
        ("start-up instructions (callgrind)", "M", {p: [counted[p] / 1e6] for p in programs}, median, "<= 1.05")
        if all(counted.values()) else None,
        ("peak resident memory", "MiB", rss, max, "<= 1.10"),
        ("CPU per 30 s, connected, buttons moving", "ms", connected, median, "<= 1.00"),
        ("CPU per 30 s, no board" + where, "ms", idle, median, "<= 1.05"),
        ("wake-ups per second, no board" + where, "", wakeups, median, "0"),
        ("CPU per 30 s, no board, told nothing (the design's polling)", "ms", polled, median, "")
        if system else None,
        ("wake-ups per second, no board, told nothing", "", polled_wakeups, median, "") if system else None,
    ]
    print(f"widgets alive: application {widgets['app']}, baseline {widgets['baseline']}; "
          f"{a.startups} start-ups and {a.repeats} x {a.seconds:g} s runs each, alternating\n")
    print("| figure | application | baseline | ratio | target |")
    print("|---|---|---|---|---|")
    for row in rows:
        if row is None:
            continue
        title, unit, data, pick, target = row
        ours, theirs = pick(data["app"]), pick(data["baseline"])
        ratio = f"{ours / theirs:.2f} x" if theirs else "-"
        space = " " if unit else ""
        target = target + (" x" if target and target != "0" else "")
        print(f"| {title} | {ours:.1f}{space}{unit} | {theirs:.1f}{space}{unit} | {ratio} | {target} |")


if __name__ == "__main__":
    main()
