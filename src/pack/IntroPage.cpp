#include "pack/IntroPage.h"

#include "app/WizardState.h"
#include "pack/SettingsDialog.h"
#include "pack/TemplatePack.h"
#include "pack/TemplatePackDownload.h"
#include "pack/TemplatePackPaths.h"
#include "pack/UpdateInfo.h"
#include "pack/UpdateServer.h"
#include "pack/Upgrade.h"

#include <QAuthenticator>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QTextStream>
#include <QVBoxLayout>
#include <QWizard>

IntroPage::IntroPage(WizardState& state, QWidget* parent)
    : QWizardPage(parent)
{
    setTitle(tr("Introduction"));

    introLabel = new QLabel(this);
    introLabel->setObjectName(QStringLiteral("introLabel"));
    introLabel->setTextFormat(Qt::RichText);
    introLabel->setWordWrap(true);
    versionLabel = new QLabel(this);
    versionLabel->setObjectName(QStringLiteral("versionLabel"));
    versionLabel->setTextFormat(Qt::RichText);
    versionLabel->setWordWrap(true);

    applyCustomization();

    updateLabel = new QLabel(this);
    updateLabel->setObjectName(QStringLiteral("updateLabel"));
    packLabel = new QLabel(this);
    packLabel->setObjectName(QStringLiteral("packLabel"));
    for (QLabel* label : {updateLabel, packLabel}) {
        label->setWordWrap(true);
        QPalette palette = label->palette();
        palette.setColor(QPalette::Text, Qt::darkBlue);
        label->setPalette(palette);
    }
    packProgress = new QProgressBar(this);
    packProgress->setObjectName(QStringLiteral("packProgress"));
    packProgress->setRange(0, 100);
    packProgress->setValue(0);
    packProgress->setVisible(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(introLabel);
    layout->addWidget(versionLabel);
    layout->addWidget(updateLabel);
    layout->addWidget(packLabel);
    layout->addWidget(packProgress);

    packDownload = new TemplatePackDownload(this);
    connect(packDownload, &TemplatePackDownload::progress, this, &IntroPage::downloadTemplateProgress);
    connect(packDownload, &TemplatePackDownload::finished, this, &IntroPage::downloadTemplateFinished);

    if (state.shouldCheckForUpdates()) {
        startUpdateCheck();
    }

    downloadTemplatesPack();
}

bool IntroPage::isComplete() const
{
    return ready;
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
    return QStringLiteral("version: %1.%2%3 (Jul  9 2019)")
        .arg(QString::number(UpdateInfo::InstalledMajor), QString::number(UpdateInfo::InstalledMinor), QString());
}

QString IntroPage::defaultSupportLine()
{
    return QStringLiteral("support: support@velmorin.com");
}

void IntroPage::applyCustomization()
{
    const QString folder = TemplatePackPaths::packFolder();

    emit packLookChanged();

    const QString welcome = folder + QStringLiteral("/welcome.png");
    setPixmap(QWizard::WatermarkPixmap,
              QPixmap(QFile::exists(welcome) ? welcome : QStringLiteral(":/images/welcome.png")));

    const QString intro = folder + QStringLiteral("/intro.txt");
    if (QFile::exists(intro)) {
        introLabel->setText(readCustomText(intro) + QStringLiteral(" <br /><br /> "));
    } else {
        introLabel->setText(defaultWelcomeText());
    }

    const QString versionFile = folder + QStringLiteral("/version.txt");
    const QString supportFile = folder + QStringLiteral("/support.txt");
    const QString version = QFile::exists(versionFile) ? readCustomText(versionFile) : defaultVersionLine();
    const QString support = QFile::exists(supportFile) ? readCustomText(supportFile) : defaultSupportLine();
    versionLabel->setText(QStringLiteral("<i>") + version + QStringLiteral("<br />") + support
                          + QStringLiteral("<br /><br /><br /><br /></i>"));
}

QString IntroPage::readCustomText(const QString& path)
{
    QString result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return result;
    }
    QTextStream in(&file);
    QString line;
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
    updateLabel->setText(QStringLiteral("<i>Checking for updates...</i>"));
    const QUrl url = UpdateServer::versionInfoUrl();
    if (!UpdateServer::isTrusted(url)) {
        updateLabel->clear();
        return;
    }
    infoManager = new QNetworkAccessManager(this);
    infoReply = infoManager->get(QNetworkRequest(url));
    connect(infoReply, &QNetworkReply::finished, this, &IntroPage::downloadInfoFinished);
}

void IntroPage::downloadInfoFinished()
{
    QNetworkReply* reply = infoReply;
    if (!reply) {
        return;
    }
    infoReply = nullptr;
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        updateLabel->clear();
        return;
    }
    const UpdateInfo info = UpdateInfo::parse(reply->readAll());
    // A version file without a digest is still offered; the installer it leads to is never started.
    if (!info.isNewer()) {
        updateLabel->clear();
        return;
    }
    updateLabel->setText(QStringLiteral("<i>New version v%1.%2 is available!</i>")
                             .arg(QString::number(info.major), QString::number(info.minor)));
    // The offer runs modally; the page may be gone when it returns.
    QPointer<IntroPage> self(this);
    Upgrade::offerUpdate(info.major, info.minor, wizard(), info.sha256);
    if (self) {
        updateLabel->clear();
    }
}

void IntroPage::downloadTemplatesPack()
{
    const int mode = SettingsDialog::templateMode();
    if (mode != 2 && packDownload->isRunning()) {
        // The source has changed: a pack still arriving from the old URL must not replace the new choice.
        packDownload->cancel();
        packProgress->setVisible(false);
        packLabel->clear();
        ready = true;
        emit completeChanged();
    }
    if (mode == 1) {
        const QString path = SettingsDialog::templatePackPath();
        if (path.isEmpty()) {
            return;
        }
        packLabel->setText(QStringLiteral("<i>Copying local template pack...</i>"));
        if (QFile::exists(path) && !extractTemplatesPack(path)) {
            return;
        }
        packLabel->clear();
        return;
    }
    if (mode == 2) {
        const QString url = SettingsDialog::templateUrl();
        if (url.isEmpty()) {
            return;
        }
        QNetworkAccessManager* previous = packManager;
        packLabel->setText(QStringLiteral("<i>Downloading latest template pack...</i>"));
        ready = false;
        emit completeChanged();
        packProgress->setRange(0, 0);
        packProgress->setVisible(true);

        // A fresh manager per download so no credentials are remembered from an earlier one.
        packManager = new QNetworkAccessManager(this);
        connect(packManager, &QNetworkAccessManager::authenticationRequired, this, &IntroPage::authenticate);
        packDownload->start(packManager, QUrl(url.trimmed(), QUrl::TolerantMode));
        if (previous) {
            previous->deleteLater();
        }
    }
}

void IntroPage::downloadTemplateProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    if (bytesTotal > 0) {
        packProgress->setRange(0, 100);
        packProgress->setValue(static_cast<int>(bytesReceived * 100 / bytesTotal));
    } else {
        packProgress->setRange(0, 0);
    }
}

void IntroPage::downloadTemplateFinished()
{
    packProgress->setVisible(false);
    if (!packDownload->succeeded()) {
        packLabel->setText(QStringLiteral("<i>Failed to download template pack</i>"));
        ready = true;
        emit completeChanged();
        return;
    }
    const QString zipPath = QDir(TemplatePackPaths::dataFolder()).absoluteFilePath(QStringLiteral("templates.zip"));
    // A pack that cannot be stored is still tried from whatever the path holds.
    TemplatePack::saveArchive(packDownload->takeData(), zipPath);
    if (extractTemplatesPack(zipPath)) {
        packLabel->clear();
    }
    ready = true;
    emit completeChanged();
}

void IntroPage::authenticate(QNetworkReply* reply, QAuthenticator* auth)
{
    Q_UNUSED(reply)
    auth->setUser(SettingsDialog::templateAuthUsername());
    auth->setPassword(SettingsDialog::templateAuthPassword());
}

bool IntroPage::extractTemplatesPack(const QString& zipPath)
{
    const TemplatePack::Result result = TemplatePack::extract(zipPath, TemplatePackPaths::packFolder(), [this]() {
        packLabel->setText(QStringLiteral("<i>Extracting templates pack...</i>"));
    });
    switch (result) {
    case TemplatePack::Result::Extracted:
        applyCustomization();
        return true;
    case TemplatePack::Result::OpenFailed:
        packLabel->setText(QStringLiteral("<i>Failed to open template pack</i>"));
        return false;
    case TemplatePack::Result::ExtractFailed:
        packLabel->setText(QStringLiteral("<i>Failed to extract template pack</i>"));
        return false;
    }
    return false;
}
