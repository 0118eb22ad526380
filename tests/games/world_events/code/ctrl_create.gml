show_debug_message("ctrl create"); alarm[0] = 2; steps = 0;
