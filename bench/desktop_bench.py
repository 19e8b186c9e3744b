"""Start-up and memory of the real moraine under Xvfb: time from launch to the
main page's first painted frame (cold: a new data folder each run), and the
idle memory (PSS) of the whole process tree with both windows created.
Run: dbus-run-session -- python3 bench/desktop_bench.py build/bin/moraine
Prints one JSON object; never fails on a target."""
import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "app", "shell", "smoke"))
from desktop import Desktop  # noqa: E402


def tree_pss_kib(pid):
    pids, todo = [], [pid]
    while todo:
        p = todo.pop()
        pids.append(p)
        try:
            with open("/proc/%d/task/%d/children" % (p, p)) as f:
                todo += [int(c) for c in f.read().split()]
        except OSError:
            pass
    total = 0
    for p in pids:
        try:
            with open("/proc/%d/smaps_rollup" % p) as f:
                for line in f:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def main(moraine, runs=5):
    desktop = Desktop()
    starts, memory = [], []
    try:
        for i in range(runs):
            data = desktop.data_dir("run-%d" % i)
            env = desktop.env(data, MOR_REPORT_FIRST_FRAME="1")
            began = time.monotonic()
            proc = subprocess.Popen([moraine], env=env, stderr=subprocess.PIPE, stdout=subprocess.DEVNULL, text=True)
            for line in proc.stderr:
                if "first frame" in line:
                    starts.append((time.monotonic() - began) * 1000)
                    break
            time.sleep(5)  # idle, both windows created
            memory.append(tree_pss_kib(proc.pid) / 1024)
            proc.kill()
            proc.wait()
    finally:
        desktop.close()
    starts.sort()
    print(json.dumps({
        "cold_start_to_first_frame_ms": {"median": starts[len(starts) // 2], "all": starts},
        "idle_pss_mib": {"median": sorted(memory)[len(memory) // 2], "all": memory},
        "targets": {"cold_start_ms": 500, "idle_pss_mib": 150},
    }, indent=2))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "build/bin/moraine")
