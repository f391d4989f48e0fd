#!/usr/bin/env python3
"""The checker on small fixtures: how it reads a station's FAIL lines, JSON and log, and that it finds a write the
journal shows but a result leaves out, a serial number on two tags, and what a format may leave.
Run: python3 tests/campaign/test_checker.py"""

import json
import os
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import checker  # noqa: E402
import claims  # noqa: E402
import message_templates  # noqa: E402
import ndef  # noqa: E402
import scenarios  # noqa: E402
from journal import Journal  # noqa: E402

TAG = "E004010000000C01"
OTHER = "E004010000000D02"
TEMPLATE = [bytes.fromhex("11111111"), bytes.fromhex("22222222")]
SERIAL = "000003E8"


def program_step(as_json=False):
    return scenarios.Step("program-tag", "tag", ["program"], as_json,
                          {"template": TEMPLATE, "serialBlock": 1, "log": "station.csv", "file": "template.json"})


def tag_record(uid, blocks):
    return {"uid": uid, "blockSize": 4, "blocks": blocks}


def write_and_reply(uid, block, data, sent="whole"):
    """The records of one tag block write the board handled: the write, then its reply as it went out."""
    return [{"event": "tag-write", "uid": uid, "block": block, "bytes": data},
            {"event": "reply", "command": "A6", "request": f"{uid}{block:02X}{data}", "status": "00", "sent": sent}]


def journal_of(records):
    folder = tempfile.mkdtemp()
    path = os.path.join(folder, "journal.jsonl")
    with open(path, "w", encoding="utf-8") as file:
        file.writelines(json.dumps(record) + "\n" for record in records)
    return Journal(path)


def station_records(uid, serial_sent="lost"):
    """A tag programmed with the template, its serial block's write taking effect while its reply goes as told."""
    return ([{"event": "field", "tag": tag_record(uid, ["00000000", "00000000"]), "card": None}]
            + write_and_reply(uid, 0, "11111111") + write_and_reply(uid, 1, SERIAL, serial_sent))


CARD, OTHER_CARD, KEY = "AAAAAAAA", "BBBBBBBB", "FFFFFFFFFFFF"
CARD_BLOCK = "0123456789ABCDEF0123456789ABCDEF"
LOST_PORT = "The serial port /dev/pts/3 was lost: the device was disconnected or disappeared"


def card_record(serial):
    return {"serial": serial, "blocks": [serial + "0" * 24] + ["0" * 32] * 63}


def card_swapped_unseen():
    """A card restore of blocks 1 and 2: block 1 goes to the card whose serial number was read, then another card
    comes into the field and takes block 2, and the port is lost before any read of the serial number."""
    write = [{"event": "card-write", "serial": OTHER_CARD, "block": 2, "bytes": CARD_BLOCK},
             {"event": "reply", "command": "A3", "request": f"0200{KEY}{CARD_BLOCK}", "status": "00", "sent": "lost"}]
    return ([{"event": "field", "tag": None, "card": card_record(CARD)},
             {"event": "reply", "command": "A1", "request": "", "status": "00", "sent": "whole"},
             {"event": "card-write", "serial": CARD, "block": 1, "bytes": CARD_BLOCK},
             {"event": "reply", "command": "A3", "request": f"0100{KEY}{CARD_BLOCK}", "status": "00", "sent": "whole"},
             {"event": "reply", "command": "A2", "request": f"0100{KEY}", "status": "00", "sent": "whole"},
             {"event": "field", "tag": None, "card": card_record(OTHER_CARD)}] + write)


def check_card_restore(stderr, records):
    """The findings on a card restore of blocks 1 and 2 that ended with the port lost and said `stderr`."""
    blocks = [None] * 64
    blocks[1] = blocks[2] = bytes.fromhex(CARD_BLOCK)
    step = scenarios.Step("card-restore", "card", ["card-restore"], False,
                          {"file": "card.json", "blocks": blocks, "trailers": False})
    journal = journal_of(records)
    run = checker.StepRun(step, stderr=stderr, exit_code=3, journal_start=0, journal_end=journal.count())
    return checker.StepCheck(run, journal).check()


def check(stdout, records, logged_serial=SERIAL):
    """The findings on a station run that printed the line and logged the tag's FAIL with the serial number."""
    journal = journal_of(records)
    log = [{"identifier": TAG, "serial": logged_serial, "result": "FAIL", "mayBeWritten": ""}]
    run = checker.StepRun(program_step(), stdout=stdout, exit_code=1, journal_start=0, journal_end=journal.count(),
                          log_before=[], log_after=log)
    return checker.StepCheck(run, journal).check()


class Reading(unittest.TestCase):
    def station(self, line):
        return claims.read(program_step(), line, "").station[0]

    def test_fail_line_with_its_three_lists(self):
        told = self.station(f"FAIL {SERIAL} {TAG} (No reply to A6; then a stop; written: 0-2, 5; "
                            f"may be written: 3; verified: 0-1)")
        self.assertEqual((told.serial, told.ident, told.written, told.may_be_written, told.blocks),
                         (SERIAL, TAG, [0, 1, 2, 5], [3], [0, 1]))

    def test_fail_line_of_older_tools(self):
        told = self.station(f"FAIL {SERIAL} {TAG} (No reply to A6; written: none; verified: none)")
        self.assertEqual((told.written, told.may_be_written, told.blocks), ([], None, []))
        told = self.station(f"FAIL {TAG} (Interrupted; verified: 0)")
        self.assertEqual((told.serial, told.written, told.may_be_written, told.blocks), (None, None, None, [0]))

    def test_tag_the_log_could_not_take(self):
        error = (f"Cannot write the log station.csv: No space left on device. Tag {TAG} failed with serial number "
                 f"{SERIAL} (No reply to A6 (tag write); written: 0; may be written: 1; verified: 0) and is not in "
                 f"the log")
        told = claims.read(program_step(), "", error).station[0]
        self.assertEqual((told.ident, told.ok, told.serial, told.written, told.may_be_written, told.blocks, told.logged),
                         (TAG, False, SERIAL, [0], [1], [0], False))

    def test_json_result(self):
        line = json.dumps({"time": "t", "uid": TAG, "result": "failed", "serial": SERIAL, "written": [0],
                           "mayBeWritten": [1], "verified": [], "error": "No reply"})
        told = claims.read(program_step(as_json=True), line, "").station[0]
        self.assertEqual((told.serial, told.written, told.may_be_written, told.blocks), (SERIAL, [0], [1], []))

    def test_blocks_that_may_be_on_another_card(self):
        told = claims.read(program_step(), "", f"{LOST_PORT}; blocks 4-6, 9, written since card {CARD} was last "
                                               f"seen, may be on it, on another card or nowhere, and count as "
                                               f"verified on none").elsewhere
        self.assertEqual([(serial, blocks) for serial, blocks, _ in told], [(CARD, [4, 5, 6, 9])])

    def test_log_keeps_a_fail_number_only_with_its_new_column(self):
        old = [{"identifier": TAG, "serial": SERIAL, "result": "FAIL"},
               {"identifier": OTHER, "serial": SERIAL, "result": "OK"}]
        self.assertEqual(checker.kept_for_two(old), {})
        new = [dict(record, mayBeWritten="") for record in old]
        self.assertEqual(checker.kept_for_two(new), {SERIAL: {TAG, OTHER}})


class Finding(unittest.TestCase):
    def test_a_lost_write_left_out_of_every_list(self):
        found = check(f"FAIL {SERIAL} {TAG} (No reply to A6; written: 0; may be written: none; verified: 0)",
                      station_records(TAG))
        self.assertTrue(any("blocks 1 of tag" in f and "none of written" in f for f in found), found)

    def test_a_lost_write_told_as_may_be_written(self):
        found = check(f"FAIL {SERIAL} {TAG} (No reply to A6; written: 0; may be written: 1; verified: 0)",
                      station_records(TAG))
        self.assertEqual(found, [])

    def test_a_number_sent_but_given_back(self):
        found = check(f"FAIL {TAG} (No reply to A6; written: 0; may be written: none; verified: 0)",
                      station_records(TAG), logged_serial="")
        self.assertTrue(any(f"{SERIAL} was sent to {TAG}" in f for f in found), found)

    def test_a_number_kept_that_never_went_out(self):
        records = station_records(TAG)[:3]
        found = check(f"FAIL {SERIAL} {TAG} (No reply to A6; written: 0-1; may be written: none; verified: 0)", records)
        self.assertTrue(any(f"keeps {SERIAL} as used by {TAG}, but it was never sent" in f for f in found), found)
        # A request without a good reply may never have reached the board: keeping its number is care, not a claim.
        found = check(f"FAIL {SERIAL} {TAG} (No reply to A6; written: 0; may be written: 1; verified: 0)", records)
        self.assertFalse(any("never sent" in f for f in found), found)

    def test_a_write_to_a_card_no_read_could_see(self):
        stop = ". Restore stopped at block 1. Written and verified: none. Not verified (blocks 1-2 may be written or " \
               "not): 1-2"
        said = f"; blocks 1-2, written since card {CARD} was last seen, may be on it, on another card or nowhere"
        untold = [f"block 2 was written to card {OTHER_CARD}, which the command never named"]
        self.assertEqual(check_card_restore(LOST_PORT + stop, card_swapped_unseen()), untold)
        self.assertEqual(check_card_restore(LOST_PORT + said + stop, card_swapped_unseen()), [])
        # Told of another block, or of another card, the write to the card it never saw is still untold.
        for wrong in (said.replace("1-2", "1"), said.replace(CARD, "CCCCCCCC")):
            self.assertEqual(check_card_restore(LOST_PORT + wrong + stop, card_swapped_unseen()), untold)

    def test_one_number_on_two_tags_across_boards(self):
        first, second = journal_of(station_records(TAG)), journal_of(station_records(OTHER, "whole"))
        runs = [[checker.StepRun(program_step(), journal_start=0, journal_end=j.count())] for j in (first, second)]
        found = checker.serials_on_two([(first, runs[0]), (second, runs[1])])
        self.assertEqual(found, [f"serial number {SERIAL} is on tags {TAG}, {OTHER} (block 1) at the end"])
        self.assertEqual(checker.serials_on_two([(first, runs[0])]), [])


OLD_MESSAGE = "0303D101"
# What a format leaves on a tag of 4 blocks that held it: its container, an empty message, the terminator, and the
# old byte after it
FORMATTED = ["E1400200", "0300FE01"]


def format_check(blocks, writes):
    """The findings on a format of a tag holding the blocks, stopped by the time-out of its last write; each write is
    (block, bytes, how its reply went), silent for one the tag never took."""
    records = [{"event": "field", "tag": tag_record(TAG, blocks + ["00000000"] * (4 - len(blocks))), "card": None},
               {"event": "reply", "command": "A7", "request": TAG, "status": "00", "sent": "whole"}]
    for block, data, sent in writes:
        taken = write_and_reply(TAG, block, data, sent)
        records += taken[1:] if sent == "silent" else taken
    journal = journal_of(records)
    last = writes[-1][0]
    stderr = (f"No reply to A6 (tag write) within 200 ms. The format stopped at block {last}. Written and verified: "
              f"none. Not verified (block {last} may be written or not): {', '.join(str(w[0]) for w in writes)}")
    step = scenarios.Step("ndef-format", "tag", ["ndef", "format", "--force"], False, {"force": True})
    run = checker.StepRun(step, stderr=stderr, exit_code=4, journal_start=0, journal_end=journal.count())
    return checker.StepCheck(run, journal).check()


class Format(unittest.TestCase):
    def test_block_0_as_it_was(self):
        # Block 0 held the container already: the format writes block 1 alone, and a time-out leaves either message.
        for blocks, writes in [(FORMATTED[:1] + [OLD_MESSAGE], [(1, FORMATTED[1], "silent")]),
                               (FORMATTED[:1] + [OLD_MESSAGE], [(1, FORMATTED[1], "lost")]),
                               (["E1400100", OLD_MESSAGE], [(1, FORMATTED[1], "lost"), (0, FORMATTED[0], "silent")])]:
            with self.subTest(blocks=blocks, writes=writes):
                self.assertEqual(format_check(blocks, writes), [])

    def test_container_written_before_the_empty_message(self):
        found = format_check(["E1400100", OLD_MESSAGE], [(0, FORMATTED[0], "lost")])
        self.assertIn(f"tag {TAG} holds a container without the empty message after it: e14002000303d1", found)


# An NDEF station on a tag of 16 blocks: one URI record made for each tag, its serial numbers from 00001000 in hex.
NDEF_RECORDS = [("uri", "https://q.example/{uid}/{serial}")]
NDEF_SERIAL = "00001000"
CONTAINER = bytes.fromhex("E1400800")


def ndef_memory(message):
    """A 16-block tag's memory: the container, then the message's TLV (empty for b"") and the terminator."""
    return (CONTAINER + ndef.tlv_header(len(message)) + message + bytes([ndef.TLV_TERMINATOR])).ljust(64, b"\0")


def message_for(uid, serial=NDEF_SERIAL):
    return ndef.encode(message_templates.message(NDEF_RECORDS, uid, serial))


def ndef_station_step():
    return scenarios.Step("program-ndef", "tag", ["program"], False,
                          {"records": NDEF_RECORDS, "template": None, "serialBlock": None, "log": "station.csv",
                           "file": None, "force": False, "serialStart": 0x1000, "serialStep": 1, "serialFormat": "hex"})


def ndef_station_journal(before, after):
    """The tag comes in holding `before`; every block that differs in `after` is written, its reply lost."""
    records = [{"event": "field", "tag": tag_record(TAG, [b.hex().upper() for b in ndef.blocks_of(before, 4)]),
                "card": None}]
    for block, data in enumerate(ndef.blocks_of(after, 4)):
        if data != before[block * 4:block * 4 + 4]:
            records += write_and_reply(TAG, block, data.hex().upper(), "lost")
    return journal_of(records)


def ndef_station_check(before, after, ok):
    """The findings on a station run that said OK or FAIL (every block it wrote "may be written") for the tag."""
    journal = ndef_station_journal(before, after)
    written = sorted({r["block"] for r in journal.records if r["event"] == "tag-write"})
    line = f"OK {NDEF_SERIAL} {TAG}" if ok else (
        f"FAIL {NDEF_SERIAL} {TAG} (No reply to A6 (tag write) within 200 ms; written: none; may be written: "
        f"{', '.join(map(str, written)) or 'none'}; verified: none)")
    log = [{"identifier": TAG, "serial": NDEF_SERIAL, "result": "OK" if ok else "FAIL", "mayBeWritten": "",
            "message": f"URI https://q.example/{TAG}/{NDEF_SERIAL}" if ok else ""}]
    run = checker.StepRun(ndef_station_step(), stdout=line, exit_code=0 if ok else 1, journal_start=0,
                          journal_end=journal.count(), log_before=[], log_after=log)
    return checker.StepCheck(run, journal).check()


class NdefStation(unittest.TestCase):
    def test_memories_decoded(self):
        text = bytes([0x80 | 2]) + b"en" + "Grüße".encode("utf-16")  # UTF-16 with its byte order mark
        poster = ndef.encode([("smart-poster", "https://www.q.example/", (("de", "Ü"),))])
        cases = [
            (CONTAINER + bytes([3, 0xFF, 0, 8]) + bytes([0xD1, 1, 4]) + b"U" + bytes([4]) + b"a.b" + b"\xfe",
             [("uri", "https://a.b")]),  # a TLV length in 3 bytes
            (bytes.fromhex("E240000100000008") + bytes([3, 4 + len(text)]) + bytes([0xD1, 1, len(text)]) + b"T" + text,
             [("text", "en", "Grüße")]),  # the 8-byte container
            (ndef_memory(poster), [("smart-poster", "https://www.q.example/", (("de", "Ü"),))]),
            (ndef_memory(bytes([0x91, 1, 1]) + b"U" + bytes([0])), None),  # no record ends the message
            (ndef_memory(b"")[:5] + bytes([80]) + message_for(TAG), None),  # a TLV running past the memory
        ]
        for memory, records in cases:
            with self.subTest(memory=memory.hex()):
                self.assertEqual(ndef.records_of(ndef.state(memory.ljust(64, b"\0"))), records)

    def test_ok_holds_its_own_message(self):
        self.assertEqual(ndef_station_check(ndef_memory(b""), ndef_memory(message_for(TAG)), ok=True), [])
        for wrong in (message_for(OTHER), message_for(TAG, "00001001")):
            found = ndef_station_check(ndef_memory(b""), ndef_memory(wrong), ok=True)
            self.assertTrue(any(f"OK for tag {TAG}, which holds the message" in f for f in found), found)
            self.assertTrue(any(f"the log says {TAG} OK" in f for f in found), found)

    def test_fail_leaves_an_allowed_state(self):
        new = message_for(TAG)
        torn = ndef_memory(new)[:6 + len(new) // 2].ljust(64, b"\0")  # the whole length, half the message
        for after, allowed in [(ndef_memory(b""), True), (ndef_memory(new), True),
                               (bytes(4) + ndef_memory(b"")[4:], True), (torn, False)]:
            with self.subTest(after=after.hex()):
                found = ndef_station_check(ndef_memory(b""), after, ok=False)
                self.assertEqual(found == [], allowed, found)

    def test_another_message_refused_without_force(self):
        other = ndef_memory(ndef.encode([("text", "en", "another tag's message")]))
        found = ndef_station_check(other, other, ok=False)
        self.assertEqual(found, [])
        found = ndef_station_check(other, ndef_memory(message_for(TAG)), ok=False)
        self.assertTrue(any("which holds another message" in f and "it had to refuse it" in f for f in found), found)

    def test_a_cut_run_resumed_on_its_own_bytes_alone(self):
        full = ndef_memory(message_for(TAG))
        cut = (bytes(8) + full[8:20]).ljust(64, b"\0")  # blocks 2 to 4 of its message, no container yet
        self.assertEqual(ndef_station_check(cut, full, ok=True), [])
        foreign = (bytes(8) + b"\x55" * 12).ljust(64, b"\0")
        found = ndef_station_check(foreign, full, ok=True)
        self.assertTrue(any("holds data where the container and message go" in f for f in found), found)

    def test_one_message_on_two_tags(self):
        def journal(uid, message):
            return journal_of([{"event": "field", "tag": tag_record(uid, [
                b.hex().upper() for b in ndef.blocks_of(ndef_memory(message), 4)]), "card": None}])
        first, second = journal(TAG, message_for(TAG)), journal(OTHER, message_for(OTHER, "00001001"))
        runs = [checker.StepRun(ndef_station_step(), journal_start=0, journal_end=1)]
        self.assertEqual(checker.messages_on_two([(first, runs), (second, runs)]), [])
        copied = journal(OTHER, message_for(TAG))
        self.assertEqual(checker.messages_on_two([(first, runs), (copied, runs)]),
                         [f"tag {OTHER} holds the message made for tag {TAG}: "
                          f"[('uri', 'https://q.example/{TAG}/{NDEF_SERIAL}')]"])
        same_number = journal(OTHER, message_for(OTHER, NDEF_SERIAL))
        self.assertEqual(checker.messages_on_two([(first, runs), (same_number, runs)]),
                         [f"serial number {NDEF_SERIAL} is in the messages of tags {TAG}, {OTHER} at the end"])


if __name__ == "__main__":
    unittest.main()
