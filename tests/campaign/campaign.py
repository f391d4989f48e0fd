#!/usr/bin/env python3
"""The fault campaign: random scenarios from a seed, run against the virtual board with its journal, and every claim
the tools printed checked against what the board really did (see checker.py for the rules).

    campaign.py --cli build/cli/quorvan-cli --board build/board/quorvan-board --seed 1 --runs 200

It is written in Python because it is a driver of processes and a reader of text, JSON and CSV: starting the
board and the CLI, signalling them at chosen moments, mounting a small file system and reading what they wrote
take a few lines each here with nothing beyond Debian's python3, where C++ would add a test harness of its own
around QProcess for no gain in what is checked. The tools under test stay the C++ programs the user runs.

A false claim prints its seed and a one-line command that runs that scenario alone; the run ends with the
scenarios run and the claims checked, and exits 1 when any claim was false."""

import argparse
import collections
import os
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

sys.dont_write_bytecode = True  # the campaign runs from the source tree, which it leaves as it found it

import checker
import readers
import scenarios
from board import Board, BoardGone
from journal import Journal

COMMAND_LIMIT = 60.0  # seconds before a command that has not ended counts as hung
STATION_TIME = 4.0  # seconds a station run is given before it is stopped as a user would, with Ctrl+C
FULL_DISK_SIZE = "64k"
PAGE = 4096
# The station log of today's tools, whose full-disk records the tools append to rather than rewrite.
LOG_HEADER = "time,identifier,serial,result,verified,reason,reader,mayBeWritten,message\n"
FILLER_RECORD = "2026-01-01T00:00:00.000,E0040100000000FF,,FAIL,none,filler,,,\n"


def journal_length(path):
    with open(path, encoding="utf-8") as file:
        return sum(1 for line in file if line.endswith("\n"))


class FullDisk:
    """A small tmpfs filled to the last byte, where root may mount one; None elsewhere."""

    @staticmethod
    def available(probe_dir):
        folder = os.path.join(probe_dir, "probe")
        os.makedirs(folder, exist_ok=True)
        if FullDisk.mount(folder):
            subprocess.run(["umount", folder], check=False)
            return True
        return False

    @staticmethod
    def mount(folder):
        if os.geteuid() != 0 or not shutil.which("mount"):
            return False
        return subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={FULL_DISK_SIZE}", "tmpfs", folder],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0

    @staticmethod
    def fill(folder, log_header):
        """Fills the file system; each station log gets whole records up to the end of its last page, since a
        file's last page takes appends however full the disk is."""
        for name in ("program-tag", "program-card", "program-ndef"):
            text = log_header
            while len(text) + 2 * len(FILLER_RECORD) <= PAGE:
                text += FILLER_RECORD
            text += FILLER_RECORD.replace("filler", "filler" + "x" * (PAGE - len(text) - len(FILLER_RECORD)))
            with open(os.path.join(folder, f"station-{name}.csv"), "w", encoding="utf-8") as log:
                log.write(text)
        try:
            with open(os.path.join(folder, "filler"), "wb") as filler:
                while True:
                    filler.write(b"\0" * 512)
                    filler.flush()
        except OSError:
            pass


class Campaign:
    def __init__(self, options):
        self.options = options
        self.base = tempfile.mkdtemp(prefix="quorvan-campaign-")
        self.full_disk_possible = FullDisk.available(self.base)
        self.scenarios = 0
        self.claims = 0
        self.false_claims = 0
        self.failed_seeds = []
        self.notes = set()
        self.ndef_stations = collections.Counter()  # NDEF station runs, and their tags checked by result

    def reproducer(self, seed, readers=False):
        script = os.path.abspath(__file__)
        which = ["--runs", "0", "--reader-seeds", str(seed)] if readers else ["--seed", str(seed), "--runs", "1"]
        return " ".join(shlex.quote(a) for a in [sys.executable, script, "--cli", self.options.cli, "--board",
                                                  self.options.board] + which + ["--verbose"])

    def run(self):
        for seed in self.options.seeds or range(self.options.seed, self.options.seed + self.options.runs):
            self.run_scenario(seed)
        for seed in self.options.reader_seeds:
            self.run_readers_scenario(seed)
        if not self.options.keep:
            shutil.rmtree(self.base, ignore_errors=True)
        for note in sorted(self.notes):
            print(f"note: {note}")
        if self.ndef_stations:
            counts = self.ndef_stations
            print(f"NDEF stations: {counts['runs']} runs in {counts['scenarios']} scenarios; tags checked: {counts['OK']} "
                  f"OK, {counts['FAIL']} FAIL, {counts['none']} without a result")
        print(f"{self.scenarios} scenarios run, {self.claims} claims checked, {self.false_claims} false"
              + (f" ({', '.join(self.failed_seeds)})" if self.failed_seeds else ""))
        return 1 if self.false_claims else 0

    def run_scenario(self, seed):
        workdir = os.path.join(self.base, f"seed-{seed}")
        os.makedirs(workdir)
        full = os.path.join(workdir, "full")
        os.makedirs(full)
        maker = scenarios.Maker(seed, workdir, self.options.key, full if self.full_disk_possible else None)
        scenario = maker.make(seed)
        self.notes.update(scenario.notes)
        mounted = scenario.board_fault == "full-disk" and FullDisk.mount(full)
        try:
            findings, checked = self.play(scenario, workdir, full if mounted else None)
        finally:
            if mounted:
                subprocess.run(["umount", full], check=False)
        self.report(f"seed {seed}", scenario.describe(), findings, checked, self.reproducer(seed))

    def report(self, name, description, findings, checked, reproducer=None):
        self.scenarios += 1
        self.claims += checked
        if self.options.verbose:
            print(f"{name}: {description}: {checked} claims checked")
        if findings:
            self.false_claims += len(findings)
            self.failed_seeds.append(name)
            print(f"FALSE CLAIMS in {name} ({description}):")
            for finding in findings:
                print(f"  {finding}")
            if reproducer:
                print(f"  reproduce: {reproducer}")
            sys.stdout.flush()

    def run_readers_scenario(self, seed):
        workdir = os.path.join(self.base, f"readers-{seed}")
        os.makedirs(workdir)
        description, findings, checked = readers.play(self, seed, workdir, STATION_TIME, COMMAND_LIMIT)
        self.report(f"readers seed {seed}", description, findings, checked, self.reproducer(seed, readers=True))

    def play(self, scenario, workdir, full):
        """Runs the scenario's steps on a board holding its tag and card, and its NDEF station's on a board of its own
        (the first may not live to the end), then checks every run against its board's journal."""
        tag = os.path.join(workdir, "tag-a.json")
        card = os.path.join(workdir, "card-a.json")
        scenarios.dumps.write_tag(tag, scenarios.TAG_A, scenario.tag_block_size, scenario.tag_blocks)
        scenarios.dumps.write_card(card, scenarios.CARD_A, scenario.card_blocks)
        boards = [("journal.jsonl", ["--tag", tag, "--card", card], scenario.steps)]
        if scenario.station:
            boards.append(("journal-station.jsonl", [], scenario.station))
        if full:
            FullDisk.fill(full, LOG_HEADER)
        journals = []
        for name, field, steps in boards:
            journal_path = os.path.join(workdir, name)
            runs = self.run_steps(steps, Board(self.options.board, journal_path, field + scenario.board_options),
                                  journal_path)
            try:
                journal = Journal(journal_path)
                journal.final_memory()
            except ValueError as error:
                return [f"journal {name}: {error}"], 0
            journals.append((journal, runs))
        findings, checked = checker.serials_on_two(journals) + checker.messages_on_two(journals), 1
        self.ndef_stations["scenarios"] += bool(scenario.station)
        number = 0
        for journal, runs in journals:
            for run in runs:
                number += 1
                check = checker.StepCheck(run, journal)
                command = "quorvan-cli " + " ".join(run.step.argv)
                findings += [f"step {number} ({command}; exit {run.exit_code}): {f}" for f in check.check()]
                checked += check.checked
                self.ndef_stations.update(check.ndef_tags)
                self.ndef_stations["runs"] += run.step.operation == "program-ndef"
                if self.options.verbose:
                    print(f"  step {number}: {command} -> exit {run.exit_code}\n    "
                          + "\n    ".join((run.stdout + run.stderr).strip().splitlines()[:12]))
        return findings, checked

    def run_steps(self, steps, board, journal_path):
        runs = []
        try:
            for step in steps:
                if not board.alive:
                    break
                runs.append(self.run_step(step, board, journal_path))
        finally:
            board.stop()
        return runs

    def run_step(self, step, board, journal_path):
        run = checker.StepRun(step)
        if step.operation.startswith("program"):
            run.log_before = checker.read_log(step.inputs["log"])
        if board.alive:
            board.settle()
            for command in step.armed:
                answer = board.control(command)
                if not answer.startswith("ok"):
                    raise BoardGone(f"{command}: {answer}")
        run.journal_start = journal_length(journal_path)
        env = dict(os.environ, QUORVAN_PORT=board.port)
        env.pop("QUORVAN_KEY", None)
        argv = [self.options.cli, "--timeout", str(scenarios.TIMEOUT_MS)] + (["--json"] if step.json else [])
        process = subprocess.Popen(argv + step.argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                   env=env, errors="replace")
        output = {}
        readers = [threading.Thread(target=lambda n=n, s=s: output.__setitem__(n, s.read()), daemon=True)
                   for n, s in (("stdout", process.stdout), ("stderr", process.stderr))]
        for reader in readers:
            reader.start()
        started = time.monotonic()
        if step.fault:
            self.strike(step, board, process, self.first_request(process, journal_path, run.journal_start), run)
        limit = STATION_TIME if step.operation.startswith("program") else COMMAND_LIMIT
        if not self.wait(process, started + limit) and step.operation.startswith("program"):
            run.stopped = "sigint"
            process.send_signal(signal.SIGINT)
        if not self.wait(process, time.monotonic() + COMMAND_LIMIT):
            run.hung = True
            process.kill()
            process.wait()
        for reader in readers:
            reader.join()
        run.stdout, run.stderr, run.exit_code = output.get("stdout", ""), output.get("stderr", ""), process.returncode
        if step.operation.startswith("program"):
            run.log_after = checker.read_log(step.inputs["log"])
        if board.alive:
            try:
                board.settle()
            except (BoardGone, OSError):
                board.killed = True  # it died on its own: the checker reads its journal as it was left
        run.journal_end = journal_length(journal_path)
        return run

    @staticmethod
    def wait(process, deadline):
        try:
            process.wait(timeout=max(0.0, deadline - time.monotonic()))
            return True
        except subprocess.TimeoutExpired:
            return False

    def first_request(self, process, journal_path, start):
        """When the board answered the command's first request: a fault's moment counts from there, so that it
        falls at the same point of the command however long the program took to start."""
        deadline = time.monotonic() + COMMAND_LIMIT
        while journal_length(journal_path) == start and process.poll() is None and time.monotonic() < deadline:
            time.sleep(0.01)
        return time.monotonic()

    def strike(self, step, board, process, started, run):
        """The step's fault at its moment, unless the command ended before it."""
        if self.wait(process, started + step.fault_at):
            return
        kind = step.kind
        a = step.inputs.get("tag", scenarios.TAG_A) if kind == "tag" else scenarios.CARD_A
        b = scenarios.TAG_B if kind == "tag" else scenarios.CARD_B
        if step.fault in ("sigint", "sigterm"):
            run.stopped = step.fault
            process.send_signal(signal.SIGINT if step.fault == "sigint" else signal.SIGTERM)
        elif step.fault == "kill":
            board.kill()
        elif step.fault.startswith("swap"):
            board.control(f"{kind} {b}")
        elif step.fault.startswith("remove"):
            board.control(f"remove {kind}")
        if step.fault.endswith("-back") and not self.wait(process, time.monotonic() + step.fault_gap):
            board.control(f"{kind} {a}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--cli", required=True, help="the quorvan-cli program")
    parser.add_argument("--board", required=True, help="the quorvan-board program")
    parser.add_argument("--seed", type=int, default=1, help="the first scenario's seed (default 1)")
    parser.add_argument("--runs", type=int, default=1, help="how many scenarios, seeds SEED, SEED+1, ...")
    parser.add_argument("--seeds", type=lambda text: [int(s) for s in text.split(",")],
                        help="a list of seeds, 3,17,42, in place of --seed and --runs")
    parser.add_argument("--reader-seeds", type=lambda text: [int(s) for s in text.split(",")], default=[],
                        help="seeds of scenarios of one station with several readers (readers.py), 1,2")
    parser.add_argument("--key", default="5C1E8A3B72D4", help="the board's default card key (a build setting)")
    parser.add_argument("--keep", action="store_true", help="keep every scenario's files, journal included")
    parser.add_argument("--verbose", action="store_true", help="print each scenario, command and output")
    options = parser.parse_args()
    options.cli, options.board = os.path.abspath(options.cli), os.path.abspath(options.board)
    options.key = options.key.ljust(12, "0")  # as the tool pads a short key
    campaign = Campaign(options)
    if not campaign.full_disk_possible:
        campaign.notes.add("full disk skipped: no small file system can be mounted here (needs root)")
    sys.exit(campaign.run())


if __name__ == "__main__":
    main()
