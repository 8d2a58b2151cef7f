#pragma once

#include <QByteArray>
#include <QDialog>
#include <QUrl>

class FileDownload;
class QDialogButtonBox;
class QLabel;
class QNetworkAccessManager;
class QProgressBar;

// Downloads the new installer into the temporary folder, checks it against the digest the update
// server announced, and starts it; the program then quits so the installer can replace it.
class Upgrade : public QDialog
{
    Q_OBJECT

public:
    // Without a digest the installer is never started.
    explicit Upgrade(const QUrl& updateBaseUrl, const QByteArray& sha256 = QByteArray(), QWidget* parent = nullptr);
    ~Upgrade() override;

    void startDownload();

    // Asks the user; on acceptance runs the dialog modally.
    static void offerUpdate(int major, int minor, const QUrl& updateBaseUrl, QWidget* parent,
                            const QByteArray& sha256 = QByteArray());

private:
    void downloadFinished();
    void downloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    void runInstaller();

    QLabel* m_statusLabel = nullptr;
    QLabel* m_errorLabel = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QDialogButtonBox* m_buttonBox = nullptr;
    QUrl m_updateBaseUrl;
    QByteArray m_expectedSha256;
    QString m_installerPath;
    QNetworkAccessManager* m_downloadManager = nullptr;
    FileDownload* m_download = nullptr;
};
