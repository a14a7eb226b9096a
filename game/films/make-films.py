#!/usr/bin/env python3
"""Makes the sample game's two films as video sources for the kit.

    make-films.py DATADIR MUSICDIR SOURCES    (run by "qxkit build")

writes SOURCES/films/intro.mkv, the opening film (the title over the owl's
lawn as night falls, then the hero setting out), and SOURCES/films/final.mkv,
the cut-scene of the walk home (the hero walking west under the moon until
the lights of his home show). The frames are drawn here with the drawing of
../pictures/make-pictures.py, at the film's 320x200; their sound is made by
sox, with the narrator's voice by espeak-ng when it is installed; ffmpeg
puts frames and sound together losslessly, and the build makes each into
the player's film ("DATA/INTRO.AVI", "DATA/FINAL.AVI"). Without ffmpeg or
sox no film is written and the game starts, and reaches its ending, without
them.
"""
import importlib.util
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
FPS = 15
WIDTH, HEIGHT = 320, 200


def load_drawing():
    spec = importlib.util.spec_from_file_location("pictures", os.path.join(HERE, "..", "pictures", "make-pictures.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


draw = load_drawing()


def film_frame(picture):
    """The 320x200 film frame of a 640x480 picture: rows 80 to 479, halved."""
    frame = draw.Canvas(WIDTH, HEIGHT)
    for y in range(HEIGHT):
        src = picture.px[80 + 2 * y]
        frame.px[y] = src[0:640:2]
    return frame


def paste(canvas, sprite, x, y, mirror=False):
    for j, row in enumerate(sprite):
        for i, c in enumerate(reversed(row) if mirror else row):
            if c:
                canvas.put(x + i, y + j, c)


def hero_frames():
    folder = os.path.join(HERE, "..", "animations")
    return [draw.read_png_indexed(os.path.join(folder, f"hero-walk{n}.png")) for n in (1, 2, 3, 2)]


def intro_frames():
    """4 seconds: the title fades in over the owl's lawn as the stars come
    out, then the hero walks in from the east, facing west, towards home."""
    lawn, colours = draw.dusk()
    walk = hero_frames()
    frames = []
    for i in range(60):
        picture = draw.Canvas(640, 480)
        picture.px = [row[:] for row in lawn.px]
        if i >= 8:
            draw.text(picture, "CORVANE VELMORTH", 110, 5, draw.STAR if i >= 16 else draw.MOON)
        if i >= 24:
            draw.text(picture, "THE WAY HOME", 170, 3, draw.GOLD)
        if i >= 30:
            paste(picture, walk[i % 4], 640 - (i - 30) * 8, 380, mirror=True)
        frames.append(film_frame(picture))
    return frames, colours


def final_frames():
    """4 seconds: the hero walks west along the moonlit path past the trees,
    then his home comes into sight and he walks up to it."""
    home, colours = draw.home()
    walk = hero_frames()
    frames = []
    for i in range(60):
        picture = draw.Canvas(640, 480)
        if i < 30:
            # The way: the home's night sky and grass, trees going by.
            picture.bands(0, 371, [40, 41, 42])
            picture.stars(300, 120, 5)
            picture.ellipse(90, 80, 26, 26, draw.MOON)
            draw.lawn(picture, [43, 44, 45])
            for x in range(-60, 700, 130):
                draw.tree(picture, x + i * 4, 400, 200, 48, 43)
            paste(picture, walk[i % 4], 310, 380, mirror=True)
        else:
            picture.px = [row[:] for row in home.px]
            paste(picture, walk[i % 4], 640 - (i - 30) * 8, 380, mirror=True)
            if i >= 45:
                draw.text(picture, "HOME AT LAST", 96, 4, draw.MOON)
        frames.append(film_frame(picture))
    return frames, colours


def sound(work, name, voice, tune):
    """A WAV of the film's length: the tune by sox, the voice over it."""
    wav = os.path.join(work, f"{name}.wav")
    subprocess.run(["sox", "-D", "-q", "-n", "-r", "44100", "-c", "1", "-b", "16", os.path.join(work, "tune.wav")]
                   + ["synth"] + tune + ["fade", "0.1", "4", "0.5", "vol", "0.3"], check=True)
    # The voice, when there is one, is mixed in and the whole cut to the
    # film's four seconds.
    if shutil.which("espeak-ng"):
        speech = os.path.join(work, "voice.wav")
        subprocess.run(["espeak-ng", "-v", "en", "-s", "150", "-w", speech, voice], check=True)
        subprocess.run(["sox", "-D", "-q", "-m", os.path.join(work, "tune.wav"),
                        "|sox -D " + speech + " -p rate 44100 channels 1 vol 0.8", "-r", "44100", "-c", "1", wav,
                        "trim", "0", "4"], check=True)
    else:
        shutil.copy(os.path.join(work, "tune.wav"), wav)
    return wav


def encode(work, name, frames, colours, wav, out):
    for i, frame in enumerate(frames):
        frame.save(os.path.join(work, f"{name}-{i:03d}.png"), colours)
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-framerate", str(FPS), "-i", os.path.join(work, f"{name}-%03d.png"),
                    "-i", wav, "-c:v", "ffv1", "-c:a", "pcm_s16le", "-shortest", out], check=True)


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: make-films.py DATADIR MUSICDIR SOURCES")
    if not shutil.which("ffmpeg") or not shutil.which("sox"):
        return
    out = os.path.join(sys.argv[3], "films")
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        frames, colours = intro_frames()
        wav = sound(work, "intro", "Night falls on the owl's lawn. The way home is long.",
                    ["4", "triangle", "C4", "tremolo", "3", "40"])
        encode(work, "intro", frames, colours, wav, os.path.join(out, "intro.mkv"))
        frames, colours = final_frames()
        wav = sound(work, "final", "Home at last.", ["4", "sine", "E4", "tremolo", "2", "30"])
        encode(work, "final", frames, colours, wav, os.path.join(out, "final.mkv"))


if __name__ == "__main__":
    main()
