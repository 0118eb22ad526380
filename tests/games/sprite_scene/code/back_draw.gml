draw_background_stretched(bg_red, 0, 0, 32, 64);
draw_sprite(spr_box, 0, 40, 20);
draw_set_colour(16777215);
draw_rectangle(40, 40, 47, 47, false);
