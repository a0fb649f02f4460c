"""Writes assets/LICENSE.md: whose the generated files are and which free tools made them.
No dependencies beyond out.py.
"""

import subprocess

TEXT = """# Licence of the game's assets

Every file in this folder was made by `tools/generate-assets` for this project: the images are
drawn procedurally with cairo, the particle descriptions are written by the generator, the
effects and the background tune are synthesised with SoX and Python, and the praise voices are
spoken by the eSpeak NG speech synthesiser. Nothing here is taken from another game, app or
asset pack.

The files are dedicated to the public domain under
[CC0 1.0 Universal](https://creativecommons.org/publicdomain/zero/1.0/): you may copy, modify
and distribute them, even commercially, without asking permission.

## Tools and credits

- Voices: eSpeak NG %(espeak)s, voice "en-us" with the female variant "f3". eSpeak NG is
  distributed under the GPL version 3; the sounds it speaks are output of the program, not a
  copy of it, and are covered by the dedication above.
- MP3 encoding: LAME %(lame)s.
- Effects and mixing: SoX %(sox)s.
- Drawing: cairo %(cairo)s through pycairo; blurs and PNG writing through Pillow.
- Labels are set in DejaVu Sans Bold (Bitstream Vera / DejaVu fonts licence, which allows using
  the fonts to render text in images).

Regenerate with `tools/generate-assets`; check that the committed files match with
`tools/generate-assets --check`.
"""


def _first_line(cmd, pick):
    try:
        out = subprocess.run(cmd, capture_output=True, text=True, check=False)
        return pick((out.stdout or out.stderr).splitlines()[0])
    except (OSError, IndexError):
        return "(unknown version)"


def build(out):
    import cairo
    versions = {
        "espeak": _first_line(["espeak-ng", "--version"], lambda s: s.split(":")[1].split()[0]),
        "lame": _first_line(["lame", "--version"], lambda s: s.split("version")[1].split()[0]),
        "sox": _first_line(["sox", "--version"], lambda s: s.split("SoX v")[1].strip()),
        "cairo": cairo.cairo_version_string(),
    }
    out.meta("LICENSE.md", (TEXT % versions).encode())
