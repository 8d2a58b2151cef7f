#pragma once

#include "pack/Settings.h"

#include <QDialog>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Chooses where the template pack comes from; its static accessors are the settings of the program.
class SettingsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SettingsDialog(QWidget* parent = nullptr);

    static QString templateUrl();
    static QString templateAuthUsername();
    static QString templateAuthPassword();
    static QString templatePackPath();
    static PackSource templateMode();
    static QString deviceIp();
    static QString deviceUsername();
    static QString devicePassword();
    static void setDeviceIp(const QString& ip);
    static void setDeviceUsername(const QString& username);
    static void setDevicePassword(const QString& password);
    // Device loads, from the wizard and plenwick-render, are recorded in the load history.
    static bool keepLoadHistory();
    static void setKeepLoadHistory(bool keep);

    // The line shown where a password is typed when there is no credential store to keep it in;
    // hidden when there is one. Named "passwordNote".
    static QLabel* passwordNote(QWidget* parent);
    // Show the changes and ask before a configuration goes into a device.
    static bool confirmLoad();

public slots:
    void accept() override;
    void updateMode();
    void loadFile();

private:
    QLabel* m_urlLabel = nullptr;
    QLabel* m_usernameLabel = nullptr;
    QLabel* m_passwordLabel = nullptr;
    QLabel* m_pathLabel = nullptr;
    QLineEdit* m_urlEdit = nullptr;
    QLineEdit* m_usernameEdit = nullptr;
    QLineEdit* m_passwordEdit = nullptr;
    QLineEdit* m_pathEdit = nullptr;
    QRadioButton* m_noPackRadio = nullptr;
    QRadioButton* m_localPackRadio = nullptr;
    QRadioButton* m_remotePackRadio = nullptr;
    QPushButton* m_browseButton = nullptr;
    QCheckBox* m_keepHistoryCheck = nullptr;
    QCheckBox* m_confirmLoadCheck = nullptr;
    QDialogButtonBox* m_buttonBox = nullptr;
};
