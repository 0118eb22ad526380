/* A library the player would look up beside its own executable. */
int beside_player_answer(void) { return 42; }
