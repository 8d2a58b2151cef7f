#include "questionnaire/InputPage.h"

#include "app/WizardState.h"
#include "loading/UiPage.h"
#include "questionnaire/Dependencies.h"
#include "questionnaire/QuestionnaireField.h"
#include "questionnaire/TagCollection.h"

#include <QColor>
#include <QComboBox>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPixmap>
#include <QRegExpValidator>

namespace {
    const QString labelPadding = QStringLiteral("        ");

    // The colour of a label in good standing, taken from the first label ever coloured.
    const QColor& normalLabelColour(const QLabel* label)
    {
        static const QColor colour = label->palette().color(QPalette::WindowText);
        return colour;
    }

    QList<FieldValue> fieldValues(const QList<InputPage::GenericParam*>& items)
    {
        QList<FieldValue> values;
        values.reserve(items.size());
        for (const InputPage::GenericParam* item : items) {
            values.append({item->name, item->value()});
        }
        return values;
    }
} // namespace

InputPage::GenericParam::GenericParam(const QString& paramName, QLabel* paramLabel, bool isMandatory)
    : name(paramName)
    , label(paramLabel)
    , mandatory(isMandatory)
{
}

bool InputPage::GenericParam::isAcceptable() const
{
    return true;
}

InputPage::GenericParam::~GenericParam() = default;

InputPage::LineEditParam::LineEditParam(const QString& paramName, QLabel* paramLabel, bool isMandatory, QLineEdit* edit,
                                        bool withValidator, const FieldValidator& fieldValidator)
    : GenericParam(paramName, paramLabel, isMandatory)
    , lineEdit(edit)
    , hasValidator(withValidator)
    , validator(fieldValidator)
{
}

QString InputPage::LineEditParam::value() const
{
    return lineEdit->text();
}

bool InputPage::LineEditParam::isAcceptable() const
{
    return QuestionnaireField::lineEditAcceptable(lineEdit->isEnabled(), lineEdit->text(), mandatory, hasValidator,
                                                  validator);
}

QWidget* InputPage::LineEditParam::widget() const
{
    return lineEdit;
}

InputPage::ComboBoxParam::ComboBoxParam(const QString& paramName, QLabel* paramLabel, QComboBox* combo,
                                        const QStringList& tagValues)
    : GenericParam(paramName, paramLabel, false)
    , comboBox(combo)
    , paramValues(tagValues)
{
}

QString InputPage::ComboBoxParam::value() const
{
    return QuestionnaireField::comboValue(paramValues, comboBox->currentIndex());
}

QWidget* InputPage::ComboBoxParam::widget() const
{
    return comboBox;
}

InputPage::InputPage(int id, const QJsonObject& page, const QDir& uiDir, QWidget* parent)
    : QWizardPage(parent)
    , pageId(id)
{
    WizardState& state = WizardState::instance();
    const UiPage definition = UiPage::fromJson(page);

    setTitle(definition.title);
    setSubTitle(definition.subtitle);
    Dependencies::storePageRule(pageId, definition, state);
    if (!definition.hasItems) {
        return;
    }

    auto* grid = new QGridLayout;
    int spacerRows = 0;
    for (int i = 0; i < definition.items.size(); ++i) {
        const UiItem& item = definition.items.at(i);
        int row = i + spacerRows;
        switch (item.type) {
        case UiItem::Type::LineEdit: {
            auto* label = new QLabel(item.hasLabel ? item.label + labelPadding : QString(), this);
            if (!item.hasParamName) {
                grid->addWidget(label, row, 0, 1, 3);
                break;
            }
            const QuestionnaireField field = QuestionnaireField::fromItem(item, state);
            auto* edit = new QLineEdit(field.text(), this);
            grid->addWidget(label, row, 0);
            grid->addWidget(edit, row, 1, 1, 2);
            if (item.hasHelp) {
                edit->setToolTip(item.help);
            }
            if (field.hasValidator()) {
                // Keystroke filtering only; acceptability is judged by the field's own validator.
                if (field.validator().kind() == FieldValidator::Kind::IntRange) {
                    edit->setValidator(new QIntValidator(field.validator().bottom(), field.validator().top(), edit));
                } else {
                    edit->setValidator(new QRegExpValidator(
                        QRegExp(field.validator().pattern(), Qt::CaseSensitive, QRegExp::RegExp), edit));
                }
            }
            connect(edit, &QLineEdit::textChanged, this, &InputPage::completeChanged);
            connect(edit, &QLineEdit::textChanged, this, &InputPage::markErrors);
            items.append(new LineEditParam(item.paramName, label, field.mandatory(), edit, field.hasValidator(),
                                           field.validator()));
            Dependencies::storeFieldRule(item, state);
            break;
        }
        case UiItem::Type::ComboBox: {
            auto* label = new QLabel(item.hasLabel ? item.label + labelPadding : QString(), this);
            if (!item.isField()) {
                grid->addWidget(label, row, 0, 1, 3);
                break;
            }
            const QuestionnaireField field = QuestionnaireField::fromItem(item, state);
            auto* combo = new QComboBox(this);
            combo->addItems(field.values());
            combo->setCurrentIndex(field.currentIndex());
            grid->addWidget(label, row, 0);
            grid->addWidget(combo, row, 1);
            if (item.hasHelp) {
                combo->setToolTip(item.help);
            }
            items.append(new ComboBoxParam(item.paramName, label, combo, field.paramValues()));
            connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &InputPage::updateDependencies);
            connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &InputPage::markErrors);
            connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &InputPage::completeChanged);
            Dependencies::storeFieldRule(item, state);
            break;
        }
        case UiItem::Type::Separator:
            grid->addWidget(new QLabel(QStringLiteral("<hr />"), this), row, 0, 1, 3);
            break;
        case UiItem::Type::Empty:
            grid->addWidget(new QLabel(QString(), this), row, 0);
            break;
        case UiItem::Type::Header:
            if (!item.hasLabel) {
                break;
            }
            if (i > 0) {
                grid->addWidget(new QLabel(QString(), this), row, 0);
                ++spacerRows;
                ++row;
            }
            grid->addWidget(new QLabel(QStringLiteral("<h3>") + item.label, this), row, 0, 1, 3);
            break;
        case UiItem::Type::Text:
            if (item.hasHtml) {
                grid->addWidget(new QLabel(item.html + labelPadding, this), row, 0, 1, 3);
            }
            break;
        case UiItem::Type::Image:
            if (item.hasFile) {
                auto* picture = new QLabel(this);
                const QPixmap pixmap(uiDir.filePath(item.file));
                if (!pixmap.isNull()) {
                    picture->setPixmap(pixmap);
                }
                grid->addWidget(picture, row, 0, 1, 3);
            }
            break;
        case UiItem::Type::Unknown:
            break;
        }
    }
    setLayout(grid);
    updateDependencies();
    markErrors();
}

InputPage::~InputPage()
{
    WizardState::instance().removePageTags(pageId);
    qDeleteAll(items);
    items.clear();
}

void InputPage::initializePage()
{
    updateDependencies();
    markErrors();
}

bool InputPage::isComplete() const
{
    for (const GenericParam* item : items) {
        if (!item->isAcceptable()) {
            return false;
        }
    }
    return true;
}

int InputPage::nextId() const
{
    WizardState& state = WizardState::instance();
    TagCollection::collect(pageId, fieldValues(items), state);
    return Dependencies::nextPageId(QWizardPage::nextId(), state);
}

bool InputPage::valueOf(const QString& name, QString& value) const
{
    return Dependencies::valueOf(fieldValues(items), name, value);
}

void InputPage::updateDependencies()
{
    const QVector<Dependencies::FieldState> states
        = Dependencies::fieldStates(fieldValues(items), WizardState::instance());
    for (int i = 0; i < items.size(); ++i) {
        if (states.at(i) != Dependencies::FieldState::Free) {
            items.at(i)->widget()->setEnabled(states.at(i) == Dependencies::FieldState::Enabled);
        }
    }
}

void InputPage::markErrors()
{
    for (const GenericParam* item : items) {
        const QColor& normal = normalLabelColour(item->label);
        const QColor colour = item->isAcceptable() ? normal : QColor(Qt::darkRed);
        QPalette palette = item->label->palette();
        palette.setBrush(QPalette::WindowText, QBrush(colour, Qt::SolidPattern));
        item->label->setPalette(palette);
    }
}
