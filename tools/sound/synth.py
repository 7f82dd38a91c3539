#!/usr/bin/env python3
"""Synthesises the game's sound effects and music as 44.1 kHz WAV files.

    synth.py OUTDIR

Writes click.wav, shutter.wav, scribble.wav, music.wav and jingle.wav.
Everything is computed here from fixed seeds, so the output never changes.
The two loops (music, scribble) are rendered circularly: whatever rings past
the end of the loop is added back at its start, so the loop has no seam.
"""

import math
import os
import random
import struct
import sys
import wave

RATE = 44100


def write_wav(path, samples, peak=0.7):
    top = max(1e-9, max(abs(s) for s in samples))
    k = peak / top
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1, min(1, s * k)) * 32767)) for s in samples))


def silence(seconds):
    return [0.0] * int(seconds * RATE)


def add(buf, start_s, sig, circular=False):
    i0 = int(start_s * RATE)
    n = len(buf)
    for i, v in enumerate(sig):
        j = i0 + i
        if circular:
            buf[j % n] += v
        elif j < n:
            buf[j] += v


def midi(n):
    return 440.0 * 2 ** ((n - 69) / 12.0)


def kalimba(freq, dur, amp=1.0):
    """A soft plucked tone: sine plus a quiet octave, quick attack, long decay."""
    n = int(dur * RATE)
    out = []
    for i in range(n):
        t = i / RATE
        env = (1 - math.exp(-t * 400)) * math.exp(-t * 3.2)
        s = (math.sin(2 * math.pi * freq * t)
             + 0.25 * math.exp(-t * 8) * math.sin(2 * math.pi * 2 * freq * t)
             + 0.08 * math.exp(-t * 14) * math.sin(2 * math.pi * 3 * freq * t))
        out.append(amp * env * s)
    return out


def pad(freqs, dur, amp=0.2):
    """A warm chord with a slow swell in and out."""
    n = int(dur * RATE)
    out = []
    for i in range(n):
        t = i / RATE
        env = math.sin(math.pi * min(1.0, t / dur)) ** 2
        s = sum(math.sin(2 * math.pi * f * t) + 0.2 * math.sin(2 * math.pi * 2 * f * t) for f in freqs)
        out.append(amp * env * s / len(freqs))
    return out


class Biquad:
    """RBJ band-pass / low-pass filters, enough for noise shaping."""

    def __init__(self, kind, f0, q):
        w0 = 2 * math.pi * f0 / RATE
        alpha = math.sin(w0) / (2 * q)
        c = math.cos(w0)
        if kind == "bp":
            b = (alpha, 0.0, -alpha)
        elif kind == "lp":
            b = ((1 - c) / 2, 1 - c, (1 - c) / 2)
        else:  # high-pass
            b = ((1 + c) / 2, -(1 + c), (1 + c) / 2)
        a0 = 1 + alpha
        self.b = [x / a0 for x in b]
        self.a = [-2 * c / a0, (1 - alpha) / a0]
        self.z = [0.0, 0.0, 0.0, 0.0]

    def run(self, xs):
        b0, b1, b2 = self.b
        a1, a2 = self.a
        x1, x2, y1, y2 = self.z
        out = []
        for x in xs:
            y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
            x2, x1, y2, y1 = x1, x, y1, y
            out.append(y)
        self.z = [x1, x2, y1, y2]
        return out


def noise(n, seed):
    r = random.Random(seed)
    return [r.uniform(-1, 1) for _ in range(n)]


def click():
    # A soft wooden "tock": a short pitch-dropping sine with a tiny noise tick.
    dur = 0.09
    n = int(dur * RATE)
    tick = Biquad("bp", 3000, 1.2).run(noise(n, 1))
    out = []
    phase = 0.0
    for i in range(n):
        t = i / RATE
        f = 620 + 380 * math.exp(-t * 60)
        phase += 2 * math.pi * f / RATE
        env = (1 - math.exp(-t * 3000)) * math.exp(-t * 55)
        out.append(env * math.sin(phase) + 0.15 * math.exp(-t * 400) * tick[i])
    return out + silence(0.02)


def shutter():
    # Two soft mechanical clicks (open, close) with a whisper of spring between.
    buf = silence(0.38)
    for start, f0, amp in ((0.0, 2200, 1.0), (0.11, 1600, 0.8)):
        n = int(0.05 * RATE)
        body = Biquad("bp", f0, 2.0).run(noise(n, int(f0)))
        thump = [math.sin(2 * math.pi * 180 * i / RATE) for i in range(n)]
        sig = [amp * math.exp(-i / RATE * 90) * (body[i] * 1.6 + 0.5 * thump[i]) for i in range(n)]
        add(buf, start, sig)
    n = int(0.1 * RATE)
    whirr = Biquad("bp", 900, 3.0).run(noise(n, 77))
    add(buf, 0.01, [0.12 * math.sin(math.pi * i / n) * whirr[i] for i in range(n)])
    return buf


def scribble():
    # Pencil on paper: band-passed noise, swelling with each back-and-forth
    # stroke. Noise and filter are run over three copies of the loop and the
    # middle one is kept, so its start continues its end exactly.
    dur = 1.6
    n = int(dur * RATE)
    base = noise(n, 5)
    tripled = base * 3
    hp = Biquad("hp", 900, 0.7).run(tripled)
    bp = Biquad("bp", 2300, 0.8).run(hp)
    lp = Biquad("lp", 4800, 0.7).run(bp)
    grain = lp[n:2 * n]
    strokes = 6  # whole strokes per loop keep the rhythm seamless too
    out = []
    for i in range(n):
        t = i / n
        s = abs(math.sin(math.pi * strokes * t))
        wobble = 0.85 + 0.15 * math.sin(2 * math.pi * 2 * t + 1.0)
        env = (0.3 + 0.7 * s ** 0.6) * wobble
        out.append(env * grain[i])
    return out


def music():
    # Eight calm seconds in C major at 90 beats per minute (12 beats), a
    # kalimba tune over three swelling chords; circular, so it loops cleanly.
    beat = 60.0 / 90.0
    total = 12 * beat
    buf = [0.0] * int(total * RATE)
    # (beat, midi note, length in beats)
    tune = [(0, 72, 1), (1, 76, 1), (2, 79, 2), (4, 77, 1), (5, 76, 1), (6, 74, 2),
            (8, 72, 1), (9, 74, 1), (10, 76, 1), (11, 67, 1)]
    for b, note, length in tune:
        add(buf, b * beat, kalimba(midi(note), 2.4, 0.55), circular=True)
    bass = [(0, 48), (4, 53), (8, 55)]
    for b, note in bass:
        add(buf, b * beat, kalimba(midi(note), 3.0, 0.35), circular=True)
    chords = [(0, (60, 64, 67)), (4, (60, 65, 69)), (8, (59, 62, 67))]
    for b, ch in chords:
        add(buf, b * beat - 0.3, pad([midi(x) for x in ch], 4 * beat + 0.6, 0.22), circular=True)
    return buf


def jingle():
    # The logo: a soft landing bump, a small bounce, then a bright little
    # arpeggio as the box opens and a warm chord that rings out.
    buf = silence(2.8)
    for start, amp in ((0.43, 1.0), (0.70, 0.5)):
        n = int(0.18 * RATE)
        thump = [amp * math.exp(-i / RATE * 28) * math.sin(2 * math.pi * (90 + 60 * math.exp(-i / RATE * 30)) * i / RATE)
                 for i in range(n)]
        add(buf, start, thump)
    for k, note in enumerate((72, 76, 79, 84)):
        add(buf, 0.92 + 0.11 * k, kalimba(midi(note), 1.4, 0.5))
    for note in (60, 64, 67, 72):
        add(buf, 1.40, kalimba(midi(note), 1.4, 0.3))
    add(buf, 1.30, pad([midi(60), midi(64), midi(67)], 1.5, 0.3))
    return buf


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    write_wav(os.path.join(out, "click.wav"), click(), 0.5)
    write_wav(os.path.join(out, "shutter.wav"), shutter(), 0.55)
    write_wav(os.path.join(out, "scribble.wav"), scribble(), 0.35)
    write_wav(os.path.join(out, "music.wav"), music(), 0.45)
    write_wav(os.path.join(out, "jingle.wav"), jingle(), 0.6)


if __name__ == "__main__":
    main()
