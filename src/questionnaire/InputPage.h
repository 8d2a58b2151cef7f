#pragma once

#include "questionnaire/FieldValidator.h"

#include <QDir>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWizardPage>

class QComboBox;
class QLabel;
class QLineEdit;

// One questionnaire page built from a UI-file page: labelled line edits and combo boxes that supply
// tags, plus headings, rules, text and pictures. Enabling, judging and collecting follow the
// questionnaire model, so a program without widgets reaches the same answers.
class InputPage : public QWizardPage
{
    Q_OBJECT

public:
    class GenericParam
    {
    public:
        GenericParam(const QString& paramName, QLabel* paramLabel, bool isMandatory);
        virtual QString value() const = 0;
        virtual bool isAcceptable() const;
        virtual ~GenericParam();
        virtual QWidget* widget() const = 0;

        QString name;
        QLabel* label;
        bool mandatory;

    private:
        Q_DISABLE_COPY(GenericParam)
    };

    class LineEditParam : public GenericParam
    {
    public:
        LineEditParam(const QString& paramName, QLabel* paramLabel, bool isMandatory, QLineEdit* edit,
                      bool withValidator, const FieldValidator& fieldValidator);
        QString value() const override;
        bool isAcceptable() const override;
        QWidget* widget() const override;

        QLineEdit* lineEdit;
        bool hasValidator;
        FieldValidator validator;
    };

    class ComboBoxParam : public GenericParam
    {
    public:
        ComboBoxParam(const QString& paramName, QLabel* paramLabel, QComboBox* combo, const QStringList& tagValues);
        QString value() const override;
        QWidget* widget() const override;

        QComboBox* comboBox;
        QStringList paramValues;
    };

    InputPage(int pageId, const QJsonObject& page, const QDir& uiDir, QWidget* parent = nullptr);
    ~InputPage() override;

    void initializePage() override;
    bool isComplete() const override;
    int nextId() const override;

    bool valueOf(const QString& name, QString& value) const;

    QList<GenericParam*> items;
    int pageId;

public slots:
    void updateDependencies();
    void markErrors();

private:
    Q_DISABLE_COPY(InputPage)
};
