// libFuzzer target: the query builder's scanner over any input (scripts/fuzz runs it).
#include "tests/visual/QBScannerFuzzBody.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString broken = tidewell::test::CheckScannerBytes(data, size);
    if (!broken.isEmpty()) {
        std::fprintf(stderr, "scanner check failed: %s\n", broken.toUtf8().constData());
        std::abort();
    }
    return 0;
}
