show_debug_message("room end");
show_debug_message(x);
