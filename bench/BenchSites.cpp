// Rows per second of a site run over the SBC example, against a shell loop of single runs.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

namespace {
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
        return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit;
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
    constexpr int LoopRuns = 50;
    QByteArray sheet = "HOSTNAME,LAN_IP,PBX_IP,TRUNK1_PROXY,MAIN_NUMBER\n";
    for (int i = 0; i < Rows; ++i) {
        sheet += siteRow(i);
    }
    QFile file(dir.filePath(QStringLiteral("sites.csv")));
    if (!file.open(QIODevice::WriteOnly) || file.write(sheet) != sheet.size()) {
        qFatal("cannot write the sheet");
    }
    file.close();

    QElapsedTimer timer;
    timer.start();
    if (!run(QStringLiteral(PLENWICK_RENDER_EXE),
             {QStringLiteral("--sites"), file.fileName(), QStringLiteral("-o"), dir.filePath(QStringLiteral("sites")),
              QString::fromUtf8(SbcTemplate)})) {
        qFatal("the site run failed");
    }
    const double sitesSeconds = timer.nsecsElapsed() / 1e9;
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
    if (!run(QStringLiteral("/bin/sh"),
             {QStringLiteral("-c"), loop, QStringLiteral("sh"), QStringLiteral(PLENWICK_RENDER_EXE),
              dir.filePath(QStringLiteral("loop")), QString::fromUtf8(SbcTemplate)})) {
        qFatal("the shell loop failed");
    }
    const double loopSeconds = timer.nsecsElapsed() / 1e9;
    const double perRun = loopSeconds / LoopRuns;
    out << "shell loop, " << LoopRuns << " single runs: " << QString::number(loopSeconds, 'f', 2) << " s ("
        << QString::number(1 / perRun, 'f', 0) << " rows/s; " << Rows << " rows would take "
        << QString::number(perRun * Rows, 'f', 1) << " s, " << QString::number(perRun * Rows / sitesSeconds, 'f', 0)
        << " times the site run)" << Qt::endl;
    return 0;
}
