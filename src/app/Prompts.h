#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

class QWidget;

// The one door to modal file dialogs and message boxes. Tests queue the answers up front so
// nothing blocks, and read back the warnings that were shown.
class Prompts
{
public:
    // informativeText, when given, tells the details below the text: where, which file, what failed.
    static void warning(QWidget* parent, const QString& title, const QString& text,
                        const QString& informativeText = QString());
    static void information(QWidget* parent, const QString& title, const QString& text);
    static QString openFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter);
    static QString saveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter);
    static QString existingDirectory(QWidget* parent, const QString& caption, const QString& dir);
    // A message box with buttons of our own, added in order with their roles; returns the index of the
    // button pressed, or -1 when it was closed another way (Esc, window close).
    static int choose(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                      const QString& informativeText, const QList<QPair<QString, QMessageBox::ButtonRole>>& buttons);

    struct Shown
    {
        QString kind;
        QString title;
        QString text;
        QString informativeText;
    };

    // Test mode: dialogs are never shown; file and folder dialogs take the queued names (empty = cancelled)
    // and choose() the queued indexes (-1 when none is queued).
    static void setTestMode(bool enabled);
    static void setNextFileName(const QString& fileName);
    static void setNextAnswer(int buttonIndex);
    static QList<Shown> shown();
    static QStringList warningsShown();
    static QStringList lastDirectories();
    static void clear();
};
