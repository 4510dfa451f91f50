// An extension module whose factory refuses to make the extension.
#include "Extension.h"

extern "C" __attribute__((visibility("default"))) VANTEL::Extension* createExtension(VirtualMachine*,
                                                                                     FrameworkServices*) {
    return nullptr;
}
