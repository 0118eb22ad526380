level = 0;
event_user(0);
show_debug_message("levels run");
show_debug_message(level);
