#!/bin/sh
# make_networks.sh: regenerates data/StandPt1.net, data/StandPt2.net and
# data/User.net from the fonts of this system, reproducibly (fixed seeds).
#
# Each network has all 67 classes and 100 hidden neurons. It is trained in
# STAGES stages; each stage renders a fresh training folder of 67 ".CSV"
# files (as many samples as the training takes, 10206) with its own seed
# and trains the network further on it for STEPS steps with the program's
# back-propagation. Many small stages show the network more different
# lettering than a few long ones. The learning rate is RATE for the first
# half of the stages and then falls geometrically to RATE_END at the last
# step, which settles the weights. The training sets draw from the
# training fonts of tools/fonts.h; the held-out fonts of the accuracy
# measurement never take part. (VARIETY=--wide adds bold, light and
# oblique cuts and more condensed, widened and slanted lettering: it makes
# fewer pure misclassifications but, as measured, no more exact labels.)
# The two standard networks differ in seeds and data and vote as the
# standard character set does; the user network is a third one. The
# three are made in parallel.
#
#   tools/make_networks.sh            (36 x 120000 steps)
#   STAGES=4 STEPS=20000 tools/make_networks.sh   (a quick, weaker set)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build-nets}
work=${WORK:-$build/nets-work}
stages=${STAGES:-36}
steps=${STEPS:-120000}
rate=${RATE:-0.5}       # learning rate of the first half of the stages
rate_end=${RATE_END:-0.02}  # reached at the last step
variety=${VARIETY-}  # trainset options: VARIETY=--wide for more fonts and shapes
out=${OUT:-$root/data}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDRAWMILL_GUI=OFF \
  -DDRAWMILL_TESTS=OFF -DDRAWMILL_TOOLS=ON >/dev/null
cmake --build "$build" -j"${JOBS:-8}" --target drawmill-nets >/dev/null
nets="$build/bin/drawmill-nets"
mkdir -p "$work" "$out"

make_one() {  # name, number
  name=$1
  k=$2
  dir="$work/$name"
  rm -rf "$dir"
  mkdir -p "$dir"
  "$nets" init --net "$dir/train.net" --hidden 100 --seed $((k * 1000))
  s=1
  while [ "$s" -le "$stages" ]; do
    "$nets" trainset --out "$dir/set" --seed $((k * 1000 + s)) $variety 2>/dev/null
    rates=$(awk -v s="$s" -v n="$stages" -v r0="$rate" -v r1="$rate_end" 'BEGIN {
      h = int(n / 2); m = n - h
      a = (s <= h) ? r0 : r0 * (r1 / r0) ^ ((s - h - 1) / m)
      b = (s <= h) ? r0 : r0 * (r1 / r0) ^ ((s - h) / m)
      printf "%.6f %.6f", a, b }')
    "$nets" train --folder "$dir/set" --net "$dir/train.net" --steps "$steps" \
      --seed $((k * 1000 + 500 + s)) --rate-from "${rates% *}" --rate-to "${rates#* }"
    s=$((s + 1))
  done
  "$nets" binary --net "$dir/train.net" --out "$out/$name.net"
}

make_one StandPt1 1 > "$work/StandPt1.log" 2>&1 &
p1=$!
make_one StandPt2 2 > "$work/StandPt2.log" 2>&1 &
p2=$!
make_one User 3 > "$work/User.log" 2>&1 &
p3=$!
status=0
wait $p1 || status=1
wait $p2 || status=1
wait $p3 || status=1
cat "$work"/*.log
exit $status
