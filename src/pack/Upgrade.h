#pragma once

#include <QByteArray>
#include <QDialog>

class QDialogButtonBox;
class QFile;
class QLabel;
class QNetworkAccessManager;
class QNetworkReply;
class QProgressBar;

// Downloads the new installer into the temporary folder, checks it against the digest the update
// server announced, and starts it; the program then quits so the installer can replace it.
class Upgrade : public QDialog
{
    Q_OBJECT

public:
    // The download starts at once. Without a digest the installer is never started.
    explicit Upgrade(QWidget* parent = nullptr, const QByteArray& sha256 = QByteArray());
    ~Upgrade() override;

    // Asks the user; on acceptance runs the dialog modally.
    static void offerUpdate(int major, int minor, QWidget* parent, const QByteArray& sha256 = QByteArray());

public slots:
    void downloadFinished();
    void downloadReadyRead();
    void downloadProgress(qint64 bytesReceived, qint64 bytesTotal);

private:
    friend class TestUpgrade;

    void startDownload();
    void runInstaller();

    QLabel* statusLabel = nullptr;
    QLabel* errorLabel = nullptr;
    QProgressBar* progressBar = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
    QString installerPath;
    QFile* installerFile = nullptr;
    QNetworkAccessManager* downloadManager = nullptr;
    QNetworkReply* downloadReply = nullptr;
    QByteArray expectedSha256;
};
