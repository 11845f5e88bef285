#!/usr/bin/env bash
# How faithful the renderer is: renders the shared corpus with the project's PNG writer, has
# the fidelity kit render the same files with LibreOffice, Wine's GDI, emf2svg-conv and
# Inkscape, and prints the scores side by side: on the files as they are and on copies with
# their text removed, against LibreOffice and against Wine, for the whole corpus, for the
# files with 100 or more text records and for the files with bitmaps. Then the instructions
# per record of the SVG path on one file, beside emf2svg-conv's, under callgrind.
#
# On demand, not in CI. Needs the kit set up (PEERS=1 bash ../shared/fidelity/setup.sh).
#   bash bench/fidelity.sh                 # everything, into $FIDELITY_OUT
# Environment: FIDELITY_OUT (default ${TMPDIR:-/tmp}/emfilter-fidelity), CORPUS (default
# ../shared/corpus/real), KIT (default ../shared/fidelity), BUILD (default build-rel, made
# when missing), P (parallel jobs, default the cores), WORST (contact sheet size, default 12),
# SPEED_FILE (default test-018.emf), SKIP_SPEED=1, SKIP_REFS=1 (reuse the references),
# CORPUS_SPEED=1 (also the instructions per record over the whole corpus, a few minutes).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
corpus=$(cd "${CORPUS:-../shared/corpus/real}" && pwd)
kit=$(cd "${KIT:-../shared/fidelity}" && pwd)
out=${FIDELITY_OUT:-${TMPDIR:-/tmp}/emfilter-fidelity}
build=${BUILD:-build-rel}
jobs=${P:-$(nproc)}
worst=${WORST:-12}
py=/usr/bin/python3

if [ ! -x "$build/emfilter" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DEMFILTER_TESTS=OFF -DEMFILTER_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target emfilter_tool emfilter >/dev/null
tool=$root/$build/emfilter

mkdir -p "$out"
# Text-free copies, and the subsets by record counts.
"$py" "$kit/strip_text.py" "$out/notext" "$corpus"/*.emf >/dev/null
"$py" - "$out" "$corpus"/*.emf <<'EOF'
import struct, sys, os
out = sys.argv[1]
text_types = {83, 84, 96, 97, 108}
bitmap_types = {76, 77, 78, 79, 80, 81, 114, 94}
heavy, bitmaps = [], []
for path in sys.argv[2:]:
    data = open(path, 'rb').read()
    at, texts, bits = 0, 0, 0
    while at + 8 <= len(data):
        t, n = struct.unpack_from('<II', data, at)
        if t in text_types: texts += 1
        if t in bitmap_types: bits += 1
        if n < 8 or t == 14: break
        at += n
    name = os.path.splitext(os.path.basename(path))[0]
    if texts >= 100: heavy.append(name)
    if bits: bitmaps.append(name)
open(os.path.join(out, 'text-heavy.names'), 'w').write(''.join(n + '\n' for n in heavy))
open(os.path.join(out, 'bitmaps.names'), 'w').write(''.join(n + '\n' for n in bitmaps))
EOF

# References (kept when newer than their input).
if [ -z "${SKIP_REFS:-}" ]; then
  PEERS=1 P=$jobs bash "$kit/render_refs.sh" "$out/refs" "$corpus"/*.emf >/dev/null
  PEERS=1 P=$jobs bash "$kit/render_refs.sh" "$out/refs-notext" "$out/notext"/*.emf >/dev/null
fi

# Ours, at the size of each reference.
render_ours() {
  local dir=$1 src=$2
  for f in "$src"/*.emf; do
    n=$(basename "$f" .emf)
    [ -f "$dir/$n.size" ] || continue
    printf '%s\0%s\0%s\0' "$f" "$dir/$n.size" "$dir/$n.ours.png"
  done | xargs -0 -n 3 -P "$jobs" sh -c 'read -r w h < "$2"; timeout 60 "$0" png "$1" -o "$3" -q --width "$w" --height "$h" || true' "$tool" 2>/dev/null
}
start=$(date +%s.%N)
render_ours "$out/refs" "$corpus"
render_ours "$out/refs-notext" "$out/notext"
end=$(date +%s.%N)

table() {
  local dir=$1 ref=$2 label=$3 names=${4:-}
  local args=(--ref "$ref" --peers ours,e2s,ink --jobs "$jobs")
  [ -n "$names" ] && args+=(--names "$names")
  echo "== $label, against $ref"
  "$py" "$kit/score.py" "$dir" "${args[@]}" 2>/dev/null | sed -n '1,6p'
}
echo "renderer: $tool"
printf 'our renderings: %.1f s for both sets\n' "$(echo "$end - $start" | bc)"
for ref in lo wine; do
  table "$out/refs" $ref "files as they are"
  table "$out/refs-notext" $ref "text removed"
done
table "$out/refs" lo "files with 100 or more text records" "$out/text-heavy.names"
table "$out/refs" lo "files with bitmaps" "$out/bitmaps.names"
table "$out/refs" wine "files with bitmaps" "$out/bitmaps.names"
# Contact sheets of the worst files, and per-file scores.
"$py" "$kit/score.py" "$out/refs-notext" --peers ours --tsv "$out/notext-lo.tsv" --worst "$worst" \
  --out "$out/worst-notext" --jobs "$jobs" >/dev/null 2>&1 || true
"$py" "$kit/score.py" "$out/refs" --peers ours --tsv "$out/full-lo.tsv" --worst "$worst" \
  --out "$out/worst-full" --jobs "$jobs" >/dev/null 2>&1 || true
echo "contact sheets: $out/worst-notext/worst.html, $out/worst-full/worst.html"

# Instructions per record of the SVG path, start-up subtracted: the cost of a picture of one
# text run of one character (loading the program, the module and the font configuration).
# Symbols are bound at load (LD_BIND_NOW) in every run, so that the dynamic linker's lazy
# binding, which a larger picture pays for more functions, is all in the start-up.
if [ -z "${SKIP_SPEED:-}" ] && command -v valgrind >/dev/null; then
  speed_file=$corpus/${SPEED_FILE:-test-018.emf}
  empty=$out/startup.emf
  "$py" - "$empty" <<'EOF2'
import struct, sys
hdr = struct.pack('<II4i4iIIIIHHIII2i2i', 1, 108, 0, 0, 99, 99, 0, 0, 1000, 1000,
                  0x464D4520, 0x10000, 0, 0, 2, 0, 0, 0, 0, 100, 100, 10, 10) + struct.pack('<IIIii', 0, 0, 0, 10000, 10000)
face = 'Arial'.encode('utf-16-le').ljust(64, b'\0')
font = struct.pack('<III', 82, 104, 1) + struct.pack('<5i8B', -40, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0x22) + face
select = struct.pack('<III', 37, 12, 1)
text = struct.pack('<II4iIff2iIII4iI', 84, 80, 0, 0, 99, 99, 1, 1.0, 1.0, 10, 50, 1, 76, 0, 0, 0, 0, 0, 0) + 'a'.encode('utf-16-le') + b'\0\0'
eof = struct.pack('<IIIII', 14, 20, 0, 16, 20)
data = bytearray(hdr + font + select + text + eof)
struct.pack_into('<I', data, 48, len(data)); struct.pack_into('<I', data, 52, 5)
open(sys.argv[1], 'wb').write(bytes(data))
EOF2
  records=$("$py" -c '
import struct,sys
d=open(sys.argv[1],"rb").read(); at=n=0
while at+8<=len(d):
    t,s=struct.unpack_from("<II",d,at); n+=1
    if s<8 or t==14: break
    at+=s
print(n)' "$speed_file")
  irs() { LD_BIND_NOW=1 valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null | sed -n 's/.*Collected : \([0-9]*\).*/\1/p'; }
  ours_full=$(irs "$tool" svg "$speed_file" -o /dev/null -q)
  ours_empty=$(irs "$tool" svg "$empty" -o /dev/null -q)
  e2s_full=$(irs emf2svg-conv -i "$speed_file" -o /dev/null)
  e2s_empty=$(irs emf2svg-conv -i "$empty" -o /dev/null)
  "$py" - "$records" "$ours_full" "$ours_empty" "$e2s_full" "$e2s_empty" "$(basename "$speed_file")" <<'EOF'
import sys
n, of, oe, ef, ee, name = int(sys.argv[1]), *map(int, sys.argv[2:6]), sys.argv[6]
ours, e2s = (of - oe) / n, (ef - ee) / n
print(f"== SVG path on {name}: {n} records")
print(f"ours          {ours:10.0f} instructions per record")
print(f"emf2svg-conv  {e2s:10.0f} instructions per record")
print(f"ratio         {ours / e2s:10.3f} (goal: at most 0.100)")
EOF
  # The whole corpus: every file's instructions less the start-up, over all records.
  if [ -n "${CORPUS_SPEED:-}" ]; then
    mkdir -p "$out/speed"
    for f in "$corpus"/*.emf; do printf '%s\0' "$f"; done |
      xargs -0 -n 1 -P "$jobs" sh -c '
        n=$(basename "$2" .emf)
        o=$(LD_BIND_NOW=1 valgrind --tool=callgrind --callgrind-out-file=/dev/null "$0" svg "$2" -o /dev/null -q 2>&1 >/dev/null | sed -n "s/.*Collected : \([0-9]*\).*/\1/p")
        e=$(LD_BIND_NOW=1 timeout 300 valgrind --tool=callgrind --callgrind-out-file=/dev/null emf2svg-conv -i "$2" -o /dev/null 2>&1 >/dev/null | sed -n "s/.*Collected : \([0-9]*\).*/\1/p")
        echo "$2 ${o:-0} ${e:-0}" >"$1/$n.txt"' "$tool" "$out/speed" 2>/dev/null || true
    cat "$out/speed"/*.txt >"$out/speed.txt"
    "$py" - "$out/speed.txt" "$ours_empty" "$e2s_empty" "$out/text-heavy.names" <<'PYEOF'
import os, struct, sys
oe, ee = int(sys.argv[2]), int(sys.argv[3])
heavy = set(open(sys.argv[4]).read().split())
n = o = e = 0
worst = []
for line in open(sys.argv[1]):
    parts = line.split()
    if len(parts) != 3 or parts[1] == '0' or parts[2] == '0': continue
    d = open(parts[0], 'rb').read(); at = k = 0
    while at + 8 <= len(d):
        t, sz = struct.unpack_from('<II', d, at); k += 1
        if sz < 8 or t == 14: break
        at += sz
    fo, fe = max(int(parts[1]) - oe, 0), max(int(parts[2]) - ee, 0)
    n += k; o += fo; e += fe
    name = os.path.splitext(os.path.basename(parts[0]))[0]
    if name in heavy and fe: worst.append((fo / fe, name))
print(f"== SVG path on the whole corpus: {n} records (files both converters finished)")
print(f"ours          {o / n:10.0f} instructions per record")
print(f"emf2svg-conv  {e / n:10.0f} instructions per record")
print(f"ratio         {o / e:10.3f} (goal: at most 0.100)")
print("files with 100 or more text records, ratio to emf2svg-conv (goal: none above 0.500):")
for r, name in sorted(worst, reverse=True): print(f"  {name:24s} {r:6.3f}")
PYEOF
  fi
fi
