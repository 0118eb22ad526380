show_debug_message("game end");
