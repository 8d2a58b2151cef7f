/*
 * Wraps message boxes and file dialogs so that, in test mode, nothing is shown. Each call is
 * instead recorded in one process-wide TestState and answered from queues filled beforehand by
 * setNextFileName and setNextAnswer. Answers must be queued before the call that consumes them,
 * and they are used in order. clear() empties the queues and records but leaves test mode as it
 * is.
 */
#include "app/Prompts.h"

#include <QFileDialog>
#include <QPushButton>
#include <QQueue>

namespace {
    // This is created on first use as a function-local static and shared by every call in the
    // process.
    struct TestState
    {
        bool enabled = false;
        QQueue<QString> fileNames;
        QQueue<int> answers;
        QList<Prompts::Shown> shown;
        QStringList directories;
    };

    TestState& test()
    {
        static TestState state;
        return state;
    }

    QString nextFileName(const QString& kind, const QString& caption, const QString& dir)
    {
        // Each request is logged with its kind and caption; the suggested folder goes into
        // directories, one entry per request.
        test().shown.append({kind, caption, QString(), QString()});
        test().directories.append(dir);
        // An empty queue yields an empty name, just as a cancelled dialog does.
        return test().fileNames.isEmpty() ? QString() : test().fileNames.dequeue();
    }
} // namespace

void Prompts::warning(QWidget* parent, const QString& title, const QString& text, const QString& informativeText)
{
    if (test().enabled) {
        test().shown.append({QStringLiteral("warning"), title, text, informativeText});
        return;
    }
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    // File names and a server's words are shown as they are, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(informativeText);
    box.exec();
}

void Prompts::information(QWidget* parent, const QString& title, const QString& text)
{
    if (test().enabled) {
        test().shown.append({QStringLiteral("information"), title, text, QString()});
        return;
    }
    QMessageBox::information(parent, title, text);
}

QString Prompts::openFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    if (test().enabled) {
        return nextFileName(QStringLiteral("open"), caption, dir);
    }
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString Prompts::saveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    if (test().enabled) {
        return nextFileName(QStringLiteral("save"), caption, dir);
    }
    // Callers ask once for every file a save replaces, the chosen one among them.
    return QFileDialog::getSaveFileName(parent, caption, dir, filter, nullptr, QFileDialog::DontConfirmOverwrite);
}

QString Prompts::existingDirectory(QWidget* parent, const QString& caption, const QString& dir)
{
    if (test().enabled) {
        return nextFileName(QStringLiteral("folder"), caption, dir);
    }
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

int Prompts::choose(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                    const QString& informativeText, const QList<QPair<QString, QMessageBox::ButtonRole>>& buttons)
{
    if (test().enabled) {
        test().shown.append(
            {QStringLiteral("choose"), title, text + QLatin1Char('\n') + informativeText, informativeText});
        // With no queued answer the result is -1, the same value indexOf returns below when the
        // clicked button is not one of the added ones.
        return test().answers.isEmpty() ? -1 : test().answers.dequeue();
    }
    QMessageBox box(parent);
    box.setWindowTitle(title);
    box.setIcon(icon);
    box.setText(text);
    box.setInformativeText(informativeText);
    QList<QAbstractButton*> added;
    for (const auto& button : buttons) {
        added.append(box.addButton(button.first, button.second));
    }
    box.exec();
    // The index follows the order of buttons; with {Discard, Keep working}, clicking "Keep
    // working" gives 1.
    return added.indexOf(box.clickedButton());
}

void Prompts::setTestMode(bool enabled)
{
    test().enabled = enabled;
}

void Prompts::setNextFileName(const QString& fileName)
{
    test().fileNames.enqueue(fileName);
}

void Prompts::setNextAnswer(int buttonIndex)
{
    test().answers.enqueue(buttonIndex);
}

QList<Prompts::Shown> Prompts::shown()
{
    return test().shown;
}

QStringList Prompts::warningsShown()
{
    QStringList texts;
    for (const auto& entry : test().shown) {
        // Only records of kind "warning" are returned; information and choose records are left
        // out.
        if (entry.kind == QLatin1String("warning")) {
            texts.append(entry.text);
        }
    }
    return texts;
}

QStringList Prompts::lastDirectories()
{
    return test().directories;
}

void Prompts::clear()
{
    // Test mode itself stays as it was.
    test().fileNames.clear();
    test().answers.clear();
    test().shown.clear();
    test().directories.clear();
}
