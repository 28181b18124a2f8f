#!/usr/bin/env python3
"""Synthesises the plug-in's two duck quacks and writes them as WAV files.

    python3 tools/sounds/make_quacks.py [output folder]

writes "Quack_1.wav" (the long, low quack) and "Quack_2.wav" (the short one that
the header plays) into resources/sounds, or into the given folder. Only the
standard library is used, and the output is the same on every run.

Each quack is a buzzy, nasal voice: a band-limited pulse train whose pitch
falls over the call, shaped by three moving formants, roughened by the duck's
rasp (a quick irregular flutter of its amplitude) and a touch of breath noise.
The result has no DC, fades in and out, and peaks 3 dB below full scale.
"""

import math
import os
import random
import struct
import sys

SAMPLE_RATE = 44100
PEAK = 10 ** (-3 / 20)
FADE_IN_SECONDS = 0.004
FADE_OUT_SECONDS = 0.03


class Quack:
    """The shape of one call: its length, pitch glide, formants and envelope."""

    def __init__(self, frames, pitch, formants, attack, release, rasp_rate, seed):
        self.frames = frames
        self.pitch = pitch  # (start, peak, end) fundamental in Hz
        self.formants = formants  # [(start Hz, end Hz, bandwidth Hz, level)]
        self.attack = attack  # seconds
        self.release = release  # seconds of the final decay
        self.rasp_rate = rasp_rate  # flutters per second
        self.seed = seed


def smoothstep(x):
    x = min(max(x, 0.0), 1.0)
    return x * x * (3.0 - 2.0 * x)


def fundamental(quack, t):
    """Rises briefly as the bill opens, then sags to the end of the call."""
    start, peak, end = quack.pitch
    duration = quack.frames / SAMPLE_RATE
    rise = 0.06
    if t < rise:
        return start + (peak - start) * smoothstep(t / rise)
    return peak + (end - peak) * smoothstep((t - rise) / (duration - rise))


def formant_gain(quack, t, frequency):
    """Spectral envelope at one frequency: the "w" opening into a nasal "aak"."""
    progress = smoothstep(t / (0.35 * quack.frames / SAMPLE_RATE))
    gain = 0.0
    for start, end, bandwidth, level in quack.formants:
        centre = start + (end - start) * progress
        gain += level / (1.0 + ((frequency - centre) / bandwidth) ** 2)
    return gain


def envelope(quack, t):
    duration = quack.frames / SAMPLE_RATE
    rise = smoothstep(t / quack.attack)
    fall = smoothstep((duration - t) / quack.release)
    return rise * fall * (1.0 - 0.25 * t / duration)


def rasp(quack, t, jitter):
    """The duck's flutter: a quick, slightly irregular dip in loudness."""
    return 1.0 - 0.35 * (0.5 + 0.5 * math.sin(2.0 * math.pi * quack.rasp_rate * t + jitter))


def synthesise_voice(quack):
    rng = random.Random(quack.seed)
    voice = []
    phase = 0.0
    jitter = 0.0
    nyquist_guard = 0.45 * SAMPLE_RATE
    for n in range(quack.frames):
        t = n / SAMPLE_RATE
        f0 = fundamental(quack, t) * (1.0 + 0.004 * math.sin(2.0 * math.pi * 7.0 * t))
        phase = (phase + 2.0 * math.pi * f0 / SAMPLE_RATE) % (2.0 * math.pi)
        jitter += rng.uniform(-0.05, 0.05)

        sample = 0.0
        k = 1
        while k * f0 < nyquist_guard and k <= 60:
            sample += formant_gain(quack, t, k * f0) * math.sin(k * phase) / k**0.6
            k += 1
        voice.append(sample * envelope(quack, t) * rasp(quack, t, jitter))
    return voice


def breath(quack, seed):
    """Soft noise around 2.5 kHz (a band-pass biquad), following the envelope."""
    rng = random.Random(seed)
    w = 2.0 * math.pi * 2500.0 / SAMPLE_RATE
    alpha = math.sin(w) / (2.0 * 0.8)
    a0 = 1.0 + alpha
    b0, b2 = alpha / a0, -alpha / a0
    a1, a2 = -2.0 * math.cos(w) / a0, (1.0 - alpha) / a0
    x1 = x2 = y1 = y2 = 0.0
    out = []
    for n in range(quack.frames):
        x = rng.uniform(-1.0, 1.0)
        y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2
        x2, x1, y2, y1 = x1, x, y1, y
        out.append(y * envelope(quack, n / SAMPLE_RATE))
    return out


def remove_dc(signal):
    mean = sum(signal) / len(signal)
    return [s - mean for s in signal]


def apply_fades(signal):
    fade_in = int(FADE_IN_SECONDS * SAMPLE_RATE)
    fade_out = int(FADE_OUT_SECONDS * SAMPLE_RATE)
    out = list(signal)
    for n in range(fade_in):
        out[n] *= 0.5 - 0.5 * math.cos(math.pi * n / fade_in)
    for n in range(fade_out):
        out[-1 - n] *= 0.5 - 0.5 * math.cos(math.pi * n / fade_out)
    return out


def render(quack):
    """Returns the left and right channels as floats within +-PEAK."""
    voice = synthesise_voice(quack)
    voice_peak = max(abs(s) for s in voice)
    channels = []
    for side in range(2):
        # The breath differs between the sides, so the call has a little width.
        noise = breath(quack, quack.seed * 10 + side)
        noise_peak = max(abs(s) for s in noise)
        mixed = [v / voice_peak + 0.06 * b / noise_peak for v, b in zip(voice, noise)]
        channels.append(apply_fades(remove_dc(mixed)))
    peak = max(abs(s) for channel in channels for s in channel)
    return [[s * PEAK / peak for s in channel] for channel in channels]


def to_pcm16(channels):
    frames = bytearray()
    for left, right in zip(*channels):
        frames += struct.pack("<hh", round(left * 32767), round(right * 32767))
    return bytes(frames)


def chunk(tag, body):
    padding = b"\0" if len(body) % 2 else b""
    return tag + struct.pack("<I", len(body)) + body + padding


def info_text(text):
    return text.encode("ascii") + b"\0"


def wav_bytes(channels, name):
    pcm = to_pcm16(channels)
    fmt = struct.pack("<HHIIHH", 1, 2, SAMPLE_RATE, SAMPLE_RATE * 4, 4, 16)
    # Sampler details: unity note middle C, no loops.
    smpl = struct.pack("<9I", 0, 0, round(1e9 / SAMPLE_RATE), 60, 0, 0, 0, 0, 0)
    info = b"INFO" + chunk(b"INAM", info_text(name)) + chunk(b"ISFT", info_text("Wendrosil"))
    body = b"WAVE" + chunk(b"fmt ", fmt) + chunk(b"data", pcm) + chunk(b"smpl", smpl) + chunk(b"LIST", info)
    return b"RIFF" + struct.pack("<I", len(body)) + body


# The header's quack: short and bright.
SHORT_QUACK = Quack(
    frames=18022,
    pitch=(470.0, 560.0, 380.0),
    formants=[(650.0, 1050.0, 220.0, 1.0), (1300.0, 1750.0, 300.0, 0.8), (2600.0, 2900.0, 450.0, 0.45),
              (3900.0, 4100.0, 700.0, 0.2)],
    attack=0.018,
    release=0.12,
    rasp_rate=38.0,
    seed=2,
)

# A longer, lower call.
LONG_QUACK = Quack(
    frames=23615,
    pitch=(360.0, 430.0, 270.0),
    formants=[(550.0, 900.0, 200.0, 1.0), (1150.0, 1550.0, 280.0, 0.85), (2400.0, 2700.0, 420.0, 0.4),
              (3700.0, 3900.0, 650.0, 0.18)],
    attack=0.025,
    release=0.18,
    rasp_rate=31.0,
    seed=1,
)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "resources", "sounds")
    os.makedirs(folder, exist_ok=True)
    for file_name, quack, name in [
        ("Quack_1.wav", LONG_QUACK, "Duck quack (long)"),
        ("Quack_2.wav", SHORT_QUACK, "Duck quack (short)"),
    ]:
        channels = render(quack)
        data = wav_bytes(channels, name)
        path = os.path.join(folder, file_name)
        with open(path, "wb") as f:
            f.write(data)
        peak = max(abs(s) for c in channels for s in c)
        means = [sum(c) / len(c) for c in channels]
        print(f"{path}: {quack.frames} frames, {len(data)} bytes, peak {20 * math.log10(peak):.2f} dBFS, "
              f"DC {means[0]:.2e} / {means[1]:.2e}")


if __name__ == "__main__":
    main()
