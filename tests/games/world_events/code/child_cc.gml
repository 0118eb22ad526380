show_debug_message("child creation code");
