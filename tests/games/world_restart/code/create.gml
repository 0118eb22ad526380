global.runs += 1;
steps = 0;
show_debug_message("create");
show_debug_message(global.runs);
