"""One page call's round trip through the real moraine's bridge under Xvfb:
window.__morBridge.invoke from the page to the command and back, for a cheap
command (app_environment) and for a reply of thirteen members (settings_get),
measured in the page one call after another. The page's clock ticks in whole
milliseconds, so each sample is the mean of a block of fifty calls in a row.
Run: dbus-run-session -- python3 bench/bridge_bench.py build/bin/moraine
Prints one JSON object; never fails on a target."""
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "app", "shell", "smoke"))
from desktop import Desktop  # noqa: E402
from webdriver import Driver  # noqa: E402

WARM_UP = 200
BLOCKS = 200
BLOCK = 50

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


def main(moraine):
    desktop = Desktop()
    result = {}
    try:
        driver = Driver(desktop.env(desktop.data_dir("bridge")))
        try:
            driver.start(moraine)
            driver.wait_for("return document.readyState === 'complete' && !!window.__morBridge")
            # The state is registered once setup is done: wait for the first answer.
            driver.first_answer("vault_info")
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
    print(json.dumps({"bridge_round_trip": result}, indent=2))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "build/bin/moraine")
