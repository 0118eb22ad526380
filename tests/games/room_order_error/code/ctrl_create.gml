show_debug_message("before");
room_goto_next();
