"""One page call's round trip through the real moraine's bridge under Xvfb:
window.__morBridge.invoke from the page to the command and back, for a cheap
command (app_environment) and for a reply of thirteen members (settings_get),
measured in the page one call after another. The page's clock ticks in whole
milliseconds, so each sample is the mean of a block of fifty calls in a row.
In the same run, bare_webkit_page (beside moraine in build/bin) times a bare
script message with reply the same way, once answered at once on the main loop
and once after a hop to another thread and back (the path every command takes);
the ratios set the bridge against the first. The calls are timed once the
start-up has settled, as the desktop benchmark measures idle memory. moraine
runs under WebDriver here, so without the web process's sandbox; the bare page
keeps it.
Run: python3 bench/bridge_bench.py build/bin/moraine
It runs itself again inside a session bus of its own, as the desktop benchmark
does, with everything but its JSON on standard error: it prints one JSON object
on standard output and nothing else there; never fails on a target."""
import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "app", "shell", "smoke"))
from desktop import Desktop, free_display  # noqa: E402
from webdriver import Driver  # noqa: E402
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_bench import run_in_own_session  # noqa: E402

WARM_UP = 200
BLOCKS = 200
BLOCK = 50
SETTLE_S = 5

# Blocks of calls one after another, each block timed from the first invoke to the last settled
# promise; gives the sorted mean times of a call in microseconds.
ROUND_TRIPS = """
const [cmd, warmUp, blocks, block, done] = arguments;
(async () => {
  for (let i = 0; i < warmUp; i++) await window.__morBridge.invoke(cmd, {});
  const times = [];
  for (let b = 0; b < blocks; b++) {
    const began = performance.now();
    for (let i = 0; i < block; i++) await window.__morBridge.invoke(cmd, {});
    times.push(((performance.now() - began) * 1000) / block);
  }
  done(times.sort((a, b) => a - b));
})().catch((e) => done(String(e)));
"""


def percentile(sorted_times, p):
    return round(sorted_times[min(len(sorted_times) - 1, int(len(sorted_times) * p))], 1)


def bare_round_trips(desktop, moraine, hop):
    """Sorted mean times of a bare script message with reply, from the bare page itself."""
    bare = os.path.join(os.path.dirname(os.path.abspath(moraine)), "bare_webkit_page")
    env = desktop.env(desktop.data_dir("bare-hop" if hop else "bare"))
    env.pop("BARE_HOP", None)
    if hop:
        env["BARE_HOP"] = "1"
    done = subprocess.run([bare, env["MOR_DATA_DIR"], "--round-trips", str(BLOCKS)], env=env,
                          capture_output=True, text=True, timeout=300)
    lines = [line for line in done.stdout.splitlines() if line.startswith("[")]
    if not lines:
        raise RuntimeError("bare_webkit_page printed no times: %s" % done.stderr[-400:])
    return json.loads(lines[-1])


def main(moraine):
    out = os.fdopen(int(os.environ["MOR_BENCH_JSON_FD"]), "w")
    sys.stdout = sys.stderr
    desktop = Desktop(display=free_display())
    result = {}
    try:
        for name, hop in (("bare_script_message", False), ("bare_script_message_through_a_thread", True)):
            times = bare_round_trips(desktop, moraine, hop)
            result[name] = {"p50_us": percentile(times, 0.5), "p99_us": percentile(times, 0.99), "calls": BLOCKS * BLOCK}
        driver = Driver(desktop.env(desktop.data_dir("bridge")))
        try:
            driver.start(moraine)
            driver.wait_for("return document.readyState === 'complete' && !!window.__morBridge")
            # The state is registered once setup is done: wait for the first answer.
            driver.first_answer("vault_info")
            # The start-up is not over at the first answer: the capture page loads after the
            # first frame and the Markdown renderer when the page is idle. Calls timed during it
            # measure the start, not the bridge: the first command timed took up to twice as long.
            time.sleep(SETTLE_S)
            for cmd in ("app_environment", "settings_get"):
                times = driver.async_script(ROUND_TRIPS, cmd, WARM_UP, BLOCKS, BLOCK)
                if isinstance(times, str):
                    raise RuntimeError("%s: %s" % (cmd, times))
                result[cmd] = {"p50_us": percentile(times, 0.5), "p99_us": percentile(times, 0.99), "calls": BLOCKS * BLOCK}
            driver.stop()
        finally:
            driver.close()
    finally:
        desktop.close()
    bare = result["bare_script_message"]["p50_us"]
    ratios = {cmd: round(result[cmd]["p50_us"] / bare, 2) for cmd in ("app_environment", "settings_get")}
    out.write(json.dumps({"bridge_round_trip": result, "p50_ratio_to_bare": ratios, "target_ratio": 2.0}, indent=2)
              + "\n")
    out.flush()


if __name__ == "__main__":
    if "MOR_BENCH_JSON_FD" not in os.environ:
        sys.exit(run_in_own_session(__file__))
    main(sys.argv[1] if len(sys.argv) > 1 else "build/bin/moraine")
