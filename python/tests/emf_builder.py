"""A small writer of EMF files for the tests: a header, records whose sizes are patched
when the file is finished, and an EMR_EOF at the end."""

import struct

EMR_HEADER = 1
EMR_EOF = 14
EMR_SELECTOBJECT = 37
EMR_CREATEBRUSHINDIRECT = 39
EMR_RECTANGLE = 43
EMR_EXTFLOODFILL = 53


class EmfBuilder:
    def __init__(self, frame=(0, 0, 10000, 10000), device=(1000, 1000), millimetres=(100, 100)):
        self.frame, self.device, self.millimetres = frame, device, millimetres
        self.records = []  # [type, payload bytearray, forged size or None]

    def record(self, rtype, *values, fmt=None, size=None):
        payload = struct.pack("<" + (fmt or "i" * len(values)), *values)
        self.records.append([rtype, bytearray(payload), size])
        return self

    def brush(self, handle, colour):
        self.record(EMR_CREATEBRUSHINDIRECT, handle, 0, colour, 0, fmt="IIII")
        return self.record(EMR_SELECTOBJECT, handle, fmt="I")

    def rectangle(self, left, top, right, bottom, size=None):
        return self.record(EMR_RECTANGLE, left, top, right, bottom, size=size)

    def offset_of(self, index):
        """File offset of record `index` (0: the first after the header)."""
        return 108 + sum(8 + len(r[1]) for r in self.records[:index])

    def bytes(self, eof=True):
        body = b""
        records = self.records + ([[EMR_EOF, bytearray(struct.pack("<III", 0, 16, 20)), None]] if eof else [])
        for rtype, payload, size in records:
            body += struct.pack("<II", rtype, size if size is not None else 8 + len(payload)) + payload
        total = 108 + len(body)
        fl, ft, fr, fb = self.frame
        bounds = (0, 0, self.device[0] - 1, self.device[1] - 1)
        header = struct.pack("<II4i4iIIIIHHIIIii" "ii" "III" "ii",
                             EMR_HEADER, 108, *bounds, fl, ft, fr, fb, 0x464D4520, 0x10000, total,
                             len(records) + 1, 16, 0, 0, 0, 0, *self.device, *self.millimetres, 0, 0, 0,
                             self.millimetres[0] * 1000, self.millimetres[1] * 1000)
        assert len(header) == 108
        return header + body


RED = 0x000000FF


def red_box(**header):
    """A red box in the middle of the frame and a flood fill (reported, not drawn)."""
    b = EmfBuilder(**header).brush(1, RED).rectangle(400, 400, 600, 600)
    b.record(EMR_EXTFLOODFILL, 5, 5, RED, 0, fmt="iiII")
    return b.bytes()


def damaged():
    """A box, then a record that claims more bytes than the file holds."""
    b = EmfBuilder().brush(1, RED).rectangle(400, 400, 600, 600)
    b.rectangle(0, 0, 10, 10, size=4096)
    return b.bytes()
