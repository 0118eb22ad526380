steps += 1;
show_debug_message("ctrl step");
show_debug_message(steps);
if (steps == 2) room = rm_b;
if (steps == 4) room = rm_a;
if (steps == 6) game_end();
