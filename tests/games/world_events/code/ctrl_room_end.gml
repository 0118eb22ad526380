show_debug_message("ctrl room end");
