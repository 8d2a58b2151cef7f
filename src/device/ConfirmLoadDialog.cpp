/*
 * Builds the confirmation dialog top to bottom: the question, an optional note, a diff view only
 * when there are files, then Load and Cancel wired to accept and reject. Every child is created
 * with the dialog as parent and is destroyed with it.
 */
#include "device/ConfirmLoadDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ConfirmLoadDialog::ConfirmLoadDialog(const QString& question, const QVector<DiffView::File>& files, const QString& note,
                                     QWidget* parent)
    : QDialog(parent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    // Object names let the dialog and its parts be found by name.
    setObjectName(QStringLiteral("confirmLoadDialog"));
    setWindowTitle(tr("Changes"));

    // Device text may end up in the question; it is shown as it is, never as markup.
    auto* questionLabel = new QLabel(question, this);
    questionLabel->setObjectName(QStringLiteral("questionLabel"));
    questionLabel->setTextFormat(Qt::PlainText);
    questionLabel->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(questionLabel);
    if (!note.isEmpty()) {
        auto* noteLabel = new QLabel(note, this);
        noteLabel->setObjectName(QStringLiteral("noteLabel"));
        // The note is plain text for the same reason as the question.
        noteLabel->setTextFormat(Qt::PlainText);
        noteLabel->setWordWrap(true);
        layout->addWidget(noteLabel);
    }
    if (!files.isEmpty()) {
        auto* view = new DiffView(this);
        view->setFiles(files);
        // Stretch 1 gives the diff the height the labels and buttons leave; the window is enlarged
        // only when there is a diff to show.
        layout->addWidget(view, 1);
        resize(800, 560);
    }

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* load = buttons->addButton(tr("Load"), QDialogButtonBox::AcceptRole);
    load->setObjectName(QStringLiteral("loadButton"));
    QPushButton* cancel = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // Going on is the step that cannot be taken back; Enter alone must not take it.
    cancel->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

ConfirmLoadDialog::~ConfirmLoadDialog() = default;
