#!/usr/bin/env bash
# Starts the standalone app on the display that xvfb-run provides, waits for its window, takes a
# screenshot of it and quits the app the way Ctrl+C does (JUCE's standalone apps quit cleanly on
# SIGINT), expecting exit status 0.
#
#   standalone-window.sh <Tarnova standalone executable> <screenshot.xwd>
set -euo pipefail

app="$1"
shot="$2"

# The app keeps its audio settings in the home folder; give it a throwaway one.
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT

HOME="$home" "$app" > "$home/app.log" 2>&1 &
pid=$!

window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Tarnova$' | head -n 1) || {
    echo "no Tarnova window appeared"
    kill -KILL "$pid" 2> /dev/null || true
    cat "$home/app.log"
    exit 1
}

eval "$(xdotool getwindowgeometry --shell "$window")"
echo "window $window: ${WIDTH}x${HEIGHT}"

if [ "$WIDTH" -lt 1000 ] || [ "$HEIGHT" -lt 695 ]; then
    echo "the window is smaller than the editor"
    kill -KILL "$pid" 2> /dev/null || true
    exit 1
fi

xwd -silent -id "$window" -out "$shot"
size=$(stat -c %s "$shot")
echo "screenshot $shot: $size bytes"

if [ "$size" -lt $((WIDTH * HEIGHT * 3)) ]; then
    echo "the screenshot is too small for the window"
    kill -KILL "$pid" 2> /dev/null || true
    exit 1
fi

kill -INT "$pid"

for _ in $(seq 1 100); do
    kill -0 "$pid" 2> /dev/null || break
    sleep 0.1
done

if kill -0 "$pid" 2> /dev/null; then
    echo "the app did not quit within 10 seconds"
    kill -KILL "$pid"
    exit 1
fi

status=0
wait "$pid" || status=$?
echo "the app quit with status $status"
exit "$status"
