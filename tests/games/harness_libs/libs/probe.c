/* A small library for the game to find beside its data file. */
double probe_twice(double x) { return 2 * x; }
