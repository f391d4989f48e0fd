"""Scenarios of one station with several readers: two or three boards, each with a tag (or a card) of its own in its field, the
last behind ser2net where it is installed, and one program run on all of them with a fault at a random moment (a
board killed, a tag taken away, a stop). Each reader's lines and log records are checked against its own board's
journal as a station of one reader is, and the log as a whole for a serial number given twice."""

import os
import random
import shutil
import signal
import socket
import subprocess
import threading
import time

import checker
import dumps
import scenarios
from board import Board, BoardGone
from journal import Journal

FAULTS = ["none", "kill", "remove", "sigint", "sigterm"]
# Faults of one reader's board tied to its requests, armed before the run: a write that takes effect while its reply
# is lost or damaged (every write, or the Nth: the serial block's, or any), a weak tag, a read-back that fails after a
# good write, a line that goes down where a reply is due.
REPLY_FAULTS = [None, "lose-all", "corrupt-all", "lose", "lose", "corrupt", "weak", "fail-read", "silent-read",
                "hangup"]
BLOCKS = 64
BLOCK_SIZE = 4
LISTEN_WAIT = 10.0  # seconds for ser2net to listen
# What a scenario's readers hold, tags or cards: the commands that write, read back and read the serial number, the
# identifiers of the first, the new and the second run's.
KINDS = {
    "tag": {"write": "A6", "read": "A5", "serial": "A4", "first": "E004010000000C{:02X}", "new": "E004010000000D{:02X}",
            "second": "E004010000000E01"},
    "card": {"write": "A3", "read": "A2", "serial": "A1", "first": "C00000{:02X}", "new": "D00000{:02X}",
             "second": "E0000001"},
}
REFUSED = 2  # the exit of a run refused the log another run holds


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Ser2net:
    """Debian's ser2net on 127.0.0.1 in front of one board's device, raw (socket://) or with RFC 2217."""

    def __init__(self, folder, device, kind):
        self.port = free_port()
        accepter = f"tcp,127.0.0.1,{self.port}" if kind == "socket" else f"telnet(rfc2217),tcp,127.0.0.1,{self.port}"
        config = os.path.join(folder, "ser2net.yaml")
        with open(config, "w", encoding="utf-8") as file:
            file.write(f"%YAML 1.1\n---\nconnection: &board\n  accepter: {accepter}\n"
                       f"  connector: serialdev,{device},19200n81,local\n  options:\n    kickolduser: true\n")
        self.address = f"{kind}://127.0.0.1:{self.port}"
        self.process = subprocess.Popen(["ser2net", "-n", "-d", "-c", config], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + LISTEN_WAIT
        while time.monotonic() < deadline:
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                return
            except OSError:
                time.sleep(0.05)
        raise BoardGone(f"ser2net did not listen on {self.port}")

    def stop(self):
        self.process.terminate()
        self.process.wait()


class ReadersScenario:
    def __init__(self, seed, workdir, key):
        rng = random.Random(seed)
        self.workdir = workdir
        self.key = key
        self.kind = "card" if random.Random(f"card readers {seed}").random() < 0.3 else "tag"
        self.codes = KINDS[self.kind]
        self.count = rng.choice([2, 3])
        self.uids = [self.codes["first"].format(n + 1) for n in range(self.count)]
        self.board_options = rng.choice([[], ["--delay", "10"]])
        self.network = rng.choice(["socket", "rfc2217"]) if shutil.which("ser2net") else None
        self.fault = rng.choice(FAULTS)
        self.fault_reader = rng.randrange(self.count)
        self.fault_at = rng.uniform(0.05, 0.8)
        self.serial_format = rng.choice(["hex", "dec"])
        self.serial_start = rng.randrange(1, 99999999 if self.serial_format == "dec" else 0xFFFFFFF0)
        self.serial_block = rng.randrange(BLOCKS)
        self.template = [bytes(rng.randrange(256) for _ in range(BLOCK_SIZE)) for _ in range(BLOCKS)]
        self.tags = [[bytes(rng.randrange(256) for _ in range(BLOCK_SIZE)) for _ in range(BLOCKS)]
                     for _ in range(self.count)]
        if self.kind == "card":
            self.make_cards(random.Random(f"card template {seed}"))
        more = random.Random(f"reply faults {seed}")  # of its own, so that each seed keeps what came before
        self.reply_fault = more.choice(REPLY_FAULTS)
        self.reply_fault_reader = more.randrange(self.count)
        # The station writes the template's blocks in order: the serial block's write, or one at random.
        written = self.written_blocks()
        self.reply_fault_nth = written.index(self.serial_block) + 1 if more.random() < 0.6 else \
            more.randrange(1, len(written) + 1)
        # Another reader gets a new tag once its first is done, counted in its polls of the field, so that a number a
        # failed tag gave back may go to it; or its tag is taken away and put back before the new one comes.
        self.new_tag_reader = more.choice([n for n in range(self.count) if n != self.reply_fault_reader] or [0])
        self.new_tag_poll = more.randrange(2, 30)
        self.put_back = more.random() < 0.3
        # A second run on a board of its own, its log named through a symbolic link to the first run's: refused while
        # the first holds the log.
        self.second_run = more.random() < 0.35

    def make_cards(self, rng):
        """A card template with some blocks unknown, and a card of random data for each reader."""
        def image(serial, known):
            return [dumps.maker_block(bytes.fromhex(serial)) if b == 0 else
                    dumps.trailer(bytes.fromhex(self.key)) if dumps.is_trailer(b) else
                    bytes(rng.randrange(256) for _ in range(16)) if rng.random() < known else None
                    for b in range(dumps.CARD_BLOCKS)]
        self.template = image(scenarios.CARD_B, rng.uniform(0.3, 1.0))
        self.template[1] = self.template[1] or bytes(16)
        self.serial_block = rng.choice(self.written_blocks())
        self.tags = [image(serial, 1.0) for serial in self.uids]

    def written_blocks(self):
        """The blocks the station writes, in order: a tag's all, a card's known data blocks."""
        if self.kind == "tag":
            return list(range(BLOCKS))
        return [b for b in range(1, dumps.CARD_BLOCKS) if self.template[b] is not None and not dumps.is_trailer(b)]

    def write_dump(self, path, ident, blocks):
        if self.kind == "tag":
            dumps.write_tag(path, ident, BLOCK_SIZE, blocks)
        else:
            dumps.write_card(path, ident, blocks)

    def arrivals(self):
        """The control commands that bring the new tag or card to its reader, at its polls of the field."""
        poll, reader, kind, polls = self.new_tag_poll, self.new_tag_reader, self.kind, self.codes["serial"]
        new = self.codes["new"].format(reader + 1)
        if not self.put_back:
            return [f"after {polls} {poll} {kind} {new}"]
        return [f"after {polls} {poll} remove {kind}", f"after {polls} {poll + 3} {kind} {self.uids[reader]}",
                f"after {polls} {poll + 6} {kind} {new}"]

    def reply_fault_commands(self):
        """The control commands that arm the reply fault on its reader's board."""
        fault, nth = self.reply_fault, self.reply_fault_nth
        if fault is None or fault.endswith("-all"):
            return []
        if fault.endswith("-read"):
            return [f"fault {fault.removesuffix('-read')} {self.codes['read']} {nth}"]
        return [f"fault {fault} {self.codes['write']} {nth}"]

    def reply_fault_options(self, reader):
        if reader != self.reply_fault_reader or not self.reply_fault or not self.reply_fault.endswith("-all"):
            return []
        return [f"--{self.reply_fault.removesuffix('-all')}", self.codes["write"]]

    def describe(self):
        behind = f", the last behind ser2net ({self.network})" if self.network else ""
        armed = self.reply_fault_commands() or self.reply_fault_options(self.reply_fault_reader)
        reply = f"; {' '.join(armed)} on reader {self.reply_fault_reader + 1}" if armed else ""
        reply += f"; {', '.join(self.arrivals())} on reader {self.new_tag_reader + 1}"
        reply += "; a second run on the log through a symbolic link" if self.second_run else ""
        return (f"{self.count} {self.kind} readers{behind}, board {' '.join(self.board_options) or '(plain)'}; fault "
                f"{self.fault} on reader {self.fault_reader + 1} at {self.fault_at:.2f}s{reply}; serial block "
                f"{self.serial_block}")


def play(campaign, seed, workdir, station_time, command_limit):
    """Runs the scenario of the seed; returns its description, the findings and how many claims were checked. A run
    not ended by itself within station_time is stopped with Ctrl+C, and one that then does not end within
    command_limit counts as hung."""
    options = campaign.options
    scenario = ReadersScenario(seed, workdir, options.key)
    template_path = os.path.join(workdir, "template.json")
    scenario.write_dump(template_path, scenarios.TAG_B if scenario.kind == "tag" else scenarios.CARD_B,
                        scenario.template)
    boards, server = [], None
    try:
        for n, uid in enumerate(scenario.uids):
            tag = os.path.join(workdir, f"{scenario.kind}-{n}.json")
            scenario.write_dump(tag, uid, scenario.tags[n])
            boards.append(Board(options.board, os.path.join(workdir, f"journal-{n}.jsonl"),
                                [f"--{scenario.kind}", tag] + scenario.board_options + scenario.reply_fault_options(n)))
        for command in scenario.reply_fault_commands():
            boards[scenario.reply_fault_reader].control(command)
        for command in scenario.arrivals():
            boards[scenario.new_tag_reader].control(command)
        if scenario.second_run:
            second = scenario.codes["second"]
            tag = os.path.join(workdir, f"{scenario.kind}-second.json")
            scenario.write_dump(tag, second, scenario.tags[0] if scenario.kind == "tag" else
                                [dumps.maker_block(bytes.fromhex(second))] + scenario.tags[0][1:])
            scenario.second_board = Board(options.board, os.path.join(workdir, "journal-second.jsonl"),
                                          [f"--{scenario.kind}", tag])
            boards.append(scenario.second_board)
        ports = [board.port for board in boards[:scenario.count]]
        if scenario.network:
            server = Ser2net(workdir, boards[scenario.count - 1].port, scenario.network)
            ports[-1] = server.address
        played = run_station(campaign, scenario, boards[:scenario.count], ports, template_path,
                             (station_time, command_limit))
    finally:
        for board in boards:
            board.stop()
        if server:
            server.stop()
    if scenario.second_run:
        ports.append(boards[-1].port)
    return scenario.describe(), *check(scenario, boards, ports, played)


def run_station(campaign, scenario, boards, ports, template_path, limits):
    station_time, command_limit = limits
    log = os.path.join(scenario.workdir, "station.csv")
    argv = ["program", template_path, "--count", str(scenario.count), "--interval", "50", "--log", log,
            "--serial-block", str(scenario.serial_block), "--serial-start", str(scenario.serial_start),
            "--serial-format", scenario.serial_format] + (["--key", scenario.key] if scenario.kind == "card" else [])
    step = scenarios.Step(f"program-{scenario.kind}", scenario.kind, argv, False,
                          {"template": scenario.template, "serialBlock": scenario.serial_block, "log": log,
                           "file": template_path})
    for board in boards:
        board.settle()
    starts = [journal_length(board) for board in boards]
    env = dict(os.environ)
    env.pop("QUORVAN_PORT", None)
    command = [campaign.options.cli, "--timeout", str(scenarios.TIMEOUT_MS)] + [w for p in ports for w in ("-p", p)] + argv
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env,
                               errors="replace")
    output = {}
    streams = [threading.Thread(target=lambda n=n, s=s: output.__setitem__(n, s.read()), daemon=True)
               for n, s in (("stdout", process.stdout), ("stderr", process.stderr))]
    for stream in streams:
        stream.start()
    started = time.monotonic()
    second = run_second(campaign, scenario, step, process, (boards, starts), command_limit) \
        if scenario.second_run else None
    stopped = strike(campaign, scenario, boards, process, started)
    if not campaign.wait(process, started + station_time):
        stopped = stopped or "sigint"
        process.send_signal(signal.SIGINT)
    hung = not campaign.wait(process, time.monotonic() + command_limit)
    if hung:
        process.kill()
        process.wait()
    for stream in streams:
        stream.join()
    for board in boards:
        if board.alive:
            try:
                board.settle()
            except (BoardGone, OSError):
                board.killed = True
    records = checker.read_log(log)
    runs = []
    for n, port in enumerate(ports):
        stderr = "\n".join(line for line in output.get("stderr", "").splitlines() if scenario.uids[n] in line)
        runs.append(checker.StepRun(step, stdout=lines_of(port, output.get("stdout", "")), stderr=stderr,
                                    exit_code=process.returncode, stopped=stopped, hung=hung, journal_start=starts[n],
                                    journal_end=journal_length(boards[n]), log_before=[],
                                    log_after=[r for r in records if r.get("reader") == port]))
    if second:
        run, board, held = second
        run.log_after = [r for r in records if r.get("reader") == board.port]
        run.journal_end = journal_length(board)
        if held and run.exit_code != REFUSED:
            run.findings = [f"took the log through a symbolic link while the first run held it: exit {run.exit_code}"]
        runs.append(run)
    return runs, records, command, output


def run_second(campaign, scenario, step, first, first_boards, command_limit):
    """A second station run on a board of its own, its log named through a symbolic link, started once the first
    run's first request was answered; its run, its board, and whether the first run held the log all along."""
    boards, starts = first_boards
    board = scenario.second_board
    link = os.path.join(scenario.workdir, "link", "station.csv")
    os.makedirs(os.path.dirname(link), exist_ok=True)
    os.symlink(step.inputs["log"], link)
    deadline = time.monotonic() + command_limit
    while all(journal_length(b) == n for b, n in zip(boards, starts)) and first.poll() is None and \
            time.monotonic() < deadline:
        time.sleep(0.01)
    board.settle()
    start = journal_length(board)
    argv = list(step.argv)
    argv[argv.index("--log") + 1] = link
    argv[argv.index("--count") + 1] = "1"
    result = subprocess.run([campaign.options.cli, "--timeout", str(scenarios.TIMEOUT_MS), "-p", board.port] + argv,
                            capture_output=True, text=True, errors="replace", timeout=command_limit, check=False)
    held = first.poll() is None
    second_step = scenarios.Step(step.operation, step.kind, argv, False, dict(step.inputs, log=link))
    return checker.StepRun(second_step, stdout=result.stdout, stderr=result.stderr, exit_code=result.returncode,
                           journal_start=start, log_before=[]), board, held


def lines_of(port, text):
    """The lines of one reader, without the port that starts them: its tags, and its line of the summary."""
    prefix = port + ": "
    return "\n".join(line.strip()[len(prefix):] for line in text.splitlines() if line.strip().startswith(prefix))


def journal_length(board):
    with open(board.journal, encoding="utf-8") as file:
        return sum(1 for _ in file)


def strike(campaign, scenario, boards, process, started):
    """The fault at its moment, unless the run ended before it; the stop sent, if any."""
    if scenario.fault == "none" or campaign.wait(process, started + scenario.fault_at):
        return None
    board = boards[scenario.fault_reader]
    if scenario.fault in ("sigint", "sigterm"):
        process.send_signal(signal.SIGINT if scenario.fault == "sigint" else signal.SIGTERM)
        return scenario.fault
    if scenario.fault == "kill":
        board.kill()
    elif scenario.fault == "remove":
        board.control(f"remove {scenario.kind}")
    return None


def check(scenario, boards, ports, played):
    runs, records, command, output = played
    findings, checked = [], len(records) + 1
    findings += [f"the log keeps {serial} for {', '.join(sorted(idents))}"
                 for serial, idents in sorted(checker.kept_for_two(records).items())]
    if any(r.get("reader") not in ports for r in records):
        findings.append(f"a record names no reader given: {[r.get('reader') for r in records]}")
    journals = []
    for board, port, run in zip(boards, ports, runs):
        try:
            journal = Journal(board.journal)
            journal.final_memory()
        except ValueError as error:
            findings.append(f"reader {port}: journal: {error}")
            continue
        journals.append((journal, [run]))
        step_check = checker.StepCheck(run, journal)
        findings += [f"reader {port} ({' '.join(command)}; exit {run.exit_code}): {f}"
                     for f in step_check.check() + run.findings]
        checked += step_check.checked
    return findings + checker.serials_on_two(journals), checked
