show_debug_message("alarm 3");
