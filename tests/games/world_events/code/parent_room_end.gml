show_debug_message("parent room end");
