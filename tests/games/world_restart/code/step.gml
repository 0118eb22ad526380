steps += 1;
if (steps == 1) room_goto_next();
if (steps == 2) room_restart();
if (steps == 3) {
  if (global.runs == 1) game_restart(); else game_end();
}
