/*
 * Times the template engine, the highlighted review view, the template reader with includes,
 * loading a large template into the wizard's load page, the configuration diff and the sites
 * dialog, and prints one result line per case. Fixtures are built in memory or written to a
 * temporary folder. Each case reports the fastest of several runs through best(). The cases must
 * run in this order: part.inc is written first because the generated templates include it. The
 * load-page case reopens big100000.template, which only the reader loop writes.
 */
#include "TestIsolation.h"

#include "app/Plenwick.h"
#include "app/Prompts.h"
#include "engine/TemplateEngine.h"
#include "loading/LoadFilePage.h"
#include "loading/TemplateReader.h"
#include "review/ConfigDiff.h"
#include "review/FinishPage.h"
#include "review/IniHighlighter.h"
#include "sites/SiteSheetDialog.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace {
    // A template of about `lines` lines mixing nested conditions, a tag on every text line and runs of
    // blank lines; with `expressionEvery` > 0 one line in that many carries a "{{{ }}}" group.
    QStringList makeTemplate(int lines, int expressionEvery)
    {
        // clang-format off
        const QStringList block = {
            QStringLiteral("#if %FEATURE% == on"),
            QStringLiteral("[Section %NAME%]"),
            QStringLiteral("  ip-address %IP%"),
            QStringLiteral("#if %MODE% != off"),
            QStringLiteral("value %PORT% %MODE%"),
            QStringLiteral("#if %LEVEL% > 3"),
            QStringLiteral("  deep %NAME%_%LEVEL%"),
            QStringLiteral("#else"),
            QStringLiteral("  shallow %NAME%"),
            QStringLiteral("#endif"),
            QStringLiteral("#else"),
            QStringLiteral("other %IP%"),
            QStringLiteral("#endif"),
            QString(),
            QString(),
            QString(),
            QStringLiteral("#endif"),
            QStringLiteral("name = %NAME% port = %PORT% unknown = %MISSING%"),
            QStringLiteral("; comment %NAME%"),
            QStringLiteral("#if %MODE% LIKE sip"),
            QStringLiteral("  sip %IP%:%PORT%"),
            QStringLiteral("#endif"),
            QString(),
            QStringLiteral("exit %NAME%"),
        };
        // clang-format on
        QStringList result;
        // The lines cycle through the 24-line block, so line i is block[i % 24]; 50000 lines make
        // 2083 whole blocks plus the first 8 lines of another.
        result.reserve(lines);
        for (int i = 0; i < lines; ++i) {
            if (expressionEvery > 0 && i % expressionEvery == expressionEvery - 1) {
                // Filling %1 with i makes every expression line distinct, for example "  port {{{
                // PORT + 99 }}} %NAME%".
                result << QStringLiteral("  port {{{ PORT + %1 }}} %NAME%").arg(i);
            } else {
                result << block.at(i % block.size());
            }
        }
        return result;
    }

    // MISSING has no entry here, so the template's %MISSING% names a tag with no value; LEVEL is 5
    // and MODE is "sip-tls".
    QHash<QString, QString> makeTags()
    {
        return {{QStringLiteral("FEATURE"), QStringLiteral("on")},  {QStringLiteral("NAME"), QStringLiteral("gw-01")},
                {QStringLiteral("IP"), QStringLiteral("10.1.2.3")}, {QStringLiteral("MODE"), QStringLiteral("sip-tls")},
                {QStringLiteral("PORT"), QStringLiteral("5060")},   {QStringLiteral("LEVEL"), QStringLiteral("5")}};
    }

    QStringList makeOutput(int lines)
    {
        // Eight kinds cycle, so every eighth line is empty; the "50% of 60%" line holds percent
        // signs that form no tag.
        const QStringList kinds = {QStringLiteral("; comment line"),
                                   QStringLiteral("[SYSTEM Params]"),
                                   QStringLiteral("configure voip"),
                                   QStringLiteral("  sip-interface 0"),
                                   QStringLiteral("   ip-address %VOIP_IP% port %PORT%"),
                                   QStringLiteral("  exit"),
                                   QStringLiteral("Param = value, 50% of 60%"),
                                   QString()};
        QStringList result;
        result.reserve(lines);
        for (int i = 0; i < lines; ++i) {
            result << kinds.at(i % kinds.size());
        }
        return result;
    }

    // `lines` parameter lines with an "#include part.inc" of two lines in every hundred.
    QByteArray makeIncludingTemplate(int lines)
    {
        QByteArray text;
        // Forty bytes per line is a rough size for one "Parameter… = %VOIP_IP% ; note" line; it
        // saves repeated growth of the array.
        text.reserve(lines * 40);
        for (int i = 0; i < lines; ++i) {
            if (i % 100 == 50) {
                text += "#include part.inc\n";
            } else {
                text += "Parameter" + QByteArray::number(i) + " = %VOIP_IP% ; note\n";
            }
        }
        return text;
    }

    void write(const QString& path, const QByteArray& content)
    {
        QFile file(path);
        // Any failed open or short write stops the whole bench, so no timing ever runs on a
        // partial fixture.
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
            qFatal("cannot write %s", qPrintable(path));
        }
    }

    // Best of a few runs, in milliseconds.
    double best(int runs, const std::function<void()>& work)
    {
        // The start value is far above any real run, so the first run always replaces it.
        double fastest = 1e9;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer timer;
            timer.start();
            work();
            // Nanoseconds divided by 1e6 give fractional milliseconds; for example, 12345678 ns
            // becomes 12.35 ms once printed with one decimal.
            fastest = std::min(fastest, timer.nsecsElapsed() / 1e6);
        }
        return fastest;
    }
} // namespace

int main(int argc, char* argv[])
{
    // The offscreen platform applies only when none is set, so a caller can still choose a real
    // platform to watch the windows.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    // The load page remembers folders in the settings: keep the user's own untouched.
    TestIsolation::isolate();
    QTextStream out(stdout);
    // The folder and every fixture in it are removed when dir goes out of scope at the end of
    // main.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        qFatal("no temporary folder");
    }
    // part.inc is written beside the generated templates that name it, before any of them is read.
    write(dir.filePath(QStringLiteral("part.inc")), "part line one\npart line two\n");
    const QHash<QString, QString> tags = makeTags();

    // 0 gives templates without expressions; 100 adds one "{{{ }}}" line per hundred lines.
    for (int expressionEvery : {0, 100}) {
        for (int size : {50000, 100000}) {
            const QStringList templateLines = makeTemplate(size, expressionEvery);
            int outputSize = 0;
            const double ms
                = best(5, [&] { outputSize = TemplateEngine::render(templateLines, tags).outputLines.size(); });
            out << "render " << size << " template lines" << (expressionEvery ? ", one {{{ }}} per 100 lines" : "")
                << ": " << QString::number(ms, 'f', 1) << " ms (" << outputSize << " output lines)" << Qt::endl;
        }
    }

    for (int size : {25000, 50000}) {
        const QStringList lines = makeOutput(size);
        // A fresh view for each size keeps the two fills from piling into one document. The
        // highlighter is parented to the view and goes with it.
        QTextEdit view;
        view.setReadOnly(true);
        new IniHighlighter(&view);
        view.resize(800, 600);
        view.show();
        const double ms = best(3, [&] {
            FinishPage::showLines(&view, lines);
            // Processing events inside the timed work lets the layout and highlighting queued by
            // the fill count toward the time.
            QCoreApplication::processEvents();
        });
        out << "fill review view with " << size << " highlighted lines: " << QString::number(ms, 'f', 1) << " ms ("
            << view.document()->blockCount() << " paragraphs)" << Qt::endl;
    }
    for (int size : {50000, 100000, 200000}) {
        // This writes big50000, big100000 and big200000; the load-page case below reuses
        // big100000.template.
        const QString path = dir.filePath(QStringLiteral("big%1.template").arg(size));
        write(path, makeIncludingTemplate(size));
        int lineCount = 0;
        const double ms = best(5, [&] { lineCount = TemplateReader::readTemplate(path).size(); });
        out << "read " << size << " template lines with an include per 100 lines: " << QString::number(ms, 'f', 1)
            << " ms (" << lineCount << " lines)" << Qt::endl;
    }

    {
        // Each level doubles the text, so only the expanded-lines cap ends it.
        const QString path = dir.filePath(QStringLiteral("twice.template"));
        // The file is one text line followed by two includes of itself.
        write(path, "x\n#include twice.template\n#include twice.template\n");
        int lineCount = 0;
        const double ms = best(3, [&] { lineCount = TemplateReader::readTemplate(path).size(); });
        out << "read a template including itself twice: " << QString::number(ms, 'f', 1) << " ms (" << lineCount
            << " lines)" << Qt::endl;
    }

    {
        // This is the file the reader loop wrote at size 100000.
        const QString path = dir.filePath(QStringLiteral("big100000.template"));
        // A UI file with one page, whose one item asks for VOIP_IP, goes beside the template under
        // the same base name; every generated parameter line uses that tag.
        write(dir.filePath(QStringLiteral("big100000.ui")), R"({"pages":[{"items":[{"paramName":"VOIP_IP"}]}]})");
        // In test mode Prompts returns queued file names instead of opening a dialog.
        Prompts::setTestMode(true);
        Plenwick wizard;
        auto* page = wizard.findChild<LoadFilePage*>();
        // The view is the load page's first QTextEdit child; its paragraph count is printed after
        // the runs.
        auto* view = page ? page->findChild<QTextEdit*>() : nullptr;
        if (!view) {
            qFatal("no load page");
        }
        const double ms = best(3, [&] {
            // Each open request takes one queued name, so every run queues its own; otherwise the
            // second run would get an empty name.
            Prompts::setNextFileName(path);
            page->loadFile();
        });
        out << "load a 100000-line template into the load page: " << QString::number(ms, 'f', 1) << " ms ("
            << view->document()->blockCount() << " paragraphs)" << Qt::endl;
    }

    // Diff cost grows with the file and with the number of changes (O(ND)), not with their product
    // alone: a few edits in a large file stay cheap.
    for (int size : {10000, 100000}) {
        // The first pass changes size / 20 lines apart, which makes 20 changes. The second changes
        // every 50th line: 200 changes in 10000 lines and 2000 in 100000.
        for (int every : {size / 20, 50}) {
            const QStringList before = makeOutput(size);
            QStringList after = before;
            // Starting at half the step spreads the changes evenly; for size 10000 and step 500
            // the changed lines are 250, 750, …, 9750.
            for (int i = every / 2; i < size; i += every) {
                after[i] = QStringLiteral("changed %1").arg(i);
            }
            int changed = 0;
            const double ms = best(
                3, [&] { changed = ConfigDiff::compare(before, after, ConfigDiff::IniSections).changedLines(); });
            out << "diff " << size << " lines with " << changed << " changed lines: " << QString::number(ms, 'f', 1)
                << " ms" << Qt::endl;
        }
    }
    // The worst case: a saved file that shares no line with the configuration. Up to about 30000 lines
    // each the search runs; the 100000-line pair is past ReviewLimits::MaxDiffWork and shown as one block.
    for (int size : {2000, 10000, 30000, 100000}) {
        const QStringList before = makeOutput(size);
        QStringList after;
        for (const QString& line : before) {
            // No line of before ends in " x", and even empty lines become " x", so the two lists
            // share no line.
            after.append(line + QLatin1String(" x"));
        }
        // The worst case is slow, so it gets a single run.
        const double ms = best(1, [&] { ConfigDiff::compare(before, after, ConfigDiff::IniSections); });
        out << "diff " << size << " lines against " << size << " unrelated lines: " << QString::number(ms, 'f', 1)
            << " ms" << Qt::endl;
    }

    {
        // The Sites dialog takes the rows from the event loop: what matters besides the total is how long
        // the window waits at most for its turn.
        constexpr int Rows = 1000;
        // The header names the columns each row fills, in the same order.
        QByteArray sheet = "HOSTNAME,LAN_IP,PBX_IP,TRUNK1_PROXY,MAIN_NUMBER\n";
        for (int i = 0; i < Rows; ++i) {
            const QByteArray n = QByteArray::number(i);
            const QByteArray a = QByteArray::number(i / 250);
            const QByteArray b = QByteArray::number(i % 250);
            sheet += "sbc-" + n + ",10." + a + "." + b + ".10,10." + a + "." + b + ".20,sip" + n
                + ".carrier.example,+4930" + QByteArray::number(1000000 + i) + "\n";
        }
        const QString sheetPath = dir.filePath(QStringLiteral("sites.csv"));
        write(sheetPath, sheet);
        SiteBase base;
        QString error;
        // PLENWICK_SOURCE_DIR is a build-time string macro joined to the example's relative path.
        if (!SiteBase::open(QStringLiteral(PLENWICK_SOURCE_DIR "/examples/pack/SBC/velmorin-sbc.template"), QString(),
                            base, &error)) {
            qFatal("cannot open the SBC example: %s", qPrintable(error));
        }
        SiteSheetDialog dialog(base, sheetPath, dir.filePath(QStringLiteral("sites")));
        dialog.show();
        qint64 longestWaitMs = 0;
        QElapsedTimer sinceTurn;
        QTimer turn;
        // A zero-interval timer fires on each pass of the event loop, so the gap between two
        // firings is how long the loop was kept busy.
        turn.setInterval(0);
        QObject::connect(&turn, &QTimer::timeout,
                         [&] { longestWaitMs = std::max(longestWaitMs, sinceTurn.restart()); });
        QElapsedTimer total;
        total.start();
        // sinceTurn starts just before the dialog does, so the first gap is measured from the
        // start too.
        sinceTurn.start();
        turn.start();
        dialog.start();
        while (!dialog.hasEnded()) {
            // Events are processed for at most 50 ms per call until the dialog reports that it has
            // ended.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        const double seconds = total.nsecsElapsed() / 1e9;
        // The timer stops only after the total is taken, so gaps up to the end still count.
        turn.stop();
        out << "sites dialog, " << Rows << " rows of the SBC example: " << QString::number(seconds, 'f', 2)
            << " s, the window waited at most " << longestWaitMs << " ms for its turn (" << dialog.summary() << ")"
            << Qt::endl;
    }
    return 0;
}
