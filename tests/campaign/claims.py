"""What a command claimed, read from what it printed: its JSON objects or its text lines. A line this reading does
not know is kept apart and never counted as a proven claim."""

import json
import re
from dataclasses import dataclass, field

IDENTIFIER = re.compile(r"\b(?:[0-9A-F]{16}|[0-9A-F]{8})\b")


@dataclass
class Verified:
    """Blocks the command says it wrote and read back the same on one tag or card; ident None: the one it addressed."""
    kind: str
    ident: str
    blocks: list
    said: str


@dataclass
class Station:
    """One tag or card the station tried: OK or FAIL, its serial number, the blocks it says it verified, and, as a
    FAIL tells them, the blocks acknowledged and those sent without a good reply (None where it does not tell)."""
    kind: str
    ident: str
    ok: bool
    serial: str
    blocks: list
    said: str
    logged: bool = True  # False when the command says the log could not take its record
    written: list = None
    may_be_written: list = None

    def told(self, whole):
        """Every block this result accounts for: an OK all of the run's (`whole`), a FAIL those of its three lists."""
        if self.ok:
            return set(whole)
        return set(self.blocks or []) | set(self.written or []) | set(self.may_be_written or [])


@dataclass
class Stopped:
    """A write command's account of where it stopped: blocks verified, sent without a good reply, not verified."""
    verified: list
    may_be_written: list
    not_verified: list
    said: str


@dataclass
class Claims:
    verified: list = field(default_factory=list)
    written: list = field(default_factory=list)  # (block, bytes): written without read-back
    dumps: list = field(default_factory=list)  # (kind, ident, path, unreadable)
    converted: list = field(default_factory=list)  # paths the command says it wrote
    station: list = field(default_factory=list)
    succeeded: bool = False  # the command's result says it did all it was asked
    unknown: list = field(default_factory=list)
    named: set = field(default_factory=set)  # every identifier the command printed
    stopped: list = field(default_factory=list)  # Stopped accounts
    not_written: list = field(default_factory=list)  # (blocks, said): blocks the command says it did not write
    elsewhere: list = field(default_factory=list)  # (serial, blocks, said): blocks it says may be on another card


def block_ranges(text):
    """'0-3, 7' as [0, 1, 2, 3, 7]; 'none' as []."""
    blocks = []
    for part in re.findall(r"\d+(?:-\d+)?", text):
        first, _, last = part.partition("-")
        blocks += list(range(int(first), int(last or first) + 1))
    return blocks


def read(step, stdout, stderr):
    claims = Claims()
    claims.named = set(IDENTIFIER.findall((stdout + stderr).upper()))
    for line in stdout.splitlines():
        if not line.strip():
            continue
        understood = _read_json(step, line, claims) if step.json else _read_text(step, line, claims)
        if not understood:
            claims.unknown.append(line)
    if not step.json:
        _read_stopped_restore(step, stderr, claims)
    _read_unlogged(step, stdout + stderr, claims)
    read_not_written(stdout + stderr, claims)
    read_elsewhere(stdout + stderr, claims)
    return claims


def _read_json(step, line, claims):
    try:
        result = json.loads(line)
    except ValueError:
        return False
    if not isinstance(result, dict):
        return False
    if "result" in result:  # one tag or card of the station
        if result["result"] in ("ok", "failed"):
            ident = result.get("uid") or result.get("card")
            claims.station.append(Station(step.kind, ident, result["result"] == "ok", result.get("serial"),
                                          result.get("verified", []), line, written=result.get("written"),
                                          may_be_written=result.get("mayBeWritten")))
        return True
    if "verified" in result and "notVerified" in result:
        claims.stopped.append(Stopped(result["verified"], result.get("mayBeWritten", []), result["notVerified"], line))
    if "ok" not in result:
        return False
    ok = result["ok"] is True
    command = result.get("command")
    if ok and command != "program":
        claims.succeeded = True
    if command == "write" and ok:
        if result.get("verified") is True:
            claims.verified.append(Verified("tag", result["uid"], [result["block"]], line))
        else:
            claims.written.append((result["block"], bytes.fromhex(result["data"])))
    elif command == "card-write" and ok:
        claims.written.append((result["sector"] * 4 + result["block"], bytes.fromhex(result["data"])))
    elif command in ("restore", "card-restore", "ndef", "ndef write", "ndef format") and "verified" in result:
        ident = result.get("uid") or result.get("serial")
        claims.verified.append(Verified(step.kind, ident, result["verified"], line))
    elif command in ("dump", "card-dump") and ok and result.get("file") not in (None, "-"):
        claims.dumps.append((step.kind, result.get("uid") or result.get("serial"), result["file"],
                             result.get("unreadable", 0)))
    elif command == "convert" and ok:
        claims.converted.append(step.inputs["file"])
    elif command == "program" and ok:
        claims.succeeded = True
    return True


TEXT = [
    ("write", re.compile(r"^block (\d+) written and verified$")),
    ("restore", re.compile(r"^(\d+) blocks of (.+) written to tag ([0-9A-F]{16}) and verified$")),
    ("card-write", re.compile(r"^sector (\d+) block (\d+) written$")),
    ("card-restore", re.compile(r"^(\d+) blocks of (.+) written to card ([0-9A-F]{8}) and verified")),
    ("dump", re.compile(r"^(\d+) blocks of tag ([0-9A-F]{16}) written to (.+)$")),
    ("card-dump", re.compile(r"^\d+ blocks of card ([0-9A-F]{8}) written to (.+), (\d+) unreadable with this key$")),
    ("convert", re.compile(r"^(tag .*, \d+ blocks of \d+ bytes|card [0-9A-F]+, \d+ blocks unknown), converted from ")),
    ("ndef-write", re.compile(r"^NDEF message of \d+ bytes at offset \d+ of tag ([0-9A-F]{16}): (?:blocks (.*) written "
                              r"and verified, in that order|the tag held it already: nothing written)$")),
    ("ndef-format", re.compile(r"^tag ([0-9A-F]{16}) formatted: capability container [0-9A-F]+ \(.*\), an empty NDEF "
                               r"message; (?:blocks (.*) written and verified, in that order|the tag held it "
                               r"already: nothing written)$")),
    ("program", re.compile(r"^\a?OK (?:(\w{8}) )?([0-9A-F]+)$")),
    # FAIL [SERIAL ]UID (REASON; written: R; may be written: R; verified: R); older tools leave out the middle two
    ("program", re.compile(r"^\a?FAIL (?:(\w{8}) )?([0-9A-F]+) \((.*?)(?:; written: ([^;)]*))?"
                           r"(?:; may be written: ([^;)]*))?; verified: ([^)]*)\)$")),
    ("program", re.compile(r"^(?:.*: )?\d+ programmed, \d+ failed, \d+ skipped$")),
]


def _read_text(step, line, claims):
    command = "program" if step.operation.startswith("program") else step.operation.removesuffix("-back")
    for name, pattern in TEXT:
        match = pattern.match(line) if name == command else None
        if match:
            _take_text(step, name, match, line, claims)
            return True
    return False


def _take_text(step, name, match, line, claims):
    if name == "write":
        claims.verified.append(Verified("tag", None, [int(match[1])], line))
    elif name == "restore":
        claims.verified.append(Verified("tag", match[3], list(range(int(match[1]))), line))
    elif name == "card-write":
        claims.written.append((int(match[1]) * 4 + int(match[2]), None))
    elif name == "card-restore":
        claims.verified.append(Verified("card", match[3], None, line))  # the blocks of the file's plan
    elif name == "dump":
        claims.dumps.append(("tag", match[2], match[3], 0))
    elif name == "card-dump":
        claims.dumps.append(("card", match[1], match[2], int(match[3])))
    elif name == "convert":
        claims.converted.append(step.inputs["file"])
    elif name in ("ndef-write", "ndef-format"):
        claims.verified.append(Verified("tag", match[1], block_ranges(match[2] or ""), line))
    elif line.lstrip("\a").startswith("OK "):
        claims.station.append(Station(step.kind, match[2], True, match[1], None, line))
        return
    elif line.lstrip("\a").startswith("FAIL "):
        claims.station.append(Station(step.kind, match[2], False, match[1], block_ranges(match[6]), line,
                                      written=block_ranges(match[4]) if match[4] is not None else None,
                                      may_be_written=block_ranges(match[5]) if match[5] is not None else None))
        return
    if name != "program":
        claims.succeeded = True


UNLOGGED = re.compile(r"(?:Tag|Card) ([0-9A-F]+) was programmed(?: with serial number (\w+))? and verified, but is not "
                      r"in the log"
                      r"|(?:Tag|Card) ([0-9A-F]+) failed(?: with serial number (\w+))? \(.*; written: ([-\d, ]+|none); "
                      r"may be written: ([-\d, ]+|none); verified: ([-\d, ]+|none)\) and is not in the log")


def _read_unlogged(step, text, claims):
    """A station whose log could not take a record says, in its error, what became of the tag: as an OK or FAIL line
    would, with a FAIL's three lists."""
    for match in UNLOGGED.finditer(text):
        if match[1]:
            claims.station.append(Station(step.kind, match[1], True, match[2], None, match[0], logged=False))
        else:
            claims.station.append(Station(step.kind, match[3], False, match[4], block_ranges(match[7]), match[0],
                                          logged=False, written=block_ranges(match[5]),
                                          may_be_written=block_ranges(match[6])))


STOP_REPORT = re.compile(r"Written and verified: (.*?)\. Not verified \((.*?) may be written or not\): ([-\d, ]+|none)")
NOT_WRITTEN = re.compile(r"(?:unknown in the file, not written|sector trailers not written \(give [-\w]+ to write "
                         r"them\)): ([-\d, ]+)")


def _read_stopped_restore(step, stderr, claims):
    """A restore or an NDEF write or format that stopped names, on standard error, the blocks it wrote and
    verified, those that may be written and those not verified."""
    match = STOP_REPORT.search(stderr)
    if match and step.operation in ("restore", "card-restore", "ndef-write", "ndef-format"):
        claims.verified.append(Verified(step.kind, None, block_ranges(match[1]), match[0]))
        claims.stopped.append(Stopped(block_ranges(match[1]), block_ranges(match[2]), block_ranges(match[3]),
                                      match[0]))


def read_not_written(text, claims):
    """Blocks a card-restore says it leaves alone: unknown in its file, or trailers without --trailers."""
    for match in NOT_WRITTEN.finditer(text):
        claims.not_written.append((block_ranges(match[1]), match[0]))


ELSEWHERE = re.compile(r"blocks? ([-\d, ]+), written since card ([0-9A-F]{8}) was last seen, (?:went to it, to card "
                       r"[0-9A-F]{8} or nowhere|went to it, to another card or nowhere|may be on it, on another card "
                       r"or nowhere)")


def read_elsewhere(text, claims):
    """Blocks a card command wrote since it last read the card's serial number, which it says may have gone to
    another card: one it saw in the field instead, or one it could not see, the card swapped or the port lost."""
    for match in ELSEWHERE.finditer(text):
        claims.elsewhere.append((match[2], block_ranges(match[1]), match[0]))
