#include "core/aplicacao.h"

#include <gtest/gtest.h>

// One application for the whole test program, on the offscreen platform unless told
// otherwise, so that forms can be built and driven without a display. It is the till's own,
// so an exception that escapes a handler ends as it ends in the till.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Aplicacao app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
