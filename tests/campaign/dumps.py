"""Dump files as the campaign writes them for the board and the tools, and reads the ones the tools wrote.
Only the formats whose layout is plain are read here (ours, raw images and .eml), so that a dump is checked
against the board's memory without trusting the tool's own readers."""

import json
import os

CARD_BLOCKS = 64
CARD_BLOCK_SIZE = 16
KEY_A = slice(0, 6)
ACCESS_BITS = bytes.fromhex("FF078069")


def is_trailer(block):
    return block % 4 == 3


def maker_block(serial):
    check = 0
    for byte in serial:
        check ^= byte
    return serial + bytes([check, 0x08, 0x04, 0x00]) + bytes(CARD_BLOCK_SIZE - len(serial) - 4)


def trailer(key):
    return key + ACCESS_BITS + key


def write_tag(path, uid, block_size, blocks):
    dump = {"format": "quorvan-tag-dump", "version": 1, "uid": uid, "dsfid": "00", "afi": "00", "icReference": "01",
            "blockSize": block_size, "blockCount": len(blocks), "blocks": [block.hex().upper() for block in blocks]}
    with open(path, "w", encoding="utf-8") as file:
        json.dump(dump, file)


def write_card(path, serial, blocks):
    """blocks: 64 entries, bytes or None for a block the dump does not know."""
    dump = {"format": "quorvan-card-dump", "version": 1, "serial": serial, "keyType": "a", "blockSize": 16,
            "blockCount": CARD_BLOCKS, "blocks": [None if b is None else b.hex().upper() for b in blocks]}
    with open(path, "w", encoding="utf-8") as file:
        json.dump(dump, file)


class Unreadable(Exception):
    """A dump in a format the campaign does not read itself."""


def fits(pattern, data):
    """Whether the bytes are what a dump block says, as hexadecimal digits with ? for a digit it does not know."""
    return len(pattern) == 2 * len(data) and all(p in ("?", d) for p, d in zip(pattern.upper(), data.hex().upper()))


def known_bytes(pattern):
    """The block's bytes, or None where the dump does not know all of them."""
    return None if pattern is None or "?" in pattern else bytes.fromhex(pattern)


def read_dump(path, kind):
    """(identifier or None, block size, blocks) of a dump file a tool wrote: each block as hexadecimal digits, ? for
    a digit the dump does not know, or None for a block it does not know at all."""
    extension = os.path.splitext(path)[1].lower()
    with open(path, "rb") as file:
        content = file.read()
    if extension == ".json":
        dump = json.loads(content)
        if dump.get("format") not in ("quorvan-tag-dump", "quorvan-card-dump"):
            raise Unreadable(path)
        blocks = [None if b is None else b.upper() for b in dump["blocks"]]
        identifier = dump.get("uid") if kind == "tag" else dump.get("serial")
        return identifier, dump["blockSize"], blocks
    size = 4 if kind == "tag" else CARD_BLOCK_SIZE
    if extension in (".bin", ".mfd"):
        blocks = [content[i:i + size].hex().upper() for i in range(0, len(content), size)]
    elif extension == ".eml":
        blocks = [line.upper() for line in content.decode().split()]
    else:
        raise Unreadable(path)
    return None, size, blocks if kind == "tag" else [_raw_trailer(b, n) for n, b in enumerate(blocks)]


def _raw_trailer(block, number):
    """A raw card image cannot mark key A unknown: it holds zeros there, which its readers take as unknown."""
    unknown_key = "0" * 12
    if is_trailer(number) and block.startswith(unknown_key):
        return "?" * 12 + block[12:]
    return block
