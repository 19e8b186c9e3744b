"""Start-up and memory of the real moraine under Xvfb: time from launch to the
main page's first painted frame (the program not running: with a new data
folder each run, and with the data folder an earlier start left), and the
idle memory (PSS, and USS) of the whole process tree with both windows created.
Run: dbus-run-session -- python3 bench/desktop_bench.py build/bin/moraine
Prints one JSON object; never fails on a target."""
import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "app", "shell", "smoke"))
from desktop import Desktop  # noqa: E402


def process_tree(pid):
    pids, todo = [], [pid]
    while todo:
        p = todo.pop()
        pids.append(p)
        try:
            with open("/proc/%d/task/%d/children" % (p, p)) as f:
                todo += [int(c) for c in f.read().split()]
        except OSError:
            pass
    return pids


def tree_memory_kib(pid):
    """PSS and USS (private pages only) of the whole tree. PSS shares the
    libraries' pages with every other process mapping them, so it drops while
    other WebKit programs run; USS does not depend on them."""
    pss = uss = 0
    for p in process_tree(pid):
        try:
            with open("/proc/%d/smaps_rollup" % p) as f:
                for line in f:
                    if line.startswith("Pss:"):
                        pss += int(line.split()[1])
                    elif line.startswith(("Private_Clean:", "Private_Dirty:")):
                        uss += int(line.split()[1])
        except OSError:
            pass
    return pss, uss


def other_webkit_processes(pid):
    ours = set(process_tree(pid))
    count = 0
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) in ours:
            continue
        try:
            with open("/proc/%s/comm" % entry) as f:
                if f.read().startswith("WebKit"):
                    count += 1
        except OSError:
            pass
    return count


def launch(moraine, env):
    """Starts moraine; gives the process and the milliseconds to its first frame."""
    began = time.monotonic()
    proc = subprocess.Popen([moraine], env=env, stderr=subprocess.PIPE, stdout=subprocess.DEVNULL, text=True)
    for line in proc.stderr:
        if "first frame" in line:
            return proc, (time.monotonic() - began) * 1000
    return proc, float("nan")


def main(moraine, runs=5):
    desktop = Desktop()
    starts, again, memory, private, others = [], [], [], [], 0
    try:
        for i in range(runs):
            data = desktop.data_dir("run-%d" % i)
            proc, ms = launch(moraine, desktop.env(data, MOR_REPORT_FIRST_FRAME="1"))
            starts.append(ms)
            time.sleep(5)  # idle, both windows created
            pss, uss = tree_memory_kib(proc.pid)
            memory.append(pss / 1024)
            private.append(uss / 1024)
            others = max(others, other_webkit_processes(proc.pid))
            proc.kill()
            proc.wait()
            # The same folder again: the vault and page storage exist, as on every later start.
            proc, ms = launch(moraine, desktop.env(data, MOR_REPORT_FIRST_FRAME="1"))
            again.append(ms)
            time.sleep(1)
            proc.kill()
            proc.wait()
    finally:
        desktop.close()
    starts.sort()
    again.sort()
    print(json.dumps({
        "cold_start_to_first_frame_ms": {"median": starts[len(starts) // 2], "all": starts},
        "start_on_existing_data_ms": {"median": again[len(again) // 2], "all": again},
        "idle_pss_mib": {"median": sorted(memory)[len(memory) // 2], "all": memory},
        "idle_uss_mib": {"median": sorted(private)[len(private) // 2], "all": private},
        # Non-zero: other WebKit programs shared the libraries' pages and lowered the PSS.
        "other_webkit_processes": others,
        "targets": {"cold_start_ms": 500, "idle_pss_mib": 150},
    }, indent=2))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "build/bin/moraine")
