#include "pack/Upgrade.h"

#include "app/Prompts.h"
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
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProgressBar>

Upgrade::Upgrade(QWidget* parent, const QByteArray& sha256)
    : QDialog(parent)
    , expectedSha256(sha256)
{
    setWindowTitle(tr("Update"));

    statusLabel = new QLabel(QStringLiteral("Downloading new version"), this);
    statusLabel->setObjectName(QStringLiteral("statusLabel"));
    errorLabel = new QLabel(this);
    errorLabel->setObjectName(QStringLiteral("errorLabel"));
    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QGridLayout(this);
    layout->addWidget(statusLabel, 0, 0, 1, 2);
    layout->addWidget(progressBar, 1, 0, 1, 2);
    layout->addWidget(errorLabel, 2, 0, 1, 2);
    layout->addWidget(buttonBox, 3, 1);
    layout->setColumnMinimumWidth(1, 200);

    startDownload();
}

Upgrade::~Upgrade()
{
    if (downloadReply) {
        QNetworkReply* reply = downloadReply;
        downloadReply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
        if (installerFile) {
            installerFile->close();
        }
        QFile::remove(installerPath);
    }
}

void Upgrade::offerUpdate(int major, int minor, QWidget* parent, const QByteArray& sha256)
{
    const QString informative
        = QStringLiteral("Installed version: %1.%2 %3\nNew version: %4.%5")
              .arg(QString::number(UpdateInfo::InstalledMajor), QString::number(UpdateInfo::InstalledMinor), QString(),
                   QString::number(major), QString::number(minor));
    const int chosen = Prompts::choose(parent, QMessageBox::Information, tr("Update"),
                                       QStringLiteral("An update to Plenwick is available."), informative,
                                       {{QStringLiteral("&Cancel"), QMessageBox::RejectRole},
                                        {QStringLiteral("Get &Update"), QMessageBox::AcceptRole}});
    if (chosen != 1) {
        return;
    }
    Upgrade dialog(parent, sha256);
    dialog.exec();
}

void Upgrade::startDownload()
{
    const QString tempDir = UpdateServer::downloadFolder();
    QDir().mkpath(tempDir);
    installerPath = QDir(tempDir).absoluteFilePath(QStringLiteral("plenwick-setup.exe"));
    if (QFile::exists(installerPath)) {
        QFile::remove(installerPath);
    }

    installerFile = new QFile(installerPath, this);
    if (!installerFile->open(QIODevice::WriteOnly)) {
        errorLabel->setText(QStringLiteral("<i>ERROR: can't create temporary file</i>"));
        delete installerFile;
        installerFile = nullptr;
        return;
    }

    const QUrl url = UpdateServer::installerUrl();
    if (!UpdateServer::isTrusted(url)) {
        errorLabel->setText(QStringLiteral("<i>ERROR: can't download file (%1)</i>")
                                .arg(static_cast<int>(QNetworkReply::ProtocolUnknownError)));
        installerFile->close();
        installerFile->remove();
        delete installerFile;
        installerFile = nullptr;
        return;
    }

    downloadManager = new QNetworkAccessManager(this);
    downloadReply = downloadManager->get(QNetworkRequest(url));
    connect(downloadReply, &QNetworkReply::finished, this, &Upgrade::downloadFinished);
    connect(downloadReply, &QNetworkReply::readyRead, this, &Upgrade::downloadReadyRead);
    connect(downloadReply, &QNetworkReply::downloadProgress, this, &Upgrade::downloadProgress);
}

void Upgrade::downloadReadyRead()
{
    if (installerFile && downloadReply) {
        installerFile->write(downloadReply->readAll());
    }
}

void Upgrade::downloadProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    const qint64 value = UpdateInfo::progressValue(bytesReceived, bytesTotal);
    // The bar ignores values outside its range and keeps the last one.
    progressBar->setValue(static_cast<int>(qBound<qint64>(-1, value, 101)));
}

void Upgrade::downloadFinished()
{
    QNetworkReply* reply = downloadReply;
    if (!reply) {
        return;
    }
    downloadReadyRead();
    bool written = false;
    if (installerFile) {
        written = installerFile->flush();
        installerFile->close();
        written = written && installerFile->error() == QFileDevice::NoError;
        delete installerFile;
        installerFile = nullptr;
    }
    downloadReply = nullptr;
    reply->deleteLater();

    const QNetworkReply::NetworkError error = reply->error();
    if (error != QNetworkReply::NoError) {
        errorLabel->setText(QStringLiteral("<i>ERROR: can't download file (%1)</i>").arg(static_cast<int>(error)));
        QFile::remove(installerPath);
        return;
    }
    if (!written || !UpdateInfo::fileMatchesSha256(installerPath, expectedSha256)) {
        errorLabel->setText(QStringLiteral("<i>ERROR: installer verification failed</i>"));
        QFile::remove(installerPath);
        return;
    }
    runInstaller();
}

void Upgrade::runInstaller()
{
    statusLabel->setText(QStringLiteral("Installing new version"));
    errorLabel->clear();
    repaint();

#ifndef Q_OS_WIN
    // The file arrives without execute permission; it has just been verified, so its owner may run it.
    QFile::setPermissions(installerPath, QFile::permissions(installerPath) | QFileDevice::ExeOwner);
#endif
    const int code = InstallerLauncher::start(installerPath);
    if (code > 32) {
        QCoreApplication::exit(0);
        return;
    }
    errorLabel->setText(QStringLiteral("<i>ERROR: can't start installer (%1)</i>").arg(code));
}
