show_debug_message("ctrl end step");
