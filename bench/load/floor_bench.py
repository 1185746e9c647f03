#!/usr/bin/env python3
"""CPU per frame of brelvane-load and brelvane-server beside the floor, in the same run (by hand).

The floor is a bare epoll client and server (floor_client, floor_server) doing the same 28-byte
heartbeats and 24-byte replies, one syscall each way. Four pairings, one after the other, each
--seconds long, on loopback only:
  floor_client  -> floor_server      the floor of both sides
  brelvane-load -> floor_server      the load tool's cost, against the floor's
  floor_client  -> brelvane-server   the server's cost, against the floor's
  brelvane-load -> brelvane-server   the two tools together
Clients are measured by wait4 (the whole process: connect, login, the run), servers by the
utime/stime in /proc/PID/stat before and after each pairing. Figures are microseconds of CPU per
frame the client sent, and their ratio to the floor's.

usage: bench/load/floor_bench.py BUILD_DIR [--terminals 1000] [--rate 10] [--seconds 20]
"""
import argparse
import json
import os
import subprocess
import sys

KEY = "bench key"  # a throwaway key for loopback runs
IMEI = 860000000000000
TICK = os.sysconf("SC_CLK_TCK")


def server_cpu(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) / TICK, int(fields[12]) / TICK  # utime, stime


def start(argv):
    server = subprocess.Popen(argv, stdout=subprocess.PIPE, text=True, env={**os.environ, "BRELVANE_KEY": KEY})
    port = int(server.stdout.readline().rsplit(":", 1)[1])
    return server, port


def measured(argv):
    env = {**os.environ, "BRELVANE_KEY": KEY}
    with open("/tmp/brelvane_floor_out", "w") as out, open("/tmp/brelvane_floor_err", "w") as err:
        pid = os.posix_spawn(argv[0], argv, env, file_actions=[
            (os.POSIX_SPAWN_DUP2, out.fileno(), 1), (os.POSIX_SPAWN_DUP2, err.fileno(), 2)])
        _, status, usage = os.wait4(pid, 0)
    with open("/tmp/brelvane_floor_out") as out:
        return out.read(), usage.ru_utime, usage.ru_stime, usage.ru_maxrss


def client(build, tool, port, a):
    if tool == "floor_client":
        argv = [f"{build}/bench/load/floor_client", "--port", str(port), "--terminals", str(a.terminals),
                "--rate", str(a.rate), "--duration", str(a.seconds), "--imei-start", str(IMEI)]
        out, user, system, rss = measured(argv)
        r = json.loads(out.strip().splitlines()[-1])
        sent, received, errors, p99 = r["frames_sent"], r["frames_received"], r["errors"], r["rtt_p99_ms"]
    else:
        argv = [f"{build}/apps/load/brelvane-load", "--port", str(port), "--terminals", str(a.terminals),
                "--imei-start", str(IMEI), "--heartbeat", str(1 / a.rate), "--duration", str(a.seconds),
                "--threads", "1", "--report", "/tmp/brelvane_floor_report.json"]
        _, user, system, rss = measured(argv)
        with open("/tmp/brelvane_floor_report.json") as f:
            r = json.load(f)
        sent, received, errors, p99 = (r["frames_sent"], r["frames_received"], sum(r["errors"].values()),
                                       r["rtt_ms"]["p99"])
    return {"argv": " ".join(argv), "sent": sent, "received": received, "errors": errors, "rtt_p99_ms": p99,
            "user_s": user, "system_s": system, "rss_kb": rss}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--terminals", type=int, default=1000)
    parser.add_argument("--rate", type=float, default=10)
    parser.add_argument("--seconds", type=float, default=20)
    a = parser.parse_args()
    build = os.path.abspath(a.build)
    print("load average before:", os.getloadavg(), flush=True)
    rows = []
    servers = {"floor_server": [f"{build}/bench/load/floor_server", "--port", "0"],
               "brelvane-server": [f"{build}/apps/server/brelvane-server", "--port", "0", "--threads", "1"]}
    for server_name, server_argv in servers.items():
        server, port = start(server_argv)
        try:
            for tool in ("floor_client", "brelvane-load"):
                before = server_cpu(server.pid)
                row = client(build, tool, port, a)
                after = server_cpu(server.pid)
                row.update(client_tool=tool, server_tool=server_name,
                           server_user_s=after[0] - before[0], server_system_s=after[1] - before[1])
                rows.append(row)
                print(json.dumps(row), flush=True)
        finally:
            server.terminate()
            print(server.communicate(timeout=30)[0].strip().splitlines()[-1], flush=True)

    def us(cpu, frames):
        return cpu / max(1, frames) * 1e6

    floor = rows[0]
    floor_client_us = us(floor["user_s"] + floor["system_s"], floor["sent"])
    floor_server_us = us(floor["server_user_s"] + floor["server_system_s"], floor["sent"])
    print(f"\n{a.terminals} terminals x {a.rate:g} Hz for {a.seconds:g} s; microseconds of CPU per frame "
          f"(user + system), ratio to the floor's")
    for r in rows:
        c = us(r["user_s"] + r["system_s"], r["sent"])
        s = us(r["server_user_s"] + r["server_system_s"], r["sent"])
        print(f"  {r['client_tool']:>13} -> {r['server_tool']:<15} client {c:6.2f} "
              f"({us(r['user_s'], r['sent']):.2f} + {us(r['system_s'], r['sent']):.2f}) {c / floor_client_us:4.2f}x"
              f"   server {s:6.2f} ({us(r['server_user_s'], r['sent']):.2f} + "
              f"{us(r['server_system_s'], r['sent']):.2f}) {s / floor_server_us:4.2f}x"
              f"   frames {r['sent']} errors {r['errors']} rtt p99 {r['rtt_p99_ms']} ms")
    print("load average after:", os.getloadavg(), flush=True)


if __name__ == "__main__":
    sys.exit(main())
