// A shared object that is no extension module: it lacks createExtension.
extern "C" __attribute__((visibility("default"))) int notAnExtension() { return 1; }
