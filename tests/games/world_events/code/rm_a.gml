show_debug_message("room a code");
