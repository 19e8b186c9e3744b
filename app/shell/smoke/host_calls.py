"""Calls of the command host on a data folder, for tests and benchmarks that seed a vault."""
import json
import os
import subprocess


def _env(data_dir):
    return {"PATH": os.environ.get("PATH", ""), "HOME": data_dir}


def make_vault(host, data_dir):
    """A migrated vault made by the command host, so tests can edit it with SQL."""
    subprocess.run([host, "--data-dir", data_dir], input="", text=True, check=True, env=_env(data_dir),
                   capture_output=True)
    return os.path.join(data_dir, "vault", "moraine.db")


def host_replies(host, data_dir, calls):
    """The command host's reply to each (command, arguments) call, as it wrote them, in call order."""
    lines = "".join(json.dumps({"id": i, "cmd": cmd, "args": args}) + "\n" for i, (cmd, args) in enumerate(calls))
    out = subprocess.run([host, "--data-dir", data_dir], input=lines, text=True, check=True, capture_output=True,
                         env=_env(data_dir)).stdout
    replies = {}
    for line in out.splitlines():
        reply = json.loads(line)
        if "id" in reply:
            replies[reply["id"]] = reply
    return [replies[i]["ok"] for i in range(len(calls))]
