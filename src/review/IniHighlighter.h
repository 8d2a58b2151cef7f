#pragma once

#include <QSyntaxHighlighter>

// Colours INI and CLI configuration text line by line: comments, sections, configure blocks, exit
// lines, ">>>" file markers and tag references left in the text.
class IniHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    // With a QTextEdit or a QTextDocument as parent the highlighter attaches to that document; one
    // constructor, so a null parent is no ambiguous call.
    explicit IniHighlighter(QObject* parent);

protected:
    void highlightBlock(const QString& text) override;

private:
    void highlightTagRuns(const QString& text);
};
