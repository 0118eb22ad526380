global.visits += 1;
show_debug_message("start " + string(room) + " previous " + string(room_previous(room)) + " next " + string(room_next(room)));
if (global.visits == 1 || global.visits == 2) {
  room_goto_next();
} else if (global.visits == 3) {
  room_restart();
} else if (global.visits == 4) {
  room_goto_previous();
} else {
  game_end();
}
