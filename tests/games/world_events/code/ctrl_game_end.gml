show_debug_message("ctrl game end");
