show_debug_message("base create");
