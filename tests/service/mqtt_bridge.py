#!/usr/bin/env python3
"""matrix-service on an MQTT broker: a Mosquitto broker of the test's own on a
loopback address, simulators and services started here, and a paho client
that watches every topic.

usage: mqtt_bridge.py MATRIX_SIM MATRIX_SERVICE MATRIXCTL

Exits 77 (skipped) when mosquitto or python3-paho-mqtt is missing."""
import json
import os
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from loopback_processes import loopback, wait_for_line  # noqa: E402
from mqtt_fixture import (BOUND, CTL, SERVICE, SIM, WORK, Broker, Matrix, TlsBroker,  # noqa: E402
                          Watcher, check, cleanup, start)

# Home Assistant's MQTT discovery: the keys each platform requires, and the
# keys it allows (the common ones, then the platform's own).
COMMON_KEYS = {"availability", "availability_mode", "availability_template", "availability_topic",
               "device", "enabled_by_default", "encoding", "entity_category", "icon",
               "json_attributes_template", "json_attributes_topic", "name", "object_id",
               "default_entity_id", "payload_available", "payload_not_available", "qos",
               "unique_id", "platform", "origin"}
PLATFORMS = {
    "select": ({"command_topic", "options"},
               {"command_template", "optimistic", "retain", "state_topic", "value_template"}),
    "button": ({"command_topic"},
               {"command_template", "device_class", "payload_press", "retain"}),
    "binary_sensor": ({"state_topic"},
                      {"device_class", "expire_after", "force_update", "off_delay", "payload_off",
                       "payload_on", "value_template"}),
}
DEVICE_KEYS = {"configuration_url", "connections", "hw_version", "identifiers", "manufacturer",
               "model", "model_id", "name", "serial_number", "suggested_area", "sw_version",
               "via_device"}


def check_discovery(watcher, prefix, matrix_id, names, scenes):
    configs = {t: p for t, p in watcher.last.items()
               if t.startswith(f"{prefix}/") and f"/{matrix_id}/" in t and p}
    check(configs, "no discovery config published")
    seen = {"select": 0, "button": 0, "binary_sensor": 0}
    ids = set()
    for topic, payload in configs.items():
        platform = topic.split("/")[1]
        required, own = PLATFORMS[platform]
        config = json.loads(payload)
        keys = set(config)
        check(required <= keys, f"{topic} lacks {required - keys}")
        check(keys <= COMMON_KEYS | required | own, f"{topic} has unknown {keys - COMMON_KEYS - required - own}")
        check(set(config["device"]) <= DEVICE_KEYS, f"{topic}: unknown device keys")
        check(config["device"]["identifiers"] == [f"matrix_{matrix_id}"], f"{topic}: device id")
        check(config["unique_id"] not in ids, f"{topic}: unique_id repeated")
        ids.add(config["unique_id"])
        seen[platform] += 1
        if platform == "select":
            check(config["options"] == names, f"{topic}: options {config['options']} != {names}")
    check(seen == {"select": 4, "button": len(scenes), "binary_sensor": 2}, f"entities {seen}")
    return ids


def main():
    broker = Broker()
    watcher = Watcher(broker)
    one = Matrix(broker)
    base = one.base
    matrix_id = base.split("/")[1]
    watcher.wait_topic(f"{base}/availability", "online")
    watcher.wait_topic(f"{base}/link", "up")
    watcher.wait(f"{base}/output/D/state", lambda: f"{base}/output/D/state" in watcher.last)

    # Commands, as a hub sends them, checked on `result` and at the matrix.
    check(one.request("PUT", "/names/inputs/2", {"name": "Bluray"})[0] == 200, "naming input 2")
    watcher.wait_topic(f"{base}/names", json.dumps({"inputs": {"2": "Bluray"}, "outputs": {}},
                                                  separators=(",", ":")))
    commands = [  # topic, payload, ok, the routing at the matrix afterwards (None: unchanged)
        ("output/B/set", "3", True, {"B": 3}),
        ("output/A/set", "Bluray", True, {"A": 2}),
        ("output/all/set", "4", True, {"A": 4, "B": 4, "C": 4, "D": 4}),
        ("output/c/set", "1", True, {"C": 1}),
        ("output/A/set", "", False, None),
        ("output/A/set", "9", False, None),
        ("output/A/set", "Nowhere", False, None),
        ("output/Z/set", "1", False, None),
        ("output/A/set", b"\xff\xfe\x00", False, None),
        ("output/A/set", '{"input": ', False, None),
        ("scene/set", "Unknown", False, None),
    ]
    expected = one.routing_at_matrix()
    for topic, payload, ok, change in commands:
        count = len(watcher.results)
        watcher.publish(f"{base}/{topic}", payload)
        result = watcher.result_after(count, f"{topic} {payload!r}")
        check(result["command"] == topic and result["ok"] == ok,
              f"{topic} {payload!r}: result {result}")
        if not ok:
            check(result["error"] == "bad-input", f"{topic} {payload!r}: {result}")
        expected.update(change or {})
        check(one.routing_at_matrix() == expected, f"{topic} {payload!r}: matrix not as expected")
    # A burst, bad input among it, is carried out and answered in the order sent.
    burst = [(f"output/{'ABCD'[i % 4]}/set", str(i % 4 + 1) if i != 5 else "9") for i in range(12)]
    count = len(watcher.results)
    for topic, payload in burst:
        watcher.client.publish(f"{base}/{topic}", payload, qos=1)
    watcher.wait("the burst's results", lambda: len(watcher.results) >= count + len(burst))
    answered = [(r["command"], r.get("payload")) for r in watcher.results[count:]]
    check(answered == burst, f"the burst answered out of order: {answered}")
    expected.update({"A": 1, "B": 2, "C": 3, "D": 4})
    check(one.routing_at_matrix() == expected, "the burst's routing is not at the matrix")

    # A payload over the bound is dropped unread: no result, nothing sent.
    count = len(watcher.results)
    watcher.publish(f"{base}/output/A/set", b"1" * 1_000_000)
    watcher.publish(f"{base}/output/B/set", "2")
    check(watcher.result_after(count, "the switch after the large payload")["command"] ==
          "output/B/set", "the large payload was answered")
    expected["B"] = 2
    check(one.routing_at_matrix() == expected, "the large payload changed the matrix")
    watcher.wait_topic(f"{base}/output/A/state", "1")
    watcher.wait_topic(f"{base}/output/B/state", "Bluray")

    # Standby: the command is answered so, the topic says so until the matrix
    # answers again.
    one.control("standby-on 02 03")
    count = len(watcher.results)
    watcher.publish(f"{base}/output/A/set", "1")
    result = watcher.result_after(count, "a switch in standby")
    check(not result["ok"] and result["error"] == "standby", f"in standby: {result}")
    watcher.wait_topic(f"{base}/standby", "on")
    count = len(watcher.results)
    watcher.publish(f"{base}/output/A/set", "4")
    check(watcher.result_after(count, "a switch after standby")["ok"], "no switch after standby")
    expected["A"] = 4
    watcher.wait_topic(f"{base}/standby", "off")

    # Other changes are mirrored on `events`, as the event stream tells them.
    check(one.request("PUT", "/beep", {"on": False})[0] == 200, "switching the beep")
    watcher.wait("the beep event", lambda: json.loads(watcher.last.get(f"{base}/events", b"{}"))
                 .get("event") == "beep")

    # Scenes: saved over HTTP, recalled over MQTT, their buttons discovered.
    check(one.request("PUT", "/scenes/Evening")[0] == 200, "saving a scene")
    watcher.wait_topic(f"{base}/scenes", '["Evening"]')
    watcher.publish(f"{base}/output/all/set", "1")
    watcher.wait_topic(f"{base}/output/D/state", "1")
    count = len(watcher.results)
    watcher.publish(f"{base}/scene/set", "Evening")
    check(watcher.result_after(count, "the scene")["ok"], "the scene was not recalled")
    check(one.routing_at_matrix() == expected, "the scene's routing is not at the matrix")
    options = ["1", "Bluray", "3", "4"]
    watcher.wait("the button of Evening",
                 lambda: any(t.startswith(f"homeassistant/button/{matrix_id}/") and p
                             for t, p in watcher.last.items()))
    ids = check_discovery(watcher, "homeassistant", matrix_id, options, ["Evening"])

    # A change made at the matrix by someone else shows on the state topic.
    subprocess.run([CTL, "--serial", one.tty, "route", "C", "2"], check=True,
                   capture_output=True, timeout=BOUND)
    watcher.wait_topic(f"{base}/output/C/state", "Bluray")

    # Renaming an input updates the options; deleting the scene empties its button.
    check(one.request("PUT", "/names/inputs/3", {"name": "Game"})[0] == 200, "naming input 3")
    watcher.wait("the options with Game",
                 lambda: b'"Game"' in watcher.last.get(f"homeassistant/select/{matrix_id}/output_A/config", b""))
    check(one.request("DELETE", "/scenes/Evening")[0] == 200, "deleting the scene")
    watcher.wait("the scene's button emptied",
                 lambda: not any(t.startswith(f"homeassistant/button/{matrix_id}/") and p
                                 for t, p in watcher.last.items()))

    # Unique ids stay the same when the service starts again.
    one.stop_service()
    watcher.wait_topic(f"{base}/availability", "offline")
    one.start_service()
    watcher.wait_topic(f"{base}/availability", "online")
    watcher.wait("the model in the discovery",
                 lambda: b'"model"' in watcher.last.get(f"homeassistant/select/{matrix_id}/output_A/config", b""))
    check_ids = check_discovery(watcher, "homeassistant", matrix_id, ["1", "Bluray", "Game", "4"], [])
    check(check_ids == ids - {i for i in ids if "_scene_" in i}, "unique ids changed on restart")

    # The broker goes and comes back: retained state and discovery are published
    # again, and commands work.
    broker.stop()
    watcher.stop()
    broker.start()
    watcher = Watcher(broker)
    watcher.wait_topic(f"{base}/availability", "online")
    watcher.wait_topic(f"{base}/output/C/state", "Bluray")
    watcher.wait("discovery again", lambda: f"homeassistant/select/{matrix_id}/output_A/config" in watcher.last)
    count = len(watcher.results)
    watcher.publish(f"{base}/output/D/set", "3")
    check(watcher.result_after(count, "a switch after the broker came back")["ok"], "switch failed")
    watcher.wait_topic(f"{base}/output/D/state", "Game")

    # Two matrices on one broker: their own ids, and each will speaks for itself.
    two = Matrix(broker)
    check(two.base != base, "two services share an id")
    watcher.wait_topic(f"{two.base}/availability", "online")
    two.service.send_signal(signal.SIGKILL)
    two.service.wait(BOUND)
    watcher.wait_topic(f"{two.base}/availability", "offline")
    check(watcher.last[f"{base}/availability"] == b"online", "the other service went offline too")

    # A rack: one service, each matrix under its own name, with its own
    # discovery; a command for one reaches that matrix alone.
    rack = {}
    for name, size in (("bar", "4x4"), ("hall", "8x8")):
        tty = tempfile.mktemp(prefix=f"tty-{name}-", dir=WORK)
        sim, line = start([SIM, "--no-udp", "--size", size, "--tcp", loopback() + ":8000",
                           "--pty-link", tty], "tcp ")
        wait_for_line(sim, "ready")
        rack[name] = (line.split()[1].split(":")[0], tty)
    start([SERVICE, "--tcp", rack["bar"][0], "--name", "bar", "--tcp", rack["hall"][0], "--name",
           "hall", "--listen", loopback() + ":0", "--mqtt", broker.url(), "--ha-discovery"],
          "matrix-service: serving")
    for name in rack:
        watcher.wait_topic(f"matrix/{name}/availability", "online")
    watcher.wait("the hall's eighth output discovered",
                 lambda: "homeassistant/select/hall/output_H/config" in watcher.last)
    check("homeassistant/select/bar/output_E/config" not in watcher.last, "the bar got a 5th output")
    count = len(watcher.results)
    watcher.publish("matrix/hall/output/H/set", "7")
    check(watcher.result_after(count, "a switch in the rack")["ok"], "the hall's switch failed")
    watcher.wait_topic("matrix/hall/output/H/state", "7")
    at = lambda name: json.loads(subprocess.run(
        [CTL, "--serial", rack[name][1], "--json", "routing"], check=True, capture_output=True,
        text=True, timeout=BOUND).stdout)
    check(at("hall")["H"] == 7, "the hall's matrix did not switch")
    check(at("bar") == {"A": 1, "B": 2, "C": 3, "D": 4}, "the bar's matrix changed")

    # The matrix's link lost: the link topic says so.
    one.sim.terminate()
    one.sim.wait(BOUND)
    watcher.wait_topic(f"{base}/link", "down")
    watcher.stop()

    # Over TLS, the broker's certificate checked against the CA given.
    secure = TlsBroker()
    watcher = Watcher(secure)
    three = Matrix(secure, "--mqtt-ca", secure.ca)
    watcher.wait_topic(f"{three.base}/availability", "online")
    count = len(watcher.results)
    watcher.publish(f"{three.base}/output/A/set", "2")
    check(watcher.result_after(count, "a switch over TLS")["ok"], "no switch over TLS")
    watcher.stop()
    print("ok")


try:
    main()
finally:
    cleanup()
