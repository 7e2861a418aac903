#!/usr/bin/env bash
# Every export format read back by an independent reader where Debian has
# one: Pillow for the PNGs, Python's JSON parser for the JSON, and the
# listing of `show` for the rest; standard output as OUT.
set -uo pipefail
bin=$(realpath "${1:?usage: exports.sh path/to/teinvox}")
data=$(cd "$(dirname "$0")/data" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL [$case]: $*"; failures=$((failures + 1)); }
# Debian's python3-pil is the system Python's; another python3 first on the
# PATH may lack it.
python=python3
"$python" -c 'import PIL' 2>/dev/null || python=/usr/bin/python3
"$python" -c 'import PIL' 2>/dev/null || { echo "python3-pil is needed for this test"; exit 1; }

cd "$work" && cp "$data/FEU.BAS" .
"$bin" show FEU.BAS >listing

case=files
for format in png gpl pal hex act ase txt css json ggr; do
  "$bin" export FEU.BAS "feu.$format" 2>err || fail "export to feu.$format: exit code $?: $(cat err)"
  "$bin" export FEU.BAS - --format="$format" >"stdout.$format" || fail "export - --format=$format: exit code $?"
  cmp -s "feu.$format" "stdout.$format" || fail "$format: standard output differs from the file"
done
for side in 1 8 32; do
  "$bin" export --swatch="$side" FEU.BAS "swatch$side.png" || fail "--swatch=$side: exit code $?"
done

case=read-back
"$python" - listing <<'PY' || fail "a format does not read back as the listing"
import json, struct, sys
from PIL import Image

listing = [line.split() for line in open(sys.argv[1])]
rgb = [tuple(int(h[k:k + 2], 16) for k in (1, 3, 5)) for *_, h in listing]
assert len(rgb) == 256

def palette_of(image):
    assert image.mode == "P", image.mode
    flat = image.getpalette()
    return [tuple(flat[i:i + 3]) for i in range(0, 768, 3)]

picture = Image.open("feu.png")
picture.load()
assert picture.format == "PNG" and picture.size == (320, 200), picture.size
assert palette_of(picture) == rgb
assert [picture.getpixel((20 + i, 100)) for i in range(256)] == list(range(256))
assert picture.getpixel((19, 100)) == 255 and picture.getpixel((276, 100)) == 0

for side in (1, 8, 32):
    swatch = Image.open(f"swatch{side}.png")
    swatch.load()
    assert swatch.size == (256 * side, side), (side, swatch.size)
    assert palette_of(swatch) == rgb
    for y in range(side):
        assert [swatch.getpixel((x, y)) for x in range(0, 256 * side, side)] == list(range(256))
    converted = swatch.convert("RGB")
    assert [converted.getpixel((i * side + side - 1, side - 1)) for i in range(256)] == rgb

entries = json.load(open("feu.json"))
assert [tuple(e["rgb"]) for e in entries] == rgb
assert [e["index"] for e in entries] == list(range(256))

act = open("feu.act", "rb").read()
assert len(act) == 768 and [tuple(act[i:i + 3]) for i in range(0, 768, 3)] == rgb

txt = [l for l in open("feu.txt", newline="").read().split("\r\n") if l and not l.startswith(";")]
assert txt == ["FF%02X%02X%02X" % c for c in rgb], txt[:3]

css = open("feu.css").read().splitlines()
assert css[0] == ":root {" and css[-1] == "}"
assert css[1:-1] == ["  --palette-%d: #%02x%02x%02x;" % ((i,) + c) for i, c in enumerate(rgb)]

ase = open("feu.ase", "rb").read()
assert ase[:4] == b"ASEF" and struct.unpack(">HHI", ase[4:12]) == (1, 0, 256)
at = 12
for i in range(256):
    kind, length = struct.unpack(">HI", ase[at:at + 6])
    body = ase[at + 6:at + 6 + length]
    units, = struct.unpack(">H", body[:2])
    name = body[2:2 + 2 * units].decode("utf-16-be")
    assert kind == 1 and name == f"Index {i}\0", name
    model = body[2 + 2 * units:]
    assert model[:4] == b"RGB "
    values = struct.unpack(">fff", model[4:16])
    assert all(abs(v - c / 255) < 1e-6 for v, c in zip(values, rgb[i])), (i, values)
    at += 6 + length
assert at == len(ase)

ggr = open("feu.ggr").read().splitlines()
assert ggr[0] == "GIMP Gradient" and ggr[1] == "Name: FEU" and int(ggr[2]) == len(ggr) - 3
PY

case=refused
"$bin" export FEU.BAS - >out 2>err
rc=$?
[[ $rc == 2 && $(head -1 err) == "teinvox: export: OUT '-' needs --format" && ! -s out ]] || fail "OUT - without --format: $rc $(cat err)"
"$bin" export --format=bmp FEU.BAS x 2>err
rc=$?
[[ $rc == 2 && ! -e x ]] || fail "--format=bmp: $rc $(cat err)"
"$bin" export FEU.BAS - --format=png >/dev/full 2>err
rc=$?
[[ $rc == 1 && $(cat err) == "teinvox: standard output: No space left on device" ]] || fail "export to /dev/full: $rc $(cat err)"

((failures == 0)) && echo "all export cases passed"
exit $((failures > 0))
