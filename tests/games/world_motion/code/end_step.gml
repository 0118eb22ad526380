steps += 1;
show_debug_message(x);
show_debug_message(background_x[0]);
show_debug_message(background_y[0]);
if (steps == 3) game_end();
