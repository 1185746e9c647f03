#!/usr/bin/env python3
"""Memory per connected idle terminal, by hand: RSS of brelvane-load and of brelvane-server (every
process of each, shards and workers included; PSS beside it, which counts the pages of the shared
libraries once among the processes instead of once in each) with N terminals connected and heartbeating every
--heartbeat seconds, for each N given; the growth per terminal between the first and the last N;
kernel socket memory from /proc/net/sockstat beside it. Loopback only; each step waits for its
whole fleet to connect (at most --connect-wait seconds, the time it took is printed), then holds
--seconds before it measures.

usage: bench/load/fleet_rss.py BUILD_DIR [--terminals 10000 100000] [--heartbeat 10] [--ramp 5000]
       [--seconds 20]
"""
import argparse
import json
import math
import os
import signal
import subprocess
import time

KEY = "bench key"  # a throwaway key for loopback runs
IMEI = 860000000000000


def tree(pid):
    """pid and every process below it."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    ppid = int(f.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(ppid, []).append(int(entry))
            except OSError:
                pass
    found, todo = [], [pid]
    while todo:
        p = todo.pop()
        found.append(p)
        todo.extend(children.get(p, []))
    return found


def summed_kb(pids, path, field):
    """The field's kB over the processes, from /proc/PID/<path>."""
    total = 0
    for p in pids:
        try:
            with open(f"/proc/{p}/{path}") as f:
                for line in f:
                    if line.startswith(field):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def rss_kb(pids):
    return summed_kb(pids, "status", "VmRSS:")


def pss_kb(pids):
    return summed_kb(pids, "smaps_rollup", "Pss:")


def established(port):
    """Client ends of established connections to port, from /proc/net/tcp."""
    suffix = f":{port:04X}"
    count = 0
    with open("/proc/net/tcp") as f:
        next(f)
        for line in f:
            fields = line.split(None, 4)
            if fields[3] == "01" and fields[2].endswith(suffix):
                count += 1
    return count


def sockstat():
    with open("/proc/net/sockstat") as f:
        return " | ".join(line.strip() for line in f if line.startswith(("sockets", "TCP")))


def step(build, n, a):
    env = {**os.environ, "BRELVANE_KEY": KEY}
    server = subprocess.Popen([f"{build}/apps/server/brelvane-server", "--port", "0", "--threads", "1",
                               "--workers", "0", "--connections", str(n), "--idle-timeout", "0"],
                              stdout=subprocess.PIPE, text=True, env=env)
    port = int(server.stdout.readline().rsplit(":", 1)[1])
    with open("/proc/sys/net/ipv4/ip_local_port_range") as f:
        first, last = map(int, f.read().split())
    quick = (last - first + 1) // 2  # one parity: what connects get quickly, as brelvane-load plans
    addresses = math.ceil(n / quick)
    extra = ["--source-addresses", f"127.0.0.2-127.0.0.{1 + min(addresses, 254)}"] if addresses > 1 else []
    argv = [f"{build}/apps/load/brelvane-load", "--port", str(port), "--terminals", str(n), "--imei-start",
            str(IMEI), "--heartbeat", str(a.heartbeat), "--ramp", str(a.ramp), "--threads", "1",
            "--report", f"/tmp/brelvane_rss_{n}.json", *extra]
    started = time.monotonic()
    load = subprocess.Popen(argv, env=env, stderr=subprocess.PIPE, text=True)
    # The whole fleet's connect time: until every terminal's connection is established, bounded.
    connected = 0
    while time.monotonic() - started < a.connect_wait:
        connected = established(port)
        if connected >= n:
            break
        time.sleep(1)
    connect_s = round(time.monotonic() - started, 1)
    time.sleep(a.seconds)
    row = {"terminals": n, "connected_when_measured": established(port), "connect_s": connect_s, "load_rss_kb": rss_kb(tree(load.pid)), "load_pss_kb": pss_kb(tree(load.pid)),
           "load_processes": len(tree(load.pid)),
           "server_rss_kb": rss_kb(tree(server.pid)), "server_pss_kb": pss_kb(tree(server.pid)),
           "server_processes": len(tree(server.pid)),
           "sockstat": sockstat(), "argv": " ".join(argv)}
    load.send_signal(signal.SIGINT)
    err = load.communicate(timeout=120)[1]
    row["load_summary"] = err.strip().splitlines()[-1]
    row["seconds"] = round(time.monotonic() - started, 1)
    server.send_signal(signal.SIGINT)
    row["server_summary"] = server.communicate(timeout=120)[0].strip().splitlines()[-2:]
    return row


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--terminals", type=int, nargs="+", default=[10000, 100000])
    parser.add_argument("--heartbeat", type=float, default=10)
    parser.add_argument("--ramp", type=float, default=5000)
    parser.add_argument("--seconds", type=float, default=20, help="held after the fleet is in")
    parser.add_argument("--connect-wait", type=float, default=180, help="most seconds to wait for it")
    a = parser.parse_args()
    build = os.path.abspath(a.build)
    print("load average before:", os.getloadavg(), flush=True)
    rows = []
    for n in a.terminals:
        rows.append(step(build, n, a))
        print(json.dumps(rows[-1]), flush=True)
    first, last = rows[0], rows[-1]
    if last["terminals"] > first["terminals"]:
        span = last["connected_when_measured"] - first["connected_when_measured"]
        for side in ("load", "server"):
            per = (last[f"{side}_rss_kb"] - first[f"{side}_rss_kb"]) * 1024 / span
            pss = (last[f"{side}_pss_kb"] - first[f"{side}_pss_kb"]) * 1024 / span
            print(f"{side}: RSS growth {per:.0f} bytes per connected terminal (PSS {pss:.0f}) between "
                  f"{first['connected_when_measured']} and {last['connected_when_measured']} connected, "
                  f"{first[f'{side}_processes']} and {last[f'{side}_processes']} processes")
    print("load average after:", os.getloadavg(), flush=True)


if __name__ == "__main__":
    main()
