#pragma once

#include <QWidget>

class QPushButton;
class QShortcut;
class QTextBrowser;

// The built-in user guide in a window of its own; one per process, hidden rather than destroyed.
class HelpBrowser : public QWidget
{
    Q_OBJECT

public:
    explicit HelpBrowser(QWidget* parent = nullptr);

    static void showHelp();
    static HelpBrowser* instance();

private:
    QTextBrowser* browser;
    QPushButton* closeButton;
    QShortcut* escShortcut;
};
