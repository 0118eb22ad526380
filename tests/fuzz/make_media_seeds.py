#!/usr/bin/env python3
"""Writes the seed corpora of the sound, game-file audio, HTTP, UDP and handshake fuzz targets
(small valid inputs, made here; the Ogg, MP3 and MIDI seeds are the audio tests' fixtures).
Run from anywhere: python3 tests/fuzz/make_media_seeds.py"""
import os
import shutil
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "..", "audio", "fixtures")


def put(corpus, name, data):
    path = os.path.join(HERE, corpus)
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, name), "wb") as f:
        f.write(data)


def chunk(tag, body):
    return tag + struct.pack("<I", len(body)) + body + (b"\0" if len(body) % 2 else b"")


def wav(channels=1, bits=16, rate=8000, frames=64, tag=1, extra=b"", extensible=False):
    width = bits // 8
    if bits == 8:
        samples = bytes((128 + (i * 7) % 64) for i in range(frames * channels))
    else:
        samples = b"".join(struct.pack("<h", (i * 997) % 8000 - 4000) for i in range(frames * channels))
    block = channels * width
    fmt = struct.pack("<HHIIHH", 0xFFFE if extensible else tag, channels, rate, rate * block, block, bits)
    if extensible:
        guid = struct.pack("<H", tag) + bytes([0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71])
        fmt += struct.pack("<HHI", 22, bits, 3 if channels == 2 else 4) + guid
    body = b"WAVE" + extra + chunk(b"fmt ", fmt) + chunk(b"data", samples)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def fixture(name):
    with open(os.path.join(FIXTURES, name), "rb") as f:
        return f.read()


def sound_chunks(sounds):
    """The image a SOND and an AUDO chunk make (as the audio tests build it), with the 16-byte
    prefix of the game-file audio target giving their begin and end offsets."""
    image = bytearray(b"\0" * 20)  # 16 bytes of offsets, then one word so no offset is 0

    def here():
        return len(image)

    def u32(v):
        image.extend(struct.pack("<I", v & 0xFFFFFFFF))

    def text(s):
        at = here()
        image.extend(s.encode() + b"\0")
        while len(image) % 4:
            image.append(0)
        return at

    names = [(text(n), text(f[f.rfind("."):]), text(f)) for n, f, _, _ in sounds]
    sond = here()
    u32(len(sounds))
    table = here()
    for _ in sounds:
        u32(0)
    audio = 0
    for i, (name, ext, file) in enumerate(names):
        struct.pack_into("<I", image, table + 4 * i, here())
        kind = sounds[i][2]
        u32(name), u32(kind), u32(ext), u32(file), u32(0)
        image.extend(struct.pack("<ff", 1.0, 0.0))
        u32(1), u32(audio)
        audio += 1
    sond_end = here()
    audo = here()
    u32(len(sounds))
    table = here()
    for _ in sounds:
        u32(0)
    for i, s in enumerate(sounds):
        struct.pack_into("<I", image, table + 4 * i, here())
        u32(len(s[3]))
        image.extend(s[3])
        while len(image) % 4:
            image.append(0)
    struct.pack_into("<IIII", image, 0, sond, sond_end, audo, here())
    return bytes(image)


def frame(payload):
    return struct.pack("<III", 0xDEADC0DE, 12, len(payload)) + payload


def main():
    put("sound_wav_corpus", "mono16.wav", wav())
    put("sound_wav_corpus", "stereo8.wav", wav(channels=2, bits=8))
    put("sound_wav_corpus", "mulaw.wav", wav(bits=8, tag=7))
    put("sound_wav_corpus", "extensible.wav", wav(channels=2, extensible=True))
    put("sound_wav_corpus", "list_chunk.wav", wav(extra=chunk(b"LIST", b"INFOabc")))
    for name in ("mono.ogg", "stereo.ogg"):
        put("sound_ogg_corpus", name, fixture(name))
    put("sound_mp3_corpus", "music.mp3", fixture("music.mp3"))
    put("sound_midi_corpus", "note.mid", fixture("note.mid"))
    put("audio_chunks_corpus", "wav_and_ogg",
        sound_chunks([("snd_tone", "tone.wav", 0, wav()), ("snd_ogg", "song.ogg", 102, fixture("mono.ogg")),
                      ("snd_dec", "dec.ogg", 103, fixture("stereo.ogg"))]))
    put("audio_chunks_corpus", "one_wav", sound_chunks([("snd_a", "a.wav", 0, wav(channels=2, bits=8))]))

    def reply(headers, text):
        return bytes([len(headers)]) + headers + text
    put("http_corpus", "plain", reply(b"", b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 5\r\n\r\nhello"))
    put("http_corpus", "chunked", reply(b"X-A: 1\r\n",
        b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n3\r\nabc\r\n0\r\n\r\n"))
    put("http_corpus", "redirect", reply(b"", b"HTTP/1.1 302 Found\r\nLocation: /next\r\nContent-Length: 0\r\n\r\n"))
    put("http_corpus", "missing", reply(b"Accept: */*\r\n",
        b"HTTP/1.0 404 Not Found\r\nServer: x\r\nSet-Cookie: a=b\r\n\r\nnot here"))
    put("http_corpus", "continue", reply(b"", b"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"))

    put("udp_corpus", "framed", bytes([1, 16]) + frame(b"ping") + frame(b"pong!"))
    put("udp_corpus", "empty_then_raw", bytes([2, 0]) + b"raw bytes")
    put("udp_corpus", "three", bytes([2, 4]) + b"abcd" + bytes([0]) + frame(b"x"))

    handshake = struct.pack("<IIII", 0xCAFEBABE, 0xDEADB00B, 16, 0)
    reply_words = struct.pack("<III", 0xDEAFBEAD, 0xF00DBEEB, 12)
    put("handshake_corpus", "client_good", bytes([0, 16]) + handshake + frame(b"hello"))
    put("handshake_corpus", "client_split", bytes([0, 7]) + handshake + frame(b"x") + b"raw")
    put("handshake_corpus", "server_good", bytes([1, 18]) + b"QX:Studio-Connect\0" + reply_words + frame(b"data"))
    put("handshake_corpus", "server_bye", bytes([1, 6]) + b"QX:BYE")


if __name__ == "__main__":
    main()
