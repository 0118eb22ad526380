show_debug_message("step");
show_debug_message(x);
game_end();
