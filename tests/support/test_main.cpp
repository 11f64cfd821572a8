#include <QApplication>
#include <gtest/gtest.h>

// Every test program runs on a real Qt application (offscreen) so widgets, timers and
// network replies behave as in the program.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QApplication::setOrganizationName("PelvoraTests");
    QApplication::setApplicationName("pelvora-tests");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
