image_speed = 0.05;
t = 0;
