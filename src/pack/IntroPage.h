#pragma once

#include <QWizardPage>

class QAuthenticator;
class QLabel;
class QNetworkAccessManager;
class QNetworkReply;
class QProgressBar;
class TemplatePackDownload;
class WizardState;

// The first wizard page: welcome text, version and support lines, the update check and the
// refresh of the template pack. Holds the wizard back while a remote pack downloads.
class IntroPage : public QWizardPage
{
    Q_OBJECT

public:
    // state belongs to the wizard and outlives the page.
    explicit IntroPage(WizardState& state, QWidget* parent = nullptr);

    bool isComplete() const override;

    // Re-reads the customisation files of the template pack folder.
    void applyCustomization();
    // Replaces the template pack folder with the archive's contents; false leaves it as it was.
    bool extractTemplatesPack(const QString& zipPath);
    // A customisation text file as rich text: lines flow together, a blank line starts a paragraph.
    static QString readCustomText(const QString& path);

    static QString defaultWelcomeText();
    static QString defaultVersionLine();
    static QString defaultSupportLine();

signals:
    // The template pack's customisation files were applied; the wizard takes its logo anew.
    void packLookChanged();

public slots:
    void downloadInfoFinished();
    void downloadTemplateFinished();
    void authenticate(QNetworkReply* reply, QAuthenticator* auth);
    void downloadTemplatesPack();

private slots:
    void downloadTemplateProgress(qint64 bytesReceived, qint64 bytesTotal);

private:
    friend class TestIntroPage;

    void startUpdateCheck();

    QLabel* introLabel = nullptr;
    QLabel* versionLabel = nullptr;
    QLabel* updateLabel = nullptr;
    QLabel* packLabel = nullptr;
    QProgressBar* packProgress = nullptr;
    QNetworkAccessManager* infoManager = nullptr;
    QNetworkReply* infoReply = nullptr;
    QNetworkAccessManager* packManager = nullptr;
    TemplatePackDownload* packDownload = nullptr;
    bool ready = true;
};
