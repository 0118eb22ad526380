show_debug_message("boundary");
