"""What the Python tests share: an address of the loopback range of their
own, and the line a started program prints when it is ready."""
import random
import time


def loopback():
    return f"127.{random.randint(32, 223)}.{random.randint(0, 255)}.{random.randint(1, 199)}"


def wait_for_line(process, prefix, seconds=10):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        line = process.stdout.readline()
        if not line:
            break
        if line.startswith(prefix):
            return line.strip()
    raise RuntimeError(f"no line starting {prefix!r}")
