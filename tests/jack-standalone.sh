#!/usr/bin/env bash
# Runs the standalone app on a JACK server of its own (dummy back end, 48 kHz) on the display that
# xvfb-run provides: the app starts with JACK chosen and a +6 dB peak at 1 kHz from a settings file
# in a throwaway home folder, a second JACK client plays tones through it and checks the levels,
# and a screenshot shows the display drawing the curve. Exit status 77 (skipped) without jackd.
#
#   jack-standalone.sh <Tarnova standalone executable> <JackStandaloneCheck> <screenshot.xwd>
set -euo pipefail

app="$1"
check="$2"
shot="$3"

command -v jackd > /dev/null || { echo "jackd is not installed; skipped"; exit 77; }

home="$(mktemp -d)"
export HOME="$home"
# A server name of our own, so a JACK server the machine already runs is left alone.
export JACK_DEFAULT_SERVER="tarnova-test-$$"
export JACK_NO_AUDIO_RESERVATION=1 JACK_NO_START_SERVER=1

pids=()
cleanUp()
{
    for ((i = ${#pids[@]} - 1; i >= 0; --i)); do
        kill -INT "${pids[i]}" 2> /dev/null || true
        for _ in $(seq 1 50); do kill -0 "${pids[i]}" 2> /dev/null || break; sleep 0.1; done
        kill -KILL "${pids[i]}" 2> /dev/null || true
    done
    rm -rf "$home"
}
trap cleanUp EXIT

jackd --no-realtime -d dummy -r 48000 -p 256 > "$home/jackd.log" 2>&1 &
pids+=($!)

for _ in $(seq 1 100); do
    jack_lsp > /dev/null 2>&1 && break
    sleep 0.1
done
jack_lsp > /dev/null 2>&1 || { echo "the JACK server did not start"; cat "$home/jackd.log"; exit 1; }

"$check" settings "$home/.config/Tarnova.settings"

"$app" > "$home/app.log" 2>&1 &
pids+=($!)

if ! "$check" play; then
    echo "JACK ports:"; jack_lsp -c || true
    echo "app log:"; cat "$home/app.log"
    exit 1
fi

window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Tarnova$' | head -n 1)
xwd -silent -id "$window" -out "$shot"
"$check" screenshot "$shot"
