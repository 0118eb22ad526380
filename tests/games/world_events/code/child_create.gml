show_debug_message("child create");
