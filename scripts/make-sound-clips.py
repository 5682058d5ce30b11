#!/usr/bin/env python3
"""Writes the eight built-in event sounds as short WAVE clips (22050 Hz, mono, 16 bit).

Each clip is a few soft sine notes with short fades, so that the events sound distinct.
Run from the repository root; the clips land in core/resources/sounds/.
"""
import math
import os
import struct
import wave

RATE = 22050
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "core", "resources", "sounds")

# name -> list of (frequency in Hz, seconds); frequency 0 is a rest
CLIPS = {
    "LOGON_SUCCESS": [(523.25, 0.10), (659.25, 0.10), (783.99, 0.18)],
    "NOTIFY_POP": [(880.00, 0.12)],
    "RECEIVE_MSG": [(659.25, 0.10), (0, 0.04), (880.00, 0.14)],
    "RECEIVE_DIALOG": [(783.99, 0.08), (987.77, 0.12)],
    "RECEIVE_JOIN": [(587.33, 0.10), (0, 0.05), (587.33, 0.10), (783.99, 0.14)],
    "FILE_TRANSFER": [(783.99, 0.10), (659.25, 0.10), (523.25, 0.16)],
    "SHAKE_DIALOG": [(220.00, 0.05), (246.94, 0.05)] * 3,
    "NEW_EMAIL": [(1046.50, 0.08), (0, 0.03), (1046.50, 0.08), (0, 0.03), (1318.51, 0.14)],
}

# The sticky-note program's clips land in notes/resources/sounds/.
NOTE_OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "notes", "resources", "sounds")
NOTE_CLIPS = {
    "WAV_ALARM": [(987.77, 0.12), (0, 0.06), (987.77, 0.12), (0, 0.06), (1174.66, 0.12), (0, 0.06), (1318.51, 0.24)],
}


def note(freq, seconds, volume=0.35):
    count = int(RATE * seconds)
    fade = min(count // 4, int(RATE * 0.01))
    samples = []
    for i in range(count):
        envelope = 1.0
        if fade:
            envelope = min(1.0, i / fade, (count - 1 - i) / fade)
        value = math.sin(2 * math.pi * freq * i / RATE) if freq else 0.0
        samples.append(int(32767 * volume * envelope * value))
    return samples


def main():
    for out, clips in ((OUT, CLIPS), (NOTE_OUT, NOTE_CLIPS)):
        write_clips(out, clips)


def write_clips(out, clips):
    os.makedirs(out, exist_ok=True)
    for name, notes in clips.items():
        samples = [s for f, d in notes for s in note(f, d)]
        with wave.open(os.path.join(out, name + ".wav"), "wb") as clip:
            clip.setnchannels(1)
            clip.setsampwidth(2)
            clip.setframerate(RATE)
            clip.writeframes(struct.pack("<%dh" % len(samples), *samples))


if __name__ == "__main__":
    main()
