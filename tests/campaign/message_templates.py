"""The texts of a station's NDEF records with their fields, as the campaign fills them in itself: {uid} the tag's
identifier as the tool prints it, {serial} the serial number as it prints it, {{ and }} braces."""

import re

FIELD = re.compile(r"\{\{|\}\}|\{uid\}|\{serial\}")


def render(text, uid, serial):
    values = {"{{": "{", "}}": "}", "{uid}": uid, "{serial}": serial}
    return FIELD.sub(lambda match: values[match[0]], text)


def uses(records, name):
    """Whether any text of the records holds the field."""
    return any(f"{{{name}}}" in FIELD.findall(text) for record in records for text in texts_of(record))


def texts_of(record):
    if record[0] == "uri":
        return [record[1]]
    if record[0] == "text":
        return [record[2]]
    return [record[1]] + [title for _, title in record[2]]


def message(records, uid, serial):
    """The records as one tag must hold them, in the form ndef.decode gives them."""
    filled = []
    for record in records:
        if record[0] == "uri":
            filled.append(("uri", render(record[1], uid, serial)))
        elif record[0] == "text":
            filled.append(("text", record[1], render(record[2], uid, serial)))
        else:
            filled.append(("smart-poster", render(record[1], uid, serial),
                           tuple((language, render(title, uid, serial)) for language, title in record[2])))
    return filled


def serial_text(number, serial_format):
    return f"{number:08d}" if serial_format == "dec" else f"{number:08X}"


def serial_texts(inputs, tries=24):
    """The serial numbers a station may give in its first tries, from its options."""
    if inputs.get("serialStart") is None:
        return []
    start, step, serial_format = inputs["serialStart"], inputs.get("serialStep", 1), inputs["serialFormat"]
    return [serial_text(start + n * step, serial_format) for n in range(tries)]
