#pragma once

#include <QWizardPage>

class IniHighlighter;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

// Picks a template or a tags file, rebuilds the questionnaire from the matching UI file and shows
// the template text.
class LoadFilePage : public QWizardPage
{
    Q_OBJECT

public:
    explicit LoadFilePage(QWidget* parent = nullptr);

    bool isComplete() const override;

public slots:
    void loadFile();

private:
    friend class TestLoadFilePage;

    QLabel* templateLabel;
    QLineEdit* templatePathEdit;
    QPushButton* browseButton;
    QTextEdit* templateView;
    IniHighlighter* highlighter;
};
