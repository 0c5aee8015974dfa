#!/usr/bin/env python3
"""Writes the completion chime data/sounds/ring001.wav: two bell-like tones, 0.9 s, mono 16-bit."""
import math
import struct
import sys
import wave

RATE = 22050


def tone(freq, start, length, volume):
    """A sine with a soft attack and an exponential decay, plus a quieter octave for brightness."""
    out = {}
    for i in range(int(length * RATE)):
        t = i / RATE
        envelope = min(1.0, t / 0.005) * math.exp(-t * 5.0)
        value = math.sin(2 * math.pi * freq * t) + 0.3 * math.sin(4 * math.pi * freq * t)
        out[int(start * RATE) + i] = volume * envelope * value
    return out


def main(path):
    total = int(0.9 * RATE)
    mix = [0.0] * total
    for part in (tone(1318.5, 0.0, 0.9, 0.35), tone(1046.5, 0.18, 0.72, 0.35)):
        for i, v in part.items():
            if i < total:
                mix[i] += v
    frames = b"".join(struct.pack("<h", int(max(-1.0, min(1.0, v)) * 32767)) for v in mix)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "data/sounds/ring001.wav")
