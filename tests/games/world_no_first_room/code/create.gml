show_debug_message("never shown");
