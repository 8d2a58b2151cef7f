/*
 * Builds the wizard's first page and keeps it current. Welcome, version and support text come from
 * files in the template pack folder or from built-in defaults. start() runs the update check at
 * most once per page and a pack refresh on every call. The refresher's step, progress and finished
 * signals drive the pack label, the progress bar and the ready flag that isComplete() returns, so
 * the wizard cannot move on while a download runs.
 */
#include "pack/IntroPage.h"

#include "app/Prompts.h"
#include "app/WizardState.h"
#include "pack/TemplatePackPaths.h"
#include "pack/UpdateChecker.h"
#include "pack/UpdateInfo.h"
#include "pack/Upgrade.h"

#include <QFile>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QTextStream>
#include <QVBoxLayout>
#include <QWizard>

IntroPage::IntroPage(WizardState& state, QWidget* parent)
    : QWizardPage(parent)
    , m_state(state)
{
    setTitle(tr("Introduction"));

    m_introLabel = new QLabel(this);
    m_introLabel->setObjectName(QStringLiteral("introLabel"));
    m_introLabel->setTextFormat(Qt::RichText);
    m_introLabel->setWordWrap(true);
    m_versionLabel = new QLabel(this);
    m_versionLabel->setObjectName(QStringLiteral("versionLabel"));
    m_versionLabel->setTextFormat(Qt::RichText);
    m_versionLabel->setWordWrap(true);

    // This runs before the update and pack labels exist, because it touches only the intro and
    // version labels. The packLookChanged it emits here reaches no receiver, since nothing can
    // connect before the constructor returns.
    applyCustomization();

    m_updateLabel = new QLabel(this);
    m_updateLabel->setObjectName(QStringLiteral("updateLabel"));
    m_packLabel = new QLabel(this);
    m_packLabel->setObjectName(QStringLiteral("packLabel"));
    for (QLabel* label : {m_updateLabel, m_packLabel}) {
        label->setWordWrap(true);
        QPalette palette = label->palette();
        palette.setColor(QPalette::Text, Qt::darkBlue);
        label->setPalette(palette);
    }
    m_packProgress = new QProgressBar(this);
    m_packProgress->setObjectName(QStringLiteral("packProgress"));
    m_packProgress->setRange(0, 100);
    m_packProgress->setValue(0);
    m_packProgress->setVisible(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_introLabel);
    layout->addWidget(m_versionLabel);
    layout->addWidget(m_updateLabel);
    layout->addWidget(m_packLabel);
    layout->addWidget(m_packProgress);

    m_refresher = new TemplatePackRefresher(this);
    connect(m_refresher, &TemplatePackRefresher::stepStarted, this, &IntroPage::showPackStep);
    connect(m_refresher, &TemplatePackRefresher::progress, this, &IntroPage::showPackProgress);
    connect(m_refresher, &TemplatePackRefresher::finished, this, &IntroPage::showPackResult);
}

IntroPage::~IntroPage() = default;

void IntroPage::start(const QUrl& updateBaseUrl)
{
    m_updateBaseUrl = updateBaseUrl;
    // m_updateChecker is set by the first check and never cleared, so repeated start() calls check
    // once at most. The pack refresh below runs on every call.
    if (!m_updateChecker && m_state.shouldCheckForUpdates()) {
        startUpdateCheck();
    }

    downloadTemplatesPack();
}

bool IntroPage::isComplete() const
{
    return m_ready;
}

QString IntroPage::defaultWelcomeText()
{
    return tr("Plenwick simplifies deployment of Velmorin equipment by creating specific device configuration from "
              "the generic template. <br /><br /> You will start by loading a template file. Afterwards you will be "
              "prompted to fill a short questionnaire. Based on your answers the wizard will create a configuration "
              "file that may be loaded to the device.<br /><br /><br />");
}

QString IntroPage::defaultVersionLine()
{
    // The third argument is an empty suffix: with major 3 and minor 7 the number part reads "3.7".
    return tr("version: %1.%2%3 (Jul  9 2019)")
        .arg(QString::number(UpdateInfo::InstalledMajor), QString::number(UpdateInfo::InstalledMinor), QString());
}

QString IntroPage::defaultSupportLine()
{
    return tr("support: support@velmorin.com");
}

void IntroPage::applyCustomization()
{
    const QString folder = TemplatePackPaths::packFolder();

    // Emitted first, on every call, whether or not any customisation file exists.
    emit packLookChanged();

    const QString welcome = folder + QStringLiteral("/welcome.png");
    setPixmap(QWizard::WatermarkPixmap,
              QPixmap(QFile::exists(welcome) ? welcome : QStringLiteral(":/images/welcome.png")));

    const QString intro = folder + QStringLiteral("/intro.txt");
    if (QFile::exists(intro)) {
        m_introLabel->setText(readCustomText(intro) + QStringLiteral(" <br /><br /> "));
    } else {
        m_introLabel->setText(defaultWelcomeText());
    }

    const QString versionFile = folder + QStringLiteral("/version.txt");
    const QString supportFile = folder + QStringLiteral("/support.txt");
    const QString version = QFile::exists(versionFile) ? readCustomText(versionFile) : defaultVersionLine();
    const QString support = QFile::exists(supportFile) ? readCustomText(supportFile) : defaultSupportLine();
    // Version and support fall back on their defaults one by one, so a pack may supply just one of
    // the two files.
    m_versionLabel->setText(QStringLiteral("<i>") + version + QStringLiteral("<br />") + support
                            + QStringLiteral("<br /><br /><br /><br /></i>"));
}

QString IntroPage::readCustomText(const QString& path)
{
    QString result;
    QFile file(path);
    // An unreadable file yields an empty string, not the default text, because the caller chose
    // the file over the default by its existence alone.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return result;
    }
    QTextStream in(&file);
    QString line;
    // Lines arrive without their line ends. For example, the lines "A", "B", "", "C" give "A B
    // <br /><br /> C ": adjacent lines join with a space and a blank line becomes a paragraph
    // break.
    while (in.readLineInto(&line)) {
        if (line.trimmed().isEmpty()) {
            result += QStringLiteral(" <br /><br /> ");
        } else {
            result += line + QLatin1Char(' ');
        }
    }
    return result;
}

void IntroPage::startUpdateCheck()
{
    m_updateLabel->setText(tr("<i>Checking for updates...</i>"));
    m_infoManager = new QNetworkAccessManager(this);
    m_updateChecker = new UpdateChecker(m_infoManager, m_updateBaseUrl, this);
    // Queued: the offer runs modally, and the checker must be done with its reply before that.
    connect(m_updateChecker, &UpdateChecker::finished, this, &IntroPage::showUpdateInfo, Qt::QueuedConnection);
    m_updateChecker->check();
}

void IntroPage::showUpdateInfo(const UpdateInfo& info)
{
    // A version file without a digest is still offered; the installer it leads to is never started.
    if (!info.isNewer()) {
        m_updateLabel->clear();
        return;
    }
    m_updateLabel->setText(
        tr("<i>New version v%1.%2 is available!</i>").arg(QString::number(info.major), QString::number(info.minor)));
    // The offer runs modally; the page may be gone when it returns.
    QPointer<IntroPage> self(this);
    Upgrade::offerUpdate(info.major, info.minor, m_updateBaseUrl, wizard(), info.sha256);
    // The QPointer turns null if the page was deleted during the offer, so the label is touched
    // only while it still exists.
    if (self) {
        m_updateLabel->clear();
    }
}

void IntroPage::downloadTemplatesPack()
{
    // An automatic refresh clears the flag, so its failure shows only in the label. The user's
    // refresh sets it, so a failure also gets a message box.
    m_packAsked = false;
    m_refresher->refresh();
}

void IntroPage::downloadTemplatesPackAsked()
{
    m_packAsked = true;
    m_refresher->refresh();
}

void IntroPage::showPackStep(TemplatePackRefresher::Step step)
{
    switch (step) {
    case TemplatePackRefresher::Step::Copying:
        m_packLabel->setText(tr("<i>Copying local template pack...</i>"));
        break;
    case TemplatePackRefresher::Step::Downloading:
        m_packLabel->setText(tr("<i>Downloading latest template pack...</i>"));
        setReady(false);
        // A range of 0 to 0 shows a busy indicator until a progress report with a known total
        // arrives.
        m_packProgress->setRange(0, 0);
        m_packProgress->setVisible(true);
        break;
    case TemplatePackRefresher::Step::Extracting:
        m_packLabel->setText(tr("<i>Extracting templates pack...</i>"));
        break;
    }
}

void IntroPage::showPackProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    if (bytesTotal > 0) {
        m_packProgress->setRange(0, 100);
        // This is a percentage of a known total: 512 of 2048 bytes gives 25, with the product
        // formed in qint64 before the division. A total of zero or less means unknown and switches
        // back to the busy indicator.
        m_packProgress->setValue(static_cast<int>(bytesReceived * 100 / bytesTotal));
    } else {
        m_packProgress->setRange(0, 0);
    }
}

void IntroPage::showPackResult(const TemplatePackRefresher::Result& result)
{
    m_packProgress->setVisible(false);
    QString toolTip;
    // details take precedence, and the skipped-entry count shows only without them. An empty tool
    // tip clears the one left by an earlier result.
    if (!result.details.isEmpty()) {
        // Rich text around escaped words: a server's reason phrase is shown, never interpreted.
        toolTip
            = QStringLiteral("<p style=\"white-space:pre\">") + result.details.toHtmlEscaped() + QStringLiteral("</p>");
    } else if (result.skippedEntries > 0) {
        toolTip = tr("Entries of the template pack that could not be extracted: %1").arg(result.skippedEntries);
    }
    m_packLabel->setToolTip(toolTip);
    QString failure;
    switch (result.outcome) {
    case TemplatePackRefresher::Outcome::Updated:
        // Only an updated pack re-reads the customisation files, since only then can their content
        // have changed.
        applyCustomization();
        m_packLabel->clear();
        break;
    case TemplatePackRefresher::Outcome::Unchanged:
    case TemplatePackRefresher::Outcome::Cancelled:
        m_packLabel->clear();
        break;
    case TemplatePackRefresher::Outcome::DownloadFailed:
        failure = tr("Failed to download template pack");
        break;
    case TemplatePackRefresher::Outcome::OpenFailed:
        failure = tr("Failed to open template pack");
        break;
    case TemplatePackRefresher::Outcome::ExtractFailed:
        failure = tr("Failed to extract template pack");
        break;
    }
    if (!failure.isEmpty()) {
        m_packLabel->setText(QStringLiteral("<i>") + failure + QStringLiteral("</i>"));
    }
    // Whatever the outcome, the page becomes ready again. The check avoids an extra
    // completeChanged when it already was ready.
    if (!m_ready) {
        setReady(true);
    }
    // A Cancelled result leaves the flag set, so it carries over to the next result. Any other
    // result consumes it, and only a failure shows the warning with its details.
    if (m_packAsked && result.outcome != TemplatePackRefresher::Outcome::Cancelled) {
        m_packAsked = false;
        if (!failure.isEmpty()) {
            Prompts::warning(this, tr("Warning"), failure, result.details);
        }
    }
}

void IntroPage::setReady(bool ready)
{
    // completeChanged makes the wizard ask isComplete() again and enable or disable its Next
    // button.
    m_ready = ready;
    emit completeChanged();
}
