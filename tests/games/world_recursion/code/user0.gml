level += 1;
event_user(0);
