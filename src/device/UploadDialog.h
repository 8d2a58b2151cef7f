#pragma once

#include "device/DeviceSession.h"

#include <QDialog>
#include <QStringList>

class QDialogButtonBox;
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
    UploadDialog(const QStringList& lines, int fileType, int apiType, QWidget* parent = nullptr,
                 const DeviceSession::Waits& waits = DeviceSession::Waits());
    ~UploadDialog() override;

    // True once a session has completed.
    bool loaded() const;

    void logMessage(const QString& text, bool highlight);
    void logError(const QString& text);
    void finish();

public slots:
    void upload();
    void completeChanged();

private:
    friend class TestUploadDialog;

    void showStatus(const QString& text, DeviceSession::LineKind kind);
    void sessionEnded(DeviceSession::Outcome outcome);
    void setInputsEnabled(bool enabled);
    QPushButton* sendButton() const;

    QLabel* headingLabel;
    QLabel* pictureLabel;
    QTextBrowser* logView;
    QLineEdit* ipEdit;
    QLineEdit* usernameEdit;
    QLineEdit* passwordEdit;
    QDialogButtonBox* buttonBox;
    DeviceSession* session;
    bool m_loaded = false;
};
