#!/usr/bin/python3
"""The OpenAPI description is the service's contract: every operation it
lists is sent to a real service in front of a simulated matrix, and every
answer, errors included, has a status the description gives for that
operation, carries X-Answer-Number, and has a body its schema allows, checked
by a real JSON Schema validator. Events are checked against their schemas.

Usage: openapi_contract.py OPENAPI_YAML MATRIX_SIM MATRIX_SERVICE
Exits 77 (skipped) when python3-jsonschema or python3-yaml is missing.
Only loopback addresses are used.
"""
import http.client
import json
import os
import socket
import subprocess
import sys
import tempfile
import warnings

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from loopback_processes import loopback, wait_for_line  # noqa: E402

SKIP = 77
# Debian's jsonschema reads the references the way this test needs; newer
# ones warn that they will stop.
warnings.filterwarnings("ignore", category=DeprecationWarning)
try:
    import jsonschema
    import yaml
except ImportError:
    print("SKIP: python3-jsonschema or python3-yaml is not installed; scripts/test.sh installs them")
    sys.exit(SKIP)

# In an order that makes sense on one matrix: a scene is saved before it is
# recalled and deleted.
ORDER = ["listMatrices", "describeMatrix", "readLink", "readRouting", "setRouting", "switchOutput", "readStatus", "readEdid",
         "listEdidPresets", "setEdidPreset", "readBeep", "setBeep", "readInfo", "readNames",
         "namePort", "saveScene", "listScenes", "recallScene", "deleteScene", "followEvents"]
# Sent only as the cases below, with a body of the test's own: the documented
# example would reach for a matrix off this machine.
SENT_AS_CASES = ["addMatrix", "removeMatrix"]
TOKEN = "c0ffee-contract-token-5e1f"


class Contract:
    def __init__(self, document):
        self.document = document
        self.resolver = jsonschema.RefResolver("", document)
        self.failures = []

    def resolve(self, node):
        while isinstance(node, dict) and "$ref" in node:
            node = self.resolver.resolve(node["$ref"])[1]
        return node

    def validate(self, instance, schema, what):
        validator = jsonschema.Draft202012Validator(schema, resolver=self.resolver)
        for error in validator.iter_errors(instance):
            self.failures.append(f"{what}: {error.message} at {list(error.absolute_path)}")

    def operations(self):
        found = {}
        for path, item in self.document["paths"].items():
            shared = item.get("parameters", [])
            for method, operation in item.items():
                if method == "parameters":
                    continue
                for key in ("operationId", "tags", "description", "responses"):
                    if not operation.get(key):
                        self.failures.append(f"{method.upper()} {path} has no {key}")
                errors = [code for code in operation["responses"] if code[0] in "45"]
                if not errors:
                    self.failures.append(f"{method.upper()} {path} lists no 4xx/5xx answer")
                found[operation["operationId"]] = (method.upper(), path, operation,
                                                   shared + operation.get("parameters", []))
        return found

    def check_answer(self, operation_id, operation, status, headers, body):
        what = f"{operation_id} {status}"
        responses = operation["responses"]
        if str(status) not in responses:
            self.failures.append(f"{what}: status not documented ({sorted(responses)})")
            return
        if "x-answer-number" not in headers:
            self.failures.append(f"{what}: no X-Answer-Number")
        response = self.resolve(responses[str(status)])
        for name in response.get("headers", {}):
            if name.lower() not in headers:
                self.failures.append(f"{what}: no {name} header")
        content = response.get("content", {})
        if "application/json" in content:
            try:
                instance = json.loads(body)
            except ValueError:
                self.failures.append(f"{what}: body is not JSON: {body[:80]!r}")
                return
            self.validate(instance, content["application/json"]["schema"], what)


def request(base, method, path, body=None, headers=None):
    host, port = base
    connection = http.client.HTTPConnection(host, port, timeout=30)
    sent = {"Host": f"{host}:{port}", "Authorization": f"Bearer {TOKEN}"}
    sent.update(headers or {})
    sent = {name: value for name, value in sent.items() if value is not None}
    data = None if body is None else json.dumps(body).encode()
    if data is not None:
        sent["Content-Type"] = "application/json"
    connection.request(method, path, body=data, headers=sent)
    answer = connection.getresponse()
    result = (answer.status, {k.lower(): v for k, v in answer.getheaders()}, answer.read())
    connection.close()
    return result


def read_events(base, count, then=None, last_seen=None):
    """The first `count` events of a stream opened now, as (name, data, id)."""
    host, port = base
    stream = socket.create_connection((host, port), timeout=15)
    resume = f"Last-Event-ID: {last_seen}\r\n" if last_seen is not None else ""
    stream.sendall(f"GET /api/v1/events HTTP/1.1\r\nHost: {host}:{port}\r\n"
                   f"Authorization: Bearer {TOKEN}\r\n{resume}\r\n".encode())
    received = b""
    events = []
    triggered = False
    while len(events) < count:
        chunk = stream.recv(65536)
        if not chunk:
            break
        received += chunk
        while b"\n\n" in received:
            block, received = received.split(b"\n\n", 1)
            fields = dict(line.split(": ", 1) for line in block.decode().split("\n")
                          if ": " in line and not line.startswith(":"))
            if "event" in fields:
                events.append((fields["event"], json.loads(fields["data"]), fields.get("id")))
        if events and then and not triggered:
            triggered = True
            then()
    stream.close()
    return events


def wait_until_up(base):
    """Reads the event stream until it says the link is up (15 s at most a read)."""
    host, port = base
    stream = socket.create_connection((host, port), timeout=15)
    stream.sendall(f"GET /api/v1/events HTTP/1.1\r\nHost: {host}:{port}\r\n"
                   f"Authorization: Bearer {TOKEN}\r\n\r\n".encode())
    received = b""
    while b'"up":true' not in received:
        chunk = stream.recv(65536)
        if not chunk:
            raise RuntimeError("the event stream closed before the link came up")
        received += chunk
    stream.close()


def main():
    spec_path, sim_path, service_path = sys.argv[1:4]
    with open(spec_path) as file:
        document = yaml.safe_load(file)
    contract = Contract(document)
    operations = contract.operations()
    if sorted(operations) != sorted(ORDER + SENT_AS_CASES):
        contract.failures.append(f"operations documented {sorted(operations)} "
                                 f"are not those this test sends {sorted(ORDER + SENT_AS_CASES)}")
    work = tempfile.mkdtemp(prefix="matrix-contract-")
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"))
    token_file = os.path.join(work, "token")
    with open(token_file, "w") as file:
        file.write(TOKEN)
    os.chmod(token_file, 0o600)
    processes = []
    try:
        sim = subprocess.Popen([sim_path, "--no-udp", "--tcp", loopback() + ":8000"],
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, env=env)
        processes.append(sim)
        address = wait_for_line(sim, "tcp ").split()[1].split(":")[0]
        wait_for_line(sim, "ready")
        service = subprocess.Popen([service_path, "--tcp", address, "--name", "main",
                                    "--listen", loopback() + ":0",
                                    "--token-file", token_file, "--follow-ms", "0", "--rate", "0"],
                                   stdout=subprocess.PIPE, text=True, env=env)
        processes.append(service)
        url = wait_for_line(service, "matrix-service: serving").split(" on ")[1]
        host, port = url.split("//")[1].rstrip("/").split(":")
        base = (host, int(port))
        # The stream says when the link is up; requests before that are
        # answered link-down.
        wait_until_up(base)

        for operation_id in ORDER:
            if operation_id not in operations:
                continue
            method, path, operation, parameters = operations[operation_id]
            for parameter in parameters:
                if parameter["in"] == "path":
                    path = path.replace("{" + parameter["name"] + "}", str(parameter["example"]))
            if operation_id == "followEvents":
                continue
            body = None
            if "requestBody" in operation:
                body = operation["requestBody"]["content"]["application/json"]["example"]
            status, headers, answer = request(base, method, path, body)
            if status != 200:
                contract.failures.append(f"{operation_id}: {status} {answer[:120]!r}")
            contract.check_answer(operation_id, operation, status, headers, answer)

        # Errors, each answered with a documented status and the error schema.
        errors = [
            ("readRouting", "GET", "/api/v1/routing", None, {"Authorization": None}, 401),
            ("switchOutput", "PUT", "/api/v1/routing/A", {"input": 99}, {}, 400),
            ("switchOutput", "PUT", "/api/v1/routing/A", {"input": 2},
             {"Origin": "http://elsewhere.example"}, 403),
            ("readRouting", "GET", "/api/v1/routing", None, {"Host": "elsewhere.example"}, 421),
            ("recallScene", "POST", "/api/v1/scenes/Nowhere/recall", None, {}, 404),
            ("deleteScene", "DELETE", "/api/v1/scenes/Nowhere", None, {}, 404),
            ("saveScene", "PUT", "/api/v1/scenes/Evening", {"A": 2}, {}, 400),
            ("setEdidPreset", "PUT", "/api/v1/edid/9", {"preset": "1080p-hd"}, {}, 400),
            ("describeMatrix", "GET", "/api/v1/matrices/lobby", None, {}, 404),
        ]
        # A matrix added and removed while the service runs: on loopback,
        # where nothing answers, so that nothing leaves the machine.
        spare = {"name": "spare", "tcp": loopback().rsplit(".", 1)[0] + ".250"}
        errors += [
            ("addMatrix", "POST", "/api/v1/matrices", spare, {}, 201),
            ("addMatrix", "POST", "/api/v1/matrices", spare, {}, 409),
            ("addMatrix", "POST", "/api/v1/matrices", {"name": "x", "tcp": "nowhere"}, {}, 400),
            ("removeMatrix", "DELETE", "/api/v1/matrices/spare", None, {}, 200),
            ("removeMatrix", "DELETE", "/api/v1/matrices/spare", None, {}, 404),
        ]
        for operation_id, method, path, body, headers, expected in errors:
            status, got, answer = request(base, method, path, body, headers)
            if status != expected:
                contract.failures.append(f"{operation_id} error case: {status}, not {expected}")
            contract.check_answer(operation_id, operations[operation_id][2], status, got, answer)

        # Events: the stream's first state, then a change told.
        events_schema = document["components"]["schemas"]["Events"]["properties"]
        status, headers, _ = request(base, "HEAD", "/api/v1/events")
        contract.check_answer("followEvents", operations["followEvents"][2], status, headers, b"")
        events = read_events(base, 2, lambda: request(base, "PUT", "/api/v1/names/inputs/3",
                                                      {"name": "Console"}))
        if [name for name, _, _ in events] != ["state", "names"]:
            contract.failures.append(f"events: {events}")
        for name, data, event_id in events:
            if event_id is None:
                contract.failures.append(f"event {name} has no id")
            if name not in events_schema:
                contract.failures.append(f"event {name} is not documented")
                continue
            contract.validate(data, events_schema[name], f"event {name}")
        # Back with the id of the state it saw, a client is sent what it missed.
        if events:
            missed = read_events(base, 1, last_seen=events[0][2])
            if [name for name, _, _ in missed] != ["names"]:
                contract.failures.append(f"Last-Event-ID {events[0][2]} resumed with {missed}")
    finally:
        for process in processes:
            process.terminate()
            process.wait(timeout=10)

    for failure in contract.failures:
        print("FAIL:", failure)
    print(f"{len(ORDER)} operations and {len(errors)} errors checked; "
          f"{len(contract.failures)} failures")
    return 1 if contract.failures else 0


if __name__ == "__main__":
    sys.exit(main())
