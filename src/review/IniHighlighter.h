#pragma once

#include <QSyntaxHighlighter>

class QTextDocument;

// Colours INI and CLI configuration text line by line: comments, sections, configure blocks, exit
// lines, ">>>" file markers and tag references left in the text.
class IniHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    explicit IniHighlighter(QTextDocument* parent);
    // With a QTextEdit as parent the highlighter attaches to the edit's document.
    explicit IniHighlighter(QObject* parent);

protected:
    void highlightBlock(const QString& text) override;

private:
    void highlightTagRuns(const QString& text);
};
