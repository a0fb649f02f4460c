"""Every sound the game plays: praise voices spoken by eSpeak NG, effects synthesised with SoX,
and the looping background tune composed here and rendered in Python.

Voices: espeak-ng (en-us, female variant) -> sox (trim, level, 22.05 kHz mono) -> lame.
Effects: sox synth with fixed seeds (-R) -> lame, or plain 16-bit WAV where the name says so.
Music: additive synthesis of a short cheerful loop (bass, chords, bell melody, light drums) at
22.05 kHz whose tail wraps round to its start, so it loops without a click.
All tools are deterministic for the same input, so the files come out byte-identical.
Depends on espeak-ng, sox, lame (Debian packages, see scripts/setup).
"""

import math
import os
import random
import shutil
import struct
import subprocess
import tempfile
import wave

RATE = 22050
VOICE = ["-v", "en-us+f3", "-s", "150", "-p", "62", "-a", "160"]

# what each praise voice says
WORDS = {
    "awesome.mp3": "Awesome!", "fabuslous.mp3": "Fabulous!", "fantastic.mp3": "Fantastic!",
    "have_so_much_funn.mp3": "Have so much fun!", "impressive.mp3": "Impressive!",
    "looks_great.mp3": "Looks great!", "my_favorite-02.mp3": "My favorite!",
    "nicework.mp3": "Nice work!", "perfect-04.mp3": "Perfect!", "super.mp3": "Super!",
    "thank_kindly.mp3": "Thank you kindly!", "woderful.mp3": "Wonderful!", "wow-01.mp3": "Wow!",
    "awesome-job-01.wav": "Awesome job!", "blush.mp3": "Blush!", "bracelet.mp3": "Bracelet!",
    "cheer.mp3": "Yay! Hooray!", "crown.mp3": "Crown!", "hair_clip.mp3": "Hair clip!",
    "lips.mp3": "Lips!", "necklace.mp3": "Necklace!", "nice.mp3": "Nice!",
    "that_is_great-01.mp3": "That is great!", "well_done.mp3": "Well done!",
}


def run(*cmd):
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def sox_synth(path, seconds, *effects):
    run("sox", "-R", "-n", "-r", str(RATE), "-c", "1", "-b", "16", path, "synth", str(seconds),
        *effects)


def mix(path, parts, gain="-1"):
    """Mixes the parts (each (wav, start seconds)) into path, normalised to gain dBFS."""
    tmp = []
    for i, (p, start) in enumerate(parts):
        q = p + ".pad%d.wav" % i
        run("sox", "-R", p, q, "pad", str(start))
        tmp.append(q)
    if len(tmp) == 1:
        run("sox", "-R", tmp[0], path, "norm", gain)
    else:
        run("sox", "-R", "-m", *tmp, path, "norm", gain)


def encode(src, dest, kbps=48):
    run("lame", "--quiet", "--noreplaygain", "-m", "m", "-b", str(kbps), src, dest)


def finish(out, name, wav):
    dest = out.path(name)
    if name.endswith(".wav"):
        shutil.copyfile(wav, dest)
    else:
        encode(wav, dest, 64 if name == "salon_game_bg3.mp3" else 48)
    out.adopt(name, "sound")


def voice(tmp, text):
    raw = os.path.join(tmp, "raw.wav")
    run("espeak-ng", *VOICE, "-w", raw, text)
    wav = os.path.join(tmp, "voice.wav")
    run("sox", "-R", raw, "-r", str(RATE), "-c", "1", "-b", "16", wav,
        "silence", "1", "0.02", "0.5%", "reverse", "silence", "1", "0.02", "0.5%", "reverse",
        "pitch", "120", "treble", "+3", "norm", "-1", "pad", "0.03", "0.08")
    return wav


# --- effects ---------------------------------------------------------------------------------

def effect_button(t):
    a = os.path.join(t, "a.wav")
    sox_synth(a, 0.09, "sine", "600-1500", "fade", "p", "0.003", "0.09", "0.07")
    b = os.path.join(t, "b.wav")
    sox_synth(b, 0.012, "whitenoise", "highpass", "3000", "fade", "0", "0.012", "0.01")
    return [(a, 0), (b, 0)]


def effect_pop(t):
    a = os.path.join(t, "a.wav")
    sox_synth(a, 0.16, "sine", "900-110", "fade", "p", "0.002", "0.16", "0.15")
    b = os.path.join(t, "b.wav")
    sox_synth(b, 0.03, "whitenoise", "lowpass", "2500", "fade", "0", "0.03", "0.028")
    return [(a, 0), (b, 0)]


def effect_sparkle(t):
    parts = []
    for i, f in enumerate((1046.5, 1318.5, 1568.0, 2093.0, 2637.0)):
        p = os.path.join(t, "n%d.wav" % i)
        sox_synth(p, 0.7, "sine", str(f), "fade", "p", "0.003", "0.7", "0.66", "vol", "0.6")
        parts.append((p, 0.055 * i))
    s = os.path.join(t, "s.wav")
    sox_synth(s, 0.6, "whitenoise", "highpass", "7000", "fade", "q", "0.05", "0.6", "0.5",
              "vol", "0.15")
    parts.append((s, 0.05))
    return parts


def effect_shutter(t):
    a = os.path.join(t, "a.wav")
    sox_synth(a, 0.03, "whitenoise", "highpass", "1500", "fade", "0", "0.03", "0.025")
    b = os.path.join(t, "b.wav")
    sox_synth(b, 0.06, "whitenoise", "bandpass", "2500", "1500", "fade", "0", "0.06", "0.05")
    c = os.path.join(t, "c.wav")
    sox_synth(c, 0.05, "sine", "180-60", "fade", "p", "0", "0.05", "0.045")
    return [(a, 0), (c, 0), (b, 0.09)]


def effect_noise(kind, seconds, *chain):
    def make(t):
        a = os.path.join(t, "a.wav")
        sox_synth(a, seconds, kind, *chain)
        return [(a, 0)]
    return make


def effect_pluck(t):
    a = os.path.join(t, "a.wav")
    sox_synth(a, 0.28, "pluck", "740", "fade", "p", "0", "0.28", "0.24")
    b = os.path.join(t, "b.wav")
    sox_synth(b, 0.015, "whitenoise", "highpass", "2000", "fade", "0", "0.015", "0.012")
    return [(a, 0), (b, 0)]


def effect_tick(t):
    a = os.path.join(t, "a.wav")
    sox_synth(a, 0.06, "sine", "2200", "fade", "p", "0", "0.06", "0.058")
    b = os.path.join(t, "b.wav")
    sox_synth(b, 0.008, "whitenoise", "bandpass", "3500", "1000", "fade", "0", "0.008", "0.007")
    return [(a, 0), (b, 0)]


EFFECTS = {
    "button.mp3": effect_button,
    "pimple_burst.mp3": effect_pop,
    "particle.mp3": effect_sparkle,
    "camera.mp3": effect_shutter,
    "drag.mp3": effect_noise("pinknoise", 0.7, "bandpass", "1400", "900", "tremolo", "7", "60",
                             "fade", "q", "0.06", "0.7", "0.2"),
    "rubbing_soap.mp3": effect_noise("pinknoise", 0.9, "bandpass", "700", "500", "tremolo", "9",
                                     "80", "fade", "q", "0.08", "0.9", "0.25"),
    "scrubber.mp3": effect_noise("whitenoise", 0.8, "highpass", "2500", "tremolo", "11", "90",
                                 "fade", "q", "0.05", "0.8", "0.2"),
    "spa_shower.mp3": effect_noise("pinknoise", 3.0, "highpass", "700", "lowpass", "7000",
                                   "tremolo", "13", "15", "fade", "0.01", "3.0", "0.01"),
    "p3_steam face.mp3": effect_noise("whitenoise", 3.0, "highpass", "3000", "tremolo", "0.7",
                                      "35", "fade", "q", "0.15", "3.0", "0.15"),
    "tooth pluck.wav": effect_pluck,
    "Tick-Bramblecue-397275646.mp3": effect_tick,
}


# --- music -----------------------------------------------------------------------------------

BPM = 120
BEAT = 60.0 / BPM
BARS = 8
LOOP = BARS * 4 * BEAT


def midi(n):
    return 440.0 * 2 ** ((n - 69) / 12.0)


NOTE = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def m(name):
    return 12 * (int(name[-1]) + 1) + NOTE[name[0]] + (1 if "#" in name else 0)


MELODY = [  # (beat, length in beats, note)
    (0, 1, "G4"), (1, 1, "C5"), (2, 1, "E5"), (3, 0.5, "G5"), (3.5, 0.5, "E5"),
    (4, 1, "A4"), (5, 1, "C5"), (6, 1.5, "E5"), (7.5, 0.5, "D5"),
    (8, 1, "C5"), (9, 0.5, "A4"), (9.5, 0.5, "C5"), (10, 1, "F5"), (11, 0.5, "E5"),
    (11.5, 0.5, "D5"),
    (12, 1, "D5"), (13, 1, "B4"), (14, 1.5, "G4"),
    (16, 0.5, "E5"), (16.5, 0.5, "E5"), (17, 1, "G5"), (18, 1, "C6"), (19, 1, "G5"),
    (20, 1, "A5"), (21, 0.5, "G5"), (21.5, 0.5, "E5"), (22, 1, "C5"), (23, 1, "E5"),
    (24, 1, "F5"), (25, 0.5, "E5"), (25.5, 0.5, "D5"), (26, 1, "D5"), (27, 1, "B4"),
    (28, 2, "C5"), (30, 1, "G4"), (31, 0.5, "B4"), (31.5, 0.5, "D5"),
]
CHORDS = ["C", "Am", "F", "G", "C", "Am", "F/G", "C"]
TRIADS = {"C": ["C4", "E4", "G4"], "Am": ["A3", "C4", "E4"], "F": ["F3", "A3", "C4"],
          "G": ["G3", "B3", "D4"]}
ROOTS = {"C": "C3", "Am": "A2", "F": "F2", "G": "G2"}


def render_music():
    n = int(LOOP * RATE)
    buf = [0.0] * (n + RATE * 2)
    rnd = random.Random(20240601)

    def add(start, dur, freq, amp, kind, release=0.08):
        i0 = int(start * RATE)
        length = int((dur + release) * RATE)
        two_pi_f = 2 * math.pi * freq / RATE
        for i in range(length):
            t = i / RATE
            if kind == "bell":
                env = math.exp(-3.2 * t) * min(1.0, t / 0.004)
                x = math.sin(two_pi_f * i) + 0.35 * math.sin(2 * two_pi_f * i) * math.exp(-6 * t)
            elif kind == "bass":
                env = min(1.0, t / 0.01) * (1.0 if t < dur else math.exp(-(t - dur) * 30))
                ph = (freq * t) % 1.0
                x = math.sin(two_pi_f * i) * 0.8 + (4 * abs(ph - 0.5) - 1) * 0.35
            else:  # pad stab
                env = min(1.0, t / 0.01) * math.exp(-5.0 * t)
                ph = (freq * t) % 1.0
                x = (4 * abs(ph - 0.5) - 1)
            buf[i0 + i] += amp * env * x

    def drum(start, kind):
        i0 = int(start * RATE)
        if kind == "kick":
            for i in range(int(0.18 * RATE)):
                t = i / RATE
                f = 45 + 90 * math.exp(-t * 30)
                buf[i0 + i] += 0.55 * math.exp(-t * 14) * math.sin(2 * math.pi * f * t)
        elif kind == "clap":
            prev = 0.0
            for i in range(int(0.12 * RATE)):
                t = i / RATE
                w = rnd.uniform(-1, 1)
                hp = w - prev
                prev = w
                buf[i0 + i] += 0.18 * math.exp(-t * 30) * hp
        else:  # hat
            prev = 0.0
            for i in range(int(0.04 * RATE)):
                t = i / RATE
                w = rnd.uniform(-1, 1)
                hp = w - prev
                prev = w
                buf[i0 + i] += 0.07 * math.exp(-t * 90) * hp

    for beat, length, note in MELODY:
        add(beat * BEAT, length * BEAT * 0.9, midi(m(note)), 0.30, "bell")
        add(beat * BEAT, length * BEAT * 0.9, midi(m(note) + 12), 0.06, "bell")
    for bar, chord in enumerate(CHORDS):
        halves = chord.split("/") if "/" in chord else [chord, chord]
        for half, name in enumerate(halves):
            b0 = bar * 4 + half * 2
            root = midi(m(ROOTS[name]))
            add(b0 * BEAT, 0.9 * BEAT, root, 0.32, "bass")
            add((b0 + 1.5) * BEAT, 0.4 * BEAT, root * 2 if half else root * 1.5, 0.18, "bass")
            for off in (0.5, 1.5):
                for note in TRIADS[name]:
                    add((b0 + off) * BEAT, 0.3 * BEAT, midi(m(note) + 12), 0.05, "pad")
    for beat in range(BARS * 4):
        drum(beat * BEAT, "kick" if beat % 2 == 0 else "clap")
        drum(beat * BEAT, "hat")
        drum((beat + 0.5) * BEAT, "hat")
    # wrap the tail round so the loop point is seamless
    for i in range(n, len(buf)):
        buf[i - n] += buf[i]
    out = buf[:n]
    peak = max(abs(v) for v in out) or 1.0
    return [v / peak * 0.89 for v in out]


def write_wav(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(round(v * 32767))) for v in samples))


def build(out):
    with tempfile.TemporaryDirectory(prefix="sounds-") as tmp:
        for name, text in WORDS.items():
            finish(out, name, voice(tmp, text))
        for name, make in EFFECTS.items():
            wav = os.path.join(tmp, "fx.wav")
            mix(wav, make(tmp), gain="-2")
            finish(out, name, wav)
        music = os.path.join(tmp, "music.wav")
        write_wav(music, render_music())
        finish(out, "salon_game_bg3.mp3", music)
