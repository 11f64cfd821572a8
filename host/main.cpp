// The program: prepares the process, creates the main window with the engine's view and runs the
// event loop until the window is closed.
#include "host/host_rules.h"
#include "host/host_window.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // Taken before Qt removes the options it understands: the application gets every argument.
    std::vector<std::string> all(argv, argv + argc);
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    pelvora::engine::EngineProject project(L"data");
    project.entryPointArguments = pelvora::host::argumentsWithoutProgram(std::move(all));

    pelvora::host::HostWindow window(std::move(project));
    if (!window.create(QStringLiteral("Pelvora | بيلفورا"), {10, 10, 1280, 720}))
        return 1;
    window.quitOnClose(true);
    QApplication::exec();
    return 0;
}
