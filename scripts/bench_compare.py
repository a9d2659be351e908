#!/usr/bin/env python3
"""Runs the application's window and the baseline alternately and compares them.

Start-up: wall time from starting the program to its clean exit right after the
first painted frame (connected to a simulated board). Peak memory: the largest
resident set of the connected runs. CPU connected: CPU time spent after the first
paint over the run's length, a simulated board streaming reports while its buttons
move. CPU with no board: the same with no board plugged in; the application runs on
the system's own platform, rescanning every tick. Medians, ratio = app / baseline.
"""
import argparse
import os
import statistics
import subprocess
import sys
import time


def run(program, args):
    """Returns (wall seconds, peak RSS KiB, CPU after first paint ms, widgets)."""
    start = time.perf_counter()
    proc = subprocess.Popen([program] + args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    out = proc.stdout.read().decode()
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{os.path.basename(program)} {' '.join(args)} failed: {status}")
    fields = dict(item.split("=") for item in out.split() if "=" in item)
    return wall, usage.ru_maxrss, float(fields["cpu_after_paint_ms"]), int(fields["widgets"])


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
    widgets = {}
    run(a.app, ["--board"]), run(a.baseline, ["--board"])  # warm the file cache
    for i in range(a.startups):
        order = list(programs.items()) if i % 2 == 0 else list(reversed(programs.items()))
        for name, program in order:
            wall, _, _, _ = run(program, ["--board"])
            startup[name].append(wall * 1000)
    for i in range(a.repeats):
        order = list(programs.items()) if i % 2 == 0 else list(reversed(programs.items()))
        for name, program in order:
            _, peak, cpu, count = run(program, ["--board", "--seconds", str(a.seconds)])
            rss[name].append(peak / 1024)
            connected[name].append(cpu * 30 / a.seconds)
            widgets[name] = count
            args = (system if name == "app" else []) + ["--no-board", "--seconds", str(a.seconds)]
            _, peak, cpu, _ = run(program, args)
            rss[name].append(peak / 1024)
            idle[name].append(cpu * 30 / a.seconds)

    rows = [
        ("start-up to first paint and exit", "ms", startup, statistics.median, "<= 1.10"),
        ("peak resident memory", "MiB", rss, max, "<= 1.10"),
        ("CPU per 30 s, connected, buttons moving", "ms", connected, statistics.median, "<= 1.00"),
        ("CPU per 30 s, no board" + (" (system platform)" if system else ""), "ms", idle, statistics.median,
         "<= 1.20"),
    ]
    print(f"widgets alive: application {widgets['app']}, baseline {widgets['baseline']}; "
          f"{a.startups} start-ups and {a.repeats} x {a.seconds:g} s runs each, alternating\n")
    print("| figure | application | baseline | ratio | target |")
    print("|---|---|---|---|---|")
    for title, unit, data, pick, target in rows:
        ours, theirs = pick(data["app"]), pick(data["baseline"])
        ratio = ours / theirs if theirs else float("inf")
        print(f"| {title} | {ours:.1f} {unit} | {theirs:.1f} {unit} | {ratio:.2f} x | {target} x |")


if __name__ == "__main__":
    main()
