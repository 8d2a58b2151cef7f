/*
 * Shows a set of file diffs as one read-only, monospaced, unwrapped text. setFiles rebuilds the
 * text from scratch. For each file it writes the names, summary, hunk headers and marked lines,
 * with a format for each line kind, and keeps the summary. summary() joins those kept summaries.
 */
#include "review/DiffView.h"

#include <QColor>
#include <QFont>
#include <QPlainTextEdit>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {
    QTextCharFormat lineFormat(DiffLine::Kind kind)
    {
        // Context lines get the default format; added and removed lines each get fixed foreground
        // and background colours.
        QTextCharFormat format;
        if (kind == DiffLine::Added) {
            format.setForeground(QColor(0x11, 0x63, 0x29));
            format.setBackground(QColor(0xe6, 0xff, 0xec));
        } else if (kind == DiffLine::Removed) {
            format.setForeground(QColor(0x9a, 0x1c, 0x1c));
            format.setBackground(QColor(0xff, 0xeb, 0xe9));
        }
        return format;
    }
} // namespace

DiffView::DiffView(QWidget* parent)
    : QWidget(parent)
{
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("diffView"));
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setUndoRedoEnabled(false);
    // As the review text: columns of configuration lines must line up.
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    m_text->setFont(font);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_text);
    setLayout(layout);
}

void DiffView::setFiles(const QVector<DiffView::File>& files)
{
    m_summaries.clear();
    m_text->clear();

    QTextCharFormat heading;
    heading.setFontWeight(QFont::Bold);
    QTextCharFormat summaryFormat;
    summaryFormat.setFontItalic(true);
    QTextCharFormat hunkHeader;
    hunkHeader.setForeground(QColor(0x1f, 0x4e, 0x8c));

    QTextCursor cursor(m_text->document());
    // The edit block groups all the insertions into one document change.
    cursor.beginEditBlock();
    bool first = true;
    // A block is opened before every line but the first, so the text ends without an empty line.
    const auto line = [&](const QString& text, const QTextCharFormat& format) {
        if (!first) {
            cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        }
        first = false;
        cursor.insertText(text, format);
    };
    for (int i = 0; i < files.size(); ++i) {
        const File& file = files.at(i);
        if (i > 0) {
            // An empty line separates consecutive files.
            line(QString(), QTextCharFormat());
        }
        line(QLatin1String("--- ") + file.beforeName, heading);
        line(QLatin1String("+++ ") + file.afterName, heading);
        const QString summary = file.diff.summary();
        m_summaries.append(summary);
        line(summary, summaryFormat);
        for (const DiffHunk& hunk : file.diff.hunks()) {
            line(hunk.header(), hunkHeader);
            for (const DiffLine& diffLine : hunk.lines) {
                // Indexed by DiffLine::Kind, as in ConfigDiff::unifiedText.
                static const char marks[] = {' ', '-', '+'};
                line(QLatin1Char(marks[diffLine.kind]) + diffLine.text, lineFormat(diffLine.kind));
            }
        }
    }
    cursor.endEditBlock();
    // The view starts at the top of the rebuilt text.
    m_text->moveCursor(QTextCursor::Start);
}

QString DiffView::summary() const
{
    // Holds one summary per file from the last setFiles, in file order; the result is empty when
    // there were no files.
    return m_summaries.join(QLatin1Char('\n'));
}
