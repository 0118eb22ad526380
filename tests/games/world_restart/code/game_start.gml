show_debug_message("game start");
