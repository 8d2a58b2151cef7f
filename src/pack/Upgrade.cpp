/*
 * A modal dialog that downloads the installer into the download folder, verifies it against the
 * expected SHA-256 and launches it. offerUpdate() asks the user first and then builds the dialog,
 * starts the download and runs it. The dialog's own network manager and FileDownload feed
 * downloadProgress() and downloadFinished(), and a verified file goes on to runInstaller(). Every
 * failure is shown on the error label while the dialog stays open for Cancel.
 */
#include "pack/Upgrade.h"

#include "app/Prompts.h"
#include "pack/FileDownload.h"
#include "pack/InstallerLauncher.h"
#include "pack/UpdateInfo.h"
#include "pack/UpdateServer.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QProgressBar>

Upgrade::Upgrade(const QUrl& updateBaseUrl, const QByteArray& sha256, QWidget* parent)
    : QDialog(parent)
    , m_updateBaseUrl(updateBaseUrl)
    , m_expectedSha256(sha256)
{
    setWindowTitle(tr("Update"));

    m_statusLabel = new QLabel(tr("Downloading new version"), this);
    m_statusLabel->setObjectName(QStringLiteral("statusLabel"));
    m_errorLabel = new QLabel(this);
    m_errorLabel->setObjectName(QStringLiteral("errorLabel"));
    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    m_progressBar->setRange(0, 100);
    m_progressBar->setValue(0);
    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QGridLayout(this);
    layout->addWidget(m_statusLabel, 0, 0, 1, 2);
    layout->addWidget(m_progressBar, 1, 0, 1, 2);
    layout->addWidget(m_errorLabel, 2, 0, 1, 2);
    layout->addWidget(m_buttonBox, 3, 1);
    layout->setColumnMinimumWidth(1, 200);

    // The dialog owns its network manager, so the download does not depend on any manager
    // elsewhere in the program.
    m_downloadManager = new QNetworkAccessManager(this);
    m_download = new FileDownload(this);
    connect(m_download, &FileDownload::progress, this, &Upgrade::downloadProgress);
    connect(m_download, &FileDownload::finished, this, &Upgrade::downloadFinished);
}

// The download, if still running, goes with its FileDownload child, and with it the partial file.
Upgrade::~Upgrade() = default;

void Upgrade::offerUpdate(int major, int minor, const QUrl& updateBaseUrl, QWidget* parent, const QByteArray& sha256)
{
    const QString informative
        = tr("Installed version: %1.%2 %3\nNew version: %4.%5")
              .arg(QString::number(UpdateInfo::InstalledMajor), QString::number(UpdateInfo::InstalledMinor), QString(),
                   QString::number(major), QString::number(minor));
    const int chosen = Prompts::choose(
        parent, QMessageBox::Information, tr("Update"), tr("An update to Plenwick is available."), informative,
        {{tr("&Cancel"), QMessageBox::RejectRole}, {tr("Get &Update"), QMessageBox::AcceptRole}});
    // The dialog proceeds only when choose returns 1, the position of "Get Update" in the button
    // list. Any other result leaves without downloading.
    if (chosen != 1) {
        return;
    }
    // The dialog lives on the stack. The download is started before exec() so that its signals are
    // handled inside the modal loop.
    Upgrade dialog(updateBaseUrl, sha256, parent);
    dialog.startDownload();
    dialog.exec();
}

void Upgrade::startDownload()
{
    const QString tempDir = UpdateServer::downloadFolder();
    QDir().mkpath(tempDir);
    m_installerPath = QDir(tempDir).absoluteFilePath(QStringLiteral("plenwick-setup.exe"));
    // An earlier installer at the same path is removed so that an old file is never verified or
    // started in place of the new one.
    if (QFile::exists(m_installerPath)) {
        QFile::remove(m_installerPath);
    }

    const QUrl url = UpdateServer::installerUrl(m_updateBaseUrl);
    // An untrusted URL is never fetched. The error label then shows the numeric value of
    // ProtocolUnknownError, in the same form as a network failure.
    if (!UpdateServer::isTrusted(url)) {
        m_errorLabel->setText(
            tr("<i>ERROR: can't download file (%1)</i>").arg(static_cast<int>(QNetworkReply::ProtocolUnknownError)));
        return;
    }
    if (!m_download->start(m_downloadManager, url, m_installerPath)) {
        m_errorLabel->setText(tr("<i>ERROR: can't create temporary file</i>"));
    }
}

void Upgrade::downloadProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    const qint64 value = UpdateInfo::progressValue(bytesReceived, bytesTotal);
    // The bar ignores values outside its range and keeps the last one.
    m_progressBar->setValue(static_cast<int>(qBound<qint64>(-1, value, 101)));
}

void Upgrade::downloadFinished()
{
    // Every outcome other than Downloaded shows an error and stops, so only a complete file
    // reaches the digest check.
    switch (m_download->outcome()) {
    case FileDownload::Outcome::Downloaded:
        break;
    case FileDownload::Outcome::NetworkFailed:
    case FileDownload::Outcome::TooLarge:
    case FileDownload::Outcome::Stalled:
        m_errorLabel->setText(tr("<i>ERROR: can't download file (%1)</i>").arg(static_cast<int>(m_download->error())));
        return;
    case FileDownload::Outcome::WriteFailed:
        m_errorLabel->setText(tr("<i>ERROR: installer verification failed</i>"));
        return;
    }
    // A file that fails the check, or any file when no digest was given, is deleted so it cannot
    // be run later.
    if (!UpdateInfo::fileMatchesSha256(m_installerPath, m_expectedSha256)) {
        m_errorLabel->setText(tr("<i>ERROR: installer verification failed</i>"));
        QFile::remove(m_installerPath);
        return;
    }
    runInstaller();
}

void Upgrade::runInstaller()
{
    m_statusLabel->setText(tr("Installing new version"));
    m_errorLabel->clear();
    // The label change is painted at once, because launching the installer and quitting may not
    // give the event loop another chance.
    repaint();

#ifndef Q_OS_WIN
    // The file arrives without execute permission; it has just been verified, so its owner may run it.
    QFile::setPermissions(m_installerPath, QFile::permissions(m_installerPath) | QFileDevice::ExeOwner);
#endif
    const int code = InstallerLauncher::start(m_installerPath);
    // Only a result above 32 counts as a started installer. The application is then asked to quit
    // so the installer can replace it. Any other result keeps the dialog open with the code shown.
    if (code > 32) {
        QCoreApplication::exit(0);
        return;
    }
    m_errorLabel->setText(tr("<i>ERROR: can't start installer (%1)</i>").arg(code));
}
