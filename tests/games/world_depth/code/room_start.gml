show_debug_message("room start");
show_debug_message(x);
