// A panel in window coordinates: a health bar that rises and falls, and a framed box.
draw_set_alpha(0.7);
draw_set_colour(c_black);
draw_roundrect(8, 8, 232, 44, false);
draw_set_alpha(1);
draw_healthbar(16, 16, 224, 36, 50 + 50 * sin(steps / 20), c_dkgray, c_red, c_yellow, 0, true, true);
draw_set_colour(c_white);
draw_rectangle(8, 8, 232, 44, true);
