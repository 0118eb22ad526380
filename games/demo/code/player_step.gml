// A slow figure of eight over the whole room; the view follows.
t += 0.012;
x = 640 + 520 * sin(t);
y = 480 + 380 * sin(t * 2);
image_angle = 10 * sin(t * 5);
