#!/usr/bin/env python3
"""Writes tune.mid (a format 0 MIDI file, eight notes) and clip.avi (two
8 x 8 uncompressed frames) byte by byte."""
import struct


def vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(out))


def midi():
    events = b"\x00\xff\x51\x03\x07\xa1\x20"  # tempo: 500000 us per quarter
    events += b"\x00\xc0\x0b"                 # programme: vibraphone
    for note in (60, 64, 67, 72, 67, 64, 60, 55):
        events += vlq(0) + bytes([0x90, note, 0x60])
        events += vlq(240) + bytes([0x80, note, 0x40])
    events += b"\x00\xff\x2f\x00"             # end of track
    header = b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480)
    return header + b"MTrk" + struct.pack(">I", len(events)) + events


def chunk(tag, data):
    pad = b"\x00" if len(data) % 2 else b""
    return tag + struct.pack("<I", len(data)) + data + pad


def lst(kind, data):
    return chunk(b"LIST", kind + data)


def avi():
    w, h, frames = 8, 8, 2
    frame_bytes = w * h * 3
    avih = struct.pack("<10I4I", 500000, frame_bytes * 2, 0, 0x10, frames, 0, 1,
                       frame_bytes, w, h, 0, 0, 0, 0)
    strh = struct.pack("<4s4sIHHIIIIIIII4H", b"vids", b"DIB ", 0, 0, 0, 0, 1, 2, 0,
                       frames, frame_bytes, 0xFFFFFFFF, 0, 0, 0, w, h)
    strf = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, frame_bytes, 0, 0, 0, 0)
    hdrl = lst(b"hdrl", chunk(b"avih", avih) + lst(b"strl", chunk(b"strh", strh) + chunk(b"strf", strf)))
    movi = b""
    index = b""
    offset = 4
    for i in range(frames):
        colour = bytes([0x20, 0x80, 0xE0]) if i == 0 else bytes([0xE0, 0x80, 0x20])
        data = colour * (w * h)
        index += struct.pack("<4sIII", b"00db", 0x10, offset, len(data))
        movi += chunk(b"00db", data)
        offset += 8 + len(data)
    body = b"AVI " + hdrl + lst(b"movi", movi) + chunk(b"idx1", index)
    return b"RIFF" + struct.pack("<I", len(body)) + body


open("tune.mid", "wb").write(midi())
open("clip.avi", "wb").write(avi())
