#!/usr/bin/env python3
"""A whole fleet held for a while, by hand: brelvane-server --workers 0 and brelvane-load (its own
shards, --source-addresses from 127.0.0.2, as many as the plan of half the ephemeral range per address
needs, or --addresses) on loopback, sampled every --every seconds: the connections (TCP sockets in use
halved, each loopback connection being two; counted exactly with ss when the fleet is in and near the
end, for fleets up to --exact-up-to), RSS and CPU of every process of each tool, /proc/net/sockstat, the kernel's slab memory and the
conntrack table. Prints one JSON line per sample and a last one with both summaries; the load tool's
report goes to --report. Stops the run early (Ctrl+C to the load tool, which still writes its report)
when MemAvailable falls under --min-available-gb, or when no connection was added for --stall seconds
before the whole fleet was in.

usage: bench/load/fleet_hold.py BUILD_DIR --terminals N [--heartbeat 10] [--ramp 5000]
       [--duration 330] [--report fleet.json] [--every 10] [--addresses A]
"""
import argparse
import json
import math
import os
import signal
import subprocess
import time

from fleet_rss import IMEI, KEY, rss_kb, sockstat, tree

TICK = os.sysconf("SC_CLK_TCK")


def cpu_s(pids):
    """[user, system] seconds of the processes."""
    user = system = 0
    for p in pids:
        try:
            with open(f"/proc/{p}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            user, system = user + int(fields[11]), system + int(fields[12])
        except OSError:
            pass
    return [round(user / TICK, 1), round(system / TICK, 1)]


def meminfo_kb(field):
    with open("/proc/meminfo") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def conntrack():
    try:
        with open("/proc/sys/net/netfilter/nf_conntrack_count") as f:
            return int(f.read())
    except OSError:
        return None


def tcp_inuse():
    with open("/proc/net/sockstat") as f:
        for line in f:
            if line.startswith("TCP:"):
                return int(line.split()[2])
    return 0


def established_ss(port):
    """Client ends established to port, counted by ss (netlink: cheaper than /proc/net/tcp, and one
    consistent walk)."""
    out = subprocess.run(["ss", "-Htn", "state", "established", f"( dport = :{port} )"],
                         capture_output=True, text=True).stdout
    return out.count("\n")


def sample(started, port, load, server, base, exact):
    lp, sp = tree(load.pid), tree(server.pid)
    pairs = (tcp_inuse() - base) // 2  # each loopback connection is two sockets in use
    return {"t": round(time.monotonic() - started, 1), "connections": pairs,
            **({"established": established_ss(port)} if exact else {}),
            "load_processes": len(lp), "load_rss_kb": rss_kb(lp), "load_cpu_s": cpu_s(lp),
            "load_rss_kb_each": [rss_kb([p]) for p in lp],
            "server_processes": len(sp), "server_rss_kb": rss_kb(sp), "server_cpu_s": cpu_s(sp),
            "server_rss_kb_each": [rss_kb([p]) for p in sp],
            "sockstat": sockstat(), "slab_kb": meminfo_kb("Slab"), "available_kb": meminfo_kb("MemAvailable"),
            "conntrack": conntrack(), "loadavg": os.getloadavg()[0]}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--terminals", type=int, required=True)
    parser.add_argument("--heartbeat", type=float, default=10)
    parser.add_argument("--ramp", type=float, default=5000)
    parser.add_argument("--duration", type=float, default=330, help="of the load tool's run, ramp included")
    parser.add_argument("--report", default="/tmp/brelvane_fleet.json")
    parser.add_argument("--every", type=float, default=10)
    parser.add_argument("--addresses", type=int, help="source addresses from 127.0.0.2 (default: as few as the "
                        "plan of half the ephemeral range per address needs)")
    parser.add_argument("--min-available-gb", type=float, default=3)
    parser.add_argument("--stall", type=float, default=60)
    parser.add_argument("--exact-up-to", type=int, default=200000,
                        help="count the established connections with ss only for fleets up to this size")
    a = parser.parse_args()
    build, n = os.path.abspath(a.build), a.terminals
    env = {**os.environ, "BRELVANE_KEY": KEY}
    print(json.dumps({"before": {"sockstat": sockstat(), "slab_kb": meminfo_kb("Slab"),
                                 "available_kb": meminfo_kb("MemAvailable"), "conntrack": conntrack(),
                                 "loadavg": os.getloadavg()}}), flush=True)
    server = subprocess.Popen([f"{build}/apps/server/brelvane-server", "--port", "0", "--threads", "1",
                               "--workers", "0", "--connections", str(n)],
                              stdout=subprocess.PIPE, text=True, env=env)
    port = int(server.stdout.readline().rsplit(":", 1)[1])
    base = tcp_inuse()
    with open("/proc/sys/net/ipv4/ip_local_port_range") as f:
        first, last = map(int, f.read().split())
    addresses = a.addresses or math.ceil(n / ((last - first + 1) // 2))
    extra = ["--source-addresses", f"127.0.0.2-127.0.0.{1 + min(addresses, 254)}"] if addresses > 1 else []
    argv = [f"{build}/apps/load/brelvane-load", "--port", str(port), "--terminals", str(n), "--imei-start",
            str(IMEI), "--heartbeat", str(a.heartbeat), "--ramp", str(a.ramp), "--duration", str(a.duration),
            "--report", a.report, *extra]
    print(json.dumps({"argv": " ".join(argv)}), flush=True)
    started = time.monotonic()
    errfile = open(a.report + ".stderr", "w+")
    load = subprocess.Popen(argv, env=env, stderr=errfile, text=True)
    best, best_at, all_in_s, stop_reason, last = 0, started, None, None, started
    while load.poll() is None:
        time.sleep(0.5)
        pairs = (tcp_inuse() - base) // 2
        now = time.monotonic()
        if pairs > best:
            best, best_at = pairs, now
        ending = now - started > a.duration - a.every
        first_all = all_in_s is None and pairs >= n
        if first_all:
            all_in_s = round(now - started, 1)
        if not (first_all or now - last >= a.every):
            continue
        last = now
        # ss walks every socket: at a million connections, on a busy machine, that took over a minute.
        exact = (first_all or ending) and n <= a.exact_up_to
        row = sample(started, port, load, server, base, exact)
        print(json.dumps(row), flush=True)
        if stop_reason is None and load.poll() is None:
            if row["available_kb"] < a.min_available_gb * 1024 * 1024:
                stop_reason = f"MemAvailable under {a.min_available_gb} GB"
            elif all_in_s is None and time.monotonic() - best_at > a.stall:
                stop_reason = f"no connection added for {a.stall} s at {best}"
            if stop_reason:
                print(json.dumps({"stopping": stop_reason}), flush=True)
                load.send_signal(signal.SIGINT)
    load.wait()
    errfile.seek(0)
    err = errfile.read()
    server.send_signal(signal.SIGINT)
    out = server.communicate(timeout=300)[0]
    print(json.dumps({"all_established_s": all_in_s, "most_connections": best, "stop": stop_reason,
                      "load_exit": load.returncode, "load_stderr_tail": err.strip().splitlines()[-6:],
                      "server_summary": out.strip().splitlines()[-3:]}), flush=True)


if __name__ == "__main__":
    main()
