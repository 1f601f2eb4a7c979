#!/usr/bin/env python3
"""What the interactive front-ends cost while PX shows art: the CPU time of
the px process (all its threads) and, in the terminal, the bytes it writes.

    bench/frontend_cost.py [--px build/release/px/px] [--seconds 4]
                           [--hosts terminal,window] [--reader-fade]

Four views, each measured over the same span once PX has shown it:
  idle      a finished picture without blinking cells
  blink     a picture with blinking cells (iCE colour off)
  modem     a long piece rendered at 2400 bps (scrollback off)
  scroll    a long piece scrolling in, one line per frame
The terminal is a pseudo-terminal of 80 x 25 (TERM=xterm-256color) whose
output is read and counted; the window opens on a virtual X server (Xvfb,
Mesa's software OpenGL), started here. --reader-fade also times the
reader's title fade and menu fade-in from --trace in each host.
"""
import argparse
import os
import pty
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import fcntl
import termios

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def make_art(folder):
    """The pieces the views show, made here."""
    def write(name, data):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)

    rows = []
    for row in range(24):
        rows.append(b"\x1b[0;%d;%dm" % (30 + row % 8, 40 + (row // 8) % 8) + b"Still picture row %02d " % row * 3)
    write("IDLE.ANS", b"\r\n".join(rows) + b"\x1b[0m\r\n")

    rows = []
    for row in range(24):
        rows.append(b"\x1b[0;1;%dm" % (31 + row % 7) + b"steady " * 4 + b"\x1b[5mBLINK\x1b[25m" + b" steady" * 5)
    write("BLINK.ANS", b"\r\n".join(rows) + b"\x1b[0m\r\n")

    rows = []
    for row in range(400):
        colour = b"\x1b[0;%d;%dm" % (31 + row % 7, 40 + (row // 7) % 8)
        rows.append(colour + (b"Line %03d of a long piece that scrolls in. " % row * 2)[:79])
    write("LONG.ANS", b"\r\n".join(rows) + b"\x1b[0m\r\n")


def cpu_seconds(pid):
    """utime + stime of the process and its threads, in seconds."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = os.sysconf("SC_CLK_TCK")
    return (int(fields[11]) + int(fields[12])) / ticks


VIEWS = {
    # name: (file, PX switches, seconds to wait before measuring)
    "idle": ("IDLE.ANS", ["/B:OFF"], 1.5),
    "blink": ("BLINK.ANS", ["/B:OFF", "/I:OFF"], 1.5),
    "modem": ("LONG.ANS", ["/B:OFF", "/S:4"], 1.0),
    "scroll": ("LONG.ANS", ["/B:ON"], 0.6),
}


def run_terminal(px, art, view, seconds, term="xterm-256color"):
    name, switches, settle = VIEWS[view]
    pid, master = pty.fork()
    if pid == 0:
        os.environ.pop("DISPLAY", None)
        os.environ.pop("WAYLAND_DISPLAY", None)
        os.environ.pop("COLORTERM", None)
        os.environ["TERM"] = term
        os.execv(px, [px, "--terminal", os.path.join(art, name)] + switches)
    fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    counted = 0
    start = time.monotonic()
    begin_cpu = None
    while True:
        now = time.monotonic()
        if begin_cpu is None and now - start >= settle:
            begin_cpu = cpu_seconds(pid)
            counted = 0
            begin = now
        if begin_cpu is not None and now - begin >= seconds:
            cpu = cpu_seconds(pid) - begin_cpu
            break
        ready, _, _ = select.select([master], [], [], 0.05)
        if ready:
            try:
                counted += len(os.read(master, 65536))
            except OSError:
                break
    os.kill(pid, signal.SIGTERM)
    try:
        while os.read(master, 65536):
            pass
    except OSError:
        pass
    os.waitpid(pid, 0)
    os.close(master)
    return cpu / seconds, counted / seconds


def start_xvfb():
    for number in range(140, 200):
        if os.path.exists("/tmp/.X%d-lock" % number):
            continue
        server = subprocess.Popen(["Xvfb", ":%d" % number, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1.0)
        if server.poll() is None:
            return server, ":%d" % number
    raise SystemExit("no free X server number")


def run_window(px, art, view, seconds, display, extra_env=None):
    name, switches, settle = VIEWS[view]
    env = dict(os.environ, DISPLAY=display)
    env.pop("WAYLAND_DISPLAY", None)
    env.update(extra_env or {})
    child = subprocess.Popen([px, "--window", os.path.join(art, name)] + switches, env=env,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(settle)
    begin = cpu_seconds(child.pid)
    time.sleep(seconds)
    cpu = cpu_seconds(child.pid) - begin
    child.send_signal(signal.SIGTERM)
    child.wait()
    return cpu / seconds


def fade_span(trace_path):
    """From the first to the last palette write of the title fade and the
    menu fade-in, in seconds, and the mean time between writes in ms."""
    stamps = []
    with open(trace_path) as f:
        for line in f:
            at, _, event = line.partition(" ")
            if event.startswith("dac-port"):
                stamps.append(int(at))
    if len(stamps) < 2:
        return None, None
    return (stamps[-1] - stamps[0]) / 1e6, (stamps[-1] - stamps[0]) / (len(stamps) - 1) / 1e3


def reader_fade(reader, host, display=None):
    root = os.path.dirname(reader)
    with tempfile.TemporaryDirectory() as scratch:
        trace = os.path.join(scratch, "trace.txt")
        args = [reader, "--" + host, "--root", root, "--trace", trace, "--keys", "wait:6000 Esc"]
        if host == "terminal":
            pid, master = pty.fork()
            if pid == 0:
                os.environ["TERM"] = "xterm-256color"
                os.environ.pop("DISPLAY", None)
                os.execv(reader, args)
            fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
            try:
                while os.read(master, 65536):
                    pass
            except OSError:
                pass
            os.waitpid(pid, 0)
            os.close(master)
        else:
            env = dict(os.environ)
            if display:
                env["DISPLAY"] = display
            subprocess.run(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return fade_span(trace)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--px", default=os.path.join(ROOT, "build/release/px/px"))
    parser.add_argument("--seconds", type=float, default=4.0)
    parser.add_argument("--hosts", default="terminal,window")
    parser.add_argument("--views", default="idle,blink,modem,scroll")
    parser.add_argument("--term", default="xterm-256color")
    parser.add_argument("--reader-fade", action="store_true")
    options = parser.parse_args()
    hosts = options.hosts.split(",")
    views = options.views.split(",")
    art = tempfile.mkdtemp()
    make_art(art)
    server = display = None
    try:
        if "window" in hosts:
            server, display = start_xvfb()
        print("%-8s %-8s %8s %12s" % ("host", "view", "CPU %", "bytes/s"))
        for host in hosts:
            for view in views:
                if host == "terminal":
                    cpu, rate = run_terminal(options.px, art, view, options.seconds, options.term)
                    print("%-8s %-8s %8.1f %12.0f" % (host, view, cpu * 100, rate))
                else:
                    cpu = run_window(options.px, art, view, options.seconds, display)
                    print("%-8s %-8s %8.1f %12s" % (host, view, cpu * 100, "-"))
                sys.stdout.flush()
        if options.reader_fade:
            reader = os.path.join(os.path.dirname(os.path.dirname(options.px)), "reader/reader")
            for host in ["headless"] + hosts:
                span, step = reader_fade(reader, host, display)
                print("reader fades %-8s %.3f s, %.2f ms a step" % (host, span or -1, step or -1))
    finally:
        if server is not None:
            server.terminate()
            server.wait()
        shutil.rmtree(art)


if __name__ == "__main__":
    main()
