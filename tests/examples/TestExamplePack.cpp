/*
 * Checks the example template pack end to end. Each test renders an example template through
 * RenderJob, either with its defaults or with name=value answers, then checks the rendered lines,
 * the number of pages visited, and the file and API types. The helpers in the anonymous namespace
 * fold every non-rendered run status into one error string, so a test first checks that the string
 * is empty and only then compares output. Other tests check the pack's customisation files, check
 * that the zip archive mirrors the pack folder byte for byte, and check that a pack extracted with
 * TemplatePack still renders.
 */
#include "TestIsolation.h"
#include "app/WizardState.h"
#include "device/ConfigIdentity.h"
#include "engine/TemplateEngine.h"
#include "pack/TemplatePack.h"
#include "review/RenderJob.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <quazip.h>
#include <quazipfile.h>

namespace {
    // One run of an example the way the wizard does it: the questionnaire from the UI file with
    // its defaults (and the given answers changed), Next on every page, then the engine.
    struct Rendered
    {
        QString error; // empty when the questionnaire could be walked to the review page
        // Copied from the walk whatever the status, so it is also filled when the run stopped
        // early; it stays empty only when the job could not be opened.
        QList<int> visitedPageIds;
        // Set only for a Rendered status; otherwise it stays default-constructed and error says
        // why.
        RenderResult result;
    };

    // PLENWICK_EXAMPLES_DIR is a string literal macro joined with "/" at compile time, so
    // "SBC/velmorin-sbc.template" becomes the examples folder followed by
    // "/SBC/velmorin-sbc.template".
    QString examplePath(const QString& relative)
    {
        return QStringLiteral(PLENWICK_EXAMPLES_DIR "/") + relative;
    }

    Rendered renderTemplate(const QString& templatePath, const QStringList& answers = {})
    {
        Rendered rendered;
        // If the template cannot be opened, the job's error text is returned and no walk is
        // attempted.
        const RenderJob job = RenderJob::open(templatePath);
        if (!job.isOpen()) {
            rendered.error = job.errorText();
            return rendered;
        }
        RenderJob::Answers values;
        // Each answer is split at its first '=': section 0 is the field name and section 1 onward
        // is the value, so "TRUNK1_PROXY=sip.carrier.example:5080" keeps the colon and port, and
        // "ACCESS_CODE_STRING=" gives an empty value.
        for (const QString& answer : answers) {
            values.append({answer.section(QLatin1Char('='), 0, 0), answer.section(QLatin1Char('='), 1)});
        }
        // A fresh WizardState for every call keeps answers from one data row out of the next.
        WizardState state;
        const RenderJob::Run run = job.run(state, values);
        rendered.visitedPageIds = run.walk.visitedPageIds;
        // The four non-rendered statuses map onto two messages: UnknownField and ValueNotOffered
        // name the answer that no field took, while Refused and Stuck name the page where the walk
        // stopped and its problems.
        switch (run.status) {
        case RenderJob::Run::Status::Rendered:
            rendered.result = run.result;
            break;
        case RenderJob::Run::Status::UnknownField:
        case RenderJob::Run::Status::ValueNotOffered:
            // A single multi-argument arg call fills %1 with the answer name and %2 with its
            // value.
            rendered.error = QStringLiteral("no field took %1=%2").arg(run.answerName, run.answerValue);
            break;
        case RenderJob::Run::Status::Refused:
        case RenderJob::Run::Status::Stuck:
            // The chained arg calls fill %1 with the stopped page id first and then %2 with the
            // problems joined by "; ".
            rendered.error = QStringLiteral("stopped on page %1: %2")
                                 .arg(run.walk.stoppedPageId)
                                 .arg(run.problems().join(QStringLiteral("; ")));
            break;
        }
        return rendered;
    }

    Rendered renderExample(const QString& templateRelative, const QStringList& answers = {})
    {
        return renderTemplate(examplePath(templateRelative), answers);
    }

    // Lists the expected lines that are not whole elements of output, compared exactly, so leading
    // indentation counts. An empty result means every line was found, and the newline-joined text
    // serves as the QVERIFY2 failure message.
    QString missingLines(const QStringList& output, const QStringList& expected)
    {
        QStringList missing;
        for (const QString& line : expected) {
            if (!output.contains(line)) {
                missing.append(line);
            }
        }
        return missing.join(QLatin1Char('\n'));
    }

    // The mirror of missingLines: lists the unwanted lines that do appear in output, and an empty
    // result means none of them was found.
    QString presentLines(const QStringList& output, const QStringList& unwanted)
    {
        QStringList present;
        for (const QString& line : unwanted) {
            if (output.contains(line)) {
                present.append(line);
            }
        }
        return present.join(QLatin1Char('\n'));
    }

    // Width and height from a PNG's header chunk.
    QSize pngSize(const QString& path)
    {
        QFile file(path);
        // A null QSize is returned on any failure, so the caller's comparison with the expected
        // size fails.
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        // 24 bytes cover the 8-byte PNG signature, the 4-byte chunk length, the 4-byte "IHDR" type
        // at offset 12, and the width and height at offsets 16 and 20.
        const QByteArray head = file.read(24);
        if (head.size() < 24 || !head.startsWith("\x89PNG\r\n\x1a\n") || head.mid(12, 4) != "IHDR") {
            return {};
        }
        // Each byte is cast to quint8 before shifting so a signed char does not sign-extend; the
        // bytes 00 00 00 96 read as 150.
        auto be32 = [&head](int at) {
            return (static_cast<quint8>(head[at]) << 24) | (static_cast<quint8>(head[at + 1]) << 16)
                | (static_cast<quint8>(head[at + 2]) << 8) | static_cast<quint8>(head[at + 3]);
        };
        return QSize(be32(16), be32(20));
    }
} // namespace

// Qt Test runs the private slots in declaration order. Each slot with a matching _data slot runs
// once per row that the _data slot adds.
class TestExamplePack : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before any test, so TestIsolation::isolate takes effect for every test in the
    // class.
    void initTestCase();

    void defaultsRenderCleanly_data();
    void defaultsRenderCleanly();
    void sbcDefaults();
    void sbcAnswers_data();
    void sbcAnswers();
    void sbcHeaderIdentifiesDevice_data();
    void sbcHeaderIdentifiesDevice();
    void routerAnswers_data();
    void routerAnswers();
    void gatewayPairWritesTwoFiles_data();
    void gatewayPairWritesTwoFiles();
    void customisationFiles_data();
    void customisationFiles();
    void packZipHoldsThePackFolder();
    void unpackedPackRenders();
};

void TestExamplePack::initTestCase()
{
    TestIsolation::isolate();
}

// One row per example template: its path below the examples folder, the number of pages the
// default walk visits, and the expected file and API types.
void TestExamplePack::defaultsRenderCleanly_data()
{
    QTest::addColumn<QString>("templatePath");
    QTest::addColumn<int>("visitedPages");
    QTest::addColumn<FileType>("fileType");
    QTest::addColumn<ApiType>("apiType");

    // The SBC's "Second Carrier" page is skipped while its switch stays at the default No.
    QTest::newRow("sbc") << "SBC/velmorin-sbc.template" << 4 << FileType::Ini << ApiType::Web;
    // The router and the gateway pair are also walked with every answer left at its default.
    QTest::newRow("router") << "Router/velmorin-router.template" << 4 << FileType::Cli << ApiType::Rest;
    QTest::newRow("gateway pair") << "Gateway/velmorin-gw-pair.template" << 3 << FileType::Ini << ApiType::SeveralFiles;
}

void TestExamplePack::defaultsRenderCleanly()
{
    QFETCH(QString, templatePath);
    QFETCH(int, visitedPages);
    QFETCH(FileType, fileType);
    QFETCH(ApiType, apiType);

    // With no answers given, the walk takes every default, and any status other than Rendered
    // shows up as a non-empty error.
    const Rendered rendered = renderExample(templatePath);
    QVERIFY2(rendered.error.isEmpty(), qPrintable(rendered.error));
    QCOMPARE(rendered.visitedPageIds.size(), visitedPages);
    QCOMPARE(rendered.result.fileType, fileType);
    QCOMPARE(rendered.result.apiType, apiType);
    QVERIFY(!rendered.result.outputLines.isEmpty());

    // Every tag the template uses is supplied, every expression evaluates, no directive leaks out.
    const QRegularExpression tagReference(QStringLiteral("%[A-Za-z0-9_]+%"));
    for (const QString& line : rendered.result.outputLines) {
        // Lines starting with ">>>" are spared only the tag check; the four checks that follow
        // still apply to them.
        const QString checked = line.startsWith(QLatin1String(">>>")) ? QString() : line;
        QVERIFY2(!tagReference.match(checked).hasMatch(), qPrintable(line));
        QVERIFY2(!line.contains(QLatin1String("{{{")), qPrintable(line));
        // A plain, case-sensitive substring test, so any output line containing the word "Error"
        // fails.
        QVERIFY2(!line.contains(QLatin1String("Error")), qPrintable(line));
        QVERIFY2(!line.trimmed().startsWith(QLatin1Char('#')), qPrintable(line));
        QVERIFY2(!line.startsWith(QLatin1String(";;")), qPrintable(line));
    }
}

void TestExamplePack::sbcDefaults()
{
    // Default answers only, with output lines compared whole against known values.
    const Rendered rendered = renderExample(QStringLiteral("SBC/velmorin-sbc.template"));
    QVERIFY2(rendered.error.isEmpty(), qPrintable(rendered.error));
    const QStringList& out = rendered.result.outputLines;

    const QStringList expected = {
        // header lines a device reads
        QStringLiteral(";Board Type: Corvane N1 SBC"),
        QStringLiteral(";HW Board Type: 79"),
        QStringLiteral(";Board Default Gateway: 0.0.0.0"),
        // the included syslog/NTP block, with its arithmetic
        QStringLiteral("SyslogServerIP = 10.20.0.50"),
        QStringLiteral("NTPServerUTCOffset = 0"),
        // prefix length and wildcard mask derived from the netmasks
        QStringLiteral("InterfaceTable 0 = 6, 10, 10.20.0.10, 24, 0.0.0.0, \"LAN\", 1, \"eth1\";"),
        QStringLiteral("InterfaceTable 1 = 5, 10, 203.0.113.10, 29, 203.0.113.9, \"WAN\", 1, \"eth2\";"),
        QStringLiteral("AccessList 0 = \"management from the LAN\", 10.20.0.10, 0.0.0.255, \"LAN\", \"any\", 0;"),
        // ports computed from the SIP port and the session count
        QStringLiteral("SIPInterface 0 = \"SI-PBX\", \"LAN\", 2, 5060, 5060, 5061, \"MR-LAN\";"),
        QStringLiteral("MediaRealm 0 = \"MR-LAN\", \"LAN\", 20000, 100, 20399;"),
        QStringLiteral("SBCMaxSessions = 100"),
        // the carrier chosen by its combo box value
        QStringLiteral("ProxyIp 10 = \"PS-Carrier1\", 0, \"sip1.ardent-telecom.example:5060\", 0;"),
        QStringLiteral("IPGroup 1 = 0, \"Carrier1\", \"PS-Carrier1\", \"MR-WAN\", \"+15550100\", 30, \"ardent\";"),
        // the access code's length from the _LEN tag
        QStringLiteral("IPOutboundManipulation 0 = \"Strip access code\", \"PBX\", \"9\", 1, \"\";"),
    };
    const QString missing = missingLines(out, expected);
    QVERIFY2(missing.isEmpty(), qPrintable(missing));

    // With defaults, the second carrier's proxy set is absent, only the default model's board type
    // line appears, and syslog stays enabled.
    const QStringList unwanted = {
        QStringLiteral("ProxySet 2 = \"PS-Carrier2\", \"SI-Carrier\", 60, 1;"),
        QStringLiteral(";HW Board Type: 81"),
        QStringLiteral(";HW Board Type: 82"),
        QStringLiteral("EnableSyslog = 0"),
    };
    const QString present = presentLines(out, unwanted);
    QVERIFY2(present.isEmpty(), qPrintable(present));
}

// Each row gives the answers that change the defaults, the expected page count, the lines that
// must appear and the lines that must not; an empty unwanted list skips the negative check.
void TestExamplePack::sbcAnswers_data()
{
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<int>("visitedPages");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("unwanted");

    // This is the only row that visits 5 pages, because USE_TRUNK2=1 brings in the page that the
    // defaults skip.
    QTest::newRow("second carrier shows its page and its blocks")
        << QStringList{QStringLiteral("USE_TRUNK2=1")} << 5
        << QStringList{QStringLiteral("ProxySet 2 = \"PS-Carrier2\", \"SI-Carrier\", 60, 1;"),
                       QStringLiteral("ProxyIp 20 = \"PS-Carrier2\", 0, \"trunk.bluefen-voice.example:5061\", 2;"),
                       QStringLiteral("IPGroup 2 = 0, \"Carrier2\", \"PS-Carrier2\", \"MR-WAN\", \"+15550100\", 10, "
                                      "\"bluefen\";"),
                       QStringLiteral("IP2IPRouting 1 = \"PBX to backup carrier\", \"PBX\", 0, \"Carrier2\", 1;")}
        << QStringList{};
    // Choosing the custom provider replaces the listed carrier's proxies with the typed one, so
    // the default second proxy entry, index 11, must disappear.
    QTest::newRow("other carrier uses the typed proxy and transport")
        << QStringList{QStringLiteral("TRUNK1_PROVIDER=custom"),
                       QStringLiteral("TRUNK1_PROXY=sip.carrier.example:5080"), QStringLiteral("TRUNK1_TRANSPORT=1")}
        << 4
        << QStringList{QStringLiteral("ProxyIp 10 = \"PS-Carrier1\", 0, \"sip.carrier.example:5080\", 1;"),
                       QStringLiteral("IPGroup 1 = 0, \"Carrier1\", \"PS-Carrier1\", \"MR-WAN\", \"+15550100\", 30, "
                                      "\"generic\";")}
        << QStringList{QStringLiteral("ProxyIp 11 = \"PS-Carrier1\", 1, \"sip2.ardent-telecom.example:5060\", 0;")};
    // 400 requested sessions are cut to 250 on this model with a NOTE line, and the WAN realm ends
    // at 20000 + 4 × 250 − 1 = 20999.
    QTest::newRow("N1 caps the session count")
        << QStringList{QStringLiteral("MAX_SESSIONS=400")} << 4
        << QStringList{QStringLiteral("SBCMaxSessions = 250"),
                       QStringLiteral("; NOTE: 400 sessions were requested, but the Corvane N1 SBC is limited to 250."),
                       QStringLiteral("MediaRealm 1 = \"MR-WAN\", \"WAN\", 20000, 250, 20999;")}
        << QStringList{};
    QTest::newRow("N2-X takes the full session count")
        << QStringList{QStringLiteral("SBC_MODEL=N2-X"), QStringLiteral("MAX_SESSIONS=400")} << 4
        << QStringList{QStringLiteral(";Board Type: Corvane N2-X SBC"), QStringLiteral(";HW Board Type: 82"),
                       QStringLiteral("SBCMaxSessions = 400"),
                       QStringLiteral("MediaRealm 0 = \"MR-LAN\", \"LAN\", 20000, 400, 21599;")}
        << QStringList{QStringLiteral("SBCMaxSessions = 250")};
    // "0" is a non-empty string, so this row checks that the access code is not treated as false.
    QTest::newRow("access code 0 is still stripped")
        << QStringList{QStringLiteral("ACCESS_CODE_STRING=0")} << 4
        << QStringList{QStringLiteral("IPOutboundManipulation 0 = \"Strip access code\", \"PBX\", \"0\", 1, \"\";")}
        << QStringList{};
    // An empty value removes the whole table, so even its section header must be absent.
    QTest::newRow("no access code, no manipulation table")
        << QStringList{QStringLiteral("ACCESS_CODE_STRING=")} << 4 << QStringList{}
        << QStringList{QStringLiteral("[ IPOutboundManipulation ]")};
    // -300 minutes becomes -18000, which is -300 × 60. VLAN 20 also changes the interface's VLAN
    // field and its name to "eth2.20".
    QTest::newRow("tagged WAN, syslog off, UTC-5")
        << QStringList{QStringLiteral("WAN_VLAN=20"), QStringLiteral("SYSLOG_ENABLE=0"),
                       QStringLiteral("UTC_OFFSET_MINUTES=-300")}
        << 4
        << QStringList{QStringLiteral("InterfaceTable 1 = 5, 10, 203.0.113.10, 29, 203.0.113.9, \"WAN\", 20, "
                                      "\"eth2.20\";"),
                       QStringLiteral("EnableSyslog = 0"), QStringLiteral("NTPServerUTCOffset = -18000")}
        << QStringList{QStringLiteral("SyslogServerIP = 10.20.0.50")};
    QTest::newRow("gateway written into header and LAN interface")
        << QStringList{QStringLiteral("LAN_GATEWAY=10.20.0.1"), QStringLiteral("LAN_NETMASK=255.255.254.0")} << 4
        << QStringList{QStringLiteral(";Board Default Gateway: 10.20.0.1"),
                       QStringLiteral("InterfaceTable 0 = 6, 10, 10.20.0.10, 23, 10.20.0.1, \"LAN\", 1, \"eth1\";"),
                       QStringLiteral("AccessList 0 = \"management from the LAN\", 10.20.0.10, 0.0.1.255, \"LAN\", "
                                      "\"any\", 0;")}
        << QStringList{};
}

void TestExamplePack::sbcAnswers()
{
    QFETCH(QStringList, answers);
    QFETCH(int, visitedPages);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, unwanted);

    const Rendered rendered = renderExample(QStringLiteral("SBC/velmorin-sbc.template"), answers);
    QVERIFY2(rendered.error.isEmpty(), qPrintable(rendered.error));
    // The page count is checked before the output, so a row whose answer shows or hides a page
    // fails here first.
    QCOMPARE(rendered.visitedPageIds.size(), visitedPages);
    const QString missing = missingLines(rendered.result.outputLines, expected);
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    const QString present = presentLines(rendered.result.outputLines, unwanted);
    QVERIFY2(present.isEmpty(), qPrintable(present));
}

// One row per SBC model answer.
void TestExamplePack::sbcHeaderIdentifiesDevice_data()
{
    QTest::addColumn<QString>("model");
    QTest::newRow("N1") << "N1";
    QTest::newRow("N2") << "N2";
    QTest::newRow("N2-X") << "N2-X";
}

// Whatever the model, softwareVersion and boardType must read the same version and board type from
// the header, even though the per-model board type lines differ.
void TestExamplePack::sbcHeaderIdentifiesDevice()
{
    QFETCH(QString, model);

    const Rendered rendered
        = renderExample(QStringLiteral("SBC/velmorin-sbc.template"), {QStringLiteral("SBC_MODEL=") + model});
    QVERIFY2(rendered.error.isEmpty(), qPrintable(rendered.error));
    // The ConfigIdentity functions are given the whole text, so the lines are joined with newlines
    // first.
    const QString text = rendered.result.outputLines.join(QLatin1Char('\n'));
    QCOMPARE(softwareVersion(text), QStringLiteral("7.4"));
    QCOMPARE(boardType(text), QStringLiteral("Corvane Software"));
}

void TestExamplePack::routerAnswers_data()
{
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("unwanted");

    QTest::newRow("defaults") << QStringList{}
                              << QStringList{QStringLiteral("    ip address 198.51.100.2 255.255.255.252"),
                                             QStringLiteral("    description \"office LAN 192.168.10.0/24\""),
                                             QStringLiteral(
                                                 "  access-list LAN-IN permit ip 192.168.10.0 0.0.0.255 any"),
                                             QStringLiteral("    network 192.168.10.0 24"),
                                             QStringLiteral("  ip route 0.0.0.0 0.0.0.0 198.51.100.1"),
                                             QStringLiteral("  port-forward udp 5060 192.168.10.20 5060"),
                                             QStringLiteral("  port-forward udp 10000-10031 192.168.10.20")}
                              << QStringList{QStringLiteral("    ip address dhcp"), QStringLiteral("  sip-alg enable"),
                                             QStringLiteral("  interface gigabitethernet 0/1")};
    QTest::newRow("DHCP WAN, no PBX, no DHCP server, K3, /20 LAN")
        << QStringList{QStringLiteral("WAN_MODE=dhcp"),     QStringLiteral("PBX_IP="),
                       QStringLiteral("DHCP_SERVER=0"),     QStringLiteral("ROUTER_MODEL=K3"),
                       QStringLiteral("LAN_IP=172.16.5.9"), QStringLiteral("LAN_NETMASK=255.255.240.0")}
        << QStringList{QStringLiteral("    ip address dhcp"), QStringLiteral("  interface gigabitethernet 0/1"),
                       QStringLiteral("    description \"office LAN 172.16.0.0/20\""),
                       QStringLiteral("  access-list LAN-IN permit ip 172.16.0.0 0.0.15.255 any"),
                       QStringLiteral("  sip-alg enable")}
        << QStringList{QStringLiteral("  ip route 0.0.0.0 0.0.0.0 198.51.100.1"),
                       QStringLiteral("  ip dhcp-server pool LAN"), QStringLiteral("  no sip-alg")};
}

// Each row must render as CLI text that passes isCliConfiguration and is wrapped between
// "configure system" and "exit".
void TestExamplePack::routerAnswers()
{
    QFETCH(QStringList, answers);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, unwanted);

    const Rendered rendered = renderExample(QStringLiteral("Router/velmorin-router.template"), answers);
    QVERIFY2(rendered.error.isEmpty(), qPrintable(rendered.error));
    QCOMPARE(rendered.result.fileType, FileType::Cli);
    QVERIFY(TemplateEngine::isCliConfiguration(rendered.result.outputLines));
    QCOMPARE(rendered.result.outputLines.constFirst(), QStringLiteral("configure system"));
    QCOMPARE(rendered.result.outputLines.constLast(), QStringLiteral("exit"));
    const QString missing = missingLines(rendered.result.outputLines, expected);
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    const QString present = presentLines(rendered.result.outputLines, unwanted);
    QVERIFY2(present.isEmpty(), qPrintable(present));
}

// Each row gives the answers, the two expected file names, the port count per gateway, and the
// first and last extension lines of the second file.
void TestExamplePack::gatewayPairWritesTwoFiles_data()
{
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QString>("firstName");
    QTest::addColumn<QString>("secondName");
    QTest::addColumn<int>("ports");
    QTest::addColumn<QString>("firstOfB");
    QTest::addColumn<QString>("lastOfB");

    QTest::newRow("defaults, 4 ports") << QStringList{} << "site-gw-a.ini"
                                       << "site-gw-b.ini" << 4 << "EndpointPhoneNumber 0 = 1, 204, \"gw-b port 1\";"
                                       << "EndpointPhoneNumber 3 = 4, 207, \"gw-b port 4\";";
    // The second gateway's extensions continue after the first gateway's: 3100 + 8 ports = 3108
    // for port 1, and 3108 + 7 = 3115 for port 8.
    QTest::newRow("8 ports, own names") << QStringList{QStringLiteral("FXS_PORTS=8"), QStringLiteral("GW1_NAME=north"),
                                                       QStringLiteral("GW2_NAME=south"),
                                                       QStringLiteral("EXT_BASE=3100")}
                                        << "site-north.ini"
                                        << "site-south.ini" << 8 << "EndpointPhoneNumber 0 = 1, 3108, \"south port 1\";"
                                        << "EndpointPhoneNumber 7 = 8, 3115, \"south port 8\";";
}

void TestExamplePack::gatewayPairWritesTwoFiles()
{
    QFETCH(QStringList, answers);
    QFETCH(QString, firstName);
    QFETCH(QString, secondName);
    QFETCH(int, ports);
    QFETCH(QString, firstOfB);
    QFETCH(QString, lastOfB);

    const Rendered rendered = renderExample(QStringLiteral("Gateway/velmorin-gw-pair.template"), answers);
    QVERIFY2(rendered.error.isEmpty(), qPrintable(rendered.error));
    QCOMPARE(rendered.result.apiType, ApiType::SeveralFiles);

    // Nothing precedes the first marker, so the chosen name itself gets no file.
    const QList<OutputFile> files
        = TemplateEngine::splitOutputFiles(rendered.result.outputLines, QStringLiteral("/cfg/site.ini"));
    // Exactly two files: one per gateway, and none for text before the first marker.
    QCOMPARE(files.size(), 2);
    QCOMPARE(files.at(0).path, QStringLiteral("/cfg/") + firstName);
    QCOMPARE(files.at(1).path, QStringLiteral("/cfg/") + secondName);

    for (const OutputFile& file : files) {
        // Each file must open with the header line.
        QCOMPARE(file.lines.constFirst(), QStringLiteral(";**************"));
        // K2 and K2P both belong to the K2 group; neither file claims routing.
        QCOMPARE(boardType(file.lines.join(QLatin1Char('\n'))), QStringLiteral("Corvane K2"));
        QCOMPARE(softwareVersion(file.lines.join(QLatin1Char('\n'))), QStringLiteral("7.2"));
        // the shared block is included into each file
        QVERIFY(file.lines.contains(QStringLiteral("NTPServerUTCOffset = 3600")));
        // Counts the EndpointPhoneNumber lines in each file, which must equal the port count, so
        // one file never holds both gateways' ports.
        QCOMPARE(file.lines.filter(QRegularExpression(QStringLiteral("^EndpointPhoneNumber \\d+ = "))).size(), ports);
        // No marker line is left in either file after the split.
        QVERIFY(!file.lines.join(QLatin1Char('\n')).contains(QLatin1String(">>>")));
    }
    // Each file carries its own board IP, so the two files really differ.
    QVERIFY(files.at(0).lines.contains(QStringLiteral(";Board IP Address: 10.30.0.11")));
    QVERIFY(files.at(1).lines.contains(QStringLiteral(";Board IP Address: 10.30.0.12")));
    // On failure the whole second file is printed to show which extensions were written.
    QVERIFY2(files.at(1).lines.contains(firstOfB), qPrintable(files.at(1).lines.join(QLatin1Char('\n'))));
    QVERIFY(files.at(1).lines.contains(lastOfB));
}

void TestExamplePack::customisationFiles_data()
{
    QTest::addColumn<QString>("name");
    // A default QSize is invalid, which the test reads as a text file.
    QTest::addColumn<QSize>("size"); // null for the text files

    QTest::newRow("logo") << "logo.png" << QSize(150, 40);
    QTest::newRow("welcome") << "welcome.png" << QSize(130, 430);
    QTest::newRow("intro") << "intro.txt" << QSize();
    QTest::newRow("version") << "version.txt" << QSize();
    QTest::newRow("support") << "support.txt" << QSize();
}

void TestExamplePack::customisationFiles()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);

    const QString path = examplePath(name);
    // The file must exist before its content is checked.
    QVERIFY2(QFileInfo(path).isFile(), qPrintable(path));
    if (size.isValid()) {
        // Images are checked by their PNG header size, not by decoding them.
        QCOMPARE(pngSize(path), size);
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        // A text file passes only if something other than whitespace is left after trimming.
        QVERIFY(!file.readAll().trimmed().isEmpty());
    }
}

void TestExamplePack::packZipHoldsThePackFolder()
{
    // Every file of the pack folder is in the archive under its relative name, with its content;
    // there are no folder entries and nothing else.
    QMap<QString, QByteArray> expected;
    // Builds the expected map from a recursive walk of the pack folder, keyed by path relative to
    // that folder.
    const QDir packDir(QStringLiteral(PLENWICK_EXAMPLES_DIR));
    QDirIterator it(packDir.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        expected.insert(packDir.relativeFilePath(file.fileName()), file.readAll());
    }
    // Makes sure the walk found the pack, so an empty or wrong folder cannot pass by matching an
    // empty archive.
    QVERIFY(expected.contains(QStringLiteral("SBC/velmorin-sbc.template")));

    QuaZip zip(QStringLiteral(PLENWICK_EXAMPLES_ZIP));
    // PLENWICK_EXAMPLES_ZIP is a string literal, so it can be the failure message directly.
    QVERIFY2(zip.open(QuaZip::mdUnzip), PLENWICK_EXAMPLES_ZIP);
    QMap<QString, QByteArray> actual;
    for (const QString& entry : zip.getFileNameList()) {
        // Entries ending in '/' are folder entries, which the archive must not have.
        QVERIFY2(!entry.endsWith(QLatin1Char('/')), qPrintable(entry));
        // Entries must be relative and free of "..", so extracting them stays inside the target
        // folder.
        QVERIFY2(!QDir::isAbsolutePath(entry) && !entry.contains(QLatin1String("..")), qPrintable(entry));
        QVERIFY(zip.setCurrentFile(entry));
        QuaZipFile file(&zip);
        QVERIFY(file.open(QIODevice::ReadOnly));
        actual.insert(entry, file.readAll());
        file.close();
    }
    // QMap keys are sorted, so this compares the two sets of names without regard to archive
    // order: nothing extra and nothing missing.
    QCOMPARE(actual.keys(), expected.keys());
    for (auto entry = expected.cbegin(); entry != expected.cend(); ++entry) {
        // Content must match byte for byte, reporting the first entry that differs.
        QVERIFY2(actual.value(entry.key()) == entry.value(), qPrintable(entry.key()));
    }
}

void TestExamplePack::unpackedPackRenders()
{
    // Unpacked the way the introduction page does it, the templates still find their UI files,
    // their picture and the shared block one folder up.
    QTemporaryDir root;
    // The temporary folder is removed when root goes out of scope at the end of the test.
    QVERIFY(root.isValid());
    const QString packFolder = root.filePath(QStringLiteral("templatesPack"));
    // Extracts into a subfolder that does not exist yet, and only the Extracted result is
    // accepted.
    QCOMPARE(TemplatePack::extract(QStringLiteral(PLENWICK_EXAMPLES_ZIP), packFolder).result,
             TemplatePack::Result::Extracted);
    // The SBC picture and the top-level logo must land where the templates expect them.
    QVERIFY(QFileInfo(packFolder + QStringLiteral("/SBC/sbc-topology.png")).isFile());
    QVERIFY(QFileInfo(packFolder + QStringLiteral("/logo.png")).isFile());

    // The full path into the extracted copy is passed straight to renderTemplate, bypassing the
    // examples folder.
    const Rendered rendered = renderTemplate(packFolder + QStringLiteral("/SBC/velmorin-sbc.template"));
    QVERIFY2(rendered.error.isEmpty(), qPrintable(rendered.error));
    // This line comes from the included syslog block, so its presence shows the include one folder
    // up was resolved.
    QVERIFY(rendered.result.outputLines.contains(QStringLiteral("SyslogServerIP = 10.20.0.50")));
    // The include directive is also checked not to have left its lookup error text in the output.
    QVERIFY(!rendered.result.outputLines.join(QLatin1Char('\n')).contains(QLatin1String("couldn't find #include")));
}

// Runs the tests with a QCoreApplication rather than a GUI application.
QTEST_GUILESS_MAIN(TestExamplePack)
#include "TestExamplePack.moc"
