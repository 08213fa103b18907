#!/usr/bin/env python3
"""Runs one command against a fresh bundled assistants service, then stops the service.

    with_service.py --service PATH/service.py|LAUNCHER [--expect REGEX]... -- COMMAND [ARG...]

Every "@BASE_URL@" in the command's arguments becomes the service's origin
("http://127.0.0.1:PORT"); OPENAI_API_KEY is set for it. Passes when the command exits 0 and
its standard output matches every --expect (Python regular expressions, searched). The service
gets a temporary data folder, which is removed afterwards; every wait is bounded.
"""

import argparse
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile

START_TIMEOUT = 30
COMMAND_TIMEOUT = 300
STOP_TIMEOUT = 10


def start_service(script, data_dir):
    # A Python script runs with this interpreter; anything else (the installed launcher) as is.
    command = [sys.executable, script] if script.endswith(".py") else [script]
    service = subprocess.Popen(
        command + ["--port", "0", "--host", "127.0.0.1", "--data-dir", data_dir],
        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
        env=dict(os.environ, PYTHONDONTWRITEBYTECODE="1"))
    ready, _, _ = select.select([service.stdout], [], [], START_TIMEOUT)
    line = service.stdout.readline() if ready else ""
    match = re.search(r"listening on (http://\S+)", line)
    if not match:
        stop_service(service)
        sys.exit(f"with_service.py: the service at {script} did not start (said {line!r})")
    return service, match.group(1)


def stop_service(service):
    if service.poll() is None:
        service.send_signal(signal.SIGTERM)
        try:
            service.wait(STOP_TIMEOUT)
        except subprocess.TimeoutExpired:
            service.kill()
            service.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--service", required=True)
    parser.add_argument("--expect", action="append", default=[])
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        sys.exit("with_service.py: no command given")

    data_dir = tempfile.mkdtemp(prefix="ozk_with_service_")
    try:
        service, base_url = start_service(args.service, data_dir)
        try:
            command = [arg.replace("@BASE_URL@", base_url) for arg in command]
            env = dict(os.environ, OPENAI_API_KEY="sk-example")
            try:
                result = subprocess.run(command, env=env, stdout=subprocess.PIPE, text=True,
                                        timeout=COMMAND_TIMEOUT)
            except subprocess.TimeoutExpired:
                sys.exit(f"with_service.py: {command[0]} did not end in {COMMAND_TIMEOUT} s")
        finally:
            stop_service(service)
    finally:
        shutil.rmtree(data_dir, ignore_errors=True)

    sys.stdout.write(result.stdout)
    if result.returncode != 0:
        sys.exit(f"with_service.py: {command[0]} exited {result.returncode}")
    missing = [e for e in args.expect if not re.search(e, result.stdout)]
    if missing:
        sys.exit(f"with_service.py: the output of {command[0]} has no match for {missing}")


if __name__ == "__main__":
    main()
