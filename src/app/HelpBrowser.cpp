/*
 * Shows the HTML pages bundled under ":/help" in a top-level window, starting at index.html, with
 * Back, Home and Close buttons wired to the browser's history. showHelp creates the one instance
 * on first use, keeps it in g_instance and afterwards only shows and raises it. instance() returns
 * null until the first showHelp. Close and Esc call QWidget::close, which only hides the window
 * because no delete-on-close attribute is set here.
 */
#include "app/HelpBrowser.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {
    // This holds the single window once showHelp has created it; it stays null before that.
    HelpBrowser* g_instance = nullptr;
}

HelpBrowser::HelpBrowser(QWidget* parent)
    : QWidget(parent)
    , m_browser(new QTextBrowser(this))
    , m_backButton(new QPushButton(tr("&Back"), this))
    , m_homeButton(new QPushButton(tr("&Home"), this))
    , m_closeButton(new QPushButton(tr("&Close"), this))
    , m_escShortcut(new QShortcut(QKeySequence(QStringLiteral("Esc")), m_closeButton))
{
    m_browser->setObjectName(QStringLiteral("browser"));
    m_backButton->setObjectName(QStringLiteral("backButton"));
    m_homeButton->setObjectName(QStringLiteral("homeButton"));
    m_closeButton->setObjectName(QStringLiteral("closeButton"));

    // Examples wrap rather than widen the page: the window is narrow and reading sideways is tiresome.
    m_browser->document()->setDefaultStyleSheet(QStringLiteral("pre { white-space: pre-wrap; }"));
    // Relative links and the start page are looked up in the ":/help" resource folder.
    m_browser->setSearchPaths({QStringLiteral(":/help")});
    m_browser->setSource(QUrl(QStringLiteral("index.html")));
    // Back stays disabled until the browser reports a page to go back to, through the connection
    // below.
    m_backButton->setEnabled(false);

    // The window context lets Esc work wherever focus is inside this window.
    m_escShortcut->setContext(Qt::WindowShortcut);
    // Esc clicks the Close button, so both end up on the same close path.
    connect(m_escShortcut, &QShortcut::activated, m_closeButton, &QPushButton::click);
    connect(m_closeButton, &QPushButton::clicked, this, &QWidget::close);
    connect(m_backButton, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_homeButton, &QPushButton::clicked, m_browser, &QTextBrowser::home);
    connect(m_browser, &QTextBrowser::backwardAvailable, m_backButton, &QPushButton::setEnabled);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_backButton);
    buttons->addWidget(m_homeButton);
    buttons->addStretch();
    buttons->addWidget(m_closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_browser);
    layout->addLayout(buttons);

    resize(580, 540);
    setWindowTitle(tr("Help"));
}

void HelpBrowser::showHelp()
{
    if (!g_instance) {
        g_instance = new HelpBrowser(nullptr); // top-level and kept until the process ends
    }
    g_instance->show();
    g_instance->raise();
}

HelpBrowser* HelpBrowser::instance()
{
    return g_instance;
}
