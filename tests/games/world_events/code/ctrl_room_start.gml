show_debug_message("ctrl room start");
show_debug_message(room);
