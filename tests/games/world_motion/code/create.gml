hspeed = 30;
alarm[3] = 2;
steps = 0;
