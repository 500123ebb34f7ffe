#!/usr/bin/env bash
# Reads the built LV2 bundle as a host would (lilv's lv2info): stereo audio in and out, and all
# 26 parameters declared as patch parameters.
set -euo pipefail

bundleDir="$1"
uri="urn:vornik:tarnova"
info=$(LV2_PATH="$bundleDir" lv2info "$uri")

fail() { echo "FAIL: $*"; echo "$info"; exit 1; }

echo "$info" | grep -q "Name: *Tarnova" || fail "plug-in name"

for symbol in audio_in_1 audio_in_2 audio_out_1 audio_out_2; do
    echo "$info" | grep -q "Symbol: *$symbol" || fail "missing audio port $symbol"
done

[ "$(echo "$info" | grep -c 'lv2core#AudioPort')" -eq 4 ] || fail "expected exactly four audio ports"

parameters=$(awk '/patch:writable/ { on = 1; next } on && /;/ { print; exit } on { print }' "$bundleDir/Tarnova.lv2/dsp.ttl" | grep -c "plug:")
[ "$parameters" -eq 26 ] || fail "expected 26 writable parameters, found $parameters"

for id in type1 freq3 q5 gain2 enabled4 bypass; do
    grep -q "plug:$id" "$bundleDir/Tarnova.lv2/dsp.ttl" || fail "parameter $id not declared"
done

echo "LV2 bundle OK: stereo audio ports, 26 parameters"
