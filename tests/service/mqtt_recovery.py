#!/usr/bin/env python3
"""matrix-service on a broker that misbehaves or keeps what it should not:
TLS it cannot trust for a while, a wrong password, retained commands, a
second service with the same matrix name, a broker restarted with and
without its sessions kept, a slow matrix behind many commands, and what a
removed matrix or a deleted scene leaves behind.

usage: mqtt_recovery.py MATRIX_SIM MATRIX_SERVICE MATRIXCTL

Exits 77 (skipped) when mosquitto or python3-paho-mqtt is missing."""
import http.client
import json
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from loopback_processes import loopback  # noqa: E402
from mqtt_fixture import (BOUND, SERVICE, SIM, WORK, Broker, Matrix, TlsBroker,  # noqa: E402
                          Watcher, check, cleanup, paho, start)


def untrusted_tls_then_trusted():
    """The broker shows a certificate of another CA for a while, then its
    own: the service says why once, stays up, and connects when it can."""
    broker = TlsBroker()
    trusted = broker.ca
    broker.switch("stranger")
    one = Matrix(broker, "--mqtt-ca", trusted, name="secure")
    one.log.wait_for("MQTT matrix/secure")
    # Tried again, and failed each time.
    broker.log.wait_for("New connection from", times=3)
    check(one.service.poll() is None, "the service ended over the broker's certificate")
    broker.switch("main")
    watcher = Watcher(broker)
    watcher.wait_topic("matrix/secure/availability", "online")
    check(one.service.poll() is None, "the service ended")
    reasons = [line for line in one.log.lines if "MQTT matrix/secure" in line]
    check(len(reasons) <= 3 and all(reasons[i] != reasons[i + 1] for i in range(len(reasons) - 1)),
          f"a reason said over and over: {reasons}")
    watcher.stop()
    one.stop_service()
    broker.stop()


def refused_password():
    """A wrong password is said once, and tried again without a word more."""
    broker = Broker(users={"hub": "right"})
    secret = os.path.join(WORK, "wrong-password")
    with open(secret, "w") as f:
        f.write("wrong\n")
    os.chmod(secret, 0o600)
    one = Matrix(broker, "--mqtt-user", "hub", "--mqtt-password-file", secret, name="guarded")
    one.log.wait_for("refused the connection")
    broker.log.wait_for("not authorised", times=3)
    check(one.log.count("refused the connection") == 1,
          f"the refusal was said more than once: {one.log.lines}")
    check(one.service.poll() is None, "the service ended over the refusal")
    one.stop_service()
    broker.stop()


def retained_commands_and_two_owners(broker):
    """A retained command is not carried out, at the start or later; a second
    service with the same matrix name leaves the broker instead of fighting."""
    watcher = Watcher(broker)
    watcher.publish("matrix/bar/output/D/set", "2", retain=True)
    one = Matrix(broker, name="bar")
    watcher.wait_topic("matrix/bar/availability", "online")
    one.log.wait_for("retained command")
    one.stop_service()
    one.start_service()
    watcher.wait_topic("matrix/bar/output/D/state", "4")
    # Commands are carried out in the order they come, and the retained one
    # came at the subscription: once a later one is answered, it was judged.
    count = len(watcher.results)
    watcher.publish("matrix/bar/output/C/set", "3")
    check(watcher.result_after(count, "a command after the retained one")["ok"], "switch failed")
    check(one.routing_at_matrix()["D"] == 4, "a retained command was carried out")
    check(not any(r.get("command") == "output/D/set" for r in watcher.results),
          "a retained command was answered")
    watcher.publish("matrix/bar/output/D/set", "", retain=True)

    left = broker.log.count(("disconnected", "closed its connection"))
    mark = len(watcher.seen)
    two = Matrix(broker, name="bar")
    two.log.wait_for("another service")
    two.log.wait_for("--name")
    # The broker has seen it go, and said its last will if it was to.
    broker.log.wait_for(("disconnected", "closed its connection"), times=left + 1)
    # The first service answers a last will said for the other: a command
    # through it afterwards finds everything it had to say said.
    count = len(watcher.results)
    watcher.publish("matrix/bar/output/B/set", "2")
    check(watcher.result_after(count, "a command after the second service left")["ok"],
          "switch failed")
    flips = [p for t, p in watcher.seen[mark:] if t == "matrix/bar/availability"]
    # The first says it is online again when the second claims; at most one
    # last will comes between.
    check(flips.count(b"offline") <= 1 and flips[-1:] in ([], [b"online"]) and
          watcher.last["matrix/bar/availability"] == b"online",
          f"availability changed while two services share a name: {flips}")
    count = len(watcher.results)
    watcher.publish("matrix/bar/output/A/set", "3")
    check(watcher.result_after(count, "a switch on the first service")["ok"], "switch failed")
    check(one.routing_at_matrix()["A"] == 3 and two.routing_at_matrix()["A"] == 1,
          "the command reached the second service's matrix")
    check(len(watcher.results) == count + 1, "two services answered one command")
    watcher.stop()
    one.stop_service()
    two.stop_service()


def commands_across_a_broker_restart(persistent):
    """Commands published while the service connects again after a broker
    restart reach it when the broker keeps its sessions; returns how many
    were sent and how many of them were lost."""
    broker = Broker(persistence=persistent)
    watcher = Watcher(broker, client_id=f"watcher-{persistent}")
    one = Matrix(broker, name="kept")
    watcher.wait_topic("matrix/kept/availability", "online")
    broker.stop()
    broker.start()
    # Sent at once, while the service is still waiting to connect again.
    sender = paho.Client()
    sender.connect(broker.address, broker.port)
    sender.loop_start()
    sent = 40
    for i in range(sent):
        sender.publish("matrix/kept/output/A/set", str(i % 4 + 1), qos=1).wait_for_publish()
    # The service is back once the broker took it in again; a rename it
    # then tells on `events` comes after its subscriptions.
    broker.log.wait_for("as matrix-service-kept-", bound=2 * BOUND)
    one.request("PUT", "/names/outputs/B", {"name": "Screen"})
    watcher.wait("the rename told", lambda: "matrix/kept/events" in watcher.last)
    # After the commands, on the same topic from the same client: once it is
    # answered, every command that reached the service is.
    sender.publish("matrix/kept/output/A/set", "probe", qos=1)
    watcher.wait("the probe's result", lambda: any(r.get("payload") == "probe"
                                                   for r in watcher.results))
    sender.loop_stop()
    sender.disconnect()
    answered = [r for r in watcher.results
                if r.get("command") == "output/A/set" and r.get("payload") != "probe"]
    lost = sent - len(answered)
    watcher.stop()
    one.stop_service()
    broker.stop()
    return sent, lost


def a_slow_matrix_behind_many_commands(broker):
    """Commands wait as long as an HTTP request may, and are then answered
    queue-timeout, never carried out later."""
    watcher = Watcher(broker)
    one = Matrix(broker, name="slow")
    watcher.wait_topic("matrix/slow/availability", "online")
    watcher.wait_topic("matrix/slow/output/D/state", "4")
    # Each switch and its read-back take over a second: 30 take longer than
    # a command may wait.
    one.control("delay 800")
    started = time.monotonic()
    for i in range(30):
        watcher.client.publish("matrix/slow/output/A/set", str(i % 4 + 1), qos=1)
    with watcher.lock:
        watcher.lock.wait_for(lambda: len(watcher.results) >= 30, 2 * BOUND)
    took = time.monotonic() - started
    check(len(watcher.results) == 30, f"{len(watcher.results)} of 30 commands answered")
    timed_out = [r for r in watcher.results if r.get("error") == "queue-timeout"]
    check(timed_out, f"no command was let go for waiting too long ({took:.1f} s): "
                     f"{[r.get('error') for r in watcher.results]}")
    # The 20 s, and the one under way then.
    check(took < 20 + 8, f"the last answer came after {took:.1f} s")
    watcher.stop()
    one.stop_service()


def leftovers_are_cleared(broker):
    """What a removed matrix, a scene deleted while the service was away, or
    a deleted scene brought back by the broker left is taken away; Home
    Assistant's birth message brings the configs back; a rename's config
    goes before the state that carries the new name."""
    watcher = Watcher(broker)
    one = Matrix(broker, name="hall")
    watcher.wait_topic("matrix/hall/availability", "online")
    check(one.request("PUT", "/scenes/Evening")[0] == 200, "saving a scene")
    button = lambda: [t for t, p in watcher.last.items()
                      if t.startswith("homeassistant/button/hall/") and p]
    watcher.wait("the scene's button", lambda: button())
    # Deleted while the service is away, by another service on the same store.
    one.stop_service()
    other, line = start([SERVICE, "--tcp", one.address, "--listen", loopback() + ":0",
                         "--follow-ms", "0"], "matrix-service: serving")
    host, port = line.split(" on ")[1].strip().rstrip("/").split("//")[1].split(":")
    connection = http.client.HTTPConnection(host, int(port), timeout=BOUND)
    connection.request("DELETE", "/api/v1/scenes/Evening")
    check(connection.getresponse().status == 200, "deleting the scene while away")
    other.terminate()
    other.wait(BOUND)
    # A broker restored from an older file would bring back such a button.
    ghost = "homeassistant/button/hall/scene_Ghost_0000/config"
    watcher.publish(ghost, json.dumps({"name": "Ghost", "command_topic": "x"}), retain=True)
    one.start_service()
    watcher.wait("the deleted scene's button taken away", lambda: not button())
    watcher.wait_topic(ghost, b"")

    # Home Assistant comes back: the configs are published again.
    config = "homeassistant/select/hall/output_A/config"
    before = sum(t == config for t, _ in watcher.seen)
    watcher.publish("homeassistant/status", "online")
    watcher.wait("the configs again", lambda: sum(t == config for t, _ in watcher.seen) > before)

    # A rename: the config with the new name, then the state that shows it.
    mark = len(watcher.seen)
    check(one.request("PUT", "/names/inputs/1", {"name": "Camera"})[0] == 200, "naming input 1")
    watcher.wait_topic("matrix/hall/output/A/state", "Camera")
    order = [t for t, p in watcher.seen[mark:] if b"Camera" in p]
    check(order.index(config) < order.index("matrix/hall/output/A/state"),
          f"the state with the new name came before its config: {order}")
    watcher.stop()
    one.stop_service()


def a_removed_matrix_leaves_nothing(broker):
    watcher = Watcher(broker)
    one = Matrix(broker, name="stays")
    watcher.wait_topic("matrix/stays/availability", "online")
    _, line = start([SIM, "--no-udp", "--tcp", loopback() + ":8000"], "tcp ")
    address = line.split()[1].split(":")[0]
    check(one.request("POST", "/matrices", {"name": "goes", "tcp": address})[0] == 201,
          "adding a matrix")
    watcher.wait_topic("matrix/goes/output/D/state", "4")
    watcher.wait("the matrix's configs", lambda: any(
        t.startswith("homeassistant/") and "/goes/" in t and p for t, p in watcher.last.items()))
    check(one.request("DELETE", "/matrices/goes")[0] == 200, "removing the matrix")
    watcher.wait_topic("matrix/goes/availability", b"")
    # A client that comes now is sent what the broker kept: nothing of it.
    fresh = Watcher(broker)
    fresh.wait_topic("matrix/stays/availability", "online")
    # What the broker kept comes before anything published after the
    # subscription.
    fresh.publish("probe/fresh", "in")
    fresh.wait_topic("probe/fresh", "in")
    kept = [t for t, p in fresh.last.items() if p and "goes" in t]
    check(not kept, f"left behind: {kept}")
    fresh.stop()
    watcher.stop()
    one.stop_service()


def main():
    untrusted_tls_then_trusted()
    refused_password()
    broker = Broker()
    retained_commands_and_two_owners(broker)
    a_slow_matrix_behind_many_commands(broker)
    leftovers_are_cleared(broker)
    a_removed_matrix_leaves_nothing(broker)
    broker.stop()
    for persistent in (True, False):
        sent, lost = commands_across_a_broker_restart(persistent)
        print(f"broker {'keeps' if persistent else 'keeps no'} sessions: "
              f"{lost} of {sent} commands lost across its restart")
        if persistent:
            check(lost == 0, f"{lost} commands lost though the broker kept the session")
    print("ok")


try:
    main()
finally:
    cleanup()
