show_debug_message("b create");
