show_debug_message("outside");
