#pragma once

#include <QWidget>

class QPushButton;
class QShortcut;
class QTextBrowser;

// The built-in user guide in a window of its own; one per process, hidden rather than destroyed.
// Widgets: "browser", "backButton", "homeButton", "closeButton".
class HelpBrowser : public QWidget
{
    Q_OBJECT

public:
    explicit HelpBrowser(QWidget* parent = nullptr);

    static void showHelp();
    static HelpBrowser* instance();

private:
    QTextBrowser* m_browser;
    QPushButton* m_backButton;
    QPushButton* m_homeButton;
    QPushButton* m_closeButton;
    QShortcut* m_escShortcut;
};
