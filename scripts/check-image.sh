#!/usr/bin/env bash
# `make check-image`: the image `make image` built, tried as a cluster would use it. Its settings
# (a non-root user, brelvane-load as the entry point, no key), what it holds (every program of the
# brelvane-tools package answering --help, no window, no Qt, no compiler), then the same load run
# on loopback inside the image and outside it, side by side: brelvane-server with the key from a
# mounted file, brelvane-load with the key from the environment, every terminal logged in on both.
# Containers run with buildah's chroot isolation, which needs no container runtime.
set -euo pipefail
cd "$(dirname "$0")/.."

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
terminals=${CHECK_IMAGE_TERMINALS:-200}
seconds=${CHECK_IMAGE_SECONDS:-5}
build=${PACKAGE_BUILD:-build/release}

fail() {
    echo "check-image: $*" >&2
    exit 1
}

[ -f build/image/name ] || fail "no image built yet: run make image first"
image=$(cat build/image/name)
$sudo buildah inspect --type image "$image" > /dev/null 2>&1 || fail "$image is not in buildah's store"
work=$(mktemp -d)
ctr=""
cleanup() {
    [ -n "$ctr" ] && $sudo buildah rm "$ctr" > /dev/null 2>&1
    $sudo rm -rf "$work"
}
trap cleanup EXIT
echo "== $image  $($sudo buildah images --format '{{.Size}}' "$image")"

# The settings a pod starts from.
$sudo buildah inspect --type image "$image" > "$work/inspect.json"
python3 - "$work/inspect.json" << 'EOF' || fail "the image's settings are wrong"
import json, sys
config = json.load(open(sys.argv[1]))["OCIv1"]["config"]
problems = []
user = config.get("User", "")
if not user.split(":")[0].isdigit() or user.split(":")[0] == "0":
    problems.append(f"user {user!r} is not a numeric non-root uid (runAsNonRoot cannot check it)")
if config.get("Entrypoint") != ["brelvane-load"]:
    problems.append(f"entry point is {config.get('Entrypoint')}, not brelvane-load")
baked = [e.split("=")[0] for e in config.get("Env", []) if e.startswith("BRELVANE_KEY")]
if baked:
    problems.append(f"the image sets {baked[0]}: a key must come from the pod, never the image")
for p in problems:
    print(" ", p, file=sys.stderr)
sys.exit(1 if problems else 0)
EOF
user=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["OCIv1"]["config"]["User"])' "$work/inspect.json")
echo "== user $user, entry point brelvane-load, no key set"

ctr=$($sudo buildah from --pull=never "$image")
in_image() {
    $sudo buildah run --isolation chroot "$@"
}

uid=$(in_image "$ctr" -- id -u)
[ "$uid" != 0 ] || fail "commands in the image run as root"

# Every program the package put in the image, as a user calls it.
mapfile -t programs < <(in_image "$ctr" -- dpkg-query -L brelvane-tools | grep '^/usr/bin/' | xargs -n1 basename)
for needed in brelvane-load brelvane-server brelvane-cli brelvane-probe; do
    [[ " ${programs[*]} " == *" $needed "* ]] || fail "$needed is not in the image"
done
for p in "${programs[@]}"; do
    out=$(in_image "$ctr" -- "$p" --help 2>&1) || fail "$p --help failed in the image: $out"
    grep -q -- --help <<< "$out" || fail "$p --help printed no options in the image"
done
echo "== in the image as uid $uid: ${programs[*]} answer --help"

# Small means the tools and their libraries: no window, no Qt, no compiler.
# shellcheck disable=SC2016 # dpkg-query's field, not the shell's
in_image "$ctr" -- dpkg-query -W -f '${Package}\n' > "$work/packages"
unwanted=$(grep -E '^(brelvane|libqt.*|qt6-.*|gcc(-[0-9]+)?|g\+\+(-[0-9]+)?|cpp(-[0-9]+)?|clang.*|libx11-.*)$' "$work/packages" || true)
[ -z "$unwanted" ] || fail "the image holds packages it must not: ${unwanted//$'\n'/ }"
echo "== $(wc -l < "$work/packages") packages, none of them the window, Qt or a compiler"

# The same run inside and outside. The key is a file only this check can read, mounted the way
# a Secret is; the run's output must never show it.
key="image check $(od -An -N6 -tx1 /dev/urandom | tr -d ' \n')"
for where in image host; do
    mkdir -p "$work/$where"
    printf '%s\n' "$key" > "$work/$where/key"
    cp scripts/image-load-run.sh "$work/$where/"
done
# The image's user writes the run's files into the mounted folder.
chmod 0777 "$work/image"
chmod 0644 "$work/image/key"

echo "== $terminals terminals for $seconds s against brelvane-server on loopback, in the image"
in_image --volume "$work/image:/check" "$ctr" -- sh /check/image-load-run.sh /check "$terminals" "$seconds" \
    || { cat "$work/image/server.log" "$work/image/load.err" 2> /dev/null; fail "the run in the image failed"; }
echo "== the same run outside, with the programs of $build"
PATH="$PWD/$build/apps/load:$PWD/$build/apps/server:$PATH" \
    sh "$work/host/image-load-run.sh" "$work/host" "$terminals" "$seconds" \
    || { cat "$work/host/server.log" "$work/host/load.err" 2> /dev/null; fail "the run outside failed"; }

for where in image host; do
    if grep -rqF -- "$key" "$work/$where/server.log" "$work/$where/load.err" "$work/$where/report.json"; then
        fail "the key appears in the output of the run ($where)"
    fi
done

python3 - "$work" "$terminals" << 'EOF' || fail "not every terminal logged in on both sides"
import json, re, sys
work, terminals = sys.argv[1], int(sys.argv[2])
runs = {}
for where in ("image", "host"):
    report = json.load(open(f"{work}/{where}/report.json"))
    server = open(f"{work}/{where}/server.log").read()
    load = open(f"{work}/{where}/load.err").read().replace("\r", "\n")
    summary = [line for line in load.splitlines() if line.startswith("brelvane-load: ")]
    logins = re.search(r"(\d+) logins from (\d+) terminals", server)
    wrong = re.search(r"(\d+) wrong checks", server)
    runs[where] = dict(report=report, summary=summary[-1] if summary else "(no summary line)",
                       server_logins=logins.groups() if logins else None,
                       server_wrong_checks=int(wrong.group(1)) if wrong else None)

# The load report says logged_in where it counts logins; until then, connected.
count_key = "logged_in" if all("logged_in" in r["report"]["terminals"] for r in runs.values()) else "connected"
rows = [
    ("terminals target", lambda r: r["terminals"]["target"]),
    (f"terminals {count_key}", lambda r: r["terminals"][count_key]),
    ("frames sent", lambda r: r["frames_sent"]),
    ("frames received", lambda r: r["frames_received"]),
    ("errors", lambda r: sum(r["errors"].values())),
    ("connect ms p50 / p99", lambda r: f'{r["connect_ms"]["p50"]:.3f} / {r["connect_ms"]["p99"]:.3f}'),
    ("rtt ms p50 / p99", lambda r: f'{r["rtt_ms"]["p50"]:.3f} / {r["rtt_ms"]["p99"]:.3f}'),
]
print(f'  {"":24}{"in the image":>22}{"outside":>22}')
for name, value in rows:
    print(f'  {name:24}{value(runs["image"]["report"])!s:>22}{value(runs["host"]["report"])!s:>22}')
print(f'  {"server: logins / from":24}' + "".join(
    f'{" / ".join(runs[w]["server_logins"] or ("?", "?")):>22}' for w in ("image", "host")))
print(f'  {"server: wrong checks":24}' + "".join(
    f'{runs[w]["server_wrong_checks"]!s:>22}' for w in ("image", "host")))
for where in ("image", "host"):
    print(f"  {where}: {runs[where]['summary']}")

ok = True
for where, run in runs.items():
    r = run["report"]
    expected = (str(terminals), str(terminals))
    if r["terminals"][count_key] != terminals or run["server_logins"] != expected:
        print(f"  {where}: not all {terminals} terminals logged in", file=sys.stderr)
        ok = False
    if sum(r["errors"].values()) != 0 or run["server_wrong_checks"] != 0:
        print(f"  {where}: errors {r['errors']}, server's wrong checks {run['server_wrong_checks']}",
              file=sys.stderr)
        ok = False
sys.exit(0 if ok else 1)
EOF
echo "== every terminal logged in, in the image and outside it"
