#include "app/HelpBrowser.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {
    HelpBrowser* g_instance = nullptr;
}

HelpBrowser::HelpBrowser(QWidget* parent)
    : QWidget(parent)
    , browser(new QTextBrowser(this))
    , closeButton(new QPushButton(tr("&Close"), this))
    , escShortcut(new QShortcut(QKeySequence(QStringLiteral("Esc")), closeButton))
{
    browser->setSearchPaths({QStringLiteral(":/help")});
    browser->setSource(QUrl(QStringLiteral("index.html")));

    escShortcut->setContext(Qt::WindowShortcut);
    connect(escShortcut, &QShortcut::activated, closeButton, &QPushButton::click);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(browser);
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
