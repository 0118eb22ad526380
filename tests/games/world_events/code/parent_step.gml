show_debug_message("parent step");
show_debug_message(event_object);
show_debug_message(object_index);
