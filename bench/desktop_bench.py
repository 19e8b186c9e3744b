"""Start-up and memory of the real moraine under Xvfb: time from launch to the
frame that shows the main page's first view (the page says so in its second
animation frame after it is committed; the bare page likewise once its text is
in the document), the program not running: with a new data folder each run,
and with the data folder an earlier start left; and the
idle memory (PSS, USS and private dirty) of the whole process tree with both
windows created, 5 s after start and again at 30 s, settled; with --main-only, the program starts without the capture
window, for a figure to set against one bare page. Each run starts
bare_webkit_page (beside moraine in build/bin) the same way too: a bare WebKitGTK
program with the same data folder, sandbox, scheme and windows and nothing of
ours; the ratios set moraine against it in the same run. Each run also starts it with
the library floor page (library_floor_page.tsx: React and the dock library drawing a
view of the first view's shape, nothing of ours), for how much of moraine's figures
those two libraries take by themselves.
Run: python3 bench/desktop_bench.py [--main-only] build/bin/moraine
It runs itself again inside a session bus of its own (dbus-run-session), so
that the services the bus starts print nowhere but standard error, and prints
one JSON object on standard output and nothing else there, also when started
under another dbus-run-session; never fails on a target. Xvfb runs on a display of
its own, the first from :90 on that nothing holds; a start that shows no first frame
within FIRST_FRAME_LIMIT_S is killed and ends the benchmark with a line saying so
(exit code 1, no JSON)."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "app", "shell", "smoke"))
from desktop import Desktop, free_display  # noqa: E402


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
    """PSS, USS (private pages only) and private dirty pages of the whole tree.
    PSS shares the libraries' pages with every other process mapping them, so
    it drops while other WebKit programs run; USS falls too once another
    program maps a library page this one alone had; private dirty pages are
    this program's own writes whatever else runs."""
    pss = uss = dirty = 0
    for p in process_tree(pid):
        try:
            with open("/proc/%d/smaps_rollup" % p) as f:
                for line in f:
                    if line.startswith("Pss:"):
                        pss += int(line.split()[1])
                    elif line.startswith(("Private_Clean:", "Private_Dirty:")):
                        uss += int(line.split()[1])
                        if line.startswith("Private_Dirty:"):
                            dirty += int(line.split()[1])
        except OSError:
            pass
    return pss, uss, dirty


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


# A start that shows no first frame in this long is ended and left out.
FIRST_FRAME_LIMIT_S = 60


class NoFirstFrame(RuntimeError):
    pass


def launch(command, env, limit_s=FIRST_FRAME_LIMIT_S):
    """Starts a program; gives the process and the milliseconds to its first frame. Its standard
    error is read on a thread of its own to the end, passed on to ours after the first frame;
    without a first frame within `limit_s` (or when the program ends first) it is killed and
    NoFirstFrame raised with a line that says so."""
    began = time.monotonic()
    proc = subprocess.Popen(command, env=env, stderr=subprocess.PIPE, stdout=sys.stderr, text=True)
    first = threading.Event()

    def read():
        for line in proc.stderr:
            if not first.is_set() and "first frame" in line:
                first.set()
            sys.stderr.write(line)
        first.set()  # the program ended: stop waiting

    threading.Thread(target=read, daemon=True).start()
    ended_early = not first.wait(limit_s) or proc.poll() is not None
    if ended_early:
        why = "it ended with code %d" % proc.returncode if proc.poll() is not None else "killed"
        proc.kill()
        proc.wait()
        raise NoFirstFrame("%s showed no first frame within %d s (%s); the run is ended"
                           % (os.path.basename(command[0]), limit_s, why))
    return proc, (time.monotonic() - began) * 1000


# Memory is read 5 s after the first frame (the windows made, the pages loaded) and
# again here, when the page's start-up garbage has been collected.
SETTLE_SECONDS = 30


def median(values):
    return sorted(values)[len(values) // 2]


def run_in_own_session(script=__file__):
    """Runs `script` (this one unless told) again under dbus-run-session with its standard output
    on standard error; the JSON comes back through a pipe of its own."""
    read_fd, write_fd = os.pipe()
    env = dict(os.environ, MOR_BENCH_JSON_FD=str(write_fd))
    child = subprocess.Popen(["dbus-run-session", "--", sys.executable, os.path.abspath(script), *sys.argv[1:]],
                             env=env, pass_fds=(write_fd,), stdout=sys.stderr)
    os.close(write_fd)
    with os.fdopen(read_fd) as f:
        text = f.read()
    child.wait()
    sys.stdout.write(text)
    return child.returncode


class YardstickRuns:
    """The runs of bare_webkit_page with one page: its first frames and its memory 5 s after
    start and once settled, each with a new data folder."""

    def __init__(self):
        self.starts, self.memory, self.dirty, self.settled = [], [], [], []

    def run(self, desktop, name, command, env):
        data = desktop.data_dir(name)
        proc, ms = launch(command[:1] + [data] + command[1:], desktop.env(data, **env))
        self.starts.append(ms)
        time.sleep(5)
        pss, _, private_dirty = tree_memory_kib(proc.pid)
        self.memory.append(pss / 1024)
        self.dirty.append(private_dirty / 1024)
        time.sleep(SETTLE_SECONDS - 5)
        self.settled.append(tree_memory_kib(proc.pid))
        proc.kill()
        proc.wait()

    def figures(self):
        return {
            "cold_start_to_first_frame_ms": {"median": median(self.starts), "all": self.starts},
            "idle_pss_mib": {"median": median(self.memory), "all": self.memory},
            "idle_private_dirty_mib": {"median": median(self.dirty), "all": self.dirty},
            "settled_pss_mib": median([m[0] / 1024 for m in self.settled]),
            "settled_private_dirty_mib": median([m[2] / 1024 for m in self.settled]),
        }

    def ratios(self, starts, memory, dirty, settled):
        """Another program's figures set against these."""
        return {
            "cold_start_to_first_frame": round(median(starts) / median(self.starts), 2),
            "idle_pss": round(median(memory) / median(self.memory), 2),
            "idle_private_dirty": round(median(dirty) / median(self.dirty), 2),
            "settled_pss": round(median([m[0] for m in settled]) / median([m[0] for m in self.settled]), 2),
            "settled_private_dirty": round(median([m[2] for m in settled]) / median([m[2] for m in self.settled]), 2),
        }


def main(moraine, main_only=False, runs=5):
    out = os.fdopen(int(os.environ["MOR_BENCH_JSON_FD"]), "w")
    sys.stdout = sys.stderr
    # Both programs draw without the GL renderer: under Xvfb it runs on a software
    # rasteriser that costs ~0.5 s and ~60 MiB for each and tells nothing of a user's GPU.
    drawing = {"WEBKIT_DISABLE_DMABUF_RENDERER": "1"}
    extra = {"MOR_REPORT_FIRST_FRAME": "1", **drawing}
    if main_only:
        extra["MOR_WITHOUT_CAPTURE_WINDOW"] = "1"
    bare_command = [os.path.join(os.path.dirname(os.path.abspath(moraine)), "bare_webkit_page")]
    if main_only:
        bare_command.append("--main-only")
    floor_dir = tempfile.mkdtemp(prefix="library-floor-")
    subprocess.run(["node", os.path.join(os.path.dirname(os.path.abspath(__file__)), "library_floor_build.mjs"),
                    floor_dir], check=True, stdout=sys.stderr)
    floor_command = bare_command + ["--pages", floor_dir]
    # A program just linked has its file's pages dirty in the page cache until
    # they are written back, and they count as its private dirty memory.
    os.sync()
    desktop = Desktop(display=free_display())
    print("Xvfb on %s" % desktop.display, file=sys.stderr)
    starts, again, memory, private, dirty, others = [], [], [], [], [], 0
    settled = []  # (PSS, USS, private dirty) once the page has settled
    bare, floor = YardstickRuns(), YardstickRuns()
    try:
        for i in range(runs):
            bare.run(desktop, "bare-%d" % i, bare_command, drawing)
            floor.run(desktop, "floor-%d" % i, floor_command, drawing)

            data = desktop.data_dir("run-%d" % i)
            proc, ms = launch([moraine], desktop.env(data, **extra))
            starts.append(ms)
            time.sleep(5)  # idle, the windows created
            pss, uss, private_dirty = tree_memory_kib(proc.pid)
            memory.append(pss / 1024)
            private.append(uss / 1024)
            dirty.append(private_dirty / 1024)
            others = max(others, other_webkit_processes(proc.pid))
            time.sleep(SETTLE_SECONDS - 5)
            settled.append(tree_memory_kib(proc.pid))
            proc.kill()
            proc.wait()
            # The same folder again: the vault and page storage exist, as on every later start.
            proc, ms = launch([moraine], desktop.env(data, **extra))
            again.append(ms)
            time.sleep(1)
            proc.kill()
            proc.wait()
    finally:
        desktop.close()
        shutil.rmtree(floor_dir, ignore_errors=True)
    out.write(json.dumps({
        "windows": "main" if main_only else "main and capture",
        "cold_start_to_first_frame_ms": {"median": median(starts), "all": starts},
        "start_on_existing_data_ms": {"median": median(again), "all": again},
        "idle_pss_mib": {"median": median(memory), "all": memory},
        "idle_uss_mib": {"median": median(private), "all": private},
        "idle_private_dirty_mib": {"median": median(dirty), "all": dirty},
        # Non-zero: other WebKit programs shared the libraries' pages and lowered the PSS and USS.
        "settled_pss_mib": median([m[0] / 1024 for m in settled]),
        "settled_private_dirty_mib": median([m[2] / 1024 for m in settled]),
        "other_webkit_processes": others,
        "bare_page": bare.figures(),
        "library_floor_page": floor.figures(),
        "ratios_to_bare_page": bare.ratios(starts, memory, dirty, settled),
        # What React and the dock library take by themselves, against the same bare page.
        "library_floor_ratios_to_bare_page": bare.ratios(floor.starts, floor.memory, floor.dirty, floor.settled),
        "targets": {"cold_start_ms": 500, "idle_pss_mib": 150, "first_frame_ratio": 1.15, "memory_ratios": 1.2},
    }, indent=2) + "\n")
    out.flush()


if __name__ == "__main__":
    if "MOR_BENCH_JSON_FD" not in os.environ:
        sys.exit(run_in_own_session())
    args = [a for a in sys.argv[1:] if a != "--main-only"]
    try:
        main(args[0] if args else "build/bin/moraine", main_only="--main-only" in sys.argv[1:])
    except NoFirstFrame as stop:
        print("desktop_bench: %s" % stop, file=sys.stderr)
        sys.exit(1)
