#!/usr/bin/python3
"""The tag's identifier, read the way a short pySerial script reads it: the peer of one
`quorvan-cli serial` in the benchmarks. Opens the port at 19,200 baud, 8 data bits, no parity, 1 stop
bit; sends the connect handshake (0xA0) and the tag identifier request (0xA4), reading exactly each
reply's bytes; prints the identifier as 16 capital hexadecimal digits.

Usage: read_tag_serial.py DEVICE CONNECT_TAG
"""
import sys

import serial

STX, ETX, DLE = 0x02, 0x03, 0x10
CONNECT, TAG_SERIAL = 0xA0, 0xA4
BAUD = 19200
TIMEOUT_S = 1.0
IDENTIFIER_OFFSET = 2  # the 0xA4 reply's first two payload bytes are not part of the identifier


def escaped(value):
    return bytes([DLE, value]) if value in (STX, ETX, DLE) else bytes([value])


def request(cmd, payload=b""):
    length = len(payload) + 2
    check = length ^ cmd
    for value in payload:
        check ^= value
    body = b"".join(escaped(value) for value in payload)
    return bytes([STX]) + escaped(length) + bytes([cmd]) + body + escaped(check) + bytes([ETX])


def reply_payload(port, cmd):
    """Reads one reply frame, never asking for more bytes than it still lacks, and returns its payload."""
    frame = bytearray()
    wanted = 2  # STX and LEN; then LEN says how many follow
    escape = False
    while len(frame) < wanted:
        chunk = port.read(wanted - len(frame))
        if not chunk:
            sys.exit(f"No reply to {cmd:02X} within {TIMEOUT_S} s")
        for value in chunk:
            if value == DLE and not escape:
                escape = True
            else:
                frame.append(value)
                escape = False
        if len(frame) >= 2:
            wanted = frame[1] + 3
    length = frame[1]
    check = 0
    for value in frame[1 : length + 2]:
        check ^= value
    if frame[2] != cmd or check != 0 or frame[3] != 0:
        sys.exit(f"The board answered {cmd:02X} with a damaged frame or a failure: {frame.hex(' ').upper()}")
    return frame[4 : length + 1]


def main(device, connect_tag):
    with serial.Serial(device, BAUD, timeout=TIMEOUT_S) as port:
        port.write(request(CONNECT, connect_tag.encode("ascii")))
        reply_payload(port, CONNECT)
        port.write(request(TAG_SERIAL))
        identifier = reply_payload(port, TAG_SERIAL)[IDENTIFIER_OFFSET:]
    print(identifier.hex().upper())


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(*sys.argv[1:])
