#!/usr/bin/env python3
"""What docs/scripting.md and README.md tell a game maker about drawing and running a game, held
against the player: each example is taken out of the text as it stands, packed with the test's
own images and a probe, played headless, and its pictures (screen_save) or printed lines compared
with what the text says they show.

Usage: docs_examples_test.py <player> <gamepack> <case>; the cases are the names of CASES.
Exit code 0 passes, 1 fails (the reasons on standard error)."""
import os
import re
import shutil
import subprocess
import sys
import tempfile

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(SOURCE, "tests", "games"))
sys.path.insert(0, os.path.join(SOURCE, "tools", "gamepack"))
from game_check import decode_png  # noqa: E402
from png_writer import write_png  # noqa: E402

PLAYER = GAMEPACK = WORK = None
FAULTS = []


def fault(text):
    FAULTS.append(text)
    print("FAIL: " + text, file=sys.stderr)


def read(name):
    with open(os.path.join(SOURCE, name), encoding="utf-8") as f:
        return f.read()


def block(doc, label):
    """The indented block that follows the first line of doc holding label, its indent removed;
    the lines between (the rest of the paragraph) are skipped, a heading ends the search."""
    lines = doc.split("\n")
    for i, line in enumerate(lines):
        if label in line:
            break
    else:
        raise AssertionError("the text has no line holding %r" % label)
    out, j = [], i + 1
    while j < len(lines) and not lines[j].startswith("    "):
        if lines[j].startswith("#"):
            raise AssertionError("no example follows %r" % label)
        j += 1
    while j < len(lines) and (lines[j].startswith("    ") or lines[j] == ""):
        out.append(lines[j][4:])
        j += 1
    return "\n".join(out).strip("\n") + "\n"


def square(colour):
    return lambda x, y: colour + (255,)


def play(name, files, images=(), runs=1):
    """Packs a folder of files ({name: text}) and images ((name, w, h, rgb)), plays it runs
    times; gives each run's printed lines and the save area."""
    folder = os.path.join(WORK, name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for fname, text in files.items():
        with open(os.path.join(folder, fname), "w", encoding="utf-8") as f:
            f.write(text)
    for fname, w, h, rgb in images:
        write_png(os.path.join(folder, fname), w, h, square(rgb))
    packed = os.path.join(WORK, name + ".win")
    done = subprocess.run([GAMEPACK, folder, packed], capture_output=True, text=True)
    if done.returncode != 0:
        raise AssertionError("the packer refused the example: " + done.stderr)
    data = os.path.join(WORK, name + "_data")
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy", ALSOFT_DRIVERS="null",
               XDG_DATA_HOME=data)
    outputs = []
    for _ in range(runs):
        done = subprocess.run([PLAYER, "-noaudio", "-game", packed], capture_output=True, text=True, env=env,
                              cwd=WORK, stdin=subprocess.DEVNULL, timeout=120)
        if done.returncode != 0:
            raise AssertionError("the player ended with %d: %s%s" % (done.returncode, done.stdout, done.stderr))
        outputs.append(done.stdout.split("\n"))
    return outputs, os.path.join(data, name)


def probe(frames, shots=()):
    """Manifest lines and files of a probe that counts the frames in its Draw GUI event (drawn
    after every other instance's), saves the screen at the frames of shots and ends the game at
    the last frame. The room runs at 1000 steps a second."""
    saves = "".join('if (frames == %d) screen_save("shot%d.png");\n' % (n, n) for n in shots)
    return ("object = obj_probe depth=-1000000\n"
            "event = obj_probe create 0 probe_create.qxs\n"
            "event = obj_probe draw 64 probe_gui.qxs\n"), {
        "probe_create.qxs": "frames = 0;\nroom_speed = 1000;\n",
        "probe_gui.qxs": "frames += 1;\n" + saves + "if (frames == %d) game_end();\n" % frames,
    }


def picture(save, n):
    width, height, pixels = decode_png(os.path.join(save, "shot%d.png" % n), rgb8=True)
    return lambda x, y: pixels[y * width + x]


def near(a, b, slack=2):
    return all(abs(p - q) <= slack for p, q in zip(a, b))


# ---- the cases ----

def post_effect():
    """The post effect's example: the room drawn into view 0's surface and that surface drawn over
    the window through the grey shader in the Draw GUI event. Red, green and blue squares show as
    their grey (0.299, 0.587 and 0.114 of full), the room colour (192 grey) stays."""
    doc = read("docs/scripting.md")
    manifest = block(doc, "lines of `game.txt` for the post effect")
    probe_lines, probe_files = probe(2, [2])
    files = {
        "game.txt": "name = docs_post\nwidth = 640\nheight = 480\n"
                    "sprite = spr_r r.png\nsprite = spr_g g.png\nsprite = spr_b b.png\n"
                    "object = obj_r sprite=spr_r\nobject = obj_g sprite=spr_g\nobject = obj_b sprite=spr_b\n"
                    + manifest + probe_lines +
                    "instance = rm_main obj_r 100 100\ninstance = rm_main obj_g 300 100\n"
                    "instance = rm_main obj_b 500 300\ninstance = rm_main obj_probe 0 0\n",
        "tint_vs.hlsl": block(doc, "`tint_vs.hlsl`:"),
        "grey_ps.hlsl": block(doc, "`grey_ps.hlsl`"),
        "post_step.qxs": block(doc, "`post_step.qxs`"),
        "post_gui.qxs": block(doc, "`post_gui.qxs`"),
    }
    files.update(probe_files)
    images = [("r.png", 32, 32, (255, 0, 0)), ("g.png", 32, 32, (0, 255, 0)), ("b.png", 32, 32, (0, 0, 255))]
    _, save = play("docs_post", files, images)
    at = picture(save, 2)
    for (x, y), want, what in [((116, 116), (76, 76, 76), "the red square"),
                               ((316, 116), (150, 150, 150), "the green square"),
                               ((516, 316), (29, 29, 29), "the blue square"),
                               ((20, 20), (192, 192, 192), "the room colour"),
                               ((630, 470), (192, 192, 192), "the room colour at the far corner")]:
        if not near(at(x, y), want):
            fault("post effect: %s at (%d, %d) is %s, its grey is %s" % (what, x, y, at(x, y), want))


def particles():
    """The particles' example: a yellow square of size 1 covers 64 x 64 pixels, its middle 56 x 56
    drawn, and moves up 2 pixels a step from the instance, by itself after each step's end; after
    30 steps of life it is gone. A system draws its oldest particle first."""
    doc = read("docs/scripting.md")
    if "size 1 draws the shape 64 x 64 pixels" not in doc or "the middle 56 x 56" not in doc:
        fault("particles: the reference no longer gives a shape's size in pixels")
    shots = [1, 29, 30, 31]
    probe_lines, probe_files = probe(shots[-1], shots)
    files = {
        "game.txt": "name = docs_particles\nwidth = 200\nheight = 200\n"
                    "object = obj_sparks\nevent = obj_sparks create 0 sparks_create.qxs\n" + probe_lines +
                    "room = rm_p width=200 height=200 colour=0\n"
                    "instance = rm_p obj_sparks 100 100\ninstance = rm_p obj_probe 0 0\n",
        # Beside the example's square, a red one and then a green one of the example's type at
        # (20, 160): the newer is drawn over the older.
        "sparks_create.qxs": block(doc, "`sparks_create.qxs`") +
                             "part_particles_create_color(ps, 20, 160, pt, c_red, 1);\n"
                             "part_particles_create_color(ps, 20, 160, pt, c_lime, 1);\n",
    }
    files.update(probe_files)
    _, save = play("docs_particles", files)
    # The first frame may come before the first step's update or after it; each later frame comes
    # after one more.
    first = picture(save, 1)
    top = next((y for y in range(200) if first(100, y) == (255, 255, 0)), None)
    if top not in (72, 70):
        fault("particles: the first frame's square begins at row %s, not 72 (the instance's y 100 less 28) "
              "or 70 (one update later)" % top)
        return
    updates = (72 - top) // 2
    for frame in shots:
        at = picture(save, frame)
        done = frame - 1 + updates  # the updates before this frame
        cy = 100 - 2 * done  # 2 pixels up at each
        if done < 30 and at(20, cy + 60) != (0, 255, 0):
            fault("particles: frame %d: where a green particle was made after a red one the picture is %s" % (
                frame, at(20, cy + 60)))
        for y in range(200):
            for x in range(60, 200):
                inside = done < 30 and 72 <= x < 128 and cy - 28 <= y < cy + 28
                want = (255, 255, 0) if inside else (0, 0, 0)
                if at(x, y) != want:
                    fault("particles: frame %d, after %d updates: (%d, %d) is %s, not %s%s" % (
                        frame, done, x, y, at(x, y), want,
                        " (the square's 56 x 56 around (100, %d))" % cy if inside else ""))
                    return


def depth():
    """The order the reference gives: a lower depth over a higher one (its sea, ship and cloud);
    at equal depth instances, particle systems and tiles in the order its sentence names them; the
    background slots under all and the foreground slots over all."""
    doc = read("docs/scripting.md")
    sentence = re.search(r"At equal depth ([^.]*)\.", " ".join(doc.split()))
    if sentence is None:
        fault("depth: the reference does not say what comes first at equal depth")
        return
    words = sentence.group(1)
    kinds = ["instances", "particle systems", "tiles"]
    if any(words.find(k) < 0 for k in kinds):
        fault("depth: the sentence at equal depth does not name all three: " + words)
        return
    rank = {k: i for i, k in enumerate(sorted(kinds, key=words.find))}
    example = block(doc, "covers the sea at depth 100")
    objects = re.findall(r"object = (\w+) sprite=(\w+) depth=(-?\d+)", example)
    if len(objects) != 3:
        fault("depth: the example has not three objects with sprites and depths: " + example)
        return
    colours = [(0, 0, 255), (255, 0, 0), (255, 255, 255)]
    images = [(s + ".png", 16, 16, c) for (_, s, _), c in zip(objects, colours)]
    sprites = "".join("sprite = %s %s.png\n" % (s, s) for _, s, _ in objects)
    # The example's instances overlap around (160, 155), placed from the lowest depth to the
    # highest, so that a drawing in placing order would show the highest depth on top.
    placed = "".join("instance = rm_d %s %d 150\n" % (o, 150 + 4 * i) for i, (o, _, _) in
                     enumerate(sorted(objects, key=lambda o: int(o[2]))))
    topmost = colours[min(range(3), key=lambda i: int(objects[i][2]))]
    images += [("red.png", 16, 16, (255, 0, 0)), ("green.png", 16, 16, (0, 255, 0)),
               ("white.png", 16, 16, (255, 255, 255)), ("yellow.png", 16, 16, (255, 255, 0)),
               ("blue.png", 8, 8, (0, 0, 255)), ("magenta.png", 8, 8, (255, 0, 255))]
    probe_lines, probe_files = probe(2, [2])
    files = {
        "game.txt": "name = docs_depth\nwidth = 200\nheight = 200\n" + sprites +
                    "sprite = spr_red red.png\nsprite = spr_green green.png\nsprite = spr_yellow yellow.png\n"
                    "bgnd = bg_white white.png\nbgnd = bg_blue blue.png\nbgnd = bg_magenta magenta.png\n"
                    + example +
                    "object = obj_red sprite=spr_red depth=0\nobject = obj_yellow sprite=spr_yellow depth=-1\n"
                    "object = obj_sparks depth=0\nevent = obj_sparks create 0 sparks.qxs\n" + probe_lines +
                    "room = rm_d width=200 height=200 colour=0\n"
                    "background = rm_d bg_blue\n"
                    "background = rm_d bg_magenta foreground=1 htiled=0 vtiled=0 x=40 y=20\n"
                    "tile = rm_d bg_white 20 4 0 0 16 16 0\n"
                    "instance = rm_d obj_yellow 30 12\ninstance = rm_d obj_sparks 16 16\n"
                    "instance = rm_d obj_red 8 8\n" + placed + "instance = rm_d obj_probe 0 0\n",
        "sparks.qxs": "ps = part_system_create();\npt = part_type_create();\n"
                      "part_type_sprite(pt, spr_green, false, false, false);\n"
                      "part_particles_create(ps, x, y, pt, 1);\n",
    }
    files.update(probe_files)
    _, save = play("docs_depth", files, images)
    at = picture(save, 2)
    # Layers: the rectangle each covers, its colour and where it comes in the drawing.
    layers = [((8, 8, 24, 24), (255, 0, 0), (1, 0, rank["instances"])),
              ((16, 16, 32, 32), (0, 255, 0), (1, 0, rank["particle systems"])),
              ((20, 4, 36, 20), (255, 255, 255), (1, 0, rank["tiles"])),
              ((30, 12, 46, 28), (255, 255, 0), (1, 1, rank["instances"])),
              ((40, 20, 48, 28), (255, 0, 255), (2, 0, 0))]
    for x, y in [(10, 10), (18, 20), (28, 17), (21, 10), (21, 17), (32, 14), (42, 22), (100, 60)]:
        over = [(order, colour) for (l, t, r, b), colour, order in layers if l <= x < r and t <= y < b]
        want = max(over)[1] if over else (0, 0, 255)
        if at(x, y) != want:
            fault("depth: (%d, %d) is %s, by the reference's order %s" % (x, y, at(x, y), want))
    if at(160, 155) != topmost:
        fault("depth: where the example's three overlap the picture is %s, not the lowest depth's %s" % (
            at(160, 155), topmost))


def views():
    """The example view follows a player who walks right 16 pixels a step: it moves only once he
    is nearer its edge than hborder, at most hspeed a step, and stays inside the room; then the
    game moves it itself outside the room, and it stays there."""
    doc = read("docs/scripting.md")
    example = block(doc, "A level of 1280")
    room = re.search(r"room = (\w+) width=(\d+) height=(\d+) views=1", example)
    view = re.search(r"view = \w+ (-?\d+) (-?\d+) (\d+) (\d+) .* hborder=(\d+) vborder=(\d+) hspeed=(\d+)", example)
    if room is None or view is None:
        fault("views: the example has no room with views and view line: " + example)
        return
    name, width = room.group(1), int(room.group(2))
    x0, wview, hborder, hspeed = int(view.group(1)), int(view.group(3)), int(view.group(5)), int(view.group(7))
    frames = 120
    files = {
        "game.txt": "name = docs_views\nwidth = 640\nheight = 480\nobject = obj_player\n"
                    "event = obj_player create 0 create.qxs\nevent = obj_player step 0 step.qxs\n"
                    "event = obj_player draw 0 draw.qxs\n" + example +
                    "instance = %s obj_player 320 240\n" % name,
        "create.qxs": "room_speed = 1000;\nframes = 0;\n",
        "step.qxs": "x += 16;\nif (frames == %d) { view_object[0] = -1; view_xview[0] = -50; }\n" % frames,
        "draw.qxs": "frames += 1;\nshow_debug_message(string(x) + \" \" + string(view_xview[0]) + \" \" + "
                    "string(view_yview[0]));\nif (frames > %d) game_end();\n" % frames,
    }
    outputs, _ = play("docs_views", files)
    got = [line.split(" ") for line in outputs[0] if line]
    if len(got) != frames + 1:
        fault("views: %d frames drawn, not %d" % (len(got), frames + 1))
        return
    # The view as the reference says it goes, from the player's x at each frame's drawing.
    want, v = [], x0
    for px in (int(g[0]) for g in got[:frames]):
        target = v
        if px - hborder < v:
            target = px - hborder
        elif px + hborder > v + wview:
            target = px + hborder - wview
        target = min(max(target, 0), width - wview)
        v = max(v - hspeed, min(v + hspeed, target))
        want.append([str(v), "0"])
    want.append(["-50", "0"])
    for i, (g, w) in enumerate(zip(got, want)):
        if g[1:] != w:
            fault("views: frame %d (the player at x %s) shows the view at %s, by the reference %s" % (
                i + 1, g[0], " ".join(g[1:]), " ".join(w)))
            break
    if want[frames - 1][0] != str(width - wview) or int(got[0][0]) + hborder > x0 + wview:
        fault("views: the example's player does not start inside the border and end at the room's end")


def random_numbers():
    """The random numbers' example: its first number is the same at every run."""
    doc = read("docs/scripting.md")
    if "seeded with 0 when the player starts" not in doc:
        fault("random: the reference does not say how the generator is seeded")
    files = {
        "game.txt": "name = docs_random\nobject = obj_r\nevent = obj_r create 0 random_create.qxs\n"
                    "event = obj_r step 0 end.qxs\nroom = rm_r\ninstance = rm_r obj_r 0 0\n",
        "random_create.qxs": block(doc, "`random_create.qxs`") + "show_debug_message(random_get_seed());\n",
        "end.qxs": "game_end();\n",
    }
    outputs, _ = play("docs_random", files, runs=2)
    first = [o[0] for o in outputs]
    if first[0] != first[1] or not first[0]:
        fault("random: the first number differs between two runs: %s" % first)
    if any(o[2] == "0" for o in outputs):
        fault("random: randomize() left the seed 0")


def running_options():
    """Every player option that the packer's README runs the player with is told in README.md's
    "Running a game", and the player lists it under -h."""
    readme = read("README.md")
    section = readme[readme.index("## Running a game"):]
    section = section[:section.index("\n## ", 1)]
    usage = subprocess.run([PLAYER, "-h"], capture_output=True, text=True).stdout
    used = set()
    for text in (read("tools/gamepack/README.md"), readme):
        for line in text.split("\n"):
            if "build/release/player " in line:
                used.update(re.findall(r"(?<![\w-])-[a-z]+", line.split("build/release/player ", 1)[1]))
    if "-noaudio" not in used:
        fault("options: the packer's README no longer runs the player with -noaudio")
    for option in sorted(used):
        if not re.search("`%s[` ]" % option, section):
            fault("options: README.md's \"Running a game\" does not tell what %s does" % option)
        if "\n  %s" % option not in usage:
            fault("options: player -h does not list %s" % option)


CASES = {"post_effect": post_effect, "particles": particles, "depth": depth, "views": views,
         "random_numbers": random_numbers, "running_options": running_options}


def main(argv):
    global PLAYER, GAMEPACK, WORK
    if len(argv) != 4 or argv[3] not in CASES:
        print(__doc__ + "\ncases: " + " ".join(CASES), file=sys.stderr)
        return 2
    PLAYER, GAMEPACK = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    WORK = tempfile.mkdtemp(prefix="qx_docs_examples.")
    try:
        CASES[argv[3]]()
    except AssertionError as e:
        fault("%s: %s" % (argv[3], e))
    finally:
        if FAULTS and os.environ.get("QX_DOCS_KEEP"):
            print("kept " + WORK, file=sys.stderr)
        else:
            shutil.rmtree(WORK, ignore_errors=True)
    return 1 if FAULTS else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
