// Walks the real wizard through the SBC example and saves a picture of each page and of the settings
// dialog. Run by scripts/screenshots.sh under a virtual X server; not part of the test suite.
//
//   plenwick_screenshots <installed examples folder> <output folder>

#include "WizardDriver.h"

#include "app/Plenwick.h"
#include "app/Prompts.h"
#include "loading/ExamplesLocation.h"
#include "pack/CredentialStore.h"
#include "pack/UpdateThrottle.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QIcon>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <functional>

using namespace WizardDriver;

namespace {
    QTextStream& err()
    {
        static QTextStream stream(stderr);
        return stream;
    }

    // Lets the window system map, lay out and paint what was just shown.
    void settle(int ms = 300)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }

    bool save(QWidget* widget, const QString& folder, const QString& name)
    {
        const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
        if (!widget || !widget->grab().save(path)) {
            err() << "cannot capture " << path << Qt::endl;
            return false;
        }
        err() << "captured " << path << Qt::endl;
        return true;
    }

    // Captures the next modal dialog that the action opens, then closes it.
    bool captureDialog(const std::function<void()>& action, const QString& folder, const QString& name)
    {
        bool saved = false;
        QTimer::singleShot(600, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialog) {
                settle();
                saved = save(dialog, folder, name);
                dialog->reject();
            }
        });
        action();
        return saved;
    }
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/plenwick.png")));
    const QStringList args = QApplication::arguments();
    if (args.size() != 3) {
        err() << "usage: plenwick_screenshots <installed examples folder> <output folder>" << Qt::endl;
        return 2;
    }
    const QString examples = QDir(args.at(1)).absolutePath();
    const QString out = QDir(args.at(2)).absolutePath();
    const QString sbcTemplate = examples + QStringLiteral("/pack/SBC/velmorin-sbc.template");
    if (!QFileInfo::exists(sbcTemplate) || !QDir().mkpath(out)) {
        err() << "no example template at " << sbcTemplate << " or no output folder " << out << Qt::endl;
        return 1;
    }

    // The program was not started from its install folder; point it at the installed examples.
    ExamplesLocation::setCandidatesForTesting({examples});
    // The pictures must not depend on a keyring or on the update server being reachable.
    CredentialStore::setDisabled(true);
    UpdateThrottle::shouldCheck();

    bool ok = true;
    Plenwick wizard;
    wizard.resize(900, 680);
    wizard.show();
    settle(800);

    next(wizard)->click();
    settle();
    // A first start: the file dialog opens in the installed examples.
    ok &= captureDialog([&] { browseButton(wizard)->click(); }, out, QStringLiteral("open-dialog"));

    Prompts::setTestMode(true);
    loadFile(wizard, sbcTemplate);
    ok &= next(wizard)->isEnabled();
    next(wizard)->click();
    settle();
    ok &= save(&wizard, out, QStringLiteral("questionnaire"));

    next(wizard)->click();
    next(wizard)->click();
    ok &= choose(wizard, QStringLiteral("TRUNK1_PROVIDER"), QStringLiteral("Other carrier"));
    ok &= setLine(wizard, QStringLiteral("TRUNK1_PROXY"), QStringLiteral("sip.example.net:5070"));
    settle();
    ok &= save(&wizard, out, QStringLiteral("questionnaire-trunk"));

    nextToTheEnd(wizard);
    settle();
    ok &= wizard.currentId() == wizard.finishPageId();
    ok &= save(&wizard, out, QStringLiteral("review"));

    // Saved, then two answers changed: the review page compares with the saved file.
    QTemporaryDir savedFolder(QDir::tempPath() + QStringLiteral("/configs-XXXXXX"));
    ok &= savedFolder.isValid();
    Prompts::setNextFileName(savedFolder.filePath(QStringLiteral("sbc-site1.ini")));
    auto* saveButton = wizard.findChild<QPushButton*>(QStringLiteral("saveButton"));
    ok &= saveButton != nullptr;
    if (saveButton) {
        saveButton->click();
    }
    while (wizard.currentId() > wizard.loadPageId() + 1) {
        wizard.back();
    }
    ok &= setLine(wizard, QStringLiteral("HOSTNAME"), QStringLiteral("sbc-site2"));
    ok &= setLine(wizard, QStringLiteral("NTP_SERVER"), QStringLiteral("10.20.0.2"));
    nextToTheEnd(wizard);
    auto* tabs = wizard.findChild<QTabWidget*>(QStringLiteral("reviewTabs"));
    ok &= tabs && tabs->count() == 2;
    if (tabs) {
        tabs->setCurrentIndex(1);
    }
    settle();
    ok &= save(&wizard, out, QStringLiteral("changes"));
    if (tabs) {
        tabs->setCurrentIndex(0);
    }

    // The questionnaire widened the window; going back keeps that width for the first pages too.
    while (wizard.currentId() != wizard.loadPageId() && wizard.currentId() != -1) {
        wizard.back();
    }
    settle();
    ok &= save(&wizard, out, QStringLiteral("load"));
    wizard.back();
    settle();
    ok &= wizard.currentId() == wizard.introPageId();
    ok &= save(&wizard, out, QStringLiteral("intro"));

    ok &= captureDialog([&] { wizard.button(QWizard::CustomButton1)->click(); }, out, QStringLiteral("settings"));

    if (!ok) {
        err() << "some pictures are missing or the wizard did not reach the review page" << Qt::endl;
    }
    return ok ? 0 : 1;
}
