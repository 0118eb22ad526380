if (x == 3) depth = -1;
if (x == 1) depth = 10;
