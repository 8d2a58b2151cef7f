#pragma once

#include "pack/TemplatePackRefresher.h"

#include <QUrl>
#include <QWizardPage>

class QLabel;
class QNetworkAccessManager;
class QProgressBar;
class UpdateChecker;
class WizardState;
struct UpdateInfo;

// The first wizard page: welcome text, version and support lines, and what the update check and the
// refresh of the template pack report. Holds the wizard back while a remote pack downloads.
class IntroPage : public QWizardPage
{
    Q_OBJECT

public:
    // state belongs to the wizard and outlives the page.
    explicit IntroPage(WizardState& state, QWidget* parent = nullptr);
    ~IntroPage() override;

    bool isComplete() const override;

    // Checks the given update server for a newer version (at most once an hour) and refreshes the
    // template pack.
    void start(const QUrl& updateBaseUrl);

    // Re-reads the customisation files of the template pack folder.
    void applyCustomization();
    // A customisation text file as rich text: lines flow together, a blank line starts a paragraph.
    static QString readCustomText(const QString& path);

    static QString defaultWelcomeText();
    static QString defaultVersionLine();
    static QString defaultSupportLine();

signals:
    // The template pack's customisation files were applied; the wizard takes its logo anew.
    void packLookChanged();

public slots:
    // Refreshes the template pack from the source chosen in the settings.
    void downloadTemplatesPack();
    // The same refresh, asked for by the user: a failure is also told in a message box.
    void downloadTemplatesPackAsked();

private:
    void startUpdateCheck();
    void showUpdateInfo(const UpdateInfo& info);
    void showPackStep(TemplatePackRefresher::Step step);
    void showPackProgress(qint64 bytesReceived, qint64 bytesTotal);
    void showPackResult(const TemplatePackRefresher::Result& result);
    void setReady(bool ready);

    WizardState& m_state;
    QLabel* m_introLabel = nullptr;
    QLabel* m_versionLabel = nullptr;
    QLabel* m_updateLabel = nullptr;
    QLabel* m_packLabel = nullptr;
    QProgressBar* m_packProgress = nullptr;
    QUrl m_updateBaseUrl;
    QNetworkAccessManager* m_infoManager = nullptr;
    UpdateChecker* m_updateChecker = nullptr;
    TemplatePackRefresher* m_refresher = nullptr;
    bool m_ready = true;
    bool m_packAsked = false;
};
