#include "questionnaire/InputPage.h"

#include "app/WizardState.h"
#include "loading/UiPage.h"
#include "questionnaire/QuestionnairePage.h"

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

    // Keystroke filtering only; whether the text is acceptable is the model's judgement.
    void attachValidator(QLineEdit* edit, const FieldValidator& validator)
    {
        if (validator.kind() == FieldValidator::Kind::IntRange) {
            edit->setValidator(new QIntValidator(validator.bottom(), validator.top(), edit));
        } else {
            edit->setValidator(
                new QRegExpValidator(QRegExp(validator.pattern(), Qt::CaseSensitive, QRegExp::RegExp), edit));
        }
    }
} // namespace

InputPage::InputPage(QuestionnairePage& model, WizardState& state, const QDir& uiDir, QWidget* parent)
    : QWizardPage(parent)
    , m_model(model)
    , m_state(state)
{
    const UiPage& definition = model.definition();
    setTitle(definition.title);
    setSubTitle(definition.subtitle);
    if (!definition.hasItems) {
        return;
    }

    auto* grid = new QGridLayout;
    int spacerRows = 0;
    int fieldIndex = 0;
    for (int i = 0; i < definition.items.size(); ++i) {
        const UiItem& item = definition.items.at(i);
        int row = i + spacerRows;
        switch (item.type) {
        case UiItem::Type::LineEdit:
        case UiItem::Type::ComboBox: {
            auto* label = new QLabel(item.hasLabel ? item.label + labelPadding : QString(), this);
            if (!item.isField()) {
                grid->addWidget(label, row, 0, 1, 3);
                break;
            }
            const int index = fieldIndex++;
            const QuestionnaireField& field = model.fields().at(index);
            QWidget* input = nullptr;
            grid->addWidget(label, row, 0);
            if (item.type == UiItem::Type::LineEdit) {
                auto* edit = new QLineEdit(field.text(), this);
                grid->addWidget(edit, row, 1, 1, 2);
                if (field.hasValidator()) {
                    attachValidator(edit, field.validator());
                }
                connect(edit, &QLineEdit::textChanged, this,
                        [this, index](const QString& text) { m_model.fields()[index].setText(text); });
                connect(edit, &QLineEdit::textChanged, this, &InputPage::completeChanged);
                connect(edit, &QLineEdit::textChanged, this, &InputPage::markErrors);
                input = edit;
            } else {
                auto* combo = new QComboBox(this);
                combo->addItems(field.values());
                combo->setCurrentIndex(field.currentIndex());
                grid->addWidget(combo, row, 1);
                const auto changed = QOverload<int>::of(&QComboBox::currentIndexChanged);
                connect(combo, changed, this,
                        [this, index](int current) { m_model.fields()[index].setCurrentIndex(current); });
                connect(combo, changed, this, &InputPage::updateDependencies);
                connect(combo, changed, this, &InputPage::markErrors);
                connect(combo, changed, this, &InputPage::completeChanged);
                input = combo;
            }
            if (item.hasHelp) {
                input->setToolTip(item.help);
            }
            input->setObjectName(field.name());
            label->setObjectName(field.name() + QStringLiteral("_label"));
            m_fields.append({label, input});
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
    // The model applied the field rules when it was built.
    showEnabledStates();
    markErrors();
}

void InputPage::initializePage()
{
    updateDependencies();
    markErrors();
}

bool InputPage::isComplete() const
{
    return m_model.isComplete();
}

int InputPage::nextId() const
{
    return m_model.nextId(QWizardPage::nextId(), m_state);
}

int InputPage::pageId() const
{
    return m_model.pageId();
}

const QuestionnairePage& InputPage::model() const
{
    return m_model;
}

void InputPage::updateDependencies()
{
    m_model.updateDependencies(m_state);
    showEnabledStates();
}

void InputPage::showEnabledStates()
{
    for (int i = 0; i < m_fields.size(); ++i) {
        m_fields.at(i).input->setEnabled(m_model.fields().at(i).isEnabled());
    }
}

void InputPage::markErrors()
{
    for (int i = 0; i < m_fields.size(); ++i) {
        QLabel* label = m_fields.at(i).label;
        const QColor& normal = normalLabelColour(label);
        const QColor colour = m_model.fields().at(i).isAcceptable() ? normal : QColor(Qt::darkRed);
        QPalette palette = label->palette();
        palette.setBrush(QPalette::WindowText, QBrush(colour, Qt::SolidPattern));
        label->setPalette(palette);
    }
}
