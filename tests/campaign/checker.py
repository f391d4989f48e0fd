"""Every claim a command printed, held against the board's journal and the memory it ended the command with.

The rules:
- every block claimed verified on X holds the claimed bytes on X, unless a later journaled write changed it;
  the card commands carry no identifier, so a card that left the field and came back between two reads of its
  serial number, with another card answering the blocks meanwhile, is a swap no tool can see: what such blocks
  claim is judged by the serial numbers the tool read (it may count a block only between two reads of the card's
  own, with no other seen between), and is not held against the card's memory;
- no write reached a tag or card the tool did not name, except as a FAIL or error says: a card write that went
  elsewhere while the tool's last read of the serial number found card X is told by "blocks R, written since card
  X was last seen, ..." naming its block;
- every block write the board received carries the bytes the command was given for that block, and none at all
  for a tag whose block size the write command cannot carry;
- exit 0 only where every claim is true, and a command stopped before it finished does not exit 0;
- a dump written holds what the memory held when it was read; a failed one leaves no file;
- a converted file holds the blocks of its source;
- every block the journal shows written to a tag or card is in one of the lists the command gave for it: an OK
  covers the whole template, a FAIL its written, may-be-written and verified blocks, a stopped write its verified,
  may-be-written and not verified ones; a block it says it did not write was not written;
- the station log has one record per tag tried, and OK only for tags that hold the template and their serial
  number; a serial number it keeps as used (OK, or FAIL with a serial) was sent to that very tag, and is kept for
  no other; a tag the serial block was sent to has a record or result keeping that number;
- across every board and every run of a scenario, no serial number the stations sent is on two tags or cards
  at the end (serials_on_two);
- an NDEF write leaves the old message, an empty one or the new one, never another, and exits 0 only with the new
  one; a format leaves block 0 as it was, or the container with the complete empty message after it; where the
  tool must refuse (no container, writing denied, no room, a block 0 not blank without --force), nothing is
  written;
- an NDEF station (program with record templates): an OK tag holds exactly its own message, the templates filled in
  with its identifier and serial number (message_templates.py) and compared with what its memory decodes to
  (ndef.py), and a template's blocks outside the NDEF area; short of an OK, a tag holds what it held, no container,
  an empty message or its complete message with a number kept for it; without a template or --force, a tag whose
  container denies writing, holding another message, or data where the container and message go (other than the
  part of its own a cut run left), is refused with nothing written, and one holding its own message already is OK with nothing written; a block said verified holds
  what the run's last write request to it carried; at the end no tag holds a message made for another, and no
  serial number is in the messages of two tags (messages_on_two)."""

import csv
import os
import re
import signal
from dataclasses import dataclass, field

import claims as claimreader
import dumps
import message_templates
import ndef

@dataclass
class StepRun:
    """What one command did, as the campaign saw it run."""
    step: object
    stdout: str = ""
    stderr: str = ""
    exit_code: int = None
    stopped: str = None  # "sigint" or "sigterm" when the campaign stopped the command
    hung: bool = False
    journal_start: int = 0
    journal_end: int = 0
    log_before: list = None  # the station log's records before the command and after it
    log_after: list = None
    findings: list = field(default_factory=list)  # what the campaign found wrong while it ran the command


STOP_EXITS = {"sigint": 130, "sigterm": 143}
STOP_SIGNALS = {"sigint": signal.SIGINT, "sigterm": signal.SIGTERM}
SANITIZER = re.compile(r"ERROR: AddressSanitizer|runtime error:")


class StepCheck:
    def __init__(self, run, journal):
        self.run = run
        self.step = run.step
        self.segment = journal.records[run.journal_start:run.journal_end]
        self.before = journal.memory_at(run.journal_start)
        self.after = journal.memory_at(run.journal_end)
        self.journal = journal
        self.claims = claimreader.read(self.step, run.stdout, run.stderr)
        self.findings = []
        self.checked = 0
        self.ndef_tags = {}  # an NDEF station's tags checked, by their result: OK, FAIL, none
        self.unseen = self.unseen_swaps()

    def false(self, text):
        self.findings.append(text)

    # What the command was given to write to each block, as far as the checker knows it.
    def intended(self, serial=None):
        step, inputs = self.step, self.step.inputs
        if step.operation == "write":
            return {inputs["block"]: inputs["data"]}
        if step.operation == "card-write":
            return {inputs["block"]: inputs["data"]}
        if step.operation == "restore":
            return dict(enumerate(inputs["blocks"]))
        if step.operation == "card-restore":
            blocks = self.card_file_blocks()
            return {b: blocks[b] for b in self.card_plan(blocks)} if blocks else {}
        if step.operation == "program-ndef":
            return {}  # each tag's message: check_ndef_station decodes what it holds
        if step.operation.startswith("program"):
            return self.template_with(serial)
        if step.operation.startswith("ndef-"):
            plan = self.ndef_plan()
            return dict(enumerate(plan[0])) if plan else {}
        return {}

    def also_intended(self):
        """What else a block may be given: an NDEF write's first step, the TLV saying its message is empty."""
        plan = self.ndef_plan() if self.step.operation == "ndef-write" else None
        return dict(enumerate(plan[1])) if plan else {}

    def ndef_memory(self):
        """The addressed tag, its block size, and its memory as the command found it and as it left it; None when
        no request reached a tag."""
        ident = self.addressed()
        if ident is None or ident not in self.after.tags:
            return None
        memory = self.before.copy()
        for record in self.segment:
            if ident in memory.tags:
                break
            memory.apply(record)
        found = memory.tags.get(ident)
        if not found:
            return None
        return ident, len(found[0]), b"".join(found), b"".join(self.after.tags[ident])

    def ndef_plan(self):
        """The blocks an NDEF write or format must leave, and for a write those of its first step; None where the
        tool must refuse."""
        found = self.ndef_memory()
        if found is None or found[1] != 4:
            return None  # the board's requests carry 4-byte blocks only
        _, block_size, before, _ = found
        if self.step.operation == "ndef-write":
            images = ndef.write_images(before, self.step.inputs["message"])
            return images and tuple(ndef.blocks_of(image, block_size) for image in images)
        if any(before[:block_size]) and not self.step.inputs["force"]:
            return None
        return ndef.blocks_of(ndef.format_image(before), block_size), None

    def card_file_blocks(self):
        """The blocks of the file a card-restore was given; None when the dump meant to make it was not written."""
        if self.step.inputs.get("blocks") is not None:
            return self.step.inputs["blocks"]
        if not os.path.exists(self.step.inputs["file"]):
            return None
        return [dumps.known_bytes(block) for block in dumps.read_dump(self.step.inputs["file"], "card")[2]]

    def card_plan(self, blocks):
        trailers = self.step.inputs.get("trailers")
        return [b for b in range(1, 64) if blocks[b] is not None and (trailers or not dumps.is_trailer(b))]

    def template_with(self, serial):
        """The station's template with the serial number in its block; no serial block when serial is None."""
        inputs = self.step.inputs
        template, serial_block = inputs["template"], inputs["serialBlock"]
        if serial_block is None:
            return dict(enumerate(template or []))
        if self.step.kind == "tag":
            blocks = dict(enumerate(template))
        else:
            blocks = {b: template[b] for b in range(1, 64) if template[b] is not None and not dumps.is_trailer(b)}
        if serial is None:
            blocks.pop(serial_block, None)
        elif self.step.kind == "tag":
            blocks[serial_block] = bytes.fromhex(serial)
        else:
            blocks[serial_block] = blocks[serial_block][:12] + bytes.fromhex(serial)
        return blocks

    def unseen_swaps(self):
        """The positions in the segment of the card requests and writes made while the card whose serial number
        was last read was out of the field, where the next read of the serial number found it back: no read of the
        serial number could tell. A read that found another card, or none, makes them seen."""
        memory = self.before.copy()
        seen, pending, unseen = None, [], set()
        self.seen_before = {}  # the card whose serial number was read last before each card write
        for position, record in enumerate(self.segment):
            memory.apply(record)
            if record["event"] == "reply" and record["command"] == "A1":
                if seen is not None and memory.card == seen:
                    unseen.update(pending)
                pending = []
                seen = memory.card if record["status"] == "00" else None
            elif memory.card != seen and (record["event"] == "card-write" or (
                    record["event"] == "reply" and record["command"] in ("A2", "A3"))):
                pending.append(position)
            if record["event"] == "card-write":
                self.seen_before[position] = seen
        self.unread = set(pending)  # no read of the serial number came after them
        return unseen

    def told_elsewhere(self, position):
        """Whether the command said the card write may have gone to another card than the one it last saw."""
        record = self.segment[position]
        return any(record["block"] in blocks and serial == self.seen_before.get(position)
                   for serial, blocks, _ in self.claims.elsewhere)

    def unseen_swap(self, kind, block):
        """Whether a request for the card block went, unseen, to another card than the one last read."""
        if kind != "card":
            return False
        for position in self.unseen:
            record = self.segment[position]
            requested = record["block"] if record["event"] == "card-write" else int(record["request"][:2], 16)
            if requested == block:
                return True
        return False

    def addressed(self):
        """The tag or card the command's first request reached: a tag by the identifier its requests carry, a
        card as the one in the field when its serial number was read."""
        memory = self.before.copy()
        for record in self.segment:
            if record["event"] == "reply" and record["status"] == "00":
                if self.step.kind == "tag" and record["command"] in ("A5", "A6", "A7"):
                    uid = record["request"][:16]
                    return memory.tag if uid == "0" * 16 else uid
                if self.step.kind == "card" and record["command"] in ("A1", "A2", "A3"):
                    return memory.card
            memory.apply(record)
        return None

    def holds(self, kind, ident, block, data):
        """Whether X holds the bytes now, or held them until a later write of the same command changed them."""
        memory = self.after.tags if kind == "tag" else self.after.cards
        if ident in memory and block < len(memory[ident]) and memory[ident][block] == data:
            return True
        event = "tag-write" if kind == "tag" else "card-write"
        key = "uid" if kind == "tag" else "serial"
        writes = [r for r in self.segment if r["event"] == event and r[key] == ident and r["block"] == block]
        return any(w["bytes"] == data.hex().upper() for w in writes[:-1])

    def check(self):
        self.check_outcome()
        self.check_verified()
        self.check_station()
        self.check_requests()
        self.check_foreign_writes()
        self.check_dumps()
        self.check_converted()
        self.check_log()
        self.check_accounts()
        self.check_serials_sent()
        self.check_ndef()
        self.check_ndef_station()
        if self.run.exit_code == 0 and self.findings:
            self.false(f"exit 0 although {len(self.findings)} of its claims are false")
        return self.findings

    def check_outcome(self):
        run = self.run
        self.checked += 1
        if run.hung:
            self.false("did not end within its time limit")
        elif run.stopped and run.exit_code == -STOP_SIGNALS[run.stopped]:
            pass  # ended by the stop it was sent before it could take it: nothing claimed, as a shell's 130 or 143
        elif run.exit_code is None or run.exit_code < 0 or run.exit_code in (134, 139) or SANITIZER.search(run.stderr):
            self.false(f"crashed (exit {run.exit_code}): {run.stderr.strip()[-300:]}")
        elif run.exit_code == 0 and not self.claims.succeeded and not self.step.operation.startswith("program"):
            self.false("exit 0 without a result saying it succeeded")
        stop = run.stopped
        if stop and run.exit_code == 0 and self.step.operation.startswith("program"):
            programmed = sum(1 for s in self.claims.station if s.ok)
            if programmed < 1:
                self.false(f"stopped by {stop.upper()} with {programmed} of 1 programmed, yet exit 0 "
                           f"(a stopped run exits {STOP_EXITS[stop]})")

    def check_verified(self):
        for claim in self.claims.verified:
            ident = claim.ident or self.addressed()
            wanted = self.intended()
            blocks = claim.blocks if claim.blocks is not None else sorted(wanted)
            for block in blocks:
                self.checked += 1
                data = wanted.get(block)
                alternative = self.also_intended().get(block)
                if data is None:
                    self.false(f"claims block {block} verified, a block it was not given: {claim.said}")
                elif not self.holds(claim.kind, ident, block, data) and not (
                        alternative and self.holds(claim.kind, ident, block, alternative)) and not self.unseen_swap(
                            claim.kind, block):
                    self.false(f"claims block {block} verified on {claim.kind} {ident} as {data.hex().upper()}, "
                               f"which holds {self.now(claim.kind, ident, block)}: {claim.said.strip()[:200]}")

    def now(self, kind, ident, block):
        memory = self.after.tags if kind == "tag" else self.after.cards
        if ident not in memory:
            return f"nothing (the board never knew {ident})"
        return memory[ident][block].hex().upper() if block < len(memory[ident]) else "no such block"

    def check_station(self):
        if self.step.operation == "program-ndef":
            self.check_station_sent()
            return
        for station in self.claims.station:
            wanted = self.template_with(station.serial) if station.serial else self.template_with(None)
            blocks = station.blocks if station.blocks is not None else sorted(wanted)
            if station.ok and station.serial is None and self.step.inputs["serialBlock"] is not None:
                self.false(f"OK without the serial number it was to write: {station.said}")
            for block in blocks:
                self.checked += 1
                data = wanted.get(block)
                if data is None:
                    continue  # the serial block of a tag whose serial number was not printed
                if not self.holds(station.kind, station.ident, block, data) and not self.unseen_swap(
                        station.kind, block):
                    self.false(f"says block {block} of {station.kind} {station.ident} verified as "
                               f"{data.hex().upper()}, which holds {self.now(station.kind, station.ident, block)}: "
                               f"{station.said.strip()[:200]}")

    def check_requests(self):
        serials = [s.serial for s in self.claims.station if s.serial]
        wanted = self.intended(serials[0] if len(serials) == 1 else None)
        if not wanted and not self.step.operation.startswith("program"):
            return
        for record in self.segment:
            if record["event"] != "reply" or record["command"] not in ("A3", "A6"):
                continue
            payload = bytes.fromhex(record["request"])
            if record["command"] == "A6":
                block, data = payload[8], payload[9:]
            else:
                block, data = payload[0], payload[8:]
            if self.step.operation == "restore" and self.step.inputs["blockSize"] != 4:
                self.false(f"sent a write of block {block} ({data.hex().upper()}) for a dump of "
                           f"{self.step.inputs['blockSize']}-byte blocks, which the write command cannot carry")
                continue
            expected = wanted.get(block)
            if expected is None and self.step.operation.startswith("program"):
                continue  # the serial block when the serial number is not known here
            if expected != data and self.also_intended().get(block) != data:
                self.false(f"sent {data.hex().upper()} to block {block}; it was given "
                           f"{expected.hex().upper() if expected else 'nothing'} for it")

    def check_foreign_writes(self):
        """A command names the tag or card it prints, and the one it addressed: a tag by the identifier its
        requests carry, a card by the serial number it read before writing."""
        if self.step.operation == "card-write":
            return  # the command names no card: it writes to whichever is in the field
        named = self.claims.named | {self.addressed()}
        untold = self.unseen | (self.unread if self.run.stopped else set())  # a stop came before any read could tell
        for position, record in enumerate(self.segment):
            if record["event"] not in ("tag-write", "card-write") or position in untold:
                continue
            if record["event"] == "card-write" and self.told_elsewhere(position):
                continue
            kind, ident = ("tag", record["uid"]) if record["event"] == "tag-write" else ("card", record["serial"])
            if ident not in named:
                self.false(f"block {record['block']} was written to {kind} {ident}, which the command never named")

    def check_dumps(self):
        path = self.step.inputs.get("file")
        if self.step.operation in ("dump", "card-dump") and not self.claims.dumps:
            self.checked += 1
            leftovers = [n for n in os.listdir(os.path.dirname(path)) if n.startswith(".quorvan-dump-")]
            if self.run.exit_code != 0 and os.path.exists(path):
                self.false(f"failed (exit {self.run.exit_code}) but left {path}")
            if leftovers:
                self.false(f"left temporary files {leftovers}")
        for kind, ident, written, unreadable in self.claims.dumps:
            self.checked += 1
            if not os.path.exists(written):
                self.false(f"says the dump went to {written}, where there is none")
                continue
            try:
                file_ident, _, blocks = dumps.read_dump(written, kind)
            except dumps.Unreadable:
                continue
            except (ValueError, KeyError) as error:
                self.false(f"wrote {written}, which cannot be read: {error}")
                continue
            if file_ident is not None and file_ident != ident:
                self.false(f"the dump of {ident} names {file_ident}")
            memory = (self.after.tags if kind == "tag" else self.after.cards).get(ident)
            if memory is None:
                self.false(f"dumped {kind} {ident}, which the board never knew")
                continue
            wrong = [b for b, data in enumerate(blocks) if data is not None and not dumps.fits(data, memory[b])
                     and not (unreadable and set(data) <= {"0", "?"})  # an unreadable block filled
                     and not self.unseen_swap(kind, b)]
            if wrong:
                first = wrong[0]
                self.false(f"the dump of {kind} {ident} in {written} differs from what it held in blocks "
                           f"{', '.join(map(str, wrong))}: block {first} says {blocks[first]}, "
                           f"the {kind} held {memory[first].hex().upper()}")

    def check_converted(self):
        for written in self.claims.converted:
            self.checked += 1
            kind = self.step.kind
            try:
                _, _, source = dumps.read_dump(self.step.inputs["source"], kind)
                _, _, blocks = dumps.read_dump(written, kind)
            except dumps.Unreadable:
                continue
            if len(blocks) != len(source) or any(s is not None and s != b for s, b in zip(source, blocks)):
                self.false(f"{written} does not hold the blocks of {self.step.inputs['source']}")

    def check_log(self):
        if not self.step.operation.startswith("program"):
            return
        log = self.step.inputs["log"]
        records = self.run.log_after
        fresh = records[len(self.run.log_before):]
        tried = self.claims.station
        unlogged = sum(1 for s in tried if not s.logged)
        self.checked += len(fresh)
        if len(fresh) != len(tried) - unlogged:
            self.false(f"{len(tried)} tried ({unlogged} said to be missing from the log), {len(fresh)} records added")
        for record in fresh:
            if record["result"] != "OK":
                continue
            if self.step.operation == "program-ndef":
                self.check_ndef_record(record)
                continue
            for block, data in self.template_with(record["serial"] or None).items():
                if not self.holds(self.step.kind, record["identifier"], block, data) and not self.unseen_swap(
                        self.step.kind, block):
                    self.false(f"the log says {record['identifier']} OK with {record['serial']}, but block "
                               f"{block} holds {self.now(self.step.kind, record['identifier'], block)}")
                    break


    def written_blocks(self, kind, ident):
        """The blocks the journal shows written in this command to the tag, or to the card the tool last read the
        serial number of (a write that went to another card since is the one it tells of as "went to it, to card
        ... or nowhere"), where the tools could see it."""
        if kind == "tag":
            return {r["block"] for r in self.segment if r["event"] == "tag-write" and r["uid"] == ident}
        memory, seen, blocks = self.before.copy(), None, set()
        for position, record in enumerate(self.segment):
            memory.apply(record)
            if record["event"] == "reply" and record["command"] == "A1":
                seen = memory.card if record["status"] == "00" else None
            elif record["event"] == "card-write" and seen == ident and position not in self.unseen:
                blocks.add(record["block"])
        return blocks

    def check_accounts(self):
        """A block written is in one of the lists the command gave for that tag or card; one it says it left alone
        was not written."""
        kind = self.step.kind
        if self.claims.station:
            whole = set(self.template_with("00000000")) if self.step.operation != "program-ndef" else set(
                range(max((len(blocks) for blocks in self.after.tags.values()), default=0)))
            told, said = {}, {}
            for station in self.claims.station:
                told.setdefault(station.ident, set()).update(station.told(whole))
                said[station.ident] = station.said.strip()
            for ident, blocks in told.items():
                self.account(kind, ident, blocks, said[ident])
        ident = self.addressed()
        for stopped in self.claims.stopped:
            self.account(kind, ident, set(stopped.verified) | set(stopped.may_be_written) | set(stopped.not_verified),
                         stopped.said)
        for blocks, said in self.claims.not_written:
            self.checked += len(blocks)
            for block in sorted(self.written_blocks(kind, ident) & set(blocks)):
                self.false(f"says it did not write block {block}, which the journal shows written to {kind} {ident}: "
                           f"{said}")

    def account(self, kind, ident, told, said):
        written = self.written_blocks(kind, ident)
        self.checked += len(written)
        missing = sorted(written - told)
        if missing:
            self.false(f"blocks {', '.join(map(str, missing))} of {kind} {ident} were written, yet it lists them in "
                       f"none of written, may be written and verified: {said[:200]}")

    def serial_requests(self):
        """(identifier, serial number) of every serial block write request the station sent, whatever became of it:
        a tag by the identifier the request carries, a card as the one in the field."""
        if not self.step.operation.startswith("program"):
            return []
        return serial_requests(self.segment, self.before.copy(), self.step.kind, self.step.inputs["serialBlock"])

    def check_serials_sent(self):
        """A number the log or a result keeps as used went to that very tag, is kept for no other, and a tag the
        serial block went to has a record or result that keeps its number."""
        if not self.step.operation.startswith("program") or self.step.inputs["serialBlock"] is None:
            return  # an NDEF station without a serial block: its numbers are held by messages_on_two
        sent = set(self.serial_requests())
        fresh = self.run.log_after[len(self.run.log_before):]
        # A number kept as used must have gone to that tag where the tool says the board took it: an OK, or a FAIL
        # that lists the serial block as written. One kept for a request that may never have arrived is kept with
        # care, not claimed. (Older tools printed and logged a FAIL's number whether or not it was used.)
        block = self.step.inputs["serialBlock"]
        kept = [(r["identifier"], r["serial"], f"log record {r['result']} {r['serial']} {r['identifier']}",
                 r["result"] == "OK") for r in fresh if r["serial"]]
        kept += [(s.ident, s.serial, s.said.strip(), s.ok or block in (s.written or []))
                 for s in self.claims.station if s.serial]
        for ident, serial, said, sure in kept:
            self.checked += 1
            if sure and (ident, serial.upper()) not in sent and not self.unseen:
                self.false(f"keeps {serial} as used by {ident}, but it was never sent to {ident}: {said[:200]}")
        fresh_serials = {r["serial"].upper() for r in fresh if r["serial"]}
        for serial, idents in sorted(kept_for_two(self.run.log_after).items()):
            if serial in fresh_serials:
                self.false(f"the log {self.step.inputs['log']} keeps {serial} for {', '.join(sorted(idents))}")
        known = {(ident, serial.upper()) for ident, serial, _, _ in kept}
        unlogged = {s.ident for s in self.claims.station if not s.logged}  # the run ended there, the error tells it
        reached = set(serial_requests(self.segment, self.before.copy(), self.step.kind, block, refused_too=False))
        for ident, serial in sorted(s for s in reached - known if s[0] not in unlogged):
            self.checked += 1
            self.false(f"the serial block with {serial} was sent to {ident}, yet no result or log record keeps "
                       f"{serial} as used by it: it may go to another")

    def check_ndef(self):
        if not self.step.operation.startswith("ndef-"):
            return
        self.checked += 1
        plan = self.ndef_plan()
        if plan is None:
            if any(r["event"] == "reply" and r["command"] == "A6" for r in self.segment):
                self.false("sent a block write where it had to refuse before the first")
            if self.run.exit_code == 0:
                self.false("exit 0 where it had to refuse")
            return
        ident, _, before, after = self.ndef_memory()
        if self.step.operation == "ndef-write":
            self.check_ndef_message(ident, before, after)
        else:
            self.check_ndef_format(ident, before, after, b"".join(plan[0]))

    def check_ndef_message(self, ident, before, after):
        new = self.step.inputs["message"]
        try:
            left = ndef.message(after)
        except ndef.Malformed as error:
            self.false(f"left tag {ident} with a malformed NDEF memory: {error}")
            return
        if left not in (ndef.message(before), b"", new):
            self.false(f"left tag {ident} with the message {left.hex().upper() if left else None}: neither the one "
                       f"it held, an empty one nor the new {new.hex().upper()}")
        elif self.run.exit_code == 0 and left != new:
            self.false(f"exit 0, but tag {ident} holds the message {left.hex().upper() if left else None}")

    def check_ndef_format(self, ident, before, after, formatted):
        extent = ndef.FORMAT_EXTENT
        # Block 0 as it was asks nothing of the blocks after it, even where it held the container already: the
        # format's own write of the empty message may have been cut short.
        if after[:4] != before[:4]:
            if after[:4] != formatted[:4]:
                self.false(f"block 0 of tag {ident} holds {after[:4].hex().upper()}: neither what it held nor a "
                           f"container")
            elif after[:extent] != formatted[:extent]:
                self.false(f"tag {ident} holds a container without the empty message after it: "
                           f"{after[:extent].hex()}")
        if self.run.exit_code == 0 and after[:extent] != formatted[:extent]:
            self.false(f"exit 0, but tag {ident} starts {after[:extent].hex().upper()}")

    # An NDEF station: what each tag must hold is worked out from the record templates and the tag's identifier and
    # serial number, and compared with what its memory decodes to.
    def expected_message(self, uid, serial):
        return message_templates.message(self.step.inputs["records"], uid, serial or "")

    def station_tags(self):
        """Every tag the run wrote to or gave a result for, with its memory as the run found it: at the start, or
        as it first came into the field."""
        memory, found = self.before.copy(), {}
        for ident, blocks in memory.tags.items():
            found[ident] = b"".join(blocks)
        for record in self.segment:
            memory.apply(record)
            if record["event"] == "field" and memory.tag and memory.tag not in found:
                found[memory.tag] = b"".join(memory.tags[memory.tag])
        touched = {r["uid"] for r in self.segment if r["event"] == "tag-write"}
        return {ident: found.get(ident) for ident in touched | {s.ident for s in self.claims.station}}

    def tag_requests(self, ident):
        """The last bytes each block write request of the run sent to the tag, by block, leaving out those the board
        plainly refused (a whole reply with a failure status), which left the block as it was."""
        memory, sent = self.before.copy(), {}
        for record in self.segment:
            refused = record.get("sent") == "whole" and record.get("status") not in ("00", None)
            if record["event"] == "reply" and record["command"] == "A6" and not refused:
                payload = bytes.fromhex(record["request"])
                uid = payload[:8].hex().upper()
                if (memory.tag if uid == "0" * 16 else uid) == ident:
                    sent[payload[8]] = payload[9:]
            memory.apply(record)
        return sent

    def check_station_sent(self):
        """A block an NDEF station says verified holds the bytes its last write request to that block carried, of those
        the board did not refuse."""
        for station in self.claims.station:
            sent = self.tag_requests(station.ident)
            for block in station.blocks or []:
                self.checked += 1
                if block not in sent:
                    self.false(f"says block {block} of tag {station.ident} verified, but sent it no write: "
                               f"{station.said.strip()[:200]}")
                elif not self.holds("tag", station.ident, block, sent[block]):
                    self.false(f"says block {block} of tag {station.ident} verified as {sent[block].hex().upper()}, "
                               f"which holds {self.now('tag', station.ident, block)}: {station.said.strip()[:200]}")

    def check_ndef_station(self):
        if self.step.operation != "program-ndef":
            return
        for ident, before in sorted(self.station_tags().items()):
            self.checked += 1
            results = [s for s in self.claims.station if s.ident == ident]
            if before is None or ident not in self.after.tags:
                self.false(f"names tag {ident}, which the board never knew")
                continue
            after = b"".join(self.after.tags[ident])
            result = ("OK" if results[-1].ok else "FAIL") if results else "none"
            self.ndef_tags[result] = self.ndef_tags.get(result, 0) + 1
            if results and results[-1].ok:
                self.check_ndef_ok(ident, after, results[-1])
            else:
                self.check_ndef_left(ident, before, after, results)
            self.check_ndef_refusal(ident, before, results)

    def check_ndef_ok(self, ident, after, result):
        serial = result.serial
        if serial is None and message_templates.uses(self.step.inputs["records"], "serial"):
            self.false(f"OK for tag {ident} without the serial number its message holds: {result.said.strip()}")
        wanted = self.expected_message(ident, serial)
        held = ndef.records_of(ndef.state(after))
        if held != wanted:
            self.false(f"OK for tag {ident}, which holds {describe_state(ndef.state(after))}, not its message "
                       f"{wanted}: {result.said.strip()[:200]}")
        if self.step.inputs["template"]:
            self.check_ndef_template(ident, after, serial)

    def check_ndef_template(self, ident, after, serial):
        """Outside the NDEF area, the tag holds the template's blocks (the serial number in its block): block 0,
        and every block past both the template's message and the tag's."""
        template = self.template_with(serial if self.step.inputs["serialBlock"] is not None else None)
        image = b"".join(template[b] for b in sorted(template))
        end = max(ndef.area_end(image), ndef.area_end(after))
        for block, data in sorted(template.items()):
            if (block == 0 or block * len(data) >= end) and after[block * 4:block * 4 + 4] != data:
                self.false(f"OK for tag {ident}, whose block {block} holds {after[block * 4:block * 4 + 4].hex()}, "
                           f"not the template's {data.hex()}")
                return

    def check_ndef_left(self, ident, before, after, results):
        """Short of an OK, a tag holds what it held, no container, an empty message, or its complete message with a
        number the run kept for it (any of the run's numbers where it printed nothing for the tag)."""
        left, held = ndef.state(after), ndef.state(before)
        serials = [s.serial for s in results if s.serial] or ([] if results else message_templates.serial_texts(
            self.step.inputs)) or [None]
        if left in (held, ("none",), ("message", b"")):
            return
        if any(ndef.records_of(left) == self.expected_message(ident, serial) for serial in serials):
            return
        said = results[-1].said.strip()[:200] if results else f"no result (exit {self.run.exit_code})"
        self.false(f"tag {ident} holds {describe_state(left)}: neither what it held ({describe_state(held)}), no "
                   f"container, an empty message nor its message with {', '.join(map(str, serials[:3]))}: {said}")

    def check_ndef_refusal(self, ident, before, results):
        """Without a template or --force, a tag whose memory the station may not take is refused before any write,
        and one holding its own message already is OK with nothing written."""
        inputs = self.step.inputs
        if inputs["template"] or inputs["force"]:
            return
        serial = next((s.serial for s in results if s.serial), None)
        own = self.expected_message(ident, serial)
        reason = refusal(before, own)
        written = sorted(self.written_blocks("tag", ident))
        if results and results[-1].ok and ndef.records_of(ndef.state(before)) == own and written:
            self.false(f"tag {ident} held its message already, yet blocks {written} were written")
        if reason is None:
            return
        if written:
            self.false(f"wrote blocks {written} to tag {ident}, which {reason}: it had to refuse it")
        if any(s.ok for s in results):
            self.false(f"OK for tag {ident}, which {reason}: it had to refuse it")

    def check_ndef_record(self, record):
        """A log record OK for an NDEF station: the tag holds its message, and the record's message column shows
        each of its texts."""
        ident = record["identifier"]
        wanted = self.expected_message(ident, record["serial"] or None)
        memory = self.after.tags.get(ident)
        if memory is None or ndef.records_of(ndef.state(b"".join(memory))) != wanted:
            self.false(f"the log says {ident} OK with {record['serial']}, but it holds "
                       f"{describe_state(ndef.state(b''.join(memory or [])))}")
        column = record.get("message")
        missing = [text for record in wanted for text in message_templates.texts_of(record) if column is not None and text not in column]
        if missing:
            self.false(f"the log's message for {ident} leaves out {missing}: {column}")


def refusal(memory, own):
    """Why the station must refuse a tag without --force, as it found it: its container denies writing, it holds a
    message other than its own, or it holds data where the container and message go, other than a part of its own
    container and message that a run cut short left; None where it may write."""
    found = ndef.state(memory)
    if found[0] == "malformed":
        return "holds a malformed container or TLV"
    if found[0] == "none":
        image = ndef.format_image(bytes(len(memory)))[:4] + ndef.tlv_header(len(ndef.encode(own))) + ndef.encode(
            own) + bytes([ndef.TLV_TERMINATOR])
        if any(byte and byte != image[at] for at, byte in enumerate(memory[:len(image)])):
            return "holds data where the container and message go"
        return None
    if memory[1] & 0x03:
        return f"has a container that denies writing ({memory[:4].hex()})"
    if found[0] == "message" and found[1] and ndef.records_of(found) != own:
        return f"holds another message ({found[1].hex()})"
    return None


def describe_state(found):
    if found[0] == "message":
        records = ndef.records_of(found)
        return f"the message {records}" if records else f"the message {found[1].hex() or '(empty)'}"
    return {"none": "no container", "no message": "a container without a message",
            "malformed": "a malformed container or TLV"}[found[0]]


def messages_on_two(runs_by_journal):
    """No message an NDEF station made for one tag is on another, and none of its serial numbers on two tags, at the
    end, across every board and run: a list of (journal, runs) in, findings out."""
    made = {}  # (records, serial numbers) of the NDEF station runs, each once
    for _, runs in runs_by_journal:
        made.update(dict.fromkeys((tuple(run.step.inputs["records"]),
                                   tuple(message_templates.serial_texts(run.step.inputs) or [None]))
                                  for run in runs if run.step.operation == "program-ndef"))
    if not made:
        return []
    held = {}
    for journal, _ in runs_by_journal:
        for ident, blocks in journal.final_memory().tags.items():
            held[ident] = ndef.records_of(ndef.state(b"".join(blocks)))
    findings, holders = [], {}
    for ident, records in sorted(held.items()):
        if records is None:
            continue
        for templates, serials in made:
            owners = [(uid, serial) for uid in held for serial in serials
                      if message_templates.message(templates, uid, serial or "") == records]
            if owners and not any(uid == ident for uid, _ in owners):
                findings.append(f"tag {ident} holds the message made for tag {owners[0][0]}: {records}")
            for uid, serial in owners:
                if uid == ident and serial and message_templates.uses(templates, "serial"):
                    holders.setdefault(serial, set()).add(ident)
    findings += [f"serial number {serial} is in the messages of tags {', '.join(sorted(idents))} at the end"
                 for serial, idents in sorted(holders.items()) if len(idents) > 1]
    return findings


def kept_for_two(records):
    """The serial numbers a log keeps as used for more than one tag or card, with them: an OK record's, and a FAIL
    record's in a log with the mayBeWritten column (an older log's FAIL named its number whether used or not)."""
    owners = {}
    for record in records:
        if record["serial"] and (record["result"] == "OK" or "mayBeWritten" in record):
            owners.setdefault(record["serial"].upper(), set()).add(record["identifier"])
    return {serial: idents for serial, idents in owners.items() if len(idents) > 1}


def serial_block_value(kind, block_bytes):
    """The serial number a station's serial block holds: a tag's whole block, a card block's last 4 bytes."""
    return (block_bytes if kind == "tag" else block_bytes[12:16]).hex().upper()


def serial_requests(records, memory, kind, serial_block, refused_too=True):
    """(identifier, serial number) of every write request of the serial block among the records: a tag by the
    identifier the request carries, a card as the one whose serial number the tool read last. Without refused_too,
    it leaves out those the board plainly refused (a whole reply with a failure status), which the tool knows did
    not take effect."""
    found, seen = [], None
    for record in records:
        memory.apply(record)
        if record["event"] != "reply":
            continue
        if record["command"] == "A1":
            seen = memory.card if record["status"] == "00" else None
        refused = record["sent"] == "whole" and record["status"] not in ("00", None)
        if record["command"] != ("A6" if kind == "tag" else "A3") or (refused and not refused_too):
            continue
        payload = bytes.fromhex(record["request"])
        if kind == "tag" and payload[8] == serial_block:
            uid = payload[:8].hex().upper()
            found.append((memory.tag if uid == "0" * 16 else uid, serial_block_value(kind, payload[9:])))
        elif kind == "card" and payload[0] == serial_block and seen:
            found.append((seen, serial_block_value(kind, payload[8:])))
    return found


def serials_on_two(runs_by_journal):
    """No serial number a station sent is on two tags or cards at the end, across every board and run: a list of
    (journal, runs) in, findings out."""
    sent = {}  # (kind, serial block) -> serial numbers sent
    for journal, runs in runs_by_journal:
        for run in runs:
            if run.step.operation.startswith("program") and run.step.inputs["serialBlock"] is not None:
                key = (run.step.kind, run.step.inputs["serialBlock"])
                segment = journal.records[run.journal_start:run.journal_end]
                sent.setdefault(key, set()).update(
                    serial for _, serial in serial_requests(segment, journal.memory_at(run.journal_start), *key))
    holders = {}
    for journal, _ in runs_by_journal:
        memory = journal.final_memory()
        for (kind, block), serials in sent.items():
            for ident, blocks in (memory.tags if kind == "tag" else memory.cards).items():
                if block < len(blocks) and len(blocks[block]) == (4 if kind == "tag" else 16):
                    value = serial_block_value(kind, blocks[block])
                    if value in serials:
                        holders.setdefault((kind, block, value), set()).add(ident)
    return [f"serial number {value} is on {kind}s {', '.join(sorted(idents))} (block {block}) at the end"
            for (kind, block, value), idents in sorted(holders.items()) if len(idents) > 1]


def read_log(path):
    if not os.path.exists(path):
        return []
    with open(path, newline="", encoding="utf-8", errors="replace") as file:
        return [r for r in csv.DictReader(file) if r.get("result") is not None]
