// The software OpenGL driver (Mesa's llvmpipe, in swrast_dri.so) keeps a few hundred bytes of
// its own per compiled fragment-program variant where the leak checker cannot see them; those
// are the driver's, not the engine's, so the sanitizer build of these tests does not report them.
extern "C" const char* __lsan_default_suppressions() { return "leak:swrast_dri.so\n"; }
