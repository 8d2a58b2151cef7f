#pragma once

#include <QDir>
#include <QVector>
#include <QWizardPage>

class QLabel;
class QuestionnairePage;
class WizardState;

// One questionnaire page on screen: labelled line edits and combo boxes for the fields of its
// QuestionnairePage, plus headings, rules, text and pictures. Edits go to the model; what is enabled,
// acceptable, complete, collected and shown next is the model's decision.
// Each field widget is named after its tag ("<name>" for the input, "<name>_label" for its label).
// A line under the fields ("refusalLine") says why Next is disabled, or what a field takes when it
// swallowed a key.
class InputPage : public QWizardPage
{
    Q_OBJECT

public:
    // model and state belong to the wizard and outlive the page; uiDir is where pictures are found.
    InputPage(QuestionnairePage& model, WizardState& state, const QDir& uiDir, QWidget* parent = nullptr);

    void initializePage() override;
    bool isComplete() const override;
    // Writes the page's answers into the state, then skips the pages their rules disable.
    int nextId() const override;

    int pageId() const;
    const QuestionnairePage& model() const;
    // The text of the line under the fields; empty when the page is complete and no key was refused.
    QString refusalText() const;

public slots:
    void updateDependencies();
    void markErrors();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct FieldWidgets
    {
        QLabel* label = nullptr;
        QWidget* input = nullptr;
    };

    // Enabled states as the model has them.
    void showEnabledStates();
    void showRefusal();
    void keyRefused(int index);

    QuestionnairePage& m_model;
    WizardState& m_state;
    QVector<FieldWidgets> m_fields; // one per model field, same order
    QLabel* m_refusalLine = nullptr;
    int m_refusedKeyField = -1; // the field that swallowed a key and still has the focus, or -1
};
