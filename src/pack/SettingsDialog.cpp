/*
 * Shows the stored template-pack source with its path, URL and credentials, plus two device
 * options, and writes them all back only when the user accepts. The constructor fills every field
 * from Settings, then checks the radio button for the stored source; through updateMode, that
 * enables only the fields of that source. The static accessors each read or write one setting, so
 * other code can use them without opening a dialog. loadFile fills the path from a file chooser.
 */
#include "pack/SettingsDialog.h"

#include "app/Prompts.h"
#include "pack/Settings.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

SettingsDialog::SettingsDialog(QWidget* parent)
    : QDialog(parent,
              Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowCloseButtonHint)
{
    setWindowTitle(tr("Settings"));

    m_noPackRadio = new QRadioButton(tr("No Template Pack"), this);
    m_noPackRadio->setObjectName(QStringLiteral("noPackRadio"));
    m_localPackRadio = new QRadioButton(tr("Local Template Pack"), this);
    m_localPackRadio->setObjectName(QStringLiteral("localPackRadio"));
    m_remotePackRadio = new QRadioButton(tr("Remote Template Pack"), this);
    m_remotePackRadio->setObjectName(QStringLiteral("remotePackRadio"));

    m_urlLabel = new QLabel(tr("URL:        "), this);
    m_urlLabel->setObjectName(QStringLiteral("urlLabel"));
    // Each edit starts with the stored value. The password comes through Settings, so it is read
    // from the credential store when there is one.
    m_urlEdit = new QLineEdit(templateUrl(), this);
    m_urlEdit->setObjectName(QStringLiteral("urlEdit"));
    m_urlLabel->setBuddy(m_urlEdit);
    m_urlEdit->setToolTip(tr("URL of the template pack"));

    m_usernameLabel = new QLabel(tr("Username:    "), this);
    m_usernameLabel->setObjectName(QStringLiteral("usernameLabel"));
    m_usernameEdit = new QLineEdit(templateAuthUsername(), this);
    m_usernameEdit->setObjectName(QStringLiteral("usernameEdit"));
    m_usernameLabel->setBuddy(m_usernameEdit);
    m_usernameEdit->setToolTip(tr("Authentication username"));

    m_passwordLabel = new QLabel(tr("Password:    "), this);
    m_passwordLabel->setObjectName(QStringLiteral("passwordLabel"));
    m_passwordEdit = new QLineEdit(templateAuthPassword(), this);
    m_passwordEdit->setObjectName(QStringLiteral("passwordEdit"));
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    m_passwordLabel->setBuddy(m_passwordEdit);
    m_passwordEdit->setToolTip(tr("Authentication password"));

    m_pathLabel = new QLabel(tr("Path:    "), this);
    m_pathLabel->setObjectName(QStringLiteral("pathLabel"));
    m_pathEdit = new QLineEdit(templatePackPath(), this);
    m_pathEdit->setObjectName(QStringLiteral("pathEdit"));
    m_pathLabel->setBuddy(m_pathEdit);
    m_pathEdit->setToolTip(tr("Path of the template pack"));
    // A long path is told apart by its file name: show the end.
    m_pathEdit->setCursorPosition(m_pathEdit->text().size());

    m_browseButton = new QPushButton(tr("..."), this);
    m_browseButton->setObjectName(QStringLiteral("browseButton"));

    connect(m_browseButton, &QPushButton::clicked, this, &SettingsDialog::loadFile);
    // These are connected before a radio is checked below, so the initial setChecked already runs
    // updateMode; otherwise every field would stay enabled whatever the source.
    connect(m_noPackRadio, &QRadioButton::toggled, this, &SettingsDialog::updateMode);
    connect(m_localPackRadio, &QRadioButton::toggled, this, &SettingsDialog::updateMode);
    connect(m_remotePackRadio, &QRadioButton::toggled, this, &SettingsDialog::updateMode);

    // Exactly one radio ends up checked, since templateMode returns only these three sources.
    switch (templateMode()) {
    case PackSource::None:
        m_noPackRadio->setChecked(true);
        break;
    case PackSource::Local:
        m_localPackRadio->setChecked(true);
        break;
    case PackSource::Remote:
        m_remotePackRadio->setChecked(true);
        break;
    }

    auto* frame = new QGroupBox(this);
    auto* grid = new QGridLayout(frame);
    // The radios start as children of the dialog. Adding them to this grid moves them into the
    // group box, where as siblings their auto-exclusivity allows one choice at a time.
    grid->addWidget(m_noPackRadio, 0, 0, 1, 2);
    grid->addWidget(m_localPackRadio, 1, 0, 1, 2);
    grid->addWidget(m_pathLabel, 2, 0);
    grid->addWidget(m_pathEdit, 2, 1);
    grid->addWidget(m_browseButton, 2, 2);
    grid->addWidget(m_remotePackRadio, 3, 0, 1, 2);
    grid->addWidget(m_urlLabel, 4, 0);
    grid->addWidget(m_urlEdit, 4, 1, 1, 2);
    grid->addWidget(m_usernameLabel, 5, 0);
    grid->addWidget(m_usernameEdit, 5, 1);
    grid->addWidget(m_passwordLabel, 6, 0);
    grid->addWidget(m_passwordEdit, 6, 1);
    // Unwrapped: a wrapped label inside the group box is not given the height of its second line.
    QLabel* note = passwordNote(frame);
    note->setWordWrap(false);
    // The note spans all three columns under the password row; passwordNote has already hidden it
    // when passwords persist.
    grid->addWidget(note, 7, 0, 1, 3);

    auto* deviceGroup = new QGroupBox(tr("Device"), this);
    deviceGroup->setObjectName(QStringLiteral("deviceGroup"));
    // Both checkboxes start from the stored device options.
    m_keepHistoryCheck = new QCheckBox(tr("Keep a history of device loads"), deviceGroup);
    m_keepHistoryCheck->setObjectName(QStringLiteral("keepHistoryCheck"));
    m_keepHistoryCheck->setToolTip(tr("Record every load into a device: when, where, which file and how it ended"));
    m_keepHistoryCheck->setChecked(keepLoadHistory());
    auto* deviceLayout = new QVBoxLayout(deviceGroup);
    deviceLayout->addWidget(m_keepHistoryCheck);
    m_confirmLoadCheck = new QCheckBox(tr("Show the changes and ask before loading into a device"), deviceGroup);
    m_confirmLoadCheck->setObjectName(QStringLiteral("confirmLoadCheck"));
    m_confirmLoadCheck->setChecked(confirmLoad());
    deviceLayout->addWidget(m_confirmLoadCheck);

    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &SettingsDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &SettingsDialog::reject);

    auto* layout = new QGridLayout(this);
    layout->addWidget(frame, 0, 0);
    layout->addWidget(deviceGroup, 1, 0);
    layout->addWidget(m_buttonBox, 2, 0);
}

// These getters call Settings each time, so they return what the store holds at that moment, not
// what the dialog's fields show.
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

// The setters write straight through to the store, independent of any open dialog.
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

bool SettingsDialog::keepLoadHistory()
{
    return Settings::value(Settings::Key::DeviceKeepHistory).toBool();
}

void SettingsDialog::setKeepLoadHistory(bool keep)
{
    Settings::setValue(Settings::Key::DeviceKeepHistory, keep);
}

QLabel* SettingsDialog::passwordNote(QWidget* parent)
{
    auto* note
        = new QLabel(tr("This system has no credential store: the password is kept until Plenwick quits"), parent);
    note->setObjectName(QStringLiteral("passwordNote"));
    note->setWordWrap(true);
    // Visible only when passwords do not persist. The label is created with word wrap on, which
    // the constructor turns off for its own copy.
    note->setVisible(!Settings::passwordsPersist());
    return note;
}

bool SettingsDialog::confirmLoad()
{
    return Settings::value(Settings::Key::DeviceConfirmLoad).toBool();
}

void SettingsDialog::accept()
{
    // Every text field is trimmed before saving, the password included: " pw " is stored as "pw".
    Settings::setValue(Settings::Key::TemplateUrl, m_urlEdit->text().trimmed());
    Settings::setValue(Settings::Key::TemplateAuthUsername, m_usernameEdit->text().trimmed());
    Settings::setValue(Settings::Key::TemplateAuthPassword, m_passwordEdit->text().trimmed());
    Settings::setValue(Settings::Key::TemplatePath, m_pathEdit->text().trimmed());
    // The source stays None unless one of the other two radios is checked. The fields of the
    // sources not chosen are saved too, so switching back later finds them again.
    PackSource source = PackSource::None;
    if (m_localPackRadio->isChecked()) {
        source = PackSource::Local;
    } else if (m_remotePackRadio->isChecked()) {
        source = PackSource::Remote;
    }
    Settings::setTemplateMode(source);
    setKeepLoadHistory(m_keepHistoryCheck->isChecked());
    Settings::setValue(Settings::Key::DeviceConfirmLoad, m_confirmLoadCheck->isChecked());
    // The base accept closes the dialog with Accepted only after all writes are done; Cancel
    // writes nothing.
    QDialog::accept();
}

void SettingsDialog::updateMode()
{
    // Enables the path and browse button for a local pack, and the URL and credentials for a
    // remote one; with no pack, all of them are disabled. Every radio's toggled signal calls this,
    // so it runs both for the radio that turns off and for the one that turns on.
    const bool local = m_localPackRadio->isChecked();
    const bool remote = m_remotePackRadio->isChecked();
    m_pathEdit->setEnabled(local);
    m_browseButton->setEnabled(local);
    m_urlEdit->setEnabled(remote);
    m_usernameEdit->setEnabled(remote);
    m_passwordEdit->setEnabled(remote);
}

void SettingsDialog::loadFile()
{
    const QString current = m_pathEdit->text().trimmed();
    // The chooser opens in the current file's folder: "/packs/a.zip" gives "/packs". An empty
    // path, or a folder that no longer exists, leaves the starting folder to the chooser.
    const QString folder = current.isEmpty() ? QString() : QFileInfo(current).absolutePath();
    const QString fileName
        = Prompts::openFileName(this, tr("Load Template Pack"), QFileInfo(folder).isDir() ? folder : QString(),
                                tr("Template packs (*.zip);;All (*.*)"));
    // An empty name means the user cancelled, so the field keeps its text.
    if (!fileName.isEmpty()) {
        m_pathEdit->setText(fileName);
        // Moves the cursor to the end, as the constructor does, so the chosen file name is what
        // shows.
        m_pathEdit->setCursorPosition(m_pathEdit->text().size());
    }
}
