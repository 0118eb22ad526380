show_debug_message("ctrl begin step");
