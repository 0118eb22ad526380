// Bounce off the stone border of the room.
if (x < 40 && hspeed < 0) hspeed = -hspeed;
if (x > room_width - 40 && hspeed > 0) hspeed = -hspeed;
if (y < 40 && vspeed < 0) vspeed = -vspeed;
if (y > room_height - 40 && vspeed > 0) vspeed = -vspeed;
