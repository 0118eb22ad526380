show_debug_message("end " + string(room));
