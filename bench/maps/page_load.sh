#!/usr/bin/env bash
# The study's web page in headless Chromium: the time from starting the
# browser to the page drawn with no error, at `stationgen N` stations.
#
#   bench/maps/page_load.sh RAROVAR STATIONGEN [N] [DIR]   (N 30000, DIR a new temporary folder)
#
# A probe put in front of the page's own script records every error (an
# uncaught one, a console error or warning, a resource that failed) and,
# on the first frame drawn after the load event, the canvases and paths
# drawn; the browser then prints the probe's line and is timed to its
# exit. The network is shut off, as in the tests. The page (59 MB at
# 30,000 stations) and its probed copy are removed at the end.
set -euo pipefail
rarovar=$1
stationgen=$2
n=${3:-30000}
dir=${4:-$(mktemp -d)}
chromium=$(command -v chromium || command -v chromium-browser || command -v google-chrome)
mkdir -p "$dir"
trap 'rm -rf "$dir/page.html" "$dir/probed.html" "$dir/profile" "$dir/stations.csv"' EXIT

"$stationgen" "$n" --out "$dir/stations.csv"
start=$(date +%s%N)
"$rarovar" study "$dir/stations.csv" --html "$dir/page.html" >/dev/null || [ $? -eq 1 ]
written=$(date +%s%N)

probe='<script>
window.__errors = [];
window.addEventListener("error", function (e) {
  __errors.push(String(e.message || (e.target && (e.target.src || e.target.href)) || "an error"));
}, true);
["error", "warn"].forEach(function (level) {
  var original = console[level];
  console[level] = function () { __errors.push(level + ": " + Array.prototype.join.call(arguments, " ")); original.apply(console, arguments); };
});
window.addEventListener("load", function () {
  requestAnimationFrame(function () {
    var r = document.createElement("pre");
    r.id = "probe";
    r.textContent = "PROBE " + JSON.stringify({errors: __errors, ms_to_drawn: Math.round(performance.now()),
      canvases: document.querySelectorAll("canvas").length, paths: document.querySelectorAll("path").length});
    document.body.appendChild(r);
  });
});
</script>'
# The probe goes right after the line <head> (the page's data is one line
# of a gigabyte: head and tail stream it, where an editor would hold it).
at=$(grep -n -m1 '^<head>$' "$dir/page.html" | cut -d: -f1)
{ head -n "$at" "$dir/page.html"; echo "$probe"; tail -n +"$((at + 1))" "$dir/page.html"; } >"$dir/probed.html"
mkdir -p "$dir/profile"
sandbox=()
[ "$(id -u)" -eq 0 ] && sandbox=(--no-sandbox)
opened=$(date +%s%N)
found=$(timeout 300 "$chromium" --headless --disable-gpu --disable-quic --no-first-run \
  --disable-background-networking --disable-component-update --disable-sync --disable-extensions --mute-audio \
  --user-data-dir="$dir/profile" --proxy-server=127.0.0.1:9 --host-resolver-rules='MAP * ~NOTFOUND' \
  --window-size=1000,800 --virtual-time-budget=2000 "${sandbox[@]}" \
  --dump-dom "file://$dir/probed.html" 2>/dev/null | grep -o 'PROBE {[^<]*' || true)
closed=$(date +%s%N)
echo "stations: $n"
echo "page: $(stat -c %s "$dir/page.html") bytes, written in $(((written - start) / 1000000)) ms (the study with it)"
echo "browser: $(((closed - opened) / 1000000)) ms from start to exit; the probe: ${found:-did not run}"
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
