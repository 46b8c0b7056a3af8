#!/usr/bin/env python3
"""Reads the icons of the real OS/2 DLLs and the archive in this folder on its own, from the
published format descriptions (IBM's LX description with its compressed pages, Info-ZIP's
extrafld.txt and the OS/2 extended attribute list), without Tessaly's code, and prints
"SHA-256  NAME" for each, NAME as `os2icon extract` names it. tests/converter compares the
real os2icon's output with what this printed (icons.sha256)."""
import hashlib
import os
import struct
import sys
import zipfile
import zlib


def u16(b, o):
    return struct.unpack_from('<H', b, o)[0]


def u32(b, o):
    return struct.unpack_from('<I', b, o)[0]


def exepack2(data, page_size):
    out = bytearray()
    i = 0
    while i < len(data):
        b = data[i]
        form = b & 3
        if form == 0:
            if b == 0:
                count = data[i + 1]
                if count == 0:
                    break
                out += bytes([data[i + 2]]) * count
                i += 3
                continue
            n = b >> 2
            out += data[i + 1:i + 1 + n]
            i += 1 + n
            continue
        if form == 1:
            w = u16(data, i)
            lits, length, dist, size = (w >> 2) & 3, ((w >> 4) & 7) + 3, (w >> 7) & 0x1FF, 2
        elif form == 2:
            w = u16(data, i)
            lits, length, dist, size = 0, ((w >> 2) & 3) + 3, (w >> 4) & 0xFFF, 2
        else:
            w = u16(data, i) | (data[i + 2] << 16)
            lits, length, dist, size = (w >> 2) & 0xF, (w >> 6) & 0x3F, (w >> 12) & 0xFFF, 3
        out += data[i + size:i + size + lits]
        i += size + lits
        for _ in range(length):
            out.append(out[-dist])
    assert len(out) <= page_size
    return bytes(out)


def iterated(data):
    out = bytearray()
    i = 0
    while i + 4 <= len(data):
        count, length = u16(data, i), u16(data, i + 2)
        out += data[i + 4:i + 4 + length] * count
        i += 4 + length
    return bytes(out)


def lx_icons(path):
    f = open(path, 'rb').read()
    lx = u32(f, 0x3C) if f[:2] == b'MZ' else 0
    assert f[lx:lx + 2] == b'LX'
    page_size, shift = u32(f, lx + 0x28), u32(f, lx + 0x2C)
    objtab, nobj = lx + u32(f, lx + 0x40), u32(f, lx + 0x44)
    pagetab = lx + u32(f, lx + 0x48)
    iter_pages, data_pages = u32(f, lx + 0x4C), u32(f, lx + 0x80)
    restab, nres = lx + u32(f, lx + 0x50), u32(f, lx + 0x54)

    def page(n):  # counted from 1
        e = pagetab + 8 * (n - 1)
        off, size, flags = u32(f, e), u16(f, e + 4), u16(f, e + 6)
        base = iter_pages if flags == 1 else data_pages
        data = f[base + (off << shift):base + (off << shift) + size]
        if flags == 0:
            mem = data
        elif flags == 1:
            mem = iterated(data)
        elif flags == 3:
            mem = b''
        elif flags == 5:
            mem = exepack2(data, page_size)
        else:
            raise ValueError('page kind %d' % flags)
        return mem + bytes(page_size - len(mem))

    icons = []
    for r in range(nres):
        e = restab + 14 * r
        rtype, rid, size, obj, offset = struct.unpack_from('<HHIHI', f, e)
        if rtype != 1:
            continue
        o = objtab + 24 * (obj - 1)
        first, count = u32(f, o + 12), u32(f, o + 16)
        memory = b''.join(page(first + k) for k in range(count))
        icons.append((rid, memory[offset:offset + size]))
    return icons


def safe(name):
    return name.replace('/', '_').replace('\0', '_')


def archive_icons(path):
    raw = open(path, 'rb').read()
    found = []
    with zipfile.ZipFile(path) as z:
        for info in z.infolist():
            name = info.filename
            if not name.endswith('/') and name.lower().endswith(('.ico', '.ptr')):
                found.append((safe(name), z.read(info)))
            # The local header's extra field: 30 bytes, then the name, then the extra field.
            lh = info.header_offset
            assert raw[lh:lh + 4] == b'PK\x03\x04'
            name_len, extra_len = u16(raw, lh + 26), u16(raw, lh + 28)
            extra = raw[lh + 30 + name_len:lh + 30 + name_len + extra_len]
            i = 0
            while i + 4 <= len(extra):
                tag, size = u16(extra, i), u16(extra, i + 2)
                body = extra[i + 4:i + 4 + size]
                i += 4 + size
                if tag != 9:
                    continue
                unpacked, method, crc = u32(body, 0), u16(body, 4), u32(body, 6)
                packed = body[10:]
                lst = zlib.decompress(packed, -15) if method == 8 else packed
                assert len(lst) == unpacked and zlib.crc32(lst) == crc
                at = 4
                while at < u32(lst, 0):
                    nxt, flags, nlen, vlen = struct.unpack_from('<IBBH', lst, at)
                    aname = lst[at + 8:at + 8 + nlen].decode('latin-1')
                    value = lst[at + 9 + nlen:at + 9 + nlen + vlen]
                    if aname in ('.ICON', '.ICON1') and u16(value, 0) == 0xFFF9:
                        base = safe(name.rstrip('/'))
                        suffix = '-open.ico' if aname == '.ICON1' else '.ico'
                        found.append((base + suffix, value[4:4 + u16(value, 2)]))
                    if nxt == 0:
                        break
                    at += nxt
    return found


def main():
    folder = os.path.dirname(os.path.abspath(__file__))
    lines = []
    for dll in ('wpsbook-chap10-MIE02.DLL', 'wpsbook-chap13-MIE02.DLL', 'xworkplace-icons.dll'):
        base = os.path.splitext(dll)[0]
        for rid, icon in lx_icons(os.path.join(folder, dll)):
            lines.append((hashlib.sha256(icon).hexdigest(), '%s-%d.ico' % (base, rid)))
    for name, icon in archive_icons(os.path.join(folder, 'pwicq-os2win.zip')):
        lines.append((hashlib.sha256(icon).hexdigest(), name))
    for digest, name in lines:
        print('%s  %s' % (digest, name))


if __name__ == '__main__':
    sys.exit(main())
