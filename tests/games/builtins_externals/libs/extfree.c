/* The library builtins_externals frees. */
double free_seven(void) { return 7; }
