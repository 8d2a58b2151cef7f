#include "pack/SettingsDialog.h"

#include "app/Prompts.h"
#include "pack/Settings.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

SettingsDialog::SettingsDialog(QWidget* parent)
    : QDialog(parent,
              Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowCloseButtonHint)
{
    setWindowTitle(tr("Settings"));

    noPackRadio = new QRadioButton(QStringLiteral("No Template Pack"), this);
    localPackRadio = new QRadioButton(QStringLiteral("Local Template Pack"), this);
    remotePackRadio = new QRadioButton(QStringLiteral("Remote Template Pack"), this);

    urlLabel = new QLabel(QStringLiteral("URL:        "), this);
    urlEdit = new QLineEdit(templateUrl(), this);
    urlLabel->setBuddy(urlEdit);
    urlEdit->setToolTip(QStringLiteral("URL of the template pack"));

    usernameLabel = new QLabel(QStringLiteral("Username:    "), this);
    usernameEdit = new QLineEdit(templateAuthUsername(), this);
    usernameLabel->setBuddy(usernameEdit);
    usernameEdit->setToolTip(QStringLiteral("Authentication username"));

    passwordLabel = new QLabel(QStringLiteral("Password:    "), this);
    passwordEdit = new QLineEdit(templateAuthPassword(), this);
    passwordEdit->setEchoMode(QLineEdit::Password);
    passwordLabel->setBuddy(passwordEdit);
    passwordEdit->setToolTip(QStringLiteral("Authentication password"));

    pathLabel = new QLabel(QStringLiteral("Path:    "), this);
    pathEdit = new QLineEdit(templatePackPath(), this);
    pathLabel->setBuddy(pathEdit);
    pathEdit->setToolTip(QStringLiteral("Path of the template pack"));

    browseButton = new QPushButton(QStringLiteral("..."), this);

    connect(browseButton, &QPushButton::clicked, this, &SettingsDialog::loadFile);
    connect(noPackRadio, &QRadioButton::toggled, this, &SettingsDialog::updateMode);
    connect(localPackRadio, &QRadioButton::toggled, this, &SettingsDialog::updateMode);
    connect(remotePackRadio, &QRadioButton::toggled, this, &SettingsDialog::updateMode);

    switch (templateMode()) {
    case PackSource::None:
        noPackRadio->setChecked(true);
        break;
    case PackSource::Local:
        localPackRadio->setChecked(true);
        break;
    case PackSource::Remote:
        remotePackRadio->setChecked(true);
        break;
    }

    auto* frame = new QGroupBox(this);
    auto* grid = new QGridLayout(frame);
    grid->addWidget(noPackRadio, 0, 0, 1, 2);
    grid->addWidget(localPackRadio, 1, 0, 1, 2);
    grid->addWidget(pathLabel, 2, 0);
    grid->addWidget(pathEdit, 2, 1);
    grid->addWidget(browseButton, 2, 2);
    grid->addWidget(remotePackRadio, 3, 0, 1, 2);
    grid->addWidget(urlLabel, 4, 0);
    grid->addWidget(urlEdit, 4, 1, 1, 2);
    grid->addWidget(usernameLabel, 5, 0);
    grid->addWidget(usernameEdit, 5, 1);
    grid->addWidget(passwordLabel, 6, 0);
    grid->addWidget(passwordEdit, 6, 1);

    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &SettingsDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &SettingsDialog::reject);

    auto* layout = new QGridLayout(this);
    layout->addWidget(frame, 0, 0);
    layout->addWidget(buttonBox, 1, 0);
}

QString SettingsDialog::templateUrl()
{
    return Settings::string(Settings::Key::TemplateUrl);
}

QString SettingsDialog::templateAuthUsername()
{
    return Settings::string(Settings::Key::TemplateAuthUsername);
}

QString SettingsDialog::templateAuthPassword()
{
    return Settings::string(Settings::Key::TemplateAuthPassword);
}

QString SettingsDialog::templatePackPath()
{
    return Settings::string(Settings::Key::TemplatePath);
}

PackSource SettingsDialog::templateMode()
{
    return Settings::templateMode();
}

QString SettingsDialog::deviceIp()
{
    return Settings::string(Settings::Key::DeviceIp);
}

QString SettingsDialog::deviceUsername()
{
    return Settings::string(Settings::Key::DeviceUsername);
}

QString SettingsDialog::devicePassword()
{
    return Settings::string(Settings::Key::DevicePassword);
}

void SettingsDialog::setDeviceIp(const QString& ip)
{
    Settings::setValue(Settings::Key::DeviceIp, ip);
}

void SettingsDialog::setDeviceUsername(const QString& username)
{
    Settings::setValue(Settings::Key::DeviceUsername, username);
}

void SettingsDialog::setDevicePassword(const QString& password)
{
    Settings::setValue(Settings::Key::DevicePassword, password);
}

void SettingsDialog::accept()
{
    Settings::setValue(Settings::Key::TemplateUrl, urlEdit->text().trimmed());
    Settings::setValue(Settings::Key::TemplateAuthUsername, usernameEdit->text().trimmed());
    Settings::setValue(Settings::Key::TemplateAuthPassword, passwordEdit->text().trimmed());
    Settings::setValue(Settings::Key::TemplatePath, pathEdit->text().trimmed());
    PackSource source = PackSource::None;
    if (localPackRadio->isChecked()) {
        source = PackSource::Local;
    } else if (remotePackRadio->isChecked()) {
        source = PackSource::Remote;
    }
    Settings::setTemplateMode(source);
    QDialog::accept();
}

void SettingsDialog::updateMode()
{
    const bool local = localPackRadio->isChecked();
    const bool remote = remotePackRadio->isChecked();
    pathEdit->setEnabled(local);
    browseButton->setEnabled(local);
    urlEdit->setEnabled(remote);
    usernameEdit->setEnabled(remote);
    passwordEdit->setEnabled(remote);
}

void SettingsDialog::loadFile()
{
    const QString fileName
        = Prompts::openFileName(this, tr("Load Template Pack"), QString(), tr("Template packs (*.zip);;All (*.*)"));
    if (!fileName.isEmpty()) {
        pathEdit->setText(fileName);
    }
}
