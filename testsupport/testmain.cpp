#include <QApplication>
#include <gtest/gtest.h>

// One QApplication for the whole test program, on the offscreen platform unless told
// otherwise, so that forms can be built and driven without a display.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
