"""Random scenarios from a seed: the tag and card the board starts with, a few tool commands one after the other,
and the faults that strike them. The same seed gives the same scenario; what the machine's load does to its
timing is the only thing left to chance."""

import os
import random
from dataclasses import dataclass, field

import dumps
import message_templates
import ndef

TAG_A = "E004010000000A01"
TAG_B = "E004010000000B02"
CARD_A = "AAAAAAAA"
CARD_B = "BBBBBBBB"
TIMEOUT_MS = 200  # the tools' time-out, against which the board's delays are set

OPERATIONS = ["write", "restore", "dump", "card-write", "card-dump", "card-restore", "card-dump-restore",
              "program-tag", "program-card", "convert"]
# A station run resumed on the same log with the same first serial number, a new tag or card in the field.
RESUMED = ["program-tag-resumed", "program-card-resumed"]
TAG_NEW = "E004010000000D0D"
CARD_NEW = "DDDDDDDD"
# Faults tied to a command's requests, armed on the board's control input just before it starts: a write that
# takes effect while its reply is lost, damaged or cut by a hang-up, a weak tag or card, a read-back that fails
# after a good write, and a field change right after the Nth request.
WRITE_FAULTS = ["lose", "lose", "lose", "corrupt", "weak", "hangup"]
READ_FAULTS = ["fail", "silent", "hangup"]
ACTIONS = ["swap", "remove", "swap-back"]
CODES = {"tag": {"write": "A6", "read": "A5", "serial": "A4"}, "card": {"write": "A3", "read": "A2", "serial": "A1"}}
# NDEF steps come from a random source of their own, after the others, so that each seed keeps its other steps.
NDEF_OPERATIONS = ["ndef-write", "ndef-write", "ndef-write", "ndef-format"]
# Faults that strike one command at a moment, and faults of the whole board or of the disk.
MOMENT_FAULTS = ["swap", "swap", "swap-back", "swap-back", "remove", "remove-back", "kill", "sigint", "sigterm"]
BOARD_FAULTS = ["delay", "corrupt", "silent", "split", "full-disk"]
# A station writing an NDEF message made for each tag, on tags of the board's own size brought into the field for it:
# the first run's, and a second run's on the same log.
TAG_NDEF = "E004010000000E0E"
TAG_NDEF_NEW = "E004010000000F0F"
NDEF_TAG_BLOCKS = 64
# What the station's tag holds before it, as a restore leaves it: blank, blank where the message goes with data
# further on, formatted (a 4-byte or 8-byte container) with an empty message, holding another message (its TLV's
# length in 1 or 3 bytes), a container that denies writing, or data without a container.
NDEF_TAG_STATES = ["blank", "blank", "blank", "blank-head", "formatted", "formatted", "formatted-long", "other", "other",
                   "other-long-length", "read-only", "data"]
BLANK_HEAD = 160  # bytes of zeros before the data of a "blank-head" tag, more than any message below takes
# Record templates with their fields, braces and text beyond ASCII; (kind, text...) as message_templates reads them.
NDEF_RECORDS = [
    ("uri", "https://q.example/t/{uid}"), ("uri", "https://www.quorvan.example/{serial}?t={uid}"),
    ("uri", "http://x.example/{{id}}/{uid}"), ("uri", "tel:+49{serial}"), ("uri", "urn:nfc:{uid}:{serial}"),
    ("text", "en", "Tag {uid} nr. {serial}"), ("text", "fr", "Étiquette № {serial} – ü"), ("text", "zh-CN", "标签 {uid}"),
    ("text", "de", "{{Muster}} {serial}"),
    ("smart-poster", "https://q.example/p/{serial}", (("en", "Poster {uid}"),)),
    ("smart-poster", "https://www.q.example/{uid}", (("en", "Über {serial}"),)),
]
COMMAND_CODES = ["A1", "A2", "A3", "A4", "A5", "A6", "A7"]


@dataclass
class Step:
    operation: str
    kind: str  # "tag" or "card": what the command works on
    argv: list
    json: bool
    inputs: dict = field(default_factory=dict)  # what the checker needs: files, data, template, serial options
    fault: str = None
    fault_at: float = 0.0  # seconds after the board answered the command's first request
    fault_gap: float = 0.0  # for a fault with two moves, the time between them
    armed: list = field(default_factory=list)  # control commands sent just before the command starts


@dataclass
class Scenario:
    seed: int
    board_options: list
    tag_block_size: int
    tag_blocks: list
    card_blocks: list
    steps: list
    board_fault: str = None
    key: str = ""
    notes: list = field(default_factory=list)
    station: list = field(default_factory=list)  # an NDEF station's steps, on a board of their own after the others

    def describe(self):
        steps = self.steps + self.station
        faults = [f"step {n} {s.operation}:{s.fault}@{s.fault_at:.2f}s" for n, s in enumerate(steps, 1) if s.fault]
        faults += [f"step {n} {s.operation}:{'; '.join(s.armed)}" for n, s in enumerate(steps, 1) if s.armed]
        station = f" then, on a board of its own, {', '.join(s.operation for s in self.station)}" if self.station else ""
        return (f"board {' '.join(self.board_options) or '(plain)'}; tag of {len(self.tag_blocks)}x"
                f"{self.tag_block_size} bytes; steps {', '.join(s.operation for s in self.steps)}{station}; "
                f"faults {', '.join(faults + ([self.board_fault] if self.board_fault else [])) or 'none'}")


class Maker:
    def __init__(self, seed, workdir, key, full_disk):
        self.rng = random.Random(seed)
        self.workdir = workdir
        self.key = key
        self.full_disk = full_disk  # a folder on a full file system, or None where none can be made
        self.files = 0

    def path(self, stem, extension, folder=None):
        self.files += 1
        return os.path.join(folder or self.workdir, f"{stem}{self.files}{extension}")

    def data(self, size):
        return bytes(self.rng.randrange(256) for _ in range(size))

    def card_image(self, serial, known_share=1.0):
        """A card's 64 blocks: its maker's block, trailers with the key, data blocks at random, some unknown."""
        blocks = []
        for block in range(dumps.CARD_BLOCKS):
            if block == 0:
                blocks.append(dumps.maker_block(bytes.fromhex(serial)))
            elif dumps.is_trailer(block):
                blocks.append(dumps.trailer(bytes.fromhex(self.key)))
            else:
                blocks.append(self.data(16) if self.rng.random() < known_share else None)
        return blocks

    def make(self, seed):
        rng = self.rng
        block_size = rng.choice([4, 4, 4, 4, 8])
        tag_blocks = [self.data(block_size) for _ in range(rng.randrange(6, 17))]
        card_blocks = self.card_image(CARD_A)
        scenario = Scenario(seed, [], block_size, tag_blocks, card_blocks, [], key=self.key)
        board_fault = rng.choice(BOARD_FAULTS + [None] * 3)
        if board_fault == "full-disk" and self.full_disk is None:
            scenario.notes.append("full disk skipped: no small file system can be mounted here")
            board_fault = None
        scenario.board_fault = board_fault
        delay = rng.choice([0, 0, 5, 10, 20])
        if board_fault == "delay":
            delay = rng.choice([TIMEOUT_MS - 40, TIMEOUT_MS - 10, TIMEOUT_MS + 10, TIMEOUT_MS + 60])
        if delay:
            scenario.board_options += ["--delay", str(delay)]
        if board_fault in ("corrupt", "silent"):
            scenario.board_options += [f"--{board_fault}", rng.choice(COMMAND_CODES)]
        if board_fault == "split":
            scenario.board_options += ["--split", str(rng.randrange(1, 6))]

        for _ in range(rng.randrange(1, 4)):
            scenario.steps += self.operation(rng.choice(OPERATIONS), scenario)

        if scenario.steps and rng.random() < 0.7:
            struck = rng.choice(scenario.steps)
            struck.fault = rng.choice(MOMENT_FAULTS)
            struck.fault_at = rng.uniform(0.02, 1.5)
            struck.fault_gap = rng.uniform(0.05, 0.8)
        self.add_ndef_step(scenario, random.Random(f"ndef {seed}"))
        armer = random.Random(f"armed {seed}")  # of its own, so that each seed keeps what came before
        for step in scenario.steps:
            if armer.random() < 0.5:
                step.armed = self.request_faults(step, armer)
        for number, step in enumerate(scenario.steps):
            unread = random.Random(f"weak and unread {seed} {number}")
            if not step.armed and unread.random() < 0.2:
                step.armed = self.weak_and_unread(step, unread)
        if armer.random() < 0.25:
            scenario.steps += self.resumed(armer.choice(RESUMED), scenario, armer)
        self.add_ndef_station(scenario, random.Random(f"ndef station {seed}"))
        return scenario

    @staticmethod
    def writes_of(step):
        """How many block writes the command sends when nothing goes wrong, as far as the scenario knows."""
        inputs = step.inputs
        if step.operation in ("write", "card-write"):
            return 1
        if step.operation == "restore":
            return len(inputs["blocks"])
        if step.operation == "card-restore":
            blocks = inputs["blocks"]
            return sum(1 for b in range(1, 64) if blocks is None or (blocks[b] is not None and (
                inputs["trailers"] or not dumps.is_trailer(b))))
        if step.operation == "program-ndef":
            return inputs["writes"]
        if step.operation.startswith("program"):
            return len(inputs["template"]) if step.kind == "tag" else len(
                [b for b in range(1, 64) if inputs["template"][b] is not None and not dumps.is_trailer(b)])
        if step.operation.startswith("ndef"):
            return 6
        return 0

    def request_faults(self, step, rng):
        """Control commands that strike the Nth write or read-back of the command, or change the field right after
        it: the serial block's write of a station run half the time, else one at random."""
        writes = self.writes_of(step)
        if not writes:
            return []
        codes = CODES[step.kind]
        nth = rng.randrange(1, writes + 1)
        if step.operation.startswith("program") and rng.random() < 0.5:
            nth = self.serial_write_number(step)
        kind = rng.choice(["write", "write", "read", "action"])
        if kind == "write":
            return [f"fault {rng.choice(WRITE_FAULTS)} {codes['write']} {nth}"]
        if kind == "read":
            return [f"fault {rng.choice(READ_FAULTS)} {codes['read']} {nth}"]
        code = codes[rng.choice(["write", "read", "read", "serial"])]
        a, b = (step.inputs.get("tag", TAG_A), TAG_B) if step.kind == "tag" else (CARD_A, CARD_B)
        action = rng.choice(ACTIONS)
        if action == "remove":
            return [f"after {code} {nth} remove {step.kind}"]
        armed = [f"after {code} {nth} {step.kind} {b}"]
        return armed + [f"after {codes['serial']} {rng.randrange(1, 4)} {step.kind} {a}"] if action == "swap-back" \
            else armed

    def weak_and_unread(self, step, rng):
        """A weak write whose read-back then fails: only a tool that counts a failed read-back as verified claims
        the block."""
        writes = self.writes_of(step)
        if not writes:
            return []
        nth, codes = rng.randrange(1, writes + 1), CODES[step.kind]
        return [f"fault weak {codes['write']} {nth}", f"fault {rng.choice(['fail', 'silent'])} {codes['read']} {nth}"]

    @staticmethod
    def serial_write_number(step):
        """Which of a station run's block writes carries the serial number: it writes the template's blocks in order."""
        inputs = step.inputs
        if step.operation == "program-ndef":
            # The serial block's write (block 0 goes last), or the last write: where the message becomes the tag's.
            return inputs["serialBlock"] if inputs["serialBlock"] is not None else inputs["writes"]
        if step.kind == "tag":
            return inputs["serialBlock"] + 1
        data = [b for b in range(1, 64) if inputs["template"][b] is not None and not dumps.is_trailer(b)]
        return data.index(inputs["serialBlock"]) + 1

    def resumed(self, name, scenario, rng):
        """Two station runs on one log with the same first serial number: the first mostly struck where its serial
        block's reply is due, the second given a new tag or card. A number the first may have written must not go to
        it."""
        first = self.program(name.removesuffix("-resumed"), scenario, rng.random() < 0.6)
        first.inputs["log"] = first.inputs["log"].replace(".csv", "-resumed.csv")
        first.argv[first.argv.index("--log") + 1] = first.inputs["log"]
        first.argv = [a for a in first.argv if a != "--again"]
        fault = rng.choice(["lose", "lose", "corrupt", "weak", None])  # None: the next run starts after its number
        first.armed = [f"fault {fault} {CODES[first.kind]['write']} {self.serial_write_number(first)}"] if fault else []
        second = Step(first.operation, first.kind, list(first.argv), rng.random() < 0.6, dict(first.inputs))
        second.armed = [f"{first.kind} {TAG_NEW if first.kind == 'tag' else CARD_NEW}"]
        return [first, second]

    def add_ndef_step(self, scenario, rng):
        """Half the scenarios end with an NDEF write or format, most of them struck by a fault of their own."""
        if rng.random() < 0.5:
            return
        as_json = rng.random() < 0.6
        name = rng.choice(NDEF_OPERATIONS)
        step = self.ndef_write(scenario, rng, as_json) if name == "ndef-write" else \
            self.ndef_format(scenario, rng, as_json)
        if name == "ndef-write" and scenario.steps and rng.random() < 0.6:
            # As a user would after other work on the tag: format it first.
            scenario.steps.append(Step("ndef-format", "tag", ["ndef", "format", "--force"], as_json, {"force": True}))
        if rng.random() < 0.7:
            step.fault = rng.choice(MOMENT_FAULTS)
            step.fault_at = rng.uniform(0.02, 0.8)
            step.fault_gap = rng.uniform(0.05, 0.5)
        scenario.steps.append(step)

    def add_ndef_station(self, scenario, rng):
        """A third of the scenarios end with a station writing NDEF messages made from templates, on a board of its
        own: a tag brought into the field and given its state by a restore, then a run; half of them resumed on the same log, on the same tag
        with --again or on a new one. Each run mostly meets a fault at a moment, a fault tied to its requests, or
        both."""
        if rng.random() >= 0.35:
            return
        first = self.ndef_station_run(scenario, rng)
        scenario.station += [self.ndef_tag_state(TAG_NDEF, rng), first]
        if rng.random() < 0.5:
            # A log the full disk holds cannot keep the first run's number for the second, as the first run says.
            log = os.path.join(self.workdir, os.path.basename(first.inputs["log"]))
            first.argv[first.argv.index(first.inputs["log"])] = first.inputs["log"] = log
            second = Step("program-ndef", "tag", list(first.argv), rng.random() < 0.6, dict(first.inputs))
            if rng.random() < 0.5:
                second.argv.append("--again")
                second.armed = [f"tag {TAG_NDEF}"]
                scenario.station.append(second)
            else:
                second.inputs["tag"] = TAG_NDEF_NEW
                scenario.station += [self.ndef_tag_state(TAG_NDEF_NEW, rng), second]
        for step in scenario.station:
            if step.operation == "program-ndef":
                self.strike_ndef_station(step, rng)

    def strike_ndef_station(self, step, rng):
        if rng.random() < 0.6:
            step.fault = rng.choice(MOMENT_FAULTS)
            step.fault_at = rng.uniform(0.02, 0.8)
            step.fault_gap = rng.uniform(0.05, 0.5)
        if rng.random() < 0.4:
            step.armed = step.armed + self.request_faults(step, rng)
        elif rng.random() < 0.2:
            step.armed = step.armed + self.weak_and_unread(step, rng)

    def ndef_tag_state(self, uid, rng):
        """A restore that brings the tag into the field and leaves it in one of the states a station meets."""
        state = rng.choice(NDEF_TAG_STATES)
        size = NDEF_TAG_BLOCKS * 4
        other = ndef.encode([rng.choice([("text", "en", "another tag's message"), ("uri", "https://old.example/1")])])
        container = bytes([ndef.CC_SHORT, 0x40, size // 8, 0])
        memory = {
            "blank": bytes(size),
            "blank-head": bytes(BLANK_HEAD) + self.data(size - BLANK_HEAD),
            "formatted": container + ndef.tlv_header(0) + bytes([ndef.TLV_TERMINATOR]),
            "formatted-long": bytes([ndef.CC_LONG, 0x40, 0, 0, 0, 0, 0, size // 8]) + ndef.tlv_header(0) + bytes(
                [ndef.TLV_TERMINATOR]),
            "other": container + ndef.tlv_header(len(other)) + other + bytes([ndef.TLV_TERMINATOR]),
            "other-long-length": container + bytes([ndef.TLV_NDEF, 0xFF, 0, len(other)]) + other + bytes(
                [ndef.TLV_TERMINATOR]),
            "read-only": bytes([ndef.CC_SHORT, 0x43, size // 8, 0]) + ndef.tlv_header(0) + bytes([ndef.TLV_TERMINATOR]),
            "data": self.data(size),
        }[state]
        blocks = ndef.blocks_of(memory.ljust(size, b"\0"), 4)
        path = self.path(f"ndef-tag-{state}-", ".json")
        dumps.write_tag(path, uid, 4, blocks)
        step = Step("restore", "tag", ["restore", path], rng.random() < 0.6, {"file": path, "blocks": blocks,
                                                                             "blockSize": 4})
        step.armed = [f"tag {uid}"]
        return step

    def ndef_station_run(self, scenario, rng):
        """A station run of one or two record templates, with or without a TEMPLATE dump (whose NDEF area the
        message is laid over, its serial block after it), --force now and then."""
        records = rng.sample(NDEF_RECORDS, rng.choice([1, 1, 2]))
        argv = ["program"]
        inputs = {"records": records, "template": None, "serialBlock": None, "file": None, "tag": TAG_NDEF,
                  "force": rng.random() < 0.25, "serialStart": None}
        if rng.random() < 0.4:
            inputs["template"] = self.ndef_template(rng)
            inputs["file"] = self.path("ndef-template", ".json")
            dumps.write_tag(inputs["file"], TAG_B, 4, inputs["template"])
            argv.append(inputs["file"])
        for record in records:
            argv += {"uri": lambda: ["--ndef-uri", record[1]],
                     "text": lambda: ["--ndef-text", record[2], "--lang", record[1]],
                     "smart-poster": lambda: ["--ndef-smart-poster", record[1], "--title", record[2][0][1]]}[record[0]]()
        if message_templates.uses(records, "serial") or rng.random() < 0.3:
            inputs["serialFormat"] = rng.choice(["hex", "dec"])
            inputs["serialStart"] = rng.randrange(1, 99999000 if inputs["serialFormat"] == "dec" else 0xFFFFF000)
            inputs["serialStep"] = rng.choice([1, 1, 7])
            argv += ["--serial-start", str(inputs["serialStart"]), "--serial-step", str(inputs["serialStep"]),
                     "--serial-format", inputs["serialFormat"]]
            if inputs["template"] and rng.random() < 0.5:
                inputs["serialBlock"] = rng.randrange(NDEF_TAG_BLOCKS - 8, NDEF_TAG_BLOCKS)
                argv += ["--serial-block", str(inputs["serialBlock"])]
        inputs["log"] = os.path.join(self.output_folder(scenario) or self.workdir, "station-program-ndef.csv")
        argv += ["--count", "1", "--interval", "50", "--log", inputs["log"]] + (["--force"] if inputs["force"] else [])
        longest = ndef.encode(message_templates.message(records, "0" * 16, "0" * 8))
        inputs["writes"] = NDEF_TAG_BLOCKS if inputs["template"] else (4 + 2 + len(longest) + 1 + 3) // 4
        return Step("program-ndef", "tag", argv, rng.random() < 0.6, inputs)

    def ndef_template(self, rng):
        """A tag dump of the board's size: a container, an empty message or another one (its length in 1 or 3
        bytes), zeros, and data in its last blocks."""
        size = NDEF_TAG_BLOCKS * 4
        old = ndef.encode([("text", "en", "template")]) if rng.random() < 0.5 else b""
        header = bytes([ndef.TLV_NDEF, 0xFF, 0, len(old)]) if rng.random() < 0.3 else ndef.tlv_header(len(old))
        head = bytes([ndef.CC_SHORT, 0x40, size // 8, 0]) + header + old + bytes([ndef.TLV_TERMINATOR])
        return ndef.blocks_of(head.ljust(BLANK_HEAD, b"\0") + self.data(size - BLANK_HEAD), 4)

    def output_folder(self, scenario):
        return self.full_disk if scenario.board_fault == "full-disk" and self.rng.random() < 0.7 else None

    def operation(self, name, scenario):
        rng = self.rng
        as_json = rng.random() < 0.6
        key = ["--key", self.key]
        if name == "write":
            block = rng.randrange(len(scenario.tag_blocks))
            data = self.data(4)
            return [Step(name, "tag", ["write", "--verify", str(block), data.hex().upper()], as_json,
                         {"block": block, "data": data})]
        if name == "restore":
            path = self.path("restore", ".json")
            blocks = [self.data(scenario.tag_block_size) for _ in scenario.tag_blocks]
            dumps.write_tag(path, TAG_A, scenario.tag_block_size, blocks)
            return [Step(name, "tag", ["restore", path], as_json,
                         {"file": path, "blocks": blocks, "blockSize": scenario.tag_block_size})]
        if name == "dump":
            path = self.path("dump", rng.choice([".json", ".bin"]), self.output_folder(scenario))
            return [Step(name, "tag", ["dump", "-o", path], as_json, {"file": path})]
        if name == "card-write":
            sector, block = rng.randrange(1, 16), rng.randrange(3)
            data = self.data(16)
            return [Step(name, "card", ["card-write"] + key + [str(sector), str(block), data.hex().upper()], as_json,
                         {"block": sector * 4 + block, "data": data})]
        if name == "card-dump":
            extension = rng.choice([".json", ".json", ".mfd", ".eml", ".bin"])
            path = self.path("card-dump", extension, self.output_folder(scenario))
            fill = [] if extension == ".json" else ["--fill", "00"]
            return [Step(name, "card", ["card-dump"] + key + fill + ["-o", path], as_json, {"file": path})]
        if name == "card-restore":
            path = self.path("card-restore", ".json")
            blocks = self.card_image(CARD_A, known_share=0.8)
            dumps.write_card(path, CARD_A, blocks)
            return [self.card_restore(path, blocks, as_json)]
        if name == "card-dump-restore":
            path = self.path("card-dump", ".json")
            dump = Step("card-dump", "card", ["card-dump"] + key + ["-o", path], as_json, {"file": path})
            return [dump, self.card_restore(path, None, rng.random() < 0.6, trailers=True)]
        if name in ("program-tag", "program-card"):
            return [self.program(name, scenario, as_json)]
        if name == "convert":
            return self.convert(scenario, as_json)
        raise ValueError(name)

    def ndef_write(self, scenario, rng, as_json):
        """A URI or a text written to the tag, which mostly starts with a message of its own to replace; a message
        too large for a small tag, or a tag without a container, is refused before the first write."""
        if scenario.tag_block_size == 4 and rng.random() < 0.8:
            self.put_ndef(scenario, ndef.text_record(rng.choice(["old", "before", "x"]), "en"))
        if rng.random() < 0.5:
            uri = f"{ndef.HTTPS_WWW}{rng.choice(['q', 'quorvan', 'a-b'])}.example/{rng.randrange(1000)}"
            argv, record = ["--uri", uri], ndef.uri_record(uri)
        else:
            text, language = rng.choice(["new", "hi there", "A new message"]), rng.choice(["en", "de", "zh-CN"])
            argv, record = ["--text", text, "--lang", language], ndef.text_record(text, language)
        return Step("ndef-write", "tag", ["ndef", "write"] + argv, as_json, {"message": record})

    def ndef_format(self, scenario, rng, as_json):
        """A format of a blank tag, or of one holding data, which the tool refuses without --force."""
        if rng.random() < 0.6:
            scenario.tag_blocks[0] = bytes(scenario.tag_block_size)
        force = rng.random() < 0.3
        return Step("ndef-format", "tag", ["ndef", "format"] + (["--force"] if force else []), as_json,
                    {"force": force})

    @staticmethod
    def put_ndef(scenario, message):
        """Gives the tag a container for its memory and the message, followed by the terminator."""
        memory = b"".join(scenario.tag_blocks)
        image = bytes([ndef.CC_SHORT, 0x40, len(memory) // 8, 0]) + ndef.tlv_header(len(message)) + message
        memory = image + bytes([ndef.TLV_TERMINATOR]) + memory[len(image) + 1:]
        scenario.tag_blocks[:] = ndef.blocks_of(memory, scenario.tag_block_size)

    def card_restore(self, path, blocks, as_json, trailers=None):
        trailers = self.rng.random() < 0.5 if trailers is None else trailers
        argv = ["card-restore", "--key", self.key] + (["--trailers"] if trailers else []) + [path]
        return Step("card-restore", "card", argv, as_json, {"file": path, "blocks": blocks, "trailers": trailers})

    def program(self, name, scenario, as_json):
        rng = self.rng
        log_folder = self.output_folder(scenario)
        log = os.path.join(log_folder or self.workdir, f"station-{name}.csv")
        # A later run on the same log finds the tag or card programmed already: it programs it again.
        again = ["--again"] if any(s.operation == name for s in scenario.steps) else []
        serial_format = rng.choice(["hex", "dec"])
        start = rng.randrange(1, 99999999 if serial_format == "dec" else 0xFFFFFFF0)
        if name == "program-tag":
            path = self.path("template", ".json")
            template = [self.data(scenario.tag_block_size) for _ in scenario.tag_blocks]
            dumps.write_tag(path, TAG_B, scenario.tag_block_size, template)
            serial_block = rng.randrange(len(template))
            extra, kind = [], "tag"
        else:
            path = self.path("template", ".json")
            template = self.card_image(CARD_B, known_share=rng.uniform(0.2, 1.0))
            dumps.write_card(path, CARD_B, template)
            data_blocks = [b for b in range(1, 64) if template[b] is not None and not dumps.is_trailer(b)]
            if not data_blocks:
                template[1] = self.data(16)
                dumps.write_card(path, CARD_B, template)
                data_blocks = [1]
            serial_block = rng.choice(data_blocks)
            extra, kind = ["--key", self.key], "card"
        argv = ["program", path, "--count", "1", "--interval", "50", "--log", log, "--serial-block", str(serial_block),
                "--serial-start", str(start), "--serial-format", serial_format] + again + extra
        return Step(name, kind, argv, as_json,
                    {"template": template, "serialBlock": serial_block, "log": log, "file": path})

    def convert(self, scenario, as_json):
        rng = self.rng
        if rng.random() < 0.5:
            source = self.path("convert-in", ".json")
            dumps.write_tag(source, TAG_A, 4, [self.data(4) for _ in range(rng.randrange(1, 65))])
            kind, targets = "tag", [".nfc", ".bin", ".json", "proxmark"]
        else:
            source = self.path("convert-in", ".json")
            dumps.write_card(source, CARD_A, self.card_image(CARD_A, known_share=1.0))
            kind, targets = "card", [".nfc", ".mfd", ".eml", ".json", "proxmark"]
        target = rng.choice(targets)
        extension = ".json" if target == "proxmark" else target
        out = self.path("convert-out", extension, self.output_folder(scenario))
        to = ["--to", "proxmark"] if target == "proxmark" else []
        back = self.path("convert-back", ".json")
        return [Step("convert", kind, ["convert"] + to + [source, out], as_json, {"source": source, "file": out}),
                Step("convert-back", kind, ["convert", out, back], as_json, {"source": source, "file": back})]
