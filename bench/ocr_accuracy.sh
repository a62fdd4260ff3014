#!/bin/sh
# ocr_accuracy.sh: the OCR accuracy measurement. Builds a Release tree with
# the tools, measures the shipped networks on sheets of held-out fonts
# against Tesseract (bench/ocr_accuracy.cpp), then reads the mechanical
# test drawing: in process, as a conversion run's recognition reads it
# (ocr_accuracy --halter), and end to end through drawmill-cli and the DXF
# (bench/ocr_halter.py).
#
#   bench/ocr_accuracy.sh [REPORT.md]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build-nets}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDRAWMILL_GUI=OFF \
  -DDRAWMILL_TESTS=OFF -DDRAWMILL_TOOLS=ON >/dev/null
cmake --build "$build" -j"${JOBS:-8}" --target ocr_accuracy drawmill-cli >/dev/null
report=${1:-$build/ocr_accuracy.md}
"$build/bin/ocr_accuracy" --nets "$root/data" --classic --report "$report" --misreads "$build/ocr_misreads.txt"
# The refined reading with each engine: rotation set per sheet, then left to
# the recognition (auto, the command line's default with refinement on).
for engine in nets tesseract; do
  "$build/bin/ocr_accuracy" --nets "$root/data" --engine $engine --report "$report.$engine"
  "$build/bin/ocr_accuracy" --nets "$root/data" --engine $engine --auto --no-tesseract \
    --report "$report.$engine.auto"
done
tifftopnm "$root/../shared/testdata/mechanical/edocr2_halter_1bit.tif" > "$build/halter.pbm" 2>/dev/null
for engine in nets tesseract; do
  echo "engine $engine:"
  "$build/bin/ocr_accuracy" --nets "$root/data" --engine $engine --halter "$build/halter.pbm"
done
/usr/bin/python3 "$root/bench/ocr_halter.py" "$build/bin/drawmill-cli" "$build"
# False strings on line-only sheets and the floor plan; the time OCR adds.
/usr/bin/python3 "$root/bench/ocr_sheets.py" "$build/bin/drawmill-cli" "$build/sheets"
