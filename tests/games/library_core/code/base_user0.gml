show_debug_message("base user 0");
