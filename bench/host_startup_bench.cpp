// How long the real program takes from its process start until its window is shown, and how
// much memory it holds once idle, on a private X server with the real application library; every
// start with a fresh data folder, as on a first start. Its floor: an empty QMainWindow program
// (bare_window) started and waited for the same way, in turn with it. Goal: the window shown
// within 1 s; the ratio to the floor is the program's own share. Beside it, what taking the data
// folder's lock costs the start, against the lock file Qt writes and syncs to disk.
#include "app/platform/file_lock.h"
#include "bench/bench_summary.h"
#include "host/window/x11_session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <utility>

#include <benchmark/benchmark.h>

namespace {

const std::string kTitle = "Pelvora | بيلفورا";
const std::string kBareTitle = "bare window";

// Resident memory of a process in megabytes (VmRSS).
double residentMegabytes(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// One start of `executable` with a data folder of its own, until its window titled `title` is
// shown; then, once idle, its resident memory, and the window closed as a user would.
struct Start {
    bool shown = false;
    double seconds = 0;
    double idleMegabytes = 0;
};

Start startOnce(const pelvora::test::XvfbServer& server, pelvora::test::XClient& client, const QString& executable,
                const std::string& title)
{
    QTemporaryDir dataFolder;
    Start start;
    if (!dataFolder.isValid())
        return start;
    QProcess program;
    program.setProcessEnvironment(pelvora::test::programEnvironment(server.display(), dataFolder.path()));
    client.mappedTitles();
    QElapsedTimer timer;
    timer.start();
    program.start(executable, {});
    while (!start.shown && timer.elapsed() < 20000) {
        for (const auto& mapped : client.mappedTitles())
            start.shown = start.shown || mapped == title;
        if (!start.shown)
            QThread::usleep(500);
    }
    start.seconds = timer.nsecsElapsed() / 1e9;
    if (start.shown) {
        // Idle: the first frame is drawn and nothing else is going on.
        QThread::msleep(1500);
        start.idleMegabytes = residentMegabytes(program.processId());
        if (auto window = client.findWindow(title))
            client.requestClose(window->id);
    }
    if (!program.waitForFinished(start.shown ? 10000 : 0))
        program.kill();
    program.waitForFinished();
    return start;
}

// The program and the empty window started in turn (the order swapped every iteration), so that a
// machine busy with other work slows both alike. The iteration time is the program's.
void PairedStartup(benchmark::State& state)
{
    pelvora::test::XvfbServer server;
    if (server.display().isEmpty()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    pelvora::test::XClient client(server.display());
    struct Side {
        double total = 0, idle = 0;
        pelvora::bench::IterationTimes starts;
    } program, bare;
    bool programFirst = true;
    for (auto _ : state) {
        Start ours, floor;
        if (programFirst) {
            ours = startOnce(server, client, QStringLiteral(PELVORA_PROGRAM), kTitle);
            floor = startOnce(server, client, QStringLiteral(BARE_WINDOW_PROGRAM), kBareTitle);
        } else {
            floor = startOnce(server, client, QStringLiteral(BARE_WINDOW_PROGRAM), kBareTitle);
            ours = startOnce(server, client, QStringLiteral(PELVORA_PROGRAM), kTitle);
        }
        programFirst = !programFirst;
        if (!ours.shown || !floor.shown) {
            state.SkipWithError(ours.shown ? "the empty window did not appear" : "the program's window did not appear");
            return;
        }
        state.SetIterationTime(ours.seconds);
        for (auto [side, start] : {std::pair{&program, &ours}, std::pair{&bare, &floor}}) {
            side->total += start->seconds;
            side->starts.add(start->seconds * 1000);
            side->idle += start->idleMegabytes;
        }
    }
    const double n = double(state.iterations());
    state.counters["program_ms"] = program.total / n * 1000;
    program.starts.report(state, "program");
    state.counters["program_idle_MB"] = program.idle / n;
    state.counters["bare_ms"] = bare.total / n * 1000;
    bare.starts.report(state, "bare");
    state.counters["bare_idle_MB"] = bare.idle / n;
    state.counters["ratio"] = program.total / bare.total;
}
BENCHMARK(PairedStartup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

// The folder's lock taken and let go, on a folder of its own on the disk the data lives on (the
// build folder, not a memory file system), in turn with QLockFile's, which writes the file and
// syncs it.
void FolderLock(benchmark::State& state)
{
    QTemporaryDir folder(QDir::currentPath() + QStringLiteral("/lock-bench-XXXXXX"));
    if (!folder.isValid()) {
        state.SkipWithError("no folder for the lock");
        return;
    }
    const QString path = folder.filePath(QStringLiteral("pelvora.lock"));
    pelvora::bench::IterationTimes ours, qt;
    const auto timed = [](auto&& step) {
        const auto start = pelvora::bench::SteadyClock::now();
        step();
        return pelvora::bench::millis(pelvora::bench::SteadyClock::now() - start);
    };
    for (auto _ : state) {
        bool taken = false;
        const double lockMs = timed([&] {
            pelvora::platform::FileLock lock(QFile::encodeName(path).toStdString());
            taken = lock.tryLock();
        });
        bool qtTaken = false;
        const double qtMs = timed([&] {
            QLockFile lock(path + QStringLiteral(".qt"));
            lock.setStaleLockTime(0);
            qtTaken = lock.tryLock(0);
        });
        if (!taken || !qtTaken) {
            state.SkipWithError("a lock was not taken");
            return;
        }
        state.SetIterationTime(lockMs / 1000);
        ours.add(lockMs);
        qt.add(qtMs);
    }
    ours.report(state, "lock");
    qt.report(state, "qlockfile");
}
BENCHMARK(FolderLock)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

void printSummary(const pelvora::bench::SummaryReporter& reporter)
{
    if (const auto run = reporter.find("FolderLock")) {
        std::printf("the data folder's lock taken and let go: median %.3f ms, slowest %.3f ms; QLockFile's: median "
                    "%.3f ms, slowest %.3f ms\n",
                    run->counter("lock_median_ms"), run->counter("lock_worst_ms"), run->counter("qlockfile_median_ms"),
                    run->counter("qlockfile_worst_ms"));
        pelvora::bench::goalAtMost(run->counter("lock_worst_ms"), 2, "the data folder's lock, slowest in ms");
    }
    if (const auto run = reporter.find("PairedStartup")) {
        const double bareMedian = run->counter("bare_median_ms");
        std::printf("start-up until the window is shown: %.0f ms, median %.0f ms, slowest %.0f ms (idle %.0f MB);\n"
                    "  an empty QMainWindow program %.0f ms, median %.0f ms, slowest %.0f ms (idle %.0f MB); ratio %.2f, "
                    "ratio of medians %.2f (goal: shown within 1000 ms)\n",
                    run->counter("program_ms"), run->counter("program_median_ms"), run->counter("program_worst_ms"),
                    run->counter("program_idle_MB"), run->counter("bare_ms"), bareMedian,
                    run->counter("bare_worst_ms"), run->counter("bare_idle_MB"), run->counter("ratio"),
                    pelvora::bench::ratio(run->counter("program_median_ms"), bareMedian));
        pelvora::bench::goalAtMost(run->counter("program_median_ms"), 1000, "start-up until the window is shown, median in ms");
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    return pelvora::bench::runBenchmarks(argc, argv, printSummary);
}
