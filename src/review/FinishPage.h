#pragma once

#include <QMap>
#include <QStringList>
#include <QWizardPage>

class IniHighlighter;
class QPushButton;
class QTextEdit;

// The review page: expands the template with the current answers on every entry, shows the result
// and offers to save it or load it into a device. Finish is enabled once either has delivered it.
class FinishPage : public QWizardPage
{
    Q_OBJECT

public:
    explicit FinishPage(QWidget* parent = nullptr);

    void initializePage() override;
    bool isComplete() const override;

    bool isCliConfiguration() const;
    // The output divided at ">>>" markers: file path -> its lines (see TemplateEngine::splitOutputFiles).
    static QMap<QString, QStringList> splitOutputFiles(const QStringList& outputLines, const QString& chosenPath);

    // Fills the view in one go: one paragraph per line, shown from the top.
    static void showLines(QTextEdit* view, const QStringList& lines);

    QStringList outputLines;
    int fileType = 0;
    int apiType = 0;

    QTextEdit* reviewText = nullptr;
    IniHighlighter* highlighter = nullptr;
    QPushButton* saveButton = nullptr;
    QPushButton* loadButton = nullptr;
    bool completed = false; // set once saved or loaded into a device, never reset

public slots:
    void saveFile();
    void sendToDevice();

private:
    // Runs the upload dialog; true when the configuration reached the device.
    bool runUploadDialog();
    void markCompleted();
};
