// Rings around the robot and a line to the nearest corner, drawn in room coordinates.
var px, py;
px = obj_player.x;
py = obj_player.y;
draw_set_alpha(0.6);
draw_set_colour(make_colour_rgb(255, 240, 120));
draw_circle(px, py, 30 + 6 * sin(steps / 8), true);
draw_circle(px, py, 44 + 6 * sin(steps / 8 + 1.5), true);
draw_set_colour(make_colour_rgb(120, 220, 255));
draw_line_width(px, py, 640, 480, 3);
draw_set_alpha(1);
draw_rectangle_colour(600, 440, 680, 520, c_red, c_yellow, c_lime, c_blue, false);
