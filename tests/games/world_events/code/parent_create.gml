show_debug_message("parent create");
