// A module as another build of Tovrin would have made it: the loader must
// refuse its table rather than call into it.
#include "platform/system/LoadableModule.h"

extern "C" __attribute__((visibility("default"))) const tovrin::ModuleHeader* tovrin_test_module() {
    static const tovrin::ModuleHeader header{1, "0.0.0-another-build"};
    return &header;
}
