"""What the host tests read back from the files the host wrote, with ffprobe and ffmpeg."""

import json
import subprocess


def probe(path, *extra):
    """ffprobe's JSON of the file's streams and format (frames counted with -count_frames)."""
    done = subprocess.run(["ffprobe", "-v", "error", *extra, "-show_streams", "-show_format", "-of", "json", path],
                          capture_output=True, text=True, timeout=120)
    if done.returncode != 0:
        raise AssertionError(f"ffprobe could not read {path}: {done.stderr}")
    return json.loads(done.stdout)


def video_stream(facts):
    return next(stream for stream in facts["streams"] if stream["codec_type"] == "video")


def grey_levels(path):
    """The picture's pixels as 8-bit grey levels, one byte each."""
    done = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "gray", "-"],
                          capture_output=True, timeout=60)
    if done.returncode != 0:
        raise AssertionError(f"ffmpeg could not decode {path}: {done.stderr!r}")
    return done.stdout
