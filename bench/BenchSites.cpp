// Rows per second of a site run over the SBC example, against a shell loop of single runs; and how
// long loading eight slow devices takes one at a time and eight at a time.
#include "FakeHttpServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <memory>
#include <vector>

namespace {
    // This is the SBC example template, joined at build time to the source folder.
    const char* const SbcTemplate = PLENWICK_SOURCE_DIR "/examples/pack/SBC/velmorin-sbc.template";

    QByteArray siteRow(int i)
    {
        const QByteArray n = QByteArray::number(i);
        const QByteArray a = QByteArray::number(i / 250);
        const QByteArray b = QByteArray::number(i % 250);
        return "sbc-" + n + ",10." + a + "." + b + ".10,10." + a + "." + b + ".20,sip" + n + ".carrier.example,+4930"
            + QByteArray::number(1000000 + i) + "\n";
    }

    bool run(const QString& program, const QStringList& args)
    {
        QProcess process;
        process.start(program, args);
        // waitForFinished(-1) waits with no time limit and blocks this thread, so no event loop
        // runs meanwhile; it suits runs that need no fake device.
        return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit;
    }

    // Runs while this process's event loop serves the fake devices; the exit code, -1 when it crashed.
    int runServing(const QString& program, const QStringList& args)
    {
        QProcess process;
        QEventLoop loop;
        QObject::connect(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop,
                         &QEventLoop::quit);
        // An error such as a failed start also ends the loop, so exec() cannot wait forever for a
        // finished signal that never comes.
        QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
        process.start(program, args);
        // The fake devices live in this thread and can answer only while this loop runs.
        loop.exec();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    bool writeFile(const QString& path, const QByteArray& content)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    }

    // Eight REST devices on 127.0.0.2-9, each taking a second before it answers its status request.
    void benchParallelLoad(QTextStream& out, const QDir& dir)
    {
        constexpr int Devices = 8;
        // Eight devices at 1000 ms each need about 8 s one at a time, but about 1 s when all eight
        // are loaded at once.
        constexpr int AnswerMs = 1000;
        std::vector<std::unique_ptr<FakeHttpServer>> devices;
        QByteArray sheet = "NAME,DEVICE\n";
        for (int i = 0; i < Devices; ++i) {
            devices.push_back(std::make_unique<FakeHttpServer>());
            if (!devices.back()->listen(QStringLiteral("127.0.0.%1").arg(i + 2))) {
                qFatal("cannot listen on 127.0.0.%d", i + 2);
            }
            // Only GET /api/v1/status waits AnswerMs; every other request gets an empty JSON
            // object at once.
            devices.back()->setHandler([](const FakeHttpServer::Request& request) {
                if (request.method == "GET" && request.path() == "/api/v1/status") {
                    FakeHttpServer::Reply reply = FakeHttpServer::Reply::ok(
                        "{\"versionID\":\"7.40\",\"productType\":\"Corvane\"}", "application/json");
                    reply.delayMs = AnswerMs;
                    return reply;
                }
                return FakeHttpServer::Reply::ok("{}", "application/json");
            });
            // The DEVICE column holds the server's hostAndPort(), the column passed to
            // --load-column below.
            sheet += "site-" + QByteArray::number(i) + "," + devices.back()->hostAndPort().toUtf8() + "\n";
        }
        // The fixtures are a one-line template using NAME, a UI file asking for NAME, the sheet
        // and a password file.
        if (!writeFile(dir.filePath(QStringLiteral("load.template")), "Name = %NAME%\n")
            || !writeFile(dir.filePath(QStringLiteral("load.ui")),
                          R"({"fileName": "site.ini", "pages": [{"title": "Site", "items": [)"
                          R"({"label": "Name", "paramName": "NAME"}]}]})")
            || !writeFile(dir.filePath(QStringLiteral("load.csv")), sheet)
            || !writeFile(dir.filePath(QStringLiteral("password")), "pw\n")) {
            qFatal("cannot write the load fixtures");
        }
        // The same sheet runs first with --jobs 1 and then with --jobs 8, each into its own output
        // folder.
        for (const int jobs : {1, Devices}) {
            QElapsedTimer timer;
            timer.start();
            const int code
                = runServing(QStringLiteral(PLENWICK_RENDER_EXE),
                             {QStringLiteral("--sites"), dir.filePath(QStringLiteral("load.csv")), QStringLiteral("-o"),
                              dir.filePath(QStringLiteral("load-%1").arg(jobs)), QStringLiteral("--load-column"),
                              QStringLiteral("DEVICE"), QStringLiteral("--jobs"), QString::number(jobs),
                              QStringLiteral("--password-file"), dir.filePath(QStringLiteral("password")),
                              dir.filePath(QStringLiteral("load.template"))});
            if (code != 0) {
                // The first site's load log explains the failure. If it is missing, the open
                // fails, readAll returns nothing and the message ends after the exit code.
                QFile log(dir.filePath(QStringLiteral("load-%1/site-0.ini.load.log").arg(jobs)));
                log.open(QIODevice::ReadOnly);
                qFatal("the load run with --jobs %d ended with %d:\n%s", jobs, code, log.readAll().constData());
            }
            // The time covers the whole child process, start-up included.
            out << "loading " << Devices << " devices that each take " << AnswerMs << " ms to answer, --jobs " << jobs
                << ": " << QString::number(timer.nsecsElapsed() / 1e9, 'f', 2) << " s" << Qt::endl;
        }
    }
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;
    if (!dir.isValid()) {
        qFatal("no temporary folder");
    }
    constexpr int Rows = 1000;
    // Fifty single runs are enough to find a per-run time, which is then scaled up to the 1000
    // rows.
    constexpr int LoopRuns = 50;
    QByteArray sheet = "HOSTNAME,LAN_IP,PBX_IP,TRUNK1_PROXY,MAIN_NUMBER\n";
    for (int i = 0; i < Rows; ++i) {
        sheet += siteRow(i);
    }
    QFile file(dir.filePath(QStringLiteral("sites.csv")));
    if (!file.open(QIODevice::WriteOnly) || file.write(sheet) != sheet.size()) {
        qFatal("cannot write the sheet");
    }
    // Closing flushes the sheet to disk before the child process reads it.
    file.close();

    QElapsedTimer timer;
    timer.start();
    if (!run(QStringLiteral(PLENWICK_RENDER_EXE),
             {QStringLiteral("--sites"), file.fileName(), QStringLiteral("-o"), dir.filePath(QStringLiteral("sites")),
              QString::fromUtf8(SbcTemplate)})) {
        qFatal("the site run failed");
    }
    const double sitesSeconds = timer.nsecsElapsed() / 1e9;
    // Rows per second is Rows / seconds; 1000 rows in 2.5 s gives 400.
    out << "site run, " << Rows << " rows of the SBC example: " << QString::number(sitesSeconds, 'f', 2) << " s ("
        << QString::number(Rows / sitesSeconds, 'f', 0) << " rows/s)" << Qt::endl;

    // What engineers do without --sites: one process per site from a shell loop.
    const QString loop
        = QStringLiteral("mkdir -p \"$2\"; i=0; while [ $i -lt %1 ]; do "
                         "\"$1\" --set HOSTNAME=sbc-$i --set LAN_IP=10.0.$i.10 --set PBX_IP=10.0.$i.20 "
                         "--set TRUNK1_PROXY=sip$i.carrier.example -o \"$2/sbc-$i.ini\" \"$3\" || exit 1; "
                         "i=$((i+1)); done")
              .arg(LoopRuns);
    timer.restart();
    // The words after the script become its positional parameters: $0 is "sh", $1 the executable,
    // $2 the output folder and $3 the template.
    if (!run(QStringLiteral("/bin/sh"),
             {QStringLiteral("-c"), loop, QStringLiteral("sh"), QStringLiteral(PLENWICK_RENDER_EXE),
              dir.filePath(QStringLiteral("loop")), QString::fromUtf8(SbcTemplate)})) {
        qFatal("the shell loop failed");
    }
    const double loopSeconds = timer.nsecsElapsed() / 1e9;
    // Per-run time scales the loop to the site run's size. For example, 50 runs in 5 s give 0.1 s
    // per run and 10 rows/s; 1000 rows would take 100 s, 40 times a 2.5 s site run.
    const double perRun = loopSeconds / LoopRuns;
    out << "shell loop, " << LoopRuns << " single runs: " << QString::number(loopSeconds, 'f', 2) << " s ("
        << QString::number(1 / perRun, 'f', 0) << " rows/s; " << Rows << " rows would take "
        << QString::number(perRun * Rows, 'f', 1) << " s, " << QString::number(perRun * Rows / sitesSeconds, 'f', 0)
        << " times the site run)" << Qt::endl;

    // The parallel-load bench runs last and uses the same temporary folder.
    benchParallelLoad(out, QDir(dir.path()));
    return 0;
}
