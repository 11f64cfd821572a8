// How long the real program takes from its process start until its window is shown, and how
// much memory it holds once idle, on a private X server with the real application library. Its
// floor: an empty QMainWindow program (bare_window) started and waited for the same way in the
// same run. Goal: the window shown within 1 s; the ratio to the floor is the program's own share.
#include "bench/bench_summary.h"
#include "host/window/x11_session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cstdio>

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

void startup(benchmark::State& state, const QString& executable, const std::string& title)
{
    pelvora::test::XvfbServer server;
    if (server.display().isEmpty()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    pelvora::test::XClient client(server.display());
    double rssTotal = 0;
    double slowest = 0;
    int runs = 0;
    for (auto _ : state) {
        QProcess program;
        program.setProcessEnvironment(pelvora::test::programEnvironment(server.display()));
        client.mappedTitles();
        QElapsedTimer timer;
        timer.start();
        program.start(executable, {});
        bool shown = false;
        while (!shown && timer.elapsed() < 20000) {
            for (const auto& mapped : client.mappedTitles())
                shown = shown || mapped == title;
            if (!shown)
                QThread::usleep(500);
        }
        const double seconds = timer.nsecsElapsed() / 1e9;
        if (!shown) {
            state.SkipWithError("the window did not appear");
            program.kill();
            program.waitForFinished();
            return;
        }
        state.SetIterationTime(seconds);
        slowest = std::max(slowest, seconds);

        // Idle: the first frame is drawn and nothing else is going on.
        QThread::msleep(1500);
        rssTotal += residentMegabytes(program.processId());
        ++runs;

        if (auto window = client.findWindow(title))
            client.requestClose(window->id);
        if (!program.waitForFinished(10000))
            program.kill();
        program.waitForFinished();
    }
    state.counters["idle_rss_MB"] = runs ? rssTotal / runs : 0;
    state.counters["slowest_s"] = slowest;
}

void HostStartup(benchmark::State& state) { startup(state, QStringLiteral(PELVORA_PROGRAM), kTitle); }
void BareWindowStartup(benchmark::State& state) { startup(state, QStringLiteral(BARE_WINDOW_PROGRAM), kBareTitle); }
BENCHMARK(HostStartup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BareWindowStartup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    pelvora::bench::SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto program = reporter.find("HostStartup");
    const auto bare = reporter.find("BareWindowStartup");
    if (program && bare && bare->realTime > 0)
        std::printf("start-up until the window is shown: %.0f ms (idle %.0f MB), an empty QMainWindow program %.0f ms "
                    "(idle %.0f MB), ratio %.2f (goal: shown within 1000 ms)\n",
                    program->realTime, program->counter("idle_rss_MB"), bare->realTime, bare->counter("idle_rss_MB"),
                    program->realTime / bare->realTime);
    benchmark::Shutdown();
    return 0;
}
