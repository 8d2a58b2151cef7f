/*
 * Builds the load dialog around one DeviceSession it owns: the session's status lines feed the
 * log, its end toggles the inputs, and its upload-pending signal opens a confirmation showing what
 * would change. Send saves the typed address and login to the settings, creates the LoadRecorder
 * on the first press, announces the host to it and only then starts the session. Closing the
 * dialog rejects any open confirmation, cancels the session's upload and records the run as
 * cancelled.
 */
#include "device/UploadDialog.h"

#include "device/ConfirmLoadDialog.h"
#include "device/DeviceBackup.h"
#include "device/LoadHistory.h"
#include "device/LoadHistoryDialog.h"
#include "device/LoadRecorder.h"
#include "pack/SettingsDialog.h"
#include "review/ConfigDiff.h"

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
    // The validator takes the line edit as its parent, so it is deleted with it; the pattern is
    // full regular-expression syntax and case-sensitive.
    QRegExpValidator* validator(const QString& pattern, QObject* parent)
    {
        return new QRegExpValidator(QRegExp(pattern, Qt::CaseSensitive, QRegExp::RegExp), parent);
    }
} // namespace

UploadDialog::UploadDialog(const QStringList& lines, FileType fileType, ApiType apiType, QWidget* parent,
                           const DeviceSession::Waits& waits)
    : QDialog(parent,
              Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                  | Qt::MSWindowsFixedSizeDialogHint)
    , m_lines(lines)
    , m_fileType(fileType)
{
    setWindowTitle(tr("Load to Device"));

    // The heading text was marked with QT_TRANSLATE_NOOP in the "UploadDialog" context, which is
    // why tr() here finds its translation.
    m_headingLabel
        = new QLabel(QStringLiteral("<b>") + tr(fileTypeInfo(fileType).heading) + QStringLiteral("</b><br />"), this);
    m_headingLabel->setObjectName(QStringLiteral("headingLabel"));
    m_pictureLabel = new QLabel(this);
    m_pictureLabel->setPixmap(QPixmap(QStringLiteral(":/images/download.png")));

    auto* statusGroup = new QGroupBox(tr("Status"), this);
    m_logView = new QTextBrowser(statusGroup);
    m_logView->setObjectName(QStringLiteral("logView"));
    m_logView->setReadOnly(true);
    m_logView->setOpenExternalLinks(true);
    // Keeps the log to about six lines of the application font.
    m_logView->setMaximumHeight(6 * QFontMetrics(QApplication::font()).height());
    auto* statusLayout = new QBoxLayout(QBoxLayout::LeftToRight, statusGroup);
    statusLayout->addWidget(m_logView);

    auto* ipLabel = new QLabel(tr("IP Address:"), this);
    m_ipEdit = new QLineEdit(SettingsDialog::deviceIp(), this);
    m_ipEdit->setObjectName(QStringLiteral("ipEdit"));
    m_ipEdit->setToolTip(tr("IP address of the device"));
    m_ipEdit->setValidator(validator(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$"), m_ipEdit));
    ipLabel->setBuddy(m_ipEdit);

    auto* usernameLabel = new QLabel(tr("Username:"), this);
    m_usernameEdit = new QLineEdit(SettingsDialog::deviceUsername(), this);
    m_usernameEdit->setObjectName(QStringLiteral("usernameEdit"));
    m_usernameEdit->setToolTip(tr("WEB interface login username"));
    m_usernameEdit->setValidator(validator(QStringLiteral("^.{1,64}$"), m_usernameEdit));
    usernameLabel->setBuddy(m_usernameEdit);

    auto* passwordLabel = new QLabel(tr("Password:"), this);
    m_passwordEdit = new QLineEdit(SettingsDialog::devicePassword(), this);
    m_passwordEdit->setObjectName(QStringLiteral("passwordEdit"));
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    m_passwordEdit->setToolTip(tr("WEB interface login password"));
    m_passwordEdit->setValidator(validator(QStringLiteral("^.{1,64}$"), m_passwordEdit));
    passwordLabel->setBuddy(m_passwordEdit);

    m_buttonBox = new QDialogButtonBox(this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    // sendButton() takes the first entry of buttons() and finish() the second, relying on Send and
    // Cancel being found there.
    m_buttonBox->addButton(tr("Send"), QDialogButtonBox::AcceptRole);
    m_buttonBox->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    // An ActionRole button emits neither accepted nor rejected, so History never closes the
    // dialog.
    m_historyButton = m_buttonBox->addButton(tr("History..."), QDialogButtonBox::ActionRole);
    m_historyButton->setObjectName(QStringLiteral("historyButton"));
    m_historyButton->setToolTip(tr("Earlier loads into this device"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_pictureLabel, 0, 0, 3, 1);
    grid->addWidget(m_headingLabel, 0, 1, 1, 2);
    grid->addWidget(ipLabel, 1, 1);
    grid->addWidget(m_ipEdit, 1, 2);
    grid->addWidget(usernameLabel, 2, 1);
    grid->addWidget(m_usernameEdit, 2, 2);
    grid->addWidget(passwordLabel, 3, 1);
    grid->addWidget(m_passwordEdit, 3, 2);
    grid->addWidget(SettingsDialog::passwordNote(this), 4, 2);
    grid->addWidget(statusGroup, 5, 0, 1, 3);
    grid->addWidget(m_buttonBox, 6, 2);

    m_session = new DeviceSession(lines, fileType, apiType, waits, nullptr, this);
    connect(m_session, &DeviceSession::statusLine, this, &UploadDialog::showStatus);
    connect(m_session, &DeviceSession::ended, this, &UploadDialog::sessionEnded);
    connect(m_session, &DeviceSession::uploadPending, this, &UploadDialog::confirmUpload);

    // Connected after the initial texts were set, so Send starts enabled whatever they are.
    connect(m_ipEdit, &QLineEdit::textChanged, this, &UploadDialog::completeChanged);
    connect(m_usernameEdit, &QLineEdit::textChanged, this, &UploadDialog::completeChanged);
    connect(m_passwordEdit, &QLineEdit::textChanged, this, &UploadDialog::completeChanged);
    // Send runs upload() instead of accept(), so the dialog stays open to show the session's
    // progress.
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &UploadDialog::upload);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_historyButton, &QPushButton::clicked, this, &UploadDialog::showHistory);
    // Closed while a run was going on: the history says the user gave up on it. A session held for the
    // user's answer gets it (Cancel: log out, send nothing) instead of staying logged in.
    connect(this, &QDialog::finished, this, [this] {
        // The confirmation was created with this dialog as parent, so findChild reaches it while
        // it is open; rejecting it runs its own finished handler.
        if (auto* asked = findChild<ConfirmLoadDialog*>()) {
            asked->reject();
        }
        m_session->cancelUpload();
        // Null until the first Send.
        if (m_recorder) {
            m_recorder->cancelRun();
        }
    });
}

UploadDialog::~UploadDialog()
{
    // Covers a dialog destroyed without finishing; after the finished handler there is no run in
    // progress, so this does nothing.
    if (m_recorder) {
        m_recorder->cancelRun();
    }
}

bool UploadDialog::loaded() const
{
    // Set only by finish(), so an error or a cancelled run leaves it false.
    return m_loaded;
}

// The recorder copies these once, when the first Send creates it; values set later still name the
// file in the confirmation's diff but not in the history.
void UploadDialog::setLoadSubject(const QString& templatePath, const QString& outputFileName)
{
    m_templatePath = templatePath;
    m_outputFileName = outputFileName;
}

// The text goes into the log as HTML, unescaped; showStatus escapes device text before it gets
// here.
void UploadDialog::logMessage(const QString& text, bool highlight)
{
    if (highlight) {
        m_logView->append(QStringLiteral("<span style=\"color:darkBlue;\"><i>") + text + QStringLiteral("</i></span>"));
    } else {
        m_logView->append(QStringLiteral("<i>") + text + QStringLiteral("</i>"));
    }
}

void UploadDialog::logWarning(const QString& text)
{
    // Messages from the recorder arrive as plain text, so they are escaped here.
    m_logView->append(QStringLiteral("<span style=\"color:#a05000;\"><i>") + tr("WARNING: ") + text.toHtmlEscaped()
                      + QStringLiteral("</i></span>"));
}

void UploadDialog::logError(const QString& text)
{
    m_logView->append(QStringLiteral("<span style=\"color:darkRed;\"><i>") + tr("ERROR: ") + text
                      + QStringLiteral("</i></span>"));
    // Re-enables the inputs so the user can correct the address or login and press Send again.
    setInputsEnabled(true);
}

// The session leaves the closing "Done" line to its caller, so it shows in this log's highlighted style.
void UploadDialog::finish()
{
    logMessage(tr("Done"), true);
    // Once loaded there is nothing left to cancel; the inputs stay disabled, as upload() left
    // them.
    m_buttonBox->buttons().at(1)->setText(tr("Close"));
    m_loaded = true;
}

void UploadDialog::upload()
{
    // Disabled first, so Send cannot start a second run while this one is going.
    setInputsEnabled(false);
    // Saved before the session starts, so they are kept even if the load then fails.
    SettingsDialog::setDeviceIp(m_ipEdit->text());
    SettingsDialog::setDeviceUsername(m_usernameEdit->text());
    SettingsDialog::setDevicePassword(m_passwordEdit->text());
    // One recorder serves every later Send of this dialog.
    if (!m_recorder) {
        const QString historyPath = LoadHistory::recordingPath();
        m_recorder
            = new LoadRecorder(m_session, {m_templatePath, m_outputFileName, m_lines, m_fileType}, historyPath, this);
        connect(m_recorder, &LoadRecorder::historyFailed, this, &UploadDialog::logWarning);
    }
    // Must come before startSession(), as the recorder requires.
    m_recorder->runStarting(m_ipEdit->text());
    // Set on every Send, so settings changed between runs take effect.
    m_session->setBackupFolder(DeviceBackup::defaultRoot());
    m_session->setAskBeforeUpload(SettingsDialog::confirmLoad());
    m_session->startSession(m_ipEdit->text(), m_usernameEdit->text(), m_passwordEdit->text());
}

void UploadDialog::completeChanged()
{
    // Example: "192.168.0" is only a partial match, so Send stays disabled until the fourth number
    // is typed.
    sendButton()->setEnabled(m_ipEdit->hasAcceptableInput() && !m_usernameEdit->text().isEmpty()
                             && !m_passwordEdit->text().isEmpty());
}

void UploadDialog::showHistory()
{
    // Modal, and reads LoadHistory::defaultPath(), not the recording path used by upload().
    LoadHistoryDialog dialog(LoadHistory::defaultPath(), m_ipEdit->text(), this);
    dialog.exec();
}

void UploadDialog::showStatus(const QString& text, DeviceSession::LineKind kind)
{
    // Lines may carry text sent by the device; it must not become markup or links in the log.
    const QString escaped = text.toHtmlEscaped();
    // A status line of any other kind adds nothing to the log.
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
    // Other outcomes log nothing here; the inputs come back only through an Error line or the
    // Cancelled branch.
    if (outcome == DeviceSession::Outcome::Done) {
        finish();
    } else if (outcome == DeviceSession::Outcome::Cancelled) {
        logMessage(tr("Cancelled: nothing was sent to the device"), false);
        setInputsEnabled(true);
    }
}

// The session holds the upload until the user has seen what it would change and answered.
void UploadDialog::confirmUpload()
{
    // The inputs are disabled during a run, so this is still the address the session was started
    // with.
    const QString host = m_ipEdit->text();
    QVector<DiffView::File> files;
    QString note;
    const std::optional<QString> current = m_session->currentConfigurationText();
    // No current text means the device offers no download, so only the note is shown.
    if (!current) {
        note = tr("The device takes configurations through its REST API, which offers no download: the changes "
                  "cannot be shown.");
    } else if (m_fileType != FileType::Ini) {
        note = tr("The device keeps its configuration as an INI file; a CLI script cannot be compared with it.");
    } else {
        // Left side is the device's file under the host, right side the generated lines, compared
        // with the section headings of this file type.
        files.append(
            {host + QLatin1Char('/') + m_session->currentConfigurationName(),
             m_outputFileName.isEmpty() ? tr("generated configuration") : m_outputFileName,
             ConfigDiff::compare(ConfigDiff::splitLines(*current), m_lines, ConfigDiff::headingsFor(m_fileType))});
    }
    // open() instead of exec(), so the session's events keep being handled while the user reads
    // the changes; the dialog deletes itself when closed.
    auto* confirm = new ConfirmLoadDialog(tr("Load this configuration into %1?").arg(host), files, note, this);
    confirm->setAttribute(Qt::WA_DeleteOnClose);
    // Any answer other than Accepted, closing the window included, cancels the upload.
    connect(confirm, &QDialog::finished, this, [this](int result) {
        if (result == QDialog::Accepted) {
            m_session->continueUpload();
        } else {
            m_session->cancelUpload();
        }
    });
    confirm->open();
}

void UploadDialog::setInputsEnabled(bool enabled)
{
    m_ipEdit->setEnabled(enabled);
    m_usernameEdit->setEnabled(enabled);
    m_passwordEdit->setEnabled(enabled);
    // Enabling does not recheck the fields; they could not change while disabled.
    sendButton()->setEnabled(enabled);
}

QPushButton* UploadDialog::sendButton() const
{
    // addButton with a text always creates a QPushButton, so the cast finds one.
    return qobject_cast<QPushButton*>(m_buttonBox->buttons().at(0));
}
