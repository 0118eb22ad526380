steps += 1;
if (DEMO_SECONDS > 0 && steps >= DEMO_SECONDS * room_speed) {
  show_debug_message("demo: " + string(steps) + " steps drawn, ending");
  game_end();
}
