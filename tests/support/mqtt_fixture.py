"""What the broker tests share: a Mosquitto broker of the test's own on a
loopback address (plain or behind TLS), a paho client that watches every
topic, and simulated matrices each with a service publishing it.

Importing it exits 77 (skipped) when mosquitto or python3-paho-mqtt is
missing. The programs are the command line's: MATRIX_SIM MATRIX_SERVICE
MATRIXCTL."""
import http.client
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading

from loopback_processes import loopback, wait_for_line

SKIP = 77
BOUND = 30  # seconds any one expected message may take
MOSQUITTO = shutil.which("mosquitto") or "/usr/sbin/mosquitto"
try:
    import paho.mqtt.client as paho
except ImportError:
    print("skipped: python3-paho-mqtt is not installed")
    sys.exit(SKIP)
if not os.access(MOSQUITTO, os.X_OK):
    print("skipped: mosquitto is not installed")
    sys.exit(SKIP)

SIM, SERVICE, CTL = sys.argv[1:4]
WORK = tempfile.mkdtemp(prefix="mqtt-test-")
PROCESSES = []


def start(args, ready=None, **kw):
    process = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, **kw)
    PROCESSES.append(process)
    return process, (wait_for_line(process, ready) if ready else None)


class Broker:
    """A broker on a loopback address of its own. `users` ({name: password})
    lets those in alone; `persistence` keeps sessions and queued messages
    across its restarts."""

    def __init__(self, users=None, persistence=False):
        self.address = loopback()
        probe = socket.socket()
        probe.bind((self.address, 0))
        self.port = probe.getsockname()[1]
        probe.close()
        self.process = None
        self.users = users
        self.persistence = persistence
        self.folder = tempfile.mkdtemp(prefix="broker-", dir=WORK)
        os.chmod(self.folder, 0o777)  # a broker started as root writes as its own user
        self.start()

    def settings(self):
        lines = [f"listener {self.port} {self.address}", "message_size_limit 2000000"]
        if self.users:
            passwords = os.path.join(self.folder, "passwords")
            for name, password in self.users.items():
                subprocess.run(["mosquitto_passwd", "-b"] + (["-c"] if not os.path.exists(passwords) else [])
                               + [passwords, name, password], check=True, capture_output=True)
            os.chmod(passwords, 0o644)
            lines += ["allow_anonymous false", f"password_file {passwords}"]
        else:
            lines.append("allow_anonymous true")
        if self.persistence:
            lines += ["persistence true", f"persistence_location {self.folder}/"]
        else:
            lines.append("persistence false")
        return "\n".join(lines) + "\n"

    def start(self):
        config = os.path.join(self.folder, "broker.conf")
        with open(config, "w") as f:
            f.write(self.settings())
        self.run(config)

    def run(self, config):
        """Starts the broker and waits, within the bound, for it to say it runs:
        it listens by then. Its log is read as it comes (`self.log`), so that
        it never blocks on a full pipe."""
        self.process = subprocess.Popen([MOSQUITTO, "-c", config], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE, text=True)
        PROCESSES.append(self.process)
        self.log = Log(self.process.stderr)
        self.log.wait_for(" running")

    def stop(self):
        # A stop asked just as the broker says it runs can be lost in its
        # start: asked again each second, within the bound.
        for _ in range(BOUND):
            self.process.terminate()
            try:
                self.process.wait(1)
                return
            except subprocess.TimeoutExpired:
                pass
        raise AssertionError("the broker did not stop")

    def url(self):
        return f"mqtt://{self.address}:{self.port}"


class TlsBroker(Broker):
    """The same broker behind TLS, with a certificate for its address signed
    by a CA of the test's own; `switch` restarts it with a certificate of
    another CA."""

    def __init__(self):
        self.signed = {}
        self.current = "main"
        super().__init__()

    def sign(self, name):
        os.chmod(WORK, 0o755)  # a broker started as root reads them as its own user
        path = lambda file: os.path.join(self.folder, f"{name}-{file}")
        ca, key, cert, request = path("ca.pem"), path("broker.key"), path("broker.pem"), path("broker.csr")
        ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
        run = lambda *args: subprocess.run(["openssl", *args], check=True, capture_output=True)
        run("req", "-x509", *ec, "-keyout", path("ca.key"), "-out", ca,
            "-days", "2", "-subj", f"/CN=matrix test CA {name}")
        run("req", *ec, "-keyout", key, "-out", request, "-subj", "/CN=broker")
        with open(path("san"), "w") as f:
            f.write(f"subjectAltName=IP:{self.address}\n")
        run("x509", "-req", "-in", request, "-CA", ca, "-CAkey", path("ca.key"),
            "-CAcreateserial", "-out", cert, "-days", "2", "-extfile", path("san"))
        for file in (key, cert, ca):
            os.chmod(file, 0o644)
        self.signed[name] = (ca, cert, key)

    def start(self):
        if self.current not in self.signed:
            self.sign(self.current)
        self.ca, cert, key = self.signed[self.current]
        config = os.path.join(self.folder, "tls-broker.conf")
        with open(config, "w") as f:
            f.write(self.settings() + f"cafile {self.ca}\ncertfile {cert}\nkeyfile {key}\n")
        self.run(config)

    def switch(self, name):
        self.stop()
        self.current = name
        self.start()

    def url(self):
        return f"mqtts://{self.address}:{self.port}"


class Watcher:
    """Every topic's last message, every message in order, and the `result`
    messages in order."""

    def __init__(self, broker, pattern="#", client_id=None):
        self.lock = threading.Condition()
        self.last = {}
        # Every message, in the order it came.
        self.seen = []
        self.results = []
        # With an id of its own, on a persistent session: it reconnects by
        # itself, and a broker that keeps sessions keeps what it missed.
        self.client = paho.Client(client_id=client_id or "", clean_session=client_id is None)
        self.client.on_message = self.on_message
        self.client.on_connect = lambda c, u, f, rc: c.subscribe(pattern, qos=1)
        if isinstance(broker, TlsBroker):
            self.client.tls_set(ca_certs=broker.ca)
        self.client.connect(broker.address, broker.port)
        self.client.loop_start()

    def on_message(self, client, userdata, message):
        with self.lock:
            self.last[message.topic] = message.payload
            self.seen.append((message.topic, message.payload))
            if message.topic.endswith("/result"):
                self.results.append(json.loads(message.payload))
            self.lock.notify_all()

    def wait(self, what, predicate):
        with self.lock:
            if not self.lock.wait_for(predicate, BOUND):
                raise AssertionError(f"not seen within {BOUND} s: {what}")

    def wait_topic(self, topic, payload):
        want = payload.encode() if isinstance(payload, str) else payload
        self.wait(f"{topic} = {payload!r}", lambda: self.last.get(topic) == want)

    def publish(self, topic, payload, retain=False):
        self.client.publish(topic, payload, qos=1, retain=retain).wait_for_publish()

    def result_after(self, count, what):
        self.wait(f"a result for {what}", lambda: len(self.results) > count)
        return self.results[count]

    def stop(self):
        self.client.loop_stop()
        self.client.disconnect()


class Log:
    """A process's standard error, read line by line as it comes."""

    def __init__(self, stream):
        self.lines = []
        self.lock = threading.Condition(threading.RLock())
        self.thread = threading.Thread(target=self.read, args=(stream,), daemon=True)
        self.thread.start()

    def read(self, stream):
        for line in stream:
            with self.lock:
                self.lines.append(line.rstrip())
                self.lock.notify_all()

    def count(self, texts):
        """Lines that hold `texts` (one text, or any of a tuple of them)."""
        texts = (texts,) if isinstance(texts, str) else texts
        with self.lock:
            return sum(any(text in line for text in texts) for line in self.lines)

    def wait_for(self, texts, times=1, bound=BOUND):
        """Waits, within `bound` seconds, until `texts` were logged `times` times."""
        with self.lock:
            if not self.lock.wait_for(lambda: self.count(texts) >= times, bound):
                raise AssertionError(f"not logged {times} times within {bound} s: {texts!r}; "
                                     f"log: {self.lines}")


class Matrix:
    """A simulated matrix and a service publishing it on the broker, its log
    read as it comes. `name` names the matrix (its topics' level), else the
    service names it by its link."""

    def __init__(self, broker, *extra, name=None):
        # The matrix takes one TCP client: the test reads it on its serial port.
        self.tty = tempfile.mktemp(prefix="tty-", dir=WORK)
        self.sim, line = start([SIM, "--no-udp", "--tcp", loopback() + ":8000",
                                "--pty-link", self.tty], "tcp ")
        wait_for_line(self.sim, "ready")
        self.address = line.split()[1].split(":")[0]
        self.broker = broker
        self.extra = (["--name", name] if name else []) + list(extra)
        self.start_service()
        self.base = "matrix/" + (name or "tcp-" + self.address.replace(".", "-"))

    def start_service(self):
        self.service, _ = start([SERVICE, "--tcp", self.address] + self.extra +
                                ["--listen", loopback() + ":0", "--mqtt", self.broker.url(),
                                 "--ha-discovery"], stderr=subprocess.PIPE)
        self.log = Log(self.service.stderr)
        try:
            line = wait_for_line(self.service, "matrix-service: serving")
        except RuntimeError:
            # Gone, its log is read to its end.
            self.service.wait(BOUND)
            self.log.thread.join(BOUND)
            raise AssertionError(f"the service did not start: {self.log.lines}")
        url = line.split(" on ")[1].rstrip("/")
        self.http = url.split("//")[1]

    def stop_service(self):
        self.service.terminate()
        check(self.service.wait(BOUND) == 0, "the service did not stop cleanly")

    def control(self, line):
        """A control line to the simulator, as its standard input takes it."""
        self.sim.stdin.write(line + "\n")
        self.sim.stdin.flush()
        wait_for_line(self.sim, "ok")

    def request(self, method, path, body=None):
        host, port = self.http.split(":")
        connection = http.client.HTTPConnection(host, int(port), timeout=BOUND)
        headers = {"Content-Type": "application/json"} if body is not None else {}
        connection.request(method, "/api/v1" + path,
                           json.dumps(body) if body is not None else None, headers)
        answer = connection.getresponse()
        data = answer.read()
        connection.close()
        return answer.status, json.loads(data) if data else None

    def routing_at_matrix(self):
        out = subprocess.run([CTL, "--serial", self.tty, "--json", "routing"], check=True,
                             capture_output=True, text=True, timeout=BOUND).stdout
        return json.loads(out)


def check(condition, what):
    if not condition:
        raise AssertionError(what)




def cleanup():
    for process in reversed(PROCESSES):
        if process.poll() is None:
            process.kill()
            process.wait()
    shutil.rmtree(WORK, ignore_errors=True)
