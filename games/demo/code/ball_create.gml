image_speed = 0.25;
image_index = irandom(3);
hspeed = random_range(-4, 4);
vspeed = random_range(-4, 4);
if (abs(hspeed) < 1) hspeed = 2;
if (abs(vspeed) < 1) vspeed = -2;
