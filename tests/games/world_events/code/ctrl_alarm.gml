show_debug_message("ctrl alarm 0");
