"""A private Secret Service for one smoke test: the repository's
ai/testing/with_test_keyring.sh (a session bus and a gnome-keyring daemon of
their own), kept running while the test needs it; never the user's keyring."""
import os
import subprocess

WRAPPER = os.path.join(os.path.dirname(__file__), "..", "..", "..", "ai", "testing", "with_test_keyring.sh")


class TestKeyring:
    """`address`: the private bus to give the program as DBUS_SESSION_BUS_ADDRESS."""

    def __enter__(self):
        env = dict(os.environ, MOR_TEST_KEYRING_INSIDE="")
        # The inner shell names its bus, then waits for its input to end.
        self.proc = subprocess.Popen(
            [WRAPPER, "sh", "-c", 'printf "%s\\n" "$DBUS_SESSION_BUS_ADDRESS"; exec cat >/dev/null'],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, env=env)
        self.address = self.proc.stdout.readline().strip()
        if not self.address.startswith("unix:"):
            self.__exit__(None, None, None)
            raise RuntimeError("the test keyring did not start")
        return self

    def __exit__(self, *exc):
        self.proc.stdin.close()
        self.proc.stdout.close()
        try:
            self.proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        return False
