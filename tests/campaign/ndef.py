"""NDEF on a tag's memory as the campaign reads it, written here from the NFC Forum layouts rather than taken from
the tool: the capability container, the TLV blocks after it with their 1- and 3-byte lengths, messages of URI, Text
and smart poster records encoded and decoded, and the images a write or a format must leave, block by block."""

CC_SHORT, CC_LONG = 0xE1, 0xE2  # one-byte and two-byte block addresses; either comes in either form
TLV_NULL, TLV_NDEF, TLV_TERMINATOR = 0x00, 0x03, 0xFE
FORMAT_EXTENT = 7  # what a format writes on the campaign's tags: a 4-byte container, an empty message, the terminator
HTTPS_WWW = "https://www."  # URI prefix code 2
# The URI record's prefix codes, from 0; the codes after the last are reserved.
URI_PREFIXES = ["", "http://www.", "https://www.", "http://", "https://", "tel:", "mailto:",
                "ftp://anonymous:anonymous@", "ftp://ftp.", "ftps://", "sftp://", "smb://", "nfs://", "ftp://",
                "dav://", "news:", "telnet://", "imap:", "rtsp://", "urn:", "pop:", "sip:", "sips:", "tftp:",
                "btspp://", "btl2cap://", "btgoep://", "tcpobex://", "irdaobex://", "file://", "urn:epc:id:",
                "urn:epc:tag:", "urn:epc:pat:", "urn:epc:raw:", "urn:epc:", "urn:nfc:"]
# A record header's flags and its type name format for the NFC Forum's well-known types.
MB, ME, CF, SR, IL, TNF_WELL_KNOWN = 0x80, 0x40, 0x20, 0x10, 0x08, 0x01
TEXT_UTF16, TEXT_LANGUAGE_LENGTH = 0x80, 0x3F  # a Text record's status byte


class Malformed(ValueError):
    pass


# Records as the campaign compares them, whatever bytes carry them:
# ("uri", URI), ("text", language, text), ("smart-poster", URI, ((language, title), ...)), ("other", tnf, type, payload)

def uri_payload(uri):
    """The longest prefix of the table abbreviated to its code."""
    code = max(range(len(URI_PREFIXES)), key=lambda c: len(URI_PREFIXES[c]) if uri.startswith(URI_PREFIXES[c]) else -1)
    return bytes([code]) + uri[len(URI_PREFIXES[code]):].encode()


def uri_record(uri):
    return encode([("uri", uri)])


def text_record(text, language):
    return encode([("text", language, text)])


def text_payload(language, text):
    return bytes([len(language)]) + language.encode() + text.encode()


def record_parts(record):
    """(type, payload) of one record."""
    if record[0] == "uri":
        return b"U", uri_payload(record[1])
    if record[0] == "text":
        return b"T", text_payload(record[1], record[2])
    if record[0] == "smart-poster":
        return b"Sp", encode([("uri", record[1])] + [("text", language, title) for language, title in record[2]])
    raise ValueError(record[0])


def encode(records):
    """A message of the records, each short where its payload allows."""
    encoded = b""
    for number, record in enumerate(records):
        record_type, payload = record_parts(record)
        flags = (MB if number == 0 else 0) | (ME if number == len(records) - 1 else 0) | TNF_WELL_KNOWN
        length = bytes([len(payload)]) if len(payload) < 256 else len(payload).to_bytes(4, "big")
        encoded += bytes([flags | (SR if len(payload) < 256 else 0), len(record_type)]) + length + record_type + payload
    return encoded


def decode(message):
    """The records of a message, each checked as the NDEF layout says: MB on the first alone, ME on the last alone,
    no chunks, lengths that end where the message ends. Raises Malformed."""
    records, at = [], 0
    while at < len(message):
        if at + 3 > len(message):
            raise Malformed(f"record header at {at} cut short")
        flags, type_length = message[at], message[at + 1]
        at += 2
        if bool(flags & MB) != (not records):
            raise Malformed(f"record {len(records) + 1}: message begin flag {'set' if flags & MB else 'missing'}")
        if flags & CF:
            raise Malformed(f"record {len(records) + 1} is chunked")
        size = 1 if flags & SR else 4
        payload_length = int.from_bytes(message[at:at + size], "big")
        at += size
        id_length = 0
        if flags & IL:
            id_length, at = message[at], at + 1
        record_type = bytes(message[at:at + type_length])
        at += type_length + id_length
        payload = bytes(message[at:at + payload_length])
        at += payload_length
        if at > len(message):
            raise Malformed(f"record {len(records) + 1} runs past the message")
        records.append(decode_record(flags & 0x07, record_type, payload))
        if bool(flags & ME) != (at == len(message)):
            raise Malformed(f"record {len(records)}: message end flag {'set' if flags & ME else 'missing'}")
    if not records:
        raise Malformed("a message of no records")
    return records


def decode_record(tnf, record_type, payload):
    if tnf != TNF_WELL_KNOWN:
        return ("other", tnf, record_type, payload)
    if record_type == b"U":
        if not payload or payload[0] >= len(URI_PREFIXES):
            raise Malformed(f"URI record with prefix code {payload[:1].hex() or 'missing'}")
        return ("uri", URI_PREFIXES[payload[0]] + utf8(payload[1:]))
    if record_type == b"T":
        if not payload:
            raise Malformed("Text record without its status byte")
        status, language_length = payload[0], payload[0] & TEXT_LANGUAGE_LENGTH
        if 1 + language_length > len(payload):
            raise Malformed(f"Text record's language of {language_length} bytes runs past its payload")
        language, text = payload[1:1 + language_length], payload[1 + language_length:]
        return ("text", language.decode("ascii", "replace"), utf16(text) if status & TEXT_UTF16 else utf8(text))
    if record_type == b"Sp":
        inner = decode(payload)
        uris = [r[1] for r in inner if r[0] == "uri"]
        if len(uris) != 1:
            raise Malformed(f"smart poster with {len(uris)} URI records")
        return ("smart-poster", uris[0], tuple((r[1], r[2]) for r in inner if r[0] == "text"))
    return ("other", tnf, record_type, payload)


def utf8(data):
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError as error:
        raise Malformed(f"text that is not UTF-8: {error}") from None


def utf16(data):
    """UTF-16 with its byte order mark, or big-endian without one."""
    try:
        return data.decode("utf-16" if data[:2] in (b"\xfe\xff", b"\xff\xfe") else "utf-16-be")
    except UnicodeDecodeError as error:
        raise Malformed(f"text that is not UTF-16: {error}") from None


def tlv_header(length):
    return bytes([TLV_NDEF, length]) if length < 0xFF else bytes([TLV_NDEF, 0xFF, length >> 8, length & 0xFF])


def container(memory):
    """(its size, the memory's end it names) or None where block 0 holds no container. Byte 2 gives the form,
    whatever the magic: 00 for the 8-byte container, whose bytes 6 and 7 count the memory in eighths; any other
    value is the 4-byte container's count. Raises Malformed for one that cannot be read: cut short, of another
    major version, leaving no room after itself, or naming more memory than there is."""
    if len(memory) < 4 or memory[0] not in (CC_SHORT, CC_LONG):
        return None
    size = 8 if memory[2] == 0 else 4
    if len(memory) < size:
        raise Malformed("the container is cut short")
    if memory[1] >> 6 != 1:
        raise Malformed(f"container version {memory[1] >> 6}")
    end = (memory[6] << 8 | memory[7]) * 8 if size == 8 else memory[2] * 8
    if end <= size or end > len(memory):
        raise Malformed(f"the container names {end} bytes of memory in {len(memory)}")
    return size, end


def walk(memory):
    """(the container's size, the area's end, the NDEF TLV as (offset, value offset, length) or None, the
    terminator's offset or None, where the last TLV ends before the NULL padding after it). Raises Malformed for a
    container that cannot be read or a TLV that runs past the area; None without a container."""
    cc = container(memory)
    if cc is None:
        return None
    start, end = cc
    at = after_last = start
    while at < end:
        kind = memory[at]
        if kind == TLV_NULL:
            at += 1
            continue
        if kind == TLV_TERMINATOR:
            return start, end, None, at, after_last
        if at + 2 > end:
            raise Malformed(f"TLV at {at} runs past the area")
        length, value = memory[at + 1], at + 2
        if length == 0xFF:
            if at + 4 > end:
                raise Malformed(f"TLV at {at} runs past the area")
            length, value = memory[at + 2] << 8 | memory[at + 3], at + 4
        if value + length > end:
            raise Malformed(f"TLV at {at} runs past the area")
        if kind == TLV_NDEF:
            return start, end, (at, value, length), None, after_last
        at = after_last = value + length
    return start, end, None, None, after_last


def message(memory):
    """The NDEF message's bytes; None without a container or a message TLV. Raises Malformed."""
    found = walk(memory)
    if found is None or found[2] is None:
        return None
    _, value, length = found[2]
    return bytes(memory[value:value + length])


def write_images(memory, new_message):
    """What a write of the message must leave: the memory with the message in place (at the first message, else at
    the terminator, else after the last TLV), and the same with the TLV's length 0 (its first step); None where the
    tool must refuse before writing: no container, writing denied, no room, or a malformed memory."""
    try:
        found = walk(memory)
    except Malformed:
        return None
    if found is None or memory[1] & 0x03 != 0:
        return None
    _, end, ndef_tlv, terminator, after_last = found
    offset = ndef_tlv[0] if ndef_tlv else (terminator if terminator is not None else after_last)
    header = tlv_header(len(new_message))
    message_end = offset + len(header) + len(new_message)
    if message_end > end:
        return None
    final = bytearray(memory)
    final[offset:message_end] = header + new_message
    if message_end < end:
        final[message_end] = TLV_TERMINATOR
    emptied = bytearray(final)
    emptied[offset + 1:offset + len(header)] = bytes(len(header) - 1)
    return bytes(final), bytes(emptied)


def format_image(memory):
    """What a format leaves on a memory of up to 2040 bytes, the campaign's: a 4-byte container for its size
    (version 1.0, access granted, no features), an empty message and the terminator."""
    assert len(memory) <= 2040
    image = bytes([CC_SHORT, 0x40, len(memory) // 8, 0x00]) + tlv_header(0) + bytes([TLV_TERMINATOR])
    return image + bytes(memory[len(image):])


def format_writes_over_data(memory, block_size):
    """Whether a block the format changes holds anything but zeros, which the tool refuses without --force."""
    image = format_image(memory)
    return any(any(memory[at:at + block_size]) for at in range(0, FORMAT_EXTENT, block_size)
               if image[at:at + block_size] != memory[at:at + block_size])


def blocks_of(memory, block_size):
    return [bytes(memory[at:at + block_size]) for at in range(0, len(memory), block_size)]


def state(memory):
    """What a reader finds on the memory: ("none",) without a container, ("message", bytes) for the NDEF message
    (empty bytes for an empty one), ("no message",) for a container with none, ("malformed", memory) for one that
    cannot be read, which only the same bytes match."""
    try:
        found = walk(memory)
    except Malformed:
        return ("malformed", bytes(memory))
    if found is None:
        return ("none",)
    if found[2] is None:
        return ("no message",)
    _, value, length = found[2]
    return ("message", bytes(memory[value:value + length]))


def records_of(found):
    """The records of a state's message; None for any other state or a message that cannot be decoded."""
    if found[0] != "message" or not found[1]:
        return None
    try:
        return decode(found[1])
    except Malformed:
        return None


def area_end(memory):
    """Where the NDEF message's TLV ends, with the terminator after it if there is one; 0 where there is none."""
    try:
        found = walk(memory)
    except Malformed:
        return 0
    if found is None or found[2] is None:
        return 0
    _, value, length = found[2]
    end = value + length
    return end + 1 if end < len(memory) and memory[end] == TLV_TERMINATOR else end
