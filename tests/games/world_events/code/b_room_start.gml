show_debug_message("b room start");
