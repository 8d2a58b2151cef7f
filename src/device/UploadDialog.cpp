#include "device/UploadDialog.h"

#include "engine/TemplateEngine.h"
#include "pack/SettingsDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRegExpValidator>
#include <QTextBrowser>

namespace {
    QString headingFor(int fileType)
    {
        switch (fileType) {
        case TemplateEngine::FileTypeIni:
            return QStringLiteral("<b>Load generated INI file to the device</b><br />");
        case TemplateEngine::FileTypeCliIncremental:
            return QStringLiteral("<b>Load generated CLI script to the device</b><br />");
        case TemplateEngine::FileTypeCli:
            return QStringLiteral("<b>Load generated CLI startup script to the device</b><br />");
        default:
            return QString();
        }
    }

    QRegExpValidator* validator(const QString& pattern, QObject* parent)
    {
        return new QRegExpValidator(QRegExp(pattern, Qt::CaseSensitive, QRegExp::RegExp), parent);
    }
} // namespace

UploadDialog::UploadDialog(const QStringList& lines, int fileType, int apiType, QWidget* parent,
                           const DeviceSession::Waits& waits)
    : QDialog(parent,
              Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                  | Qt::MSWindowsFixedSizeDialogHint)
{
    setWindowTitle(tr("Load to Device"));

    headingLabel = new QLabel(headingFor(fileType), this);
    pictureLabel = new QLabel(this);
    pictureLabel->setPixmap(QPixmap(QStringLiteral(":/images/download.png")));

    auto* statusGroup = new QGroupBox(tr("Status"), this);
    logView = new QTextBrowser(statusGroup);
    logView->setReadOnly(true);
    logView->setOpenExternalLinks(true);
    logView->setMaximumHeight(6 * QFontMetrics(QApplication::font()).height());
    auto* statusLayout = new QBoxLayout(QBoxLayout::LeftToRight, statusGroup);
    statusLayout->addWidget(logView);

    auto* ipLabel = new QLabel(tr("IP Address:"), this);
    ipEdit = new QLineEdit(SettingsDialog::deviceIp(), this);
    ipEdit->setToolTip(tr("IP address of the device"));
    ipEdit->setValidator(validator(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$"), ipEdit));
    ipLabel->setBuddy(ipEdit);

    auto* usernameLabel = new QLabel(tr("Username:"), this);
    usernameEdit = new QLineEdit(SettingsDialog::deviceUsername(), this);
    usernameEdit->setToolTip(tr("WEB interface login username"));
    usernameEdit->setValidator(validator(QStringLiteral("^.{1,64}$"), usernameEdit));
    usernameLabel->setBuddy(usernameEdit);

    auto* passwordLabel = new QLabel(tr("Password:"), this);
    passwordEdit = new QLineEdit(SettingsDialog::devicePassword(), this);
    passwordEdit->setEchoMode(QLineEdit::Password);
    passwordEdit->setToolTip(tr("WEB interface login password"));
    passwordEdit->setValidator(validator(QStringLiteral("^.{1,64}$"), passwordEdit));
    passwordLabel->setBuddy(passwordEdit);

    buttonBox = new QDialogButtonBox(this);
    buttonBox->addButton(tr("Send"), QDialogButtonBox::AcceptRole);
    buttonBox->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);

    auto* grid = new QGridLayout(this);
    grid->addWidget(pictureLabel, 0, 0, 3, 1);
    grid->addWidget(headingLabel, 0, 1, 1, 2);
    grid->addWidget(ipLabel, 1, 1);
    grid->addWidget(ipEdit, 1, 2);
    grid->addWidget(usernameLabel, 2, 1);
    grid->addWidget(usernameEdit, 2, 2);
    grid->addWidget(passwordLabel, 3, 1);
    grid->addWidget(passwordEdit, 3, 2);
    grid->addWidget(statusGroup, 4, 0, 1, 3);
    grid->addWidget(buttonBox, 5, 2);

    session = new DeviceSession(lines, fileType, apiType, waits, nullptr, this);
    connect(session, &DeviceSession::statusLine, this, &UploadDialog::showStatus);
    connect(session, &DeviceSession::ended, this, &UploadDialog::sessionEnded);

    // Connected after the initial texts were set, so Send starts enabled whatever they are.
    connect(ipEdit, &QLineEdit::textChanged, this, &UploadDialog::completeChanged);
    connect(usernameEdit, &QLineEdit::textChanged, this, &UploadDialog::completeChanged);
    connect(passwordEdit, &QLineEdit::textChanged, this, &UploadDialog::completeChanged);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &UploadDialog::upload);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

UploadDialog::~UploadDialog() = default;

bool UploadDialog::loaded() const
{
    return m_loaded;
}

void UploadDialog::logMessage(const QString& text, bool highlight)
{
    if (highlight) {
        logView->append(QStringLiteral("<span style=\"color:darkBlue;\"><i>") + text + QStringLiteral("</i></span>"));
    } else {
        logView->append(QStringLiteral("<i>") + text + QStringLiteral("</i>"));
    }
}

void UploadDialog::logError(const QString& text)
{
    logView->append(QStringLiteral("<span style=\"color:darkRed;\"><i>ERROR: ") + text + QStringLiteral("</i></span>"));
    setInputsEnabled(true);
}

// The session leaves the closing "Done" line to its caller, so it shows in this log's highlighted style.
void UploadDialog::finish()
{
    logMessage(QStringLiteral("Done"), true);
    buttonBox->buttons().at(1)->setText(tr("Close"));
    m_loaded = true;
}

void UploadDialog::upload()
{
    setInputsEnabled(false);
    SettingsDialog::setDeviceIp(ipEdit->text());
    SettingsDialog::setDeviceUsername(usernameEdit->text());
    SettingsDialog::setDevicePassword(passwordEdit->text());
    session->startSession(ipEdit->text(), usernameEdit->text(), passwordEdit->text());
}

void UploadDialog::completeChanged()
{
    sendButton()->setEnabled(ipEdit->hasAcceptableInput() && !usernameEdit->text().isEmpty()
                             && !passwordEdit->text().isEmpty());
}

void UploadDialog::showStatus(const QString& text, DeviceSession::LineKind kind)
{
    // Lines may carry text sent by the device; it must not become markup or links in the log.
    const QString escaped = text.toHtmlEscaped();
    switch (kind) {
    case DeviceSession::LineKind::Plain:
        logMessage(escaped, false);
        break;
    case DeviceSession::LineKind::Error:
        logError(escaped);
        break;
    }
}

void UploadDialog::sessionEnded(DeviceSession::Outcome outcome)
{
    if (outcome == DeviceSession::Outcome::Done) {
        finish();
    }
}

void UploadDialog::setInputsEnabled(bool enabled)
{
    ipEdit->setEnabled(enabled);
    usernameEdit->setEnabled(enabled);
    passwordEdit->setEnabled(enabled);
    sendButton()->setEnabled(enabled);
}

QPushButton* UploadDialog::sendButton() const
{
    return qobject_cast<QPushButton*>(buttonBox->buttons().at(0));
}
