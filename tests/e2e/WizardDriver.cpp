/*
 * Test helpers that operate a Plenwick wizard only through its buttons and page widgets, without
 * calling its logic directly. Widgets are looked up by shown text or object name, so these lookups
 * break if a page renames them. loadFile depends on Prompts to answer the file dialog opened by
 * the "..." button. nextToTheEnd walks the wizard forward with Next and records each page it
 * leaves.
 */
#include "WizardDriver.h"

#include "app/Plenwick.h"
#include "app/Prompts.h"
#include "loading/LoadFilePage.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

namespace WizardDriver {
    // Stops at the first missing folder or failed copy and returns its message, and files already
    // copied stay in place. QFile::copy does not overwrite, so a target that already holds one of
    // the files fails.
    QString copyExamples(const QString& packFolder, const QStringList& folders, const QString& target)
    {
        for (const QString& folder : folders) {
            const QDir source(packFolder + QLatin1Char('/') + folder);
            if (!source.exists()) {
                return QStringLiteral("no example folder ") + source.path();
            }
            QDirIterator it(source.path(), QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString file = it.next();
                // For example, packFolder "p", folder "a" and file "p/a/sub/x.txt" give the
                // relative path "sub/x.txt" and the copy "target/a/sub/x.txt".
                const QString copy
                    = target + QLatin1Char('/') + folder + QLatin1Char('/') + source.relativeFilePath(file);
                // The parent folders are made first; if that fails, the copy is not attempted.
                if (!QDir().mkpath(QFileInfo(copy).absolutePath()) || !QFile::copy(file, copy)) {
                    return QStringLiteral("cannot copy ") + file;
                }
            }
        }
        return QString();
    }

    QAbstractButton* next(Plenwick& wizard)
    {
        return wizard.button(QWizard::NextButton);
    }

    QAbstractButton* finish(Plenwick& wizard)
    {
        return wizard.button(QWizard::FinishButton);
    }

    QPushButton* browseButton(Plenwick& wizard)
    {
        // Searches every push button on the load page and returns the first one whose text is
        // exactly "...", or null when none has it.
        const auto buttons = wizard.page(wizard.loadPageId())->findChildren<QPushButton*>();
        for (QPushButton* button : buttons) {
            if (button->text() == QLatin1String("...")) {
                return button;
            }
        }
        return nullptr;
    }

    void loadFile(Plenwick& wizard, const QString& path)
    {
        // The name is queued before the click so that the dialog the click opens can take it. If
        // the button is missing, nothing is pressed and no failure is reported.
        Prompts::setNextFileName(path);
        if (QPushButton* button = browseButton(wizard)) {
            button->click();
        }
    }

    QTextEdit* templateView(Plenwick& wizard)
    {
        // The first text edit found on the load page, or null.
        return wizard.page(wizard.loadPageId())->findChild<QTextEdit*>();
    }

    InputPage* inputPage(Plenwick& wizard, int id)
    {
        return qobject_cast<InputPage*>(wizard.page(id));
    }

    QWidget* field(Plenwick& wizard, const QString& name)
    {
        // Input pages are taken to have consecutive ids right after the load page: with
        // loadPageId() 2 and three input pages, ids 3, 4 and 5 are searched in that order. The
        // first widget with the name wins, and pages that are not InputPage are skipped.
        for (int k = 0; k < wizard.inputPageCount(); ++k) {
            if (InputPage* page = inputPage(wizard, wizard.loadPageId() + 1 + k)) {
                if (auto* widget = page->findChild<QWidget*>(name)) {
                    return widget;
                }
            }
        }
        return nullptr;
    }

    QLineEdit* lineEdit(Plenwick& wizard, const QString& name)
    {
        // Null both when no field has the name and when the named widget is of another kind.
        return qobject_cast<QLineEdit*>(field(wizard, name));
    }

    QComboBox* comboBox(Plenwick& wizard, const QString& name)
    {
        return qobject_cast<QComboBox*>(field(wizard, name));
    }

    bool setLine(Plenwick& wizard, const QString& name, const QString& text)
    {
        QLineEdit* edit = lineEdit(wizard, name);
        if (!edit) {
            return false;
        }
        edit->setText(text);
        return true;
    }

    bool choose(Plenwick& wizard, const QString& name, const QString& shownText)
    {
        QComboBox* combo = comboBox(wizard, name);
        // findText gives -1 when no entry shows that text, and a missing combo also yields -1, so
        // combo is dereferenced only when it exists.
        const int index = combo ? combo->findText(shownText) : -1;
        if (index < 0) {
            return false;
        }
        combo->setCurrentIndex(index);
        return true;
    }

    QList<int> nextToTheEnd(Plenwick& wizard)
    {
        QList<int> left;
        // The size bound stops the loop even if Next stays enabled but the finish page never
        // comes. Each id is recorded before its click, so the list holds the pages left, not the
        // page reached.
        while (wizard.currentId() != wizard.finishPageId() && left.size() <= wizard.pageIds().size()) {
            if (!next(wizard)->isEnabled()) {
                break;
            }
            left.append(wizard.currentId());
            next(wizard)->click();
        }
        return left;
    }
} // namespace WizardDriver
