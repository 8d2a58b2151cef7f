#pragma once

#include "review/ConfigDiff.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

class QPlainTextEdit;

// Shows the unified diffs of one or more files, read-only: per file a heading with both names, the
// one-line summary, then the hunks with three lines of context, added lines green and removed red.
// The text widget is "diffView".
class DiffView : public QWidget
{
    Q_OBJECT

public:
    struct File
    {
        QString beforeName;
        QString afterName;
        ConfigDiff diff;
    };

    explicit DiffView(QWidget* parent = nullptr);

    void setFiles(const QVector<DiffView::File>& files);
    // The summary line of each file shown, one per line in the order shown; empty with no files.
    QString summary() const;

private:
    QPlainTextEdit* m_text = nullptr;
    QStringList m_summaries;
};
