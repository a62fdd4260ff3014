#!/bin/bash
# bench/same_output.sh: checks that two drawmill-cli builds write the same
# bytes. Converts every drawing given (or out/synth/*.bmp and the rasters
# of ../shared/testdata) with both, under every preset listed, with and
# without --classic, and lists each DXF that differs. Exit status 1 when
# one does. Speed work must leave every output as it was.
#
#   bench/same_output.sh OLD_CLI NEW_CLI [--presets "arch mech ..."] [FILE ...]
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
old="$1" new="$2"
shift 2
presets="arch elec mech map sketch outline scanline"
if [ "${1:-}" = "--presets" ]; then presets="$2"; shift 2; fi
files=("$@")
if [ ${#files[@]} -eq 0 ]; then
  mapfile -t files < <(ls "$ROOT"/out/synth/*.bmp 2>/dev/null;
    find "$ROOT/../shared/testdata" -type f | grep -iE '\.(bmp|tif|tiff|pcx|img)$' | sort)
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$ROOT"  # the presets' settings files are found beside the program's data
bad=0 n=0
for f in "${files[@]}"; do
  for p in $presets; do
    for mode in "" "--classic"; do
      "$old" convert --quiet --force --preset "$p" $mode "$f" "$work/old.dxf" >/dev/null 2>&1
      a=$?
      "$new" convert --quiet --force --preset "$p" $mode "$f" "$work/new.dxf" >/dev/null 2>&1
      b=$?
      n=$((n + 1))
      # A drawing both refuse alike counts as the same.
      if [ $a -ne $b ] || { [ $a -eq 0 ] && ! cmp -s "$work/old.dxf" "$work/new.dxf"; }; then
        echo "differs: $f --preset $p $mode (exit $a / $b)"
        bad=1
      fi
      rm -f "$work/old.dxf" "$work/new.dxf"
    done
  done
done
echo "$n conversions compared; $([ $bad -eq 0 ] && echo all identical || echo SOME DIFFER)"
exit $bad
