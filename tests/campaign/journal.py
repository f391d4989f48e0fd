"""The board's journal read back: what the field held and every block written, line by line."""

import copy
import json


class Memory:
    """The tags and cards the board has known, their blocks as it holds them, and what is in the field."""

    def __init__(self):
        self.tags = {}  # identifier -> list of block bytes
        self.cards = {}  # serial -> list of 64 block bytes, key A included
        self.tag = None  # the identifier of the tag in the field
        self.card = None

    def apply(self, record):
        event = record["event"]
        if event == "field":
            self.tag = self._take(self.tags, record["tag"], "uid")
            self.card = self._take(self.cards, record["card"], "serial")
        elif event == "tag-write":
            self.tags[record["uid"]][record["block"]] = bytes.fromhex(record["bytes"])
        elif event == "card-write":
            self.cards[record["serial"]][record["block"]] = bytes.fromhex(record["bytes"])

    @staticmethod
    def _take(known, item, key):
        if item is None:
            return None
        known[item[key]] = [bytes.fromhex(block) for block in item["blocks"]]
        return item[key]

    def copy(self):
        return copy.deepcopy(self)


class Journal:
    """The whole journal of one board: its records, and the memory after each of them."""

    def __init__(self, path):
        self.records = []
        with open(path, encoding="utf-8") as file:
            for number, line in enumerate(file, 1):
                if not line.endswith("\n"):
                    raise ValueError(f"{path} line {number} is cut short: the journal must hold whole lines")
                self.records.append(json.loads(line))

    def memory_at(self, end):
        """The memory once the first `end` records happened."""
        memory = Memory()
        for record in self.records[:end]:
            memory.apply(record)
        return memory

    def final_memory(self):
        """What the board ended with: its last record when it stopped, else the journal replayed; the two must agree."""
        replayed = self.memory_at(len(self.records))
        if self.records and self.records[-1]["event"] == "memory":
            held = self.records[-1]
            for tag in held["tags"]:
                if [bytes.fromhex(b) for b in tag["blocks"]] != replayed.tags.get(tag["uid"]):
                    raise ValueError(f"the journal's writes do not add up to tag {tag['uid']} as the board ended")
            for card in held["cards"]:
                if [bytes.fromhex(b) for b in card["blocks"]] != replayed.cards.get(card["serial"]):
                    raise ValueError(f"the journal's writes do not add up to card {card['serial']} as the board ended")
        return replayed

    def count(self):
        return len(self.records)
