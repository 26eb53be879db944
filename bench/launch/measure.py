#!/usr/bin/env python3
"""Time to first presented frame and peak memory of the game in a window, beside Neverball's
and beside the least a GL program can do (bare_window.c: a window, a context, a clear, a swap),
under one Xvfb: ./bench/launch/measure.py BUILD_DIR [ROUNDS]. Needs Xvfb, gcc, SDL2's and
libepoxy's headers and (for the comparison) the neverball package. Prints one line per program:
first frame (median and range of ROUNDS), peak RSS with its private part (median of ROUNDS / 2
runs of 20 s of busy play), and the game's peak RSS with --no-render."""
import os, re, shutil, statistics, subprocess, sys, tempfile, time

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/release")
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
here = os.path.dirname(os.path.abspath(__file__))
work = tempfile.mkdtemp(prefix="tiltball-launch-")
shim = os.path.join(work, "first_swap.so")
subprocess.check_call(["gcc", "-O2", "-shared", "-fPIC", "-o", shim, os.path.join(here, "first_swap.c"), "-ldl"])
bare = os.path.join(work, "bare_window")
flags = subprocess.check_output(["pkg-config", "--cflags", "--libs", "sdl2", "epoxy"], text=True).split()
subprocess.check_call(["gcc", "-O2", "-o", bare, os.path.join(here, "bare_window.c")] + flags)

display = ":%d" % (90 + os.getpid() % 100)
xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
time.sleep(1.0)
env = dict(os.environ, DISPLAY=display, ALSOFT_DRIVERS="null", SDL_AUDIODRIVER="dummy")

def first_frame(cmd):
    e = dict(env, LD_PRELOAD=shim, FIRST_SWAP_EXIT="1")
    start = time.monotonic_ns()
    p = subprocess.run(cmd, env=e, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, timeout=60)
    m = re.search(r"first-swap (\d+)", p.stderr)
    return (int(m.group(1)) - start) / 1e6 if m else None

def peak_rss(cmd, seconds):
    """Peak resident memory in MB over `seconds`: all of it, and the private part (what is not
    a mapped file such as the GL driver's shared libraries)."""
    p = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    anon = hwm = 0
    end = time.monotonic() + seconds
    while time.monotonic() < end and p.poll() is None:
        try:
            with open("/proc/%d/status" % p.pid) as f:
                st = f.read()
            anon = max(anon, int(re.search(r"RssAnon:\s+(\d+)", st).group(1)))
            hwm = max(hwm, int(re.search(r"VmHWM:\s+(\d+)", st).group(1)))
        except (OSError, AttributeError):
            pass
        time.sleep(0.05)
    p.send_signal(2)
    try:
        p.wait(timeout=10)
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()
    return (hwm / 1024, anon / 1024) if hwm else None

data = os.path.join(work, "data")
script = os.path.join(work, "play.txt")
with open(script, "w") as f:
    f.write("30 button TapToPlayButton\n")
game = [os.path.join(build, "app", "tiltball"), "--size", "540x960", "--data-dir", data]
programs = [("tiltball", game, game + ["--autopilot", "--input-script", script]),
            ("bare GL", [bare], [bare]), ("bare GL 4x", [bare, "msaa"], [bare, "msaa"])]
if shutil.which("neverball") or os.path.exists("/usr/games/neverball"):
    nb = shutil.which("neverball") or "/usr/games/neverball"
    home = os.path.join(work, "nbhome")
    os.makedirs(home, exist_ok=True)
    env["HOME"] = home
    programs.append(("neverball", [nb], [nb]))
try:
    for name, cmd, busy in programs:
        times = [t for t in (first_frame(cmd) for _ in range(rounds)) if t is not None]
        rss = [r for r in (peak_rss(busy, 20) for _ in range(max(1, rounds // 2))) if r is not None]
        ff = "first frame %.0f ms (%.0f-%.0f)" % (statistics.median(times), min(times), max(times)) if times else "no frame"
        mem = ("peak RSS %.1f MB, private %.1f MB, over 20 s" % (statistics.median(r[0] for r in rss),
                                                              statistics.median(r[1] for r in rss))
               if rss else "no RSS")
        print("%-10s %s, %s" % (name, ff, mem))
    quiet = [r for r in (peak_rss(game + ["--no-render", "--autopilot", "--input-script", script], 20)
                         for _ in range(max(1, rounds // 2))) if r is not None]
    if quiet:
        print("%-10s --no-render: peak RSS %.1f MB, private %.1f MB, over 20 s" % (
            "tiltball", statistics.median(r[0] for r in quiet), statistics.median(r[1] for r in quiet)))
finally:
    xvfb.terminate()
    shutil.rmtree(work, ignore_errors=True)
