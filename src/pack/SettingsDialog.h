#pragma once

#include "pack/Settings.h"

#include <QDialog>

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

public slots:
    void accept() override;
    void updateMode();
    void loadFile();

private:
    friend class TestSettingsDialog;

    QLabel* urlLabel;
    QLabel* usernameLabel;
    QLabel* passwordLabel;
    QLabel* pathLabel;
    QLineEdit* urlEdit;
    QLineEdit* usernameEdit;
    QLineEdit* passwordEdit;
    QLineEdit* pathEdit;
    QRadioButton* noPackRadio;
    QRadioButton* localPackRadio;
    QRadioButton* remotePackRadio;
    QPushButton* browseButton;
    QDialogButtonBox* buttonBox;
};
