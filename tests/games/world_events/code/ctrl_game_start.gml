show_debug_message("ctrl game start");
