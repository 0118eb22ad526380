// Colours are 0xBBGGRR: red 255, green 65280, yellow 65535, blue 16711680, cyan 16776960,
// magenta 16711935, white 16777215.
show_debug_message("stretched background " + string(draw_getpixel(2, 40)));
show_debug_message("tiled background " + string(draw_getpixel(60, 60)));
show_debug_message("tile under clear border " + string(draw_getpixel(4, 4)));
show_debug_message("instance over deep tile " + string(draw_getpixel(8, 8)));
show_debug_message("shallow tile over instance " + string(draw_getpixel(30, 8)));
show_debug_message("instance beside tile " + string(draw_getpixel(34, 8)));
show_debug_message("draw_sprite frame 0 " + string(draw_getpixel(41, 21)));
show_debug_message("draw_sprite clear border " + string(draw_getpixel(40, 20)));
show_debug_message("rectangle last pixel " + string(draw_getpixel(47, 47)));
show_debug_message("beyond rectangle " + string(draw_getpixel(48, 48)));
game_end();
