"""Where generated files go and what the manifest says about them.

Output collects every file a module writes (name, kind, the screens that use it) and, at the
end, writes assets/MANIFEST.tsv from the files on disk and assets/REQUESTED.txt from the list of
names the game asks for. Depends on paint.py (PNG writing) and requested.py.
"""

import os
import struct

import paint
import requested


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        raise ValueError(path + " is not a PNG")
    return struct.unpack(">II", head[16:24])


class Output:
    def __init__(self, root):
        self.root = root
        self.extra_screens = {}
        self.kinds = {}
        os.makedirs(root, exist_ok=True)

    def path(self, name):
        p = os.path.join(self.root, name)
        os.makedirs(os.path.dirname(p), exist_ok=True)
        return p

    def _note(self, name, kind, screens):
        if name in self.kinds:
            raise ValueError("asset written twice: " + name)
        self.kinds[name] = kind
        if screens:
            self.extra_screens.setdefault(name, set()).update(screens)

    def png(self, name, canvas, screens=None):
        self._note(name, "image", screens)
        paint.save(canvas, self.path(name))

    def bytes(self, name, kind, data, screens=None):
        self._note(name, kind, screens)
        with open(self.path(name), "wb") as f:
            f.write(data)

    def meta(self, name, data):
        """A file that documents the assets (licence, read-me) rather than being one; it stays
        out of the manifest."""
        with open(self.path(name), "wb") as f:
            f.write(data)

    def adopt(self, name, kind, screens=None):
        """Records a file a tool (lame, sox) has already written under its name."""
        self._note(name, kind, screens)

    def screens_of(self, name):
        s = set(requested.screens_by_name().get(name, set()))
        s |= self.extra_screens.get(name, set())
        return s

    def finish(self):
        wanted = requested.screens_by_name()
        missing = sorted(n for n in wanted if n not in self.kinds)
        if missing:
            raise SystemExit("not generated: " + ", ".join(missing))
        lines = []
        for name in sorted(self.kinds):
            kind = self.kinds[name]
            p = os.path.join(self.root, name)
            if kind == "image":
                w, h = png_size(p)
                size = "%dx%d" % (w, h)
            else:
                size = str(os.path.getsize(p))
            screens = self.screens_of(name)
            if not screens:
                raise SystemExit("no screen uses " + name)
            lines.append("\t".join([name, kind, size, requested.screen_list(screens)]))
        with open(os.path.join(self.root, "MANIFEST.tsv"), "w") as f:
            f.write("# name\tkind\tsize\tscreens\n")
            f.write("\n".join(lines) + "\n")
        with open(os.path.join(self.root, "REQUESTED.txt"), "w") as f:
            f.write("# every asset name the game can ask for, patterns expanded\n")
            f.write("\n".join(sorted(wanted)) + "\n")
        return len(lines)
