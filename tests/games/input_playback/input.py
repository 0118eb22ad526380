"""Writes the -playback recording: one 2939-byte record per step, little-endian, in the order
lastChar, the text's 1025 UTF-16 units, lastKey, currentKey, keyDown[256], keyReleased[256],
keyPressed[256], lastButton[5], currentButton[5], buttonDown[15], buttonReleased[15],
buttonPressed[15], wheelUp[5], wheelDown[5], cursor x and y, mouse x and y."""
import struct
import sys

VK_LEFT = 37


def record(last_char=0, text="", last_key=0, current_key=0, down=(), released=(), pressed=(),
           last_button=0, current_button=0, button_down=(), button_released=(), button_pressed=(),
           wheel_up=0, wheel_down=0, mouse=(0, 0)):
    units = list(struct.unpack("<%dH" % (len(text.encode("utf-16-le")) // 2), text.encode("utf-16-le")))
    units += [0] * (1025 - len(units))
    keys = lambda ks: bytes(1 if k in ks else 0 for k in range(256))
    buttons = lambda bs: bytes(1 if b in bs else 0 for b in range(15))
    out = struct.pack("<H", last_char) + struct.pack("<1025H", *units)
    out += struct.pack("<ii", last_key, current_key)
    out += keys(down) + keys(released) + keys(pressed)
    out += struct.pack("<5i", last_button, 0, 0, 0, 0) + struct.pack("<5i", current_button, 0, 0, 0, 0)
    out += buttons(button_down) + buttons(button_released) + buttons(button_pressed)
    out += bytes([wheel_up, 0, 0, 0, 0]) + bytes([wheel_down, 0, 0, 0, 0])
    out += struct.pack("<iiii", 0, 0, mouse[0], mouse[1])
    assert len(out) == 2939
    return out


steps = [
    record(mouse=(50, 60)),
    record(last_char=0xDE00, text="hi\U0001F600", last_key=VK_LEFT, current_key=VK_LEFT,
           down=[VK_LEFT], pressed=[VK_LEFT], last_button=1, current_button=1,
           button_down=[0], button_pressed=[0], wheel_up=1, mouse=(70, 80)),
    record(last_char=0xDE00, text="hi\U0001F600", last_key=VK_LEFT, current_key=VK_LEFT,
           down=[VK_LEFT], last_button=1, button_released=[0], wheel_down=1, mouse=(-3, 90)),
]
with open(sys.argv[1], "wb") as f:
    for r in steps:
        f.write(r)
    f.write(b"\x01" * 10)  # a short last record: the end of the recording
