steps = 0;
view_object[0] = obj_player;
