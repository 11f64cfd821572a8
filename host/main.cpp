// The program: prepares the process, claims its data folder, creates the main window with the
// engine's view and runs the event loop until the window is closed.
#include "host/host_rules.h"
#include "host/host_window.h"
#include "host/program_claim.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <optional>

namespace {

// Said where the user can see it: in a message box where there is a screen to show it on.
void sayAlreadyRunning(const QString& folder)
{
    const QString message = pelvora::host::alreadyRunningMessage(folder);
    std::fprintf(stderr, "%s\n", message.toUtf8().constData());
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Pelvora | بيلفورا"), message, QMessageBox::Ok);
    box.setLayoutDirection(message.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    // The program's only loop, until the box is closed.
    QObject::connect(&box, &QMessageBox::finished, &QCoreApplication::quit);
    box.open();
    QApplication::exec();
}

// A later start on the folder asks for the window: shown, not minimised, in front.
void bringToFront(QWidget& window)
{
    // Not drawn yet: it shows itself once it is.
    if (!window.isVisible())
        return;
    window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window.raise();
    window.activateWindow();
}

} // namespace

int main(int argc, char** argv)
{
    // Before the application is loaded, which reads its stores as it starts.
    const QString folder = pelvora::host::dataFolder();
    pelvora::host::DataFolderClaim claim(folder);

    // Taken before Qt removes the options it understands: the application gets every argument.
    std::vector<std::string> all(argv, argv + argc);
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    pelvora::engine::EngineProject project(L"data");
    project.entryPointArguments = pelvora::host::argumentsWithoutProgram(std::move(all));

    QStringList arguments;
    for (const std::string& argument : project.entryPointArguments)
        arguments.append(QString::fromStdString(argument));
    // Settled once the library is loaded, right before it reads anything: a later start that must
    // hand over waits for the running program's answer only then.
    std::optional<pelvora::host::DataFolderClaim::Outcome> outcome;
    project.mayEnter = [&] {
        outcome = claim.settle(arguments);
        return outcome == pelvora::host::DataFolderClaim::Outcome::claimed;
    };

    pelvora::host::HostWindow window(std::move(project));
    const bool created = window.create(QStringLiteral("Pelvora | بيلفورا"), {10, 10, 1280, 720});
    // Where the engine ended before asking (no library), nothing has been read: settled now.
    if (!outcome)
        outcome = claim.settle(arguments);
    switch (*outcome) {
    case pelvora::host::DataFolderClaim::Outcome::claimed:
        break;
    case pelvora::host::DataFolderClaim::Outcome::handedOver:
        return 0;
    case pelvora::host::DataFolderClaim::Outcome::notAnswering:
        sayAlreadyRunning(folder);
        return 1;
    }
    if (!created)
        return 1;
    // After the window's first showing, which is queued before it; later starts wait for it.
    QTimer::singleShot(0, &window, [&claim, &window] {
        claim.listen([&window](const QStringList&) { bringToFront(window); });
    });
    window.quitOnClose(true);
    QApplication::exec();
    return 0;
}
