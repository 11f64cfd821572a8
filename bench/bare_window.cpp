// The start-up floor of the program: an empty main window of the same toolkit, shown at once.
// host_startup_bench starts it the same way as the program and waits for its window the same way.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("bare window"));
    window.resize(1280, 720);
    window.show();
    return application.exec();
}
