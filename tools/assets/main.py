"""Entry point of the asset generator (run through tools/generate-assets).

Draws every image, writes the particle descriptions and the demo banner feed, records the
sounds, then writes the manifest and, unless told otherwise, the contact sheets under
docs/screens/. Output is deterministic: the same tools give the same bytes on every run.

  generate-assets                 regenerate assets/ and docs/screens/
  generate-assets --check         regenerate into a temporary folder and compare with assets/
  generate-assets --only spa,ui   only these modules, into --out (for working on the art)
"""

import argparse
import filecmp
import os
import shutil
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)

import out as outmod  # noqa: E402

MODULES = ["ui", "title", "activity", "spa", "makeup", "dressup", "photo", "poster", "particles",
           "sounds", "desktop", "licence"]


def run_modules(names, output):
    for name in names:
        t0 = time.time()
        mod = __import__(name)
        mod.build(output)
        print("  %-10s %5.1f s" % (name, time.time() - t0), flush=True)


def generate(dest, sheets_dir=None):
    if os.path.isdir(dest):
        shutil.rmtree(dest)
    output = outmod.Output(dest)
    run_modules(MODULES, output)
    count = output.finish()
    print("%d files in %s" % (count, dest))
    if sheets_dir:
        import sheets
        sheets.build_all(dest, sheets_dir)
        print("contact sheets in %s" % sheets_dir)


def compare(a, b):
    diffs = []
    for base, _dirs, files in os.walk(a):
        for f in files:
            p = os.path.join(base, f)
            rel = os.path.relpath(p, a)
            q = os.path.join(b, rel)
            if not os.path.exists(q):
                diffs.append("only in the new set: " + rel)
            elif not filecmp.cmp(p, q, shallow=False):
                diffs.append("differs: " + rel)
    for base, _dirs, files in os.walk(b):
        for f in files:
            rel = os.path.relpath(os.path.join(base, f), b)
            if not os.path.exists(os.path.join(a, rel)):
                diffs.append("only in assets/: " + rel)
    return diffs


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    ap.add_argument("--check", action="store_true")
    ap.add_argument("--only", default="")
    ap.add_argument("--out", default="")
    ap.add_argument("--no-sheets", action="store_true")
    args = ap.parse_args()
    assets = os.path.join(ROOT, "assets")
    if args.only:
        dest = args.out or tempfile.mkdtemp(prefix="assets-")
        output = outmod.Output(dest)
        run_modules([m for m in args.only.split(",") if m], output)
        print("written to", dest)
        return 0
    if args.check:
        with tempfile.TemporaryDirectory(prefix="assets-check-") as tmp:
            fresh = os.path.join(tmp, "assets")
            generate(fresh)
            diffs = compare(fresh, assets)
        for d in diffs:
            print(d)
        print("assets/ matches the generator" if not diffs else "%d differences" % len(diffs))
        return 1 if diffs else 0
    generate(assets, None if args.no_sheets else os.path.join(ROOT, "docs", "screens"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
