"""NDEF on a tag's memory as the campaign reads it, written here from the NFC Forum layouts rather than taken from
the tool: the capability container, the TLV blocks after it, one-record messages of a URI or a text, and the images
a write or a format must leave, block by block."""

CC_SHORT, CC_LONG = 0xE1, 0xE2  # one-byte and two-byte block addresses; either comes in either form
TLV_NULL, TLV_NDEF, TLV_TERMINATOR = 0x00, 0x03, 0xFE
FORMAT_EXTENT = 7  # what a format writes on the campaign's tags: a 4-byte container, an empty message, the terminator
HTTPS_WWW = "https://www."  # URI prefix code 2, the longest of the table for the URIs the campaign writes


class Malformed(ValueError):
    pass


def uri_record(uri):
    """A URI the campaign writes starts https://www., which the record abbreviates as code 2."""
    assert uri.startswith(HTTPS_WWW)
    return _short_record(b"U", bytes([2]) + uri[len(HTTPS_WWW):].encode())


def text_record(text, language):
    return _short_record(b"T", bytes([len(language)]) + language.encode() + text.encode())


def _short_record(record_type, payload):
    assert len(payload) < 256
    return bytes([0xD1, len(record_type), len(payload)]) + record_type + payload  # MB, ME, SR, well-known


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
