image_speed = 0; image_index = 1;
