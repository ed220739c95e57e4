#include "core/aplicacao.h"
#include "discopequeno.h"

#include <gtest/gtest.h>
#include <ibase.h>

// One application for the whole test program, on the offscreen platform unless told
// otherwise, so that forms can be built and driven without a display. It is the till's own,
// so an exception that escapes a handler ends as it ends in the till.
int main(int argc, char **argv)
{
    // before any thread: a process with threads may not enter a user namespace
    entranonamespacedodisco();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Aplicacao app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int resultado = RUN_ALL_TESTS();
    // The embedded engine is shut down here, while the program is whole. Left to its own exit
    // handler, it closes an attachment a test left open after its character-set library has
    // been torn down, and the program, its tests all run, dies of a segmentation fault.
    fb_shutdown(0, fb_shutrsn_exit_called);
    return resultado;
}
