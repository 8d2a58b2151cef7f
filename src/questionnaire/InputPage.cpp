/*
 * A wizard page that lays out a questionnaire page's items in a grid and binds its line edits and
 * combo boxes to the fields of a QuestionnairePage model. Every edit writes into the model first.
 * The page then asks the model whether it is complete, which fields are enabled, whether each is
 * acceptable and why it is refused, and mirrors the answers in enabled states, label colours and
 * one refusal line. The model's field order must match the order of the field items, because
 * widgets and fields are paired by index.
 */
#include "questionnaire/InputPage.h"

#include "app/WizardState.h"
#include "loading/UiPage.h"
#include "questionnaire/PictureLabel.h"
#include "questionnaire/QuestionnairePage.h"

#include <QColor>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPixmap>
#include <QRegExpValidator>

namespace {
    // The padding is appended to labels and HTML text, which keeps them apart from the input
    // column.
    const QString labelPadding = QStringLiteral("        ");
    // A combo box entry longer than this is elided rather than widening the page.
    const int longestComboText = 40;

    // The colour of a label in good standing, taken from the first label ever coloured.
    const QColor& normalLabelColour(const QLabel* label)
    {
        // The static is set once, from whichever label is first coloured, and every later label is
        // compared with that colour.
        static const QColor colour = label->palette().color(QPalette::Active, QPalette::WindowText);
        return colour;
    }

    // Text that wraps at the page's width instead of widening the window.
    QLabel* wrappingLabel(const QString& text, QWidget* parent)
    {
        auto* label = new QLabel(text, parent);
        label->setWordWrap(true);
        return label;
    }

    // Keystroke filtering only; whether the text is acceptable is the model's judgement.
    void attachValidator(QLineEdit* edit, const FieldValidator& validator)
    {
        // Any kind other than IntRange gets a regular-expression validator built from the pattern.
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
    // A page without items gets no layout and no refusal line, so refusalText() stays empty.
    if (!definition.hasItems) {
        return;
    }

    auto* grid = new QGridLayout;
    int spacerRows = 0;
    int fieldIndex = 0;
    for (int i = 0; i < definition.items.size(); ++i) {
        const UiItem& item = definition.items.at(i);
        // Each header after the first item inserts a blank row above it, so spacerRows shifts
        // every later item down by one row.
        int row = i + spacerRows;
        switch (item.type) {
        case UiItem::Type::LineEdit:
        case UiItem::Type::ComboBox: {
            auto* label = new QLabel(item.hasLabel ? item.label + labelPadding : QString(), this);
            // A line edit or combo item that is not a field shows only its label, across all three
            // columns, and does not advance fieldIndex.
            if (!item.isField()) {
                label->setWordWrap(true);
                grid->addWidget(label, row, 0, 1, 3);
                break;
            }
            // Only field items advance the index, so m_fields[i] and model.fields()[i] stay paired
            // for showEnabledStates() and markErrors().
            const int index = fieldIndex++;
            const QuestionnaireField& field = model.fields().at(index);
            QWidget* input = nullptr;
            grid->addWidget(label, row, 0);
            if (item.type == UiItem::Type::LineEdit) {
                // The text is set before any connection is made, so the initial value does not
                // write back into the model.
                auto* edit = new QLineEdit(field.text(), this);
                grid->addWidget(edit, row, 1, 1, 2);
                if (field.hasValidator()) {
                    attachValidator(edit, field.validator());
                }
                // The connections run in order: the model gets the text before completeChanged and
                // markErrors read it. A typed text does not re-evaluate dependencies, and only
                // combo changes do.
                connect(edit, &QLineEdit::textChanged, this,
                        [this, index](const QString& text) { m_model.fields()[index].setText(text); });
                connect(edit, &QLineEdit::textChanged, this, &InputPage::completeChanged);
                connect(edit, &QLineEdit::textChanged, this, &InputPage::markErrors);
                // inputRejected fires when the validator blocks a keystroke. The refusal line then
                // explains that field until focus leaves it.
                connect(edit, &QLineEdit::inputRejected, this, [this, index] { keyRefused(index); });
                edit->installEventFilter(this);
                input = edit;
            } else {
                auto* combo = new QComboBox(this);
                combo->addItems(field.values());
                int longest = 0;
                for (const QString& value : field.values()) {
                    longest = qMax(longest, value.size());
                }
                // When an entry is longer than 40 characters, the combo is sized to 40 characters
                // so that it does not widen the page.
                if (longest > longestComboText) {
                    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
                    combo->setMinimumContentsLength(longestComboText);
                }
                // The index is set before the connections, so it does not count as a change.
                combo->setCurrentIndex(field.currentIndex());
                grid->addWidget(combo, row, 1);
                const auto changed = QOverload<int>::of(&QComboBox::currentIndexChanged);
                connect(combo, changed, this,
                        [this, index](int current) { m_model.fields()[index].setCurrentIndex(current); });
                // The model is updated first, so dependencies, error marks and completeness are
                // all worked out from the new choice.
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
            grid->addWidget(wrappingLabel(QStringLiteral("<h3>") + item.label, this), row, 0, 1, 3);
            break;
        case UiItem::Type::Text:
            if (item.hasHtml) {
                grid->addWidget(wrappingLabel(item.html + labelPadding, this), row, 0, 1, 3);
            }
            break;
        case UiItem::Type::Image:
            if (item.hasFile) {
                const QPixmap pixmap(uiDir.filePath(item.file));
                // A file that does not load leaves an empty label in its row.
                QLabel* picture = pixmap.isNull() ? new QLabel(this) : new PictureLabel(pixmap, this);
                grid->addWidget(picture, row, 0, 1, 3);
            }
            break;
        case UiItem::Type::Unknown:
            break;
        }
    }
    m_refusalLine = wrappingLabel(QString(), this);
    m_refusalLine->setObjectName(QStringLiteral("refusalLine"));
    // Plain text shows a refused value containing markup literally. The line is dark red and takes
    // the row after the last item.
    m_refusalLine->setTextFormat(Qt::PlainText);
    QPalette palette = m_refusalLine->palette();
    palette.setColor(QPalette::WindowText, Qt::darkRed);
    m_refusalLine->setPalette(palette);
    grid->addWidget(m_refusalLine, definition.items.size() + spacerRows, 0, 1, 3);
    setLayout(grid);
    // The model applied the field rules when it was built.
    showEnabledStates();
    markErrors();
}

void InputPage::initializePage()
{
    // Tags set on other pages may have changed since construction, so the rules are evaluated
    // again each time the page is shown.
    updateDependencies();
    markErrors();
}

bool InputPage::isComplete() const
{
    return m_model.isComplete();
}

int InputPage::nextId() const
{
    // The model may skip later pages by their rules, starting from the id the wizard would choose
    // by default.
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

QString InputPage::refusalText() const
{
    return m_refusalLine ? m_refusalLine->text() : QString();
}

bool InputPage::eventFilter(QObject* watched, QEvent* event)
{
    // When focus leaves the field whose key was refused, the line goes back to the page's first
    // real refusal.
    if (event->type() == QEvent::FocusOut && m_refusedKeyField >= 0
        && watched == m_fields.at(m_refusedKeyField).input) {
        m_refusedKeyField = -1;
        showRefusal();
    }
    return QWizardPage::eventFilter(watched, event);
}

void InputPage::keyRefused(int index)
{
    m_refusedKeyField = index;
    showRefusal();
}

void InputPage::showRefusal()
{
    if (!m_refusalLine) {
        return;
    }
    QString text;
    if (m_refusedKeyField >= 0) {
        FieldRefusal refusal = FieldRefusal::of(m_model.fields().at(m_refusedKeyField));
        // The reason is forced because the keystroke was refused, even if the current value is
        // empty or acceptable.
        refusal.reason = FieldRefusal::Reason::ValueRefused;
        text = refusal.shortText();
    } else {
        const QList<FieldRefusal> refusals = m_model.refusals();
        if (!refusals.isEmpty()) {
            // Only the first refusal is shown, and an empty list clears the line.
            text = refusals.first().shortText();
        }
    }
    m_refusalLine->setText(text);
}

void InputPage::updateDependencies()
{
    m_model.updateDependencies(m_state);
    showEnabledStates();
}

void InputPage::showEnabledStates()
{
    for (int i = 0; i < m_fields.size(); ++i) {
        // Every label follows its field's state, so a disabled field's label is greyed out too.
        const bool enabled = m_model.fields().at(i).isEnabled();
        m_fields.at(i).input->setEnabled(enabled);
        m_fields.at(i).label->setEnabled(enabled);
    }
}

void InputPage::markErrors()
{
    for (int i = 0; i < m_fields.size(); ++i) {
        QLabel* label = m_fields.at(i).label;
        const QColor& normal = normalLabelColour(label);
        // Labels of acceptable fields return to the colour taken from the first label, and the
        // rest turn dark red.
        const QColor colour = m_model.fields().at(i).isAcceptable() ? normal : QColor(Qt::darkRed);
        QPalette palette = label->palette();
        // The disabled group keeps the style's colour, so the label of a disabled field looks disabled.
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            palette.setBrush(group, QPalette::WindowText, QBrush(colour, Qt::SolidPattern));
        }
        label->setPalette(palette);
    }
    // The refusal line is refreshed with the marks, so both always reflect the same model state.
    showRefusal();
}
