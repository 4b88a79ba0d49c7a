// Random statements through the query builder's parser: a parser error or a statement whose
// written text reads back unchanged; anything else stops the run.
#include "tests/visual/QBParserFuzzBody.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString broken = tidewell::test::CheckParserBytes(data, size);
    if (!broken.isEmpty()) {
        std::fprintf(stderr, "%s\n", broken.toUtf8().constData());
        std::abort();
    }
    return 0;
}
