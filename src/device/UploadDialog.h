#pragma once

#include "device/DeviceSession.h"
#include "engine/FileTypes.h"

#include <QDialog>
#include <QStringList>

class QDialogButtonBox;
class LoadRecorder;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextBrowser;

// Asks for the device's address and login, then loads the generated configuration into it and shows
// the session's progress. The caller exec()s it and then reads loaded().
class UploadDialog : public QDialog
{
    Q_OBJECT

public:
    UploadDialog(const QStringList& lines, FileType fileType, ApiType apiType, QWidget* parent = nullptr,
                 const DeviceSession::Waits& waits = DeviceSession::Waits());
    ~UploadDialog() override;

    // True once a session has completed.
    bool loaded() const;
    // What the load history records of the configuration: the template it came from and its file name.
    void setLoadSubject(const QString& templatePath, const QString& outputFileName);

    void logMessage(const QString& text, bool highlight);
    void logError(const QString& text);
    void finish();

public slots:
    void upload();
    void completeChanged();
    // Lists the loads into the address typed; every address at the tick of a box.
    void showHistory();

private:
    void showStatus(const QString& text, DeviceSession::LineKind kind);
    void sessionEnded(DeviceSession::Outcome outcome);
    void confirmUpload();
    void logWarning(const QString& text);
    void setInputsEnabled(bool enabled);
    QPushButton* sendButton() const;

    QLabel* m_headingLabel;
    QLabel* m_pictureLabel;
    QTextBrowser* m_logView;
    QLineEdit* m_ipEdit;
    QLineEdit* m_usernameEdit;
    QLineEdit* m_passwordEdit;
    QDialogButtonBox* m_buttonBox;
    QPushButton* m_historyButton;
    DeviceSession* m_session;
    LoadRecorder* m_recorder = nullptr; // from the first Send on
    const QStringList m_lines;
    const FileType m_fileType;
    QString m_templatePath;
    QString m_outputFileName;
    bool m_loaded = false;
};
