#!/usr/bin/env python3
"""brelvane-load beside the asyncio peer, same server, same machine, same run (by hand, not a test).

Four measurements, each bounded in time and on loopback only:
  cpu       1,000 terminals in a closed loop (one frame in flight each) for --seconds: client CPU
            seconds (user + system, from wait4) per 100,000 frames, for both tools.
  capacity  heartbeats at 1 Hz for 15 s, more terminals each step: the most terminals each tool
            holds with the p99 lateness of its sends under 100 ms.
  soak      10,000 terminals of brelvane-load at 1 Hz for 60 s: errors and peak RSS.
  peak      1,000 terminals of brelvane-load in a closed loop on every core: round trips per second.

usage: bench/load/run_bench.py BUILD_DIR [--quick]
"""
import json
import os
import re
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
KEY = "bench key"  # a throwaway key for loopback runs
IMEI = 860000000000000


def start_server(build):
    server = subprocess.Popen([f"{build}/apps/server/brelvane-server", "--port", "0", "--threads", "1"],
                              stdout=subprocess.PIPE, text=True, env={**os.environ, "BRELVANE_KEY": KEY})
    port = int(server.stdout.readline().rsplit(":", 1)[1])
    return server, port


def run_measured(argv):
    env = {**os.environ, "BRELVANE_KEY": KEY}
    out_path, err_path = "/tmp/brelvane_bench_out", "/tmp/brelvane_bench_err"
    with open(out_path, "w") as out, open(err_path, "w") as err:
        pid = os.posix_spawn(argv[0], argv, env, file_actions=[
            (os.POSIX_SPAWN_DUP2, out.fileno(), 1), (os.POSIX_SPAWN_DUP2, err.fileno(), 2)])
        _, status, usage = os.wait4(pid, 0)
    with open(out_path) as out, open(err_path) as err:
        return out.read(), err.read(), (usage.ru_utime, usage.ru_stime), usage.ru_maxrss / 1024


def load(build, port, terminals, seconds, *extra, threads=1):
    argv = [f"{build}/apps/load/brelvane-load", "--port", str(port), "--terminals", str(terminals),
            "--imei-start", str(IMEI), "--duration", str(seconds), "--threads", str(threads),
            "--report", "/tmp/brelvane_bench_report.json", *extra]
    _, err, (user, system), rss = run_measured(argv)
    with open("/tmp/brelvane_bench_report.json") as f:
        report = json.load(f)
    late = re.search(r"heartbeat lateness p50 ([\d.]+) ms p99 ([\d.]+) ms", err)
    errors = sum(report["errors"].values())
    return {"tool": "brelvane-load", "terminals": terminals, "connected": report["terminals"]["connected"],
            "sent": report["frames_sent"], "received": report["frames_received"], "errors": errors,
            "cpu_s": round(user + system, 2), "user_s": round(user, 2), "system_s": round(system, 2), "rss_mb": round(rss, 1), "rtt_p99_ms": report["rtt_ms"]["p99"],
            "lateness_p99_ms": float(late.group(2)) if late else None, "argv": " ".join(argv)}


def peer(port, terminals, seconds, *extra):
    argv = [sys.executable, f"{HERE}/asyncio_peer.py", "--port", str(port), "--terminals", str(terminals),
            "--duration", str(seconds), *extra]
    out, _, (user, system), rss = run_measured(argv)
    r = json.loads(out.strip().splitlines()[-1])
    return {"tool": "asyncio peer", "terminals": terminals, "connected": r["connected"], "sent": r["frames_sent"],
            "received": r["frames_received"], "errors": r["errors"] + r["bad_check"],
            "cpu_s": round(user + system, 2), "user_s": round(user, 2), "system_s": round(system, 2),
            "rss_mb": round(rss, 1), "rtt_p99_ms": r["rtt_p99_ms"], "lateness_p99_ms": r["lateness_p99_ms"],
            "argv": " ".join(argv)}


def per_100k(row, key="cpu_s"):
    return round(row[key] / max(1, row["sent"]) * 100_000, 3)


def main():
    print("load average before:", os.getloadavg(), flush=True)
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/default")
    quick = "--quick" in sys.argv
    server, port = start_server(build)
    results = {}
    try:
        secs = 5 if quick else 10
        cpu = [load(build, port, 1000, secs, "--in-flight"), peer(port, 1000, secs, "--in-flight")]
        for row in cpu:
            row["cpu_s_per_100k_frames"] = per_100k(row)
            row["user_s_per_100k_frames"] = per_100k(row, "user_s")
            row["system_s_per_100k_frames"] = per_100k(row, "system_s")
            row["round_trips_per_s"] = round(row["received"] / secs)
        results["cpu"] = cpu
        print("cpu", json.dumps(cpu, indent=1), flush=True)
        # Most of a round trip on loopback is the kernel's TCP path, the same for both tools, so the
        # user-space share is printed apart from the total.
        ours, theirs = cpu
        for key in ("cpu_s", "user_s", "system_s"):
            name = key.replace("_s", "")
            print(f"cpu per 100,000 frames, {name}: brelvane-load {per_100k(ours, key)} s, asyncio peer "
                  f"{per_100k(theirs, key)} s, ratio {per_100k(theirs, key) / max(1e-9, per_100k(ours, key)):.1f}x",
                  flush=True)

        capacity = []
        ladders = {"brelvane-load": [2000, 5000, 10000, 12500, 15000, 20000],
                   "asyncio peer": [1000, 2000, 4000, 8000, 10000, 12500, 15000]}
        if quick:
            ladders = {"brelvane-load": [500, 1000], "asyncio peer": [500, 1000]}
        for tool, steps in ladders.items():
            for n in steps:
                extra = ("--heartbeat", "1", "--ramp", "2000")
                row = load(build, port, n, 15, *extra) if tool == "brelvane-load" else peer(port, n, 15, *extra)
                capacity.append(row)
                print("capacity", json.dumps(row), flush=True)
                if row["errors"] or row["connected"] < n or (row["lateness_p99_ms"] or 0) >= 100:
                    break
        results["capacity"] = capacity

        soak_n, soak_s = (1000, 10) if quick else (10000, 60)
        soak = load(build, port, soak_n, soak_s, "--heartbeat", "1", "--ramp", "2000")
        os.replace("/tmp/brelvane_bench_report.json", "/tmp/brelvane_bench_soak.json")
        results["soak"] = soak
        print("soak", json.dumps(soak), flush=True)

        peak = load(build, port, 1000, secs, "--in-flight", threads=os.cpu_count() or 1)
        peak["round_trips_per_s"] = round(peak["received"] / secs)
        results["peak"] = peak
        print("peak", json.dumps(peak), flush=True)
    finally:
        server.terminate()
        print("server:", server.communicate(timeout=30)[0].strip().splitlines()[-1])
    print("load average after:", os.getloadavg(), flush=True)
    with open("/tmp/brelvane_bench_results.json", "w") as f:
        json.dump(results, f, indent=1)


if __name__ == "__main__":
    main()
