#!/usr/bin/env python3
"""The reference point for brelvane-load: a terminal simulator in the usual asyncio style.

One asyncio.Protocol per device, call_later timers for its heartbeats, each frame's check made
with hashlib's MD5, each reply's check verified the same way. It logs in, then sends a heartbeat
every --heartbeat seconds (or, with --in-flight, the next one as soon as the last is answered),
and at the end prints one JSON line: frames sent and received, errors, RTT and heartbeat-lateness
percentiles. Loopback only: the host is refused unless it is in 127.0.0.0/8.
"""
import argparse
import asyncio
import hashlib
import ipaddress
import json
import os
import struct
import sys
import time

MAGIC = 0x9FF9
LOGIN, HEARTBEAT = 1, 3
LOGIN_PARAM = 0x01020304


def key_text(key: str) -> bytes:
    """32 upper-case hex digits of MD5 over the key; 32 zero bytes for an empty key."""
    if not key:
        return bytes(32)
    return hashlib.md5(key.encode()).hexdigest().upper().encode()


def frame(msg_type: int, param: int, body: bytes, kt: bytes) -> bytes:
    head = struct.pack("<HHIII", MAGIC, msg_type, len(body), 0, param) + body
    return head + hashlib.md5(head + kt).digest()[:4]


def percentile(sorted_values, q):
    if not sorted_values:
        return 0.0
    rank = max(1, min(len(sorted_values), int(-(-q * len(sorted_values) // 1))))
    return sorted_values[rank - 1]


class Stats:
    def __init__(self):
        self.sent = self.received = self.bad_check = self.errors = 0
        self.connected = 0
        self.rtt = []
        self.lateness = []


class Device(asyncio.Protocol):
    def __init__(self, imei, kt, heartbeat, in_flight, stats):
        self.imei, self.kt, self.heartbeat, self.in_flight, self.stats = imei, kt, heartbeat, in_flight, stats
        self.login = frame(LOGIN, LOGIN_PARAM, struct.pack("<q", imei), kt)
        self.beat = frame(HEARTBEAT, 0, struct.pack("<H", 0x0440), kt)
        self.buffer = bytearray()
        self.sent_at = []  # send times of frames waiting for their reply
        self.timer = None
        self.due = 0.0

    def connection_made(self, transport):
        self.transport = transport
        self.stats.connected += 1
        self.send(self.login)
        if not self.in_flight and self.heartbeat:
            loop = asyncio.get_running_loop()
            self.due = loop.time() + self.heartbeat
            self.timer = loop.call_at(self.due, self.on_timer)

    def send(self, data):
        self.sent_at.append(time.monotonic())
        self.transport.write(data)
        self.stats.sent += 1

    def on_timer(self):
        loop = asyncio.get_running_loop()
        now = loop.time()
        self.stats.lateness.append(max(0.0, now - self.due))
        self.send(self.beat)
        self.due += self.heartbeat
        if self.due <= now:
            self.due = now + self.heartbeat
        self.timer = loop.call_at(self.due, self.on_timer)

    def data_received(self, data):
        self.buffer += data
        while len(self.buffer) >= 20:
            if self.buffer[0] != 0xF9 or self.buffer[1] != 0x9F:
                del self.buffer[0]
                continue
            length = struct.unpack_from("<I", self.buffer, 4)[0]
            size = 20 + length
            if len(self.buffer) < size:
                break
            reply = bytes(self.buffer[:size])
            del self.buffer[:size]
            self.stats.received += 1
            if hashlib.md5(reply[:-4] + self.kt).digest()[:4] != reply[-4:]:
                self.stats.bad_check += 1
            if self.sent_at:
                self.stats.rtt.append(time.monotonic() - self.sent_at.pop(0))
            if self.in_flight:
                self.send(self.beat)

    def connection_lost(self, exc):
        self.stats.connected -= 1
        if self.timer:
            self.timer.cancel()

    def stop(self):
        if self.timer:
            self.timer.cancel()
        self.transport.close()


async def run(args):
    loop = asyncio.get_running_loop()
    stats = Stats()
    kt = key_text(os.environ.get("BRELVANE_KEY", ""))
    devices = []
    start = loop.time()

    async def connect(i):
        if args.ramp:
            await asyncio.sleep(i / args.ramp)
        try:
            _, device = await loop.create_connection(
                lambda: Device(args.imei_start + i, kt, args.heartbeat, args.in_flight, stats),
                args.host, args.port)
            devices.append(device)
        except OSError:
            stats.errors += 1

    await asyncio.gather(*(connect(i) for i in range(args.terminals)))
    await asyncio.sleep(max(0.0, start + args.duration - loop.time()))
    for device in devices:
        device.stop()
    await asyncio.sleep(0.1)
    rtt, late = sorted(stats.rtt), sorted(stats.lateness)
    ms = lambda v: round(v * 1000, 3)
    print(json.dumps({
        "terminals": args.terminals, "connected": len(devices), "frames_sent": stats.sent,
        "frames_received": stats.received, "errors": stats.errors, "bad_check": stats.bad_check,
        "rtt_p50_ms": ms(percentile(rtt, 0.5)), "rtt_p99_ms": ms(percentile(rtt, 0.99)),
        "lateness_p50_ms": ms(percentile(late, 0.5)), "lateness_p99_ms": ms(percentile(late, 0.99)),
        "lateness_max_ms": ms(late[-1] if late else 0.0)}))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--terminals", type=int, required=True)
    parser.add_argument("--imei-start", type=int, default=860000000000000)
    parser.add_argument("--heartbeat", type=float, default=0)
    parser.add_argument("--in-flight", action="store_true")
    parser.add_argument("--ramp", type=float, default=0)
    parser.add_argument("--duration", type=float, required=True)
    args = parser.parse_args()
    if not ipaddress.ip_address(args.host).is_loopback:
        sys.exit("asyncio_peer: loopback only")
    import resource
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    asyncio.run(run(args))


if __name__ == "__main__":
    main()
