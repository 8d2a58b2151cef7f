/*
 * Checks a template and its UI file for mistakes and fills a CheckReport with findings. run()
 * reads and expands the template through TemplateReader and parses the matching UI file; on any
 * failure it sets report.error and produces no findings. Checker then works in a fixed order:
 * fields, includes, the expanded lines, the UI file's rules, and last the unused fields, which
 * rely on the usage gathered before. Findings are deduplicated, each gets its severity from the
 * Codes table, and the list is sorted at the end.
 */
#include "check/TemplateCheck.h"

#include "check/ScriptNames.h"
#include "engine/ScriptEvaluator.h"
#include "engine/TemplateSyntax.h"
#include "loading/UiFile.h"
#include "loading/UiFileLines.h"
#include "pack/TemplatePackPaths.h"
#include "questionnaire/FieldValidator.h"
#include "questionnaire/TagCollection.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegExp>
#include <QSet>

#include <vector>

namespace {
    using Directive = TemplateSyntax::Directive;
    using Severity = CheckFinding::Severity;

    // clang-format off
    const struct { const char* code; Severity severity; } Codes[] = {
        {"unknown-tag", Severity::Error},
        {"unused-field", Severity::Warning},
        {"unclosed-if", Severity::Error},
        {"stray-else", Severity::Error},
        {"stray-endif", Severity::Error},
        {"unknown-directive", Severity::Error},
        {"misleading-directive", Severity::Warning},
        {"include-missing", Severity::Error},
        {"include-unreadable", Severity::Error},
        {"include-cycle", Severity::Error},
        {"include-depth", Severity::Error},
        {"template-too-large", Severity::Error},
        {"include-outside", Severity::Warning},
        {"script-syntax", Severity::Error},
        {"script-undefined", Severity::Error},
        {"marker-path", Severity::Error},
        {"validator-regexp", Severity::Error},
        {"validator-range", Severity::Error},
        {"combo-values", Severity::Error},
        {"combo-default", Severity::Error},
        {"depends-unknown", Severity::Error},
        {"duplicate-field", Severity::Warning},
    };
    // clang-format on

    Severity severityOf(const char* code)
    {
        // Linear search of Codes. Every code passed to add() must be in the table: otherwise a
        // debug build asserts and a release build treats the finding as an error.
        for (const auto& entry : Codes) {
            if (qstrcmp(entry.code, code) == 0) {
                return entry.severity;
            }
        }
        Q_ASSERT_X(false, "severityOf", code);
        return Severity::Error;
    }

    QString quoted(const QString& text)
    {
        return QLatin1Char('"') + text + QLatin1Char('"');
    }

    // A long {{{ }}} program is shortened in messages; the line number says where the rest is.
    QString shown(const QString& program)
    {
        // simplified() collapses whitespace runs, line breaks included, to single spaces. A text
        // longer than 40 characters keeps 37 and gets "...", so a shortened text is exactly 40
        // characters long.
        const QString text = program.simplified();
        return text.size() > 40 ? text.left(37) + QStringLiteral("...") : text;
    }

    bool isAbsoluteName(const QString& name)
    {
        // Windows forms count on every host, so "C:x", "\share" and "/etc" are all taken as
        // absolute wherever the check runs.
        return QDir::isAbsolutePath(name) || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\'))
            || (name.size() >= 2 && name.at(0).isLetter() && name.at(1) == QLatin1Char(':'));
    }

    bool leavesFolder(const QString& name)
    {
        // Splits on either slash: "a/../b" and "..\x" leave the folder, "a..b" does not.
        return name.split(QRegExp(QStringLiteral("[/\\\\]"))).contains(QStringLiteral(".."));
    }

    bool isUnder(const QString& path, const QString& folder)
    {
#ifdef Q_OS_WIN
        // Windows paths compare without case, so a pack folder differing only in letter case still
        // contains the template.
        const Qt::CaseSensitivity cs = Qt::CaseInsensitive;
#else
        const Qt::CaseSensitivity cs = Qt::CaseSensitive;
#endif
        // The trailing slash keeps "/t/packs2/x" from counting as under "/t/packs". Only path is
        // cleaned here, so folder has to be clean already.
        const QString root = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
        return QDir::cleanPath(path).startsWith(root, cs);
    }

    // The folder a template's includes should stay in: the template pack it belongs to (the pack
    // folder, or a folder holding a pack's version.txt or intro.txt a few levels up), otherwise
    // its own folder.
    QString templateTree(const QString& templatePath)
    {
        // Anything under the installed pack folder belongs to the pack as a whole, whichever
        // subfolder it sits in.
        const QString packFolder = QDir::cleanPath(TemplatePackPaths::packFolder());
        if (isUnder(templatePath, packFolder)) {
            return packFolder;
        }
        QDir dir = QFileInfo(templatePath).absoluteDir();
        const QString own = dir.absolutePath();
        // Looks at the template's own folder and at up to two parents, three folders in all;
        // cdUp() fails at the root and ends the search early.
        for (int up = 0; up <= 2; ++up) {
            if (dir.exists(QStringLiteral("version.txt")) || dir.exists(QStringLiteral("intro.txt"))) {
                return dir.absolutePath();
            }
            if (!dir.cdUp()) {
                break;
            }
        }
        return own;
    }

    // Optimal string alignment distance, enough to tell a misspelt keyword ("#endfi", "#esle").
    int editDistance(const QString& a, const QString& b)
    {
        // The transposition step makes "endfi" one edit from "endif"; plain Levenshtein distance
        // would give 2.
        const int n = a.size();
        const int m = b.size();
        std::vector<std::vector<int>> d(n + 1, std::vector<int>(m + 1));
        for (int i = 0; i <= n; ++i) {
            d[i][0] = i;
        }
        for (int j = 0; j <= m; ++j) {
            d[0][j] = j;
        }
        for (int i = 1; i <= n; ++i) {
            for (int j = 1; j <= m; ++j) {
                const int cost = a.at(i - 1) == b.at(j - 1) ? 0 : 1;
                d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
                // Two adjacent characters swapped cost 1, taken from two rows and two columns
                // back.
                if (i > 1 && j > 1 && a.at(i - 1) == b.at(j - 2) && a.at(i - 2) == b.at(j - 1)) {
                    d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
                }
            }
        }
        return d[n][m];
    }

    // The parts of a "#" line that decide what it is: the blanks between "#" and the word, and the
    // word of letters that follows.
    struct Keyword
    {
        int hash = -1;
        int start = -1; // first letter of the word
        QString word;
    };

    // Takes the first non-blank as the "#" without looking at it. For "  # endif x" it gives hash
    // 2, start 4 and word "endif".
    Keyword keywordOf(const QString& line)
    {
        Keyword k;
        int pos = 0;
        while (pos < line.size() && line.at(pos).isSpace()) {
            ++pos;
        }
        k.hash = pos;
        ++pos;
        while (pos < line.size() && line.at(pos).isSpace()) {
            ++pos;
        }
        k.start = pos;
        while (pos < line.size() && line.at(pos).isLetter()) {
            ++pos;
        }
        k.word = line.mid(k.start, pos - k.start);
        return k;
    }

    class Checker
    {
    public:
        // Takes a copy of the parsed pages and the script language's predefined names once, for
        // all the checks.
        Checker(CheckReport& report, const UiFile& ui, const UiFileLines& uiLines)
            : m_report(report)
            , m_uiLines(uiLines)
            , m_pages(ui.parsedPages())
            , m_predefined(ScriptEvaluator::predefinedNames())
        {
        }

        // collectFields comes first because every later check looks tags up in m_defined.
        // checkUnusedFields comes last because it reads the m_used and m_ruleTags that checkLines
        // and checkQuestionnaire fill.
        void run()
        {
            collectFields();
            checkIncludes();
            checkLines();
            checkQuestionnaire();
            checkUnusedFields();
            CheckFinding::sort(m_report.findings);
        }

    private:
        // One entry per field occurrence; a name asked on two pages gives two entries, with their
        // page and item indexes for finding the line in the UI file.
        struct Field
        {
            QString name;
            int page = 0;
            int item = 0;
            QStringList tagNames; // its own and the derived ones
        };

        void add(const char* code, const QString& file, int line, const QString& message)
        {
            // A finding reached twice, e.g. the same unknown tag twice on one line or an included
            // line expanded at two places, is recorded once.
            const QString key = file + QLatin1Char('\n') + QString::number(line) + QLatin1Char('\n')
                + QLatin1String(code) + QLatin1Char('\n') + message;
            if (m_reported.contains(key)) {
                return;
            }
            m_reported.insert(key);
            m_report.findings.append({file, line, severityOf(code), QLatin1String(code), message});
        }

        void add(const char* code, const TemplateLineOrigin& at, const QString& message)
        {
            add(code, at.file, at.line, message);
        }

        void addUi(const char* code, int line, const QString& message)
        {
            add(code, m_report.uiPath, line, message);
        }

        // Pages count from 1 in messages: page index 0 titled Setup shows as page 1 ("Setup").
        QString pageName(int page) const
        {
            return QStringLiteral("page %1 (%2)").arg(page + 1).arg(quoted(m_pages.at(page).title));
        }

        // A field of another letter case, as a hint for a misspelt tag.
        QString spellingHint(const QString& name) const
        {
            // Called only for names not in m_defined, so any match differs in case alone. Among
            // several such matches, QSet iteration order decides which is named.
            for (auto it = m_defined.constBegin(); it != m_defined.constEnd(); ++it) {
                if (it->compare(name, Qt::CaseInsensitive) == 0) {
                    return QStringLiteral(" (did you mean %1?)").arg(QLatin1Char('%') + *it + QLatin1Char('%'));
                }
            }
            return QString();
        }

        void collectFields()
        {
            // Only items that are fields are collected; each one gets its own Field entry even
            // when its paramName repeats.
            for (int p = 0; p < m_pages.size(); ++p) {
                const QList<UiItem>& items = m_pages.at(p).items;
                for (int i = 0; i < items.size(); ++i) {
                    if (!items.at(i).isField()) {
                        continue;
                    }
                    Field field{items.at(i).paramName, p, i, {}};
                    // Only the names of the pairs tagsFor() returns are used, so the empty value
                    // does not matter here.
                    for (const auto& tag : TagCollection::tagsFor(field.name, QString())) {
                        field.tagNames.append(tag.first);
                        m_defined.insert(tag.first);
                    }
                    m_fields.append(field);
                }
            }
        }

        // ---- includes

        void checkIncludes()
        {
            const QString tree = templateTree(m_report.templatePath);
            // A cycle drives the expansion into the depth or the size limit, so while any cycle
            // exists those limit findings are left out as its consequences.
            bool cycle = false;
            for (const TemplateInclude& include : m_report.source.includes) {
                cycle = cycle || include.cycle;
            }
            for (const TemplateInclude& include : m_report.source.includes) {
                const QString name = include.name;
                // A cycling include gets only the cycle finding, not the outcome or folder checks
                // below.
                if (include.cycle) {
                    add("include-cycle", include.origin,
                        QStringLiteral("#include %1 includes a file that is already being included, so it repeats "
                                       "itself until the nesting limit stops it")
                            .arg(name));
                    continue;
                }
                switch (include.outcome) {
                case TemplateInclude::Outcome::Expanded:
                    break;
                // include.path is the resolved path the expansion looked for, shown so the author
                // sees where it searched.
                case TemplateInclude::Outcome::Missing:
                    add("include-missing", include.origin,
                        QStringLiteral("#include %1: there is no file %2; the line \"; couldn't find #include %1\" "
                                       "goes into the configuration instead")
                            .arg(name, QDir::toNativeSeparators(include.path)));
                    break;
                case TemplateInclude::Outcome::Unreadable:
                    add("include-unreadable", include.origin,
                        QStringLiteral("#include %1: the file cannot be read, so the line is dropped").arg(name));
                    break;
                case TemplateInclude::Outcome::DepthLimit:
                    if (!cycle) {
                        add("include-depth", include.origin,
                            QStringLiteral("#include %1 is nested more than %2 deep and is not expanded")
                                .arg(name)
                                .arg(LoadingLimits::MaxIncludeDepth));
                    }
                    break;
                case TemplateInclude::Outcome::SizeLimit:
                    if (!cycle) {
                        add("template-too-large", include.origin,
                            QStringLiteral("#include %1 is not expanded: the template has reached %2 lines")
                                .arg(name)
                                .arg(LoadingLimits::MaxExpandedLines));
                    }
                    break;
                }
                // Checked whatever the outcome, even for a missing file. An absolute name is
                // reported as such and is not also checked against the folder tree.
                if (isAbsoluteName(name)) {
                    add("include-outside", include.origin,
                        QStringLiteral("#include %1 names an absolute path: the template breaks when it is copied "
                                       "to another place or computer")
                            .arg(name));
                } else if (!isUnder(include.path, tree)) {
                    add("include-outside", include.origin,
                        QStringLiteral("#include %1 leaves the template's folder tree (%2): the file is missing "
                                       "when the template is copied without it")
                            .arg(name, QDir::toNativeSeparators(tree)));
                }
            }
        }

        // ---- template lines

        void checkLines()
        {
            // source.origins has one entry per expanded line, giving the file and line it came
            // from; the two lists are read by the same index.
            const QStringList& lines = m_report.source.lines;
            for (int i = 0; i < lines.size(); ++i) {
                checkLine(lines.at(i), m_report.source.origins.at(i));
            }
            // Every #if still open after the last line is reported at the line that opened it; the
            // stack holds the innermost last.
            for (const TemplateLineOrigin& open : m_blocks) {
                add("unclosed-if", open,
                    QStringLiteral("this #if is never closed: #endif is missing, so the block runs to the end "
                                   "of the template"));
            }
        }

        void checkLine(const QString& line, const TemplateLineOrigin& at)
        {
            // The engine replaces {{{ }}} groups before it looks at a line. Their value is unknown
            // here: directives are classified with a number in their place, and tag references are
            // looked for with a character no reference can hold, so none is made up.
            QString classified;
            QString scanned;
            int copied = 0;
            int length = 0;
            QString program;
            for (int pos = TemplateSyntax::findExpressionGroup(line, 0, &length, &program); pos >= 0;
                 pos = TemplateSyntax::findExpressionGroup(line, pos + length, &length, &program)) {
                // Programs are checked in line order, so assignments made in earlier groups count
                // as defined for later ones.
                checkScript(program, at);
                // The group's value is unknown. In classified a "1" stands in its place, so "#if
                // {{{ n }}} > 3" is classified as "#if 1 > 3".
                classified += line.midRef(copied, pos - copied) + QLatin1Char('1');
                // U+FFFD in scanned keeps "%{{{ p }}}%" from reading as a tag reference.
                scanned += line.midRef(copied, pos - copied) + QChar(QChar::ReplacementCharacter);
                copied = pos + length;
            }
            // copied stays 0 only when the line has no group, and then both texts are the line
            // itself.
            if (copied > 0) {
                classified += line.midRef(copied);
                scanned += line.midRef(copied);
            } else {
                classified = line;
                scanned = line;
            }

            // Directive or not is decided on classified, so a group where a directive expects a
            // value stands as a number.
            if (TemplateSyntax::isDirectiveLine(classified)) {
                checkDirective(classified, scanned, at);
            } else {
                checkText(classified, scanned, at);
            }
        }

        void checkScript(const QString& program, const TemplateLineOrigin& at)
        {
            const QString error = ScriptEvaluator::syntaxError(program);
            if (!error.isEmpty()) {
                QString message = QStringLiteral("{{{ %1 }}} does not parse: %2").arg(shown(program), error);
                int length = 0;
                QString tag;
                // A syntax error together with a %NAME% inside the program points to the likely
                // cause: tags are written without percent signs in scripts.
                if (TemplateSyntax::findTagReference(program, 0, &length, &tag) >= 0) {
                    message += QStringLiteral(" (inside {{{ }}} a tag is written without percent signs: %1)").arg(tag);
                }
                add("script-syntax", at, message);
                return;
            }
            // Scanned only after the program parses, so a program with a syntax error neither
            // reads nor assigns anything here.
            const ScriptNames::Names names = ScriptNames::scan(program);
            for (const QString& name : names.read) {
                if (m_defined.contains(name)) {
                    m_used.insert(name);
                    continue;
                }
                // Names the same program assigns count as defined even when read first, as x in "x
                // + (x = 1)".
                if (m_assigned.contains(name) || names.assigned.contains(name) || m_predefined.contains(name)) {
                    continue;
                }
                add("script-undefined", at,
                    QStringLiteral("{{{ %1 }}} uses %2, which no field, no earlier {{{ }}} assignment and nothing "
                                   "built into the script language defines; the configuration gets an error text")
                        .arg(shown(program), name));
            }
            // Added after the reads are checked, so only later programs in template order benefit
            // from them.
            for (const QString& name : names.assigned) {
                m_assigned.insert(name);
            }
        }

        // context must hold %1, which gets the tag written as %NAME%.
        void useTag(const QString& name, const QString& context, const TemplateLineOrigin& at)
        {
            if (m_defined.contains(name)) {
                m_used.insert(name);
                return;
            }
            add("unknown-tag", at, context.arg(QLatin1Char('%') + name + QLatin1Char('%')) + spellingHint(name));
        }

        void checkText(const QString& classified, const QString& scanned, const TemplateLineOrigin& at)
        {
            QString marker;
            // Matched on classified, so a marker built from a {{{ }}} group is seen with "1" in
            // the group's place.
            const bool isMarker = TemplateSyntax::matchFileMarker(classified, &marker);
            // Checks the name as written; tags inside it are not expanded first.
            if (isMarker && (isAbsoluteName(marker) || leavesFolder(marker))) {
                add("marker-path", at,
                    QStringLiteral(">>> %1: an output file must stay in the folder the user saves to (no absolute "
                                   "path, no \"..\")")
                        .arg(marker));
            }
            int length = 0;
            QString name;
            for (int pos = TemplateSyntax::findTagReference(scanned, 0, &length, &name); pos >= 0;
                 pos = TemplateSyntax::findTagReference(scanned, pos + length, &length, &name)) {
                // In a >>> line, %FILENAME% and %EXT% belong to the marker itself and need no
                // field.
                if (isMarker && (name == QLatin1String("FILENAME") || name == QLatin1String("EXT"))) {
                    continue;
                }
                // A name that some earlier {{{ }}} program assigned but no field gives gets a
                // specific hint instead of the generic unknown-tag message.
                if (!m_defined.contains(name) && m_assigned.contains(name)) {
                    add("unknown-tag", at,
                        QStringLiteral("%1 is a {{{ }}} variable, not a tag, and stays in the configuration as "
                                       "written; write {{{ %2 }}}")
                            .arg(QLatin1Char('%') + name + QLatin1Char('%'), name));
                    continue;
                }
                useTag(name,
                       QStringLiteral("no field of the UI file gives %1, so it stays in the configuration as written"),
                       at);
            }
        }

        void checkDirective(const QString& line, const QString& scanned, const TemplateLineOrigin& at)
        {
            // The line is parsed as written and again with its keyword in lower case; a difference
            // in kind means the keyword's case decided the meaning.
            const Directive d = TemplateSyntax::parseDirective(line);
            const Keyword keyword = keywordOf(line);
            QString lowered = line;
            lowered.replace(keyword.start, keyword.word.size(), keyword.word.toLower());
            const Directive asLowered = TemplateSyntax::parseDirective(lowered);
            const QString word = keyword.word.toLower();
            // Spans from "#" to the end of the word with any blanks kept, e.g. "# Endif", so
            // messages quote what the author typed.
            const QString written = line.mid(keyword.hash, keyword.start + keyword.word.size() - keyword.hash);

            switch (d.kind) {
            case Directive::None:
                checkNonDirective(line, keyword, asLowered, at);
                return;
            case Directive::Else:
            case Directive::Endif: {
                const QString expected = d.kind == Directive::Else ? QStringLiteral("else") : QStringLiteral("endif");
                const QString rest = line.mid(d.end).trimmed();
                // The parse took this line for else or endif even though the word is not exactly
                // that or a blank follows "#"; the parser matched on the leading letters alone.
                if (word != expected || keyword.start != keyword.hash + 1) {
                    add("misleading-directive", at,
                        QStringLiteral("%1 acts as #%2: the engine reads only the first letters")
                            .arg(written, expected));
                } else if (d.kind == Directive::Else
                           && keywordOf(QLatin1Char('#') + rest).word.toLower() == QLatin1String("if")) {
                    add("misleading-directive", at,
                        QStringLiteral("#else %1 acts as a plain #else: there is no #else if; put the #if on a "
                                       "line of its own with its own #endif")
                            .arg(rest));
                }
                // #else leaves its block open; only #endif pops the innermost open #if.
                if (m_blocks.isEmpty()) {
                    add(d.kind == Directive::Else ? "stray-else" : "stray-endif", at,
                        QStringLiteral("#%1 without an open #if; the engine ignores it").arg(expected));
                } else if (d.kind == Directive::Endif) {
                    m_blocks.removeLast();
                }
                return;
            }
            case Directive::File:
                // Only these three words are taken as file types; anything else is reported and
                // otherwise left alone.
                if (d.first != QLatin1String("ini") && d.first != QLatin1String("cli-incremental")
                    && d.first != QLatin1String("cli")) {
                    add("misleading-directive", at,
                        QStringLiteral("#file %1 changes nothing: the file types are ini, cli-incremental and cli")
                            .arg(d.first));
                }
                return;
            case Directive::Api:
                // Only rest and web are taken as upload methods.
                if (d.first != QLatin1String("rest") && d.first != QLatin1String("web")) {
                    add("misleading-directive", at,
                        QStringLiteral("#api %1 changes nothing: the upload methods are rest and web").arg(d.first));
                }
                return;
            default:
                break;
            }

            // One of the #if forms.
            m_blocks.append(at);
            // The line is already pushed as an open block. A kind that changes when the keyword is
            // lower-cased means another #if form was chosen, and the message says the line tests
            // whether the tag is set.
            if (asLowered.kind != d.kind) {
                add("misleading-directive", at,
                    QStringLiteral("%1 is not read as it looks: only a lower-case #if compares with >, >=, < "
                                   "or <=, so this tests whether %2 is set")
                        .arg(written, QLatin1Char('%') + d.first + QLatin1Char('%')));
            } else {
                // A comment after the condition is harmless; more condition is not.
                const QString rest = line.mid(d.end).trimmed();
                // Only text starting with ";", "#" or "//" counts as a comment after the
                // condition.
                if (!rest.isEmpty() && !rest.startsWith(QLatin1Char(';')) && !rest.startsWith(QLatin1Char('#'))
                    && !rest.startsWith(QLatin1String("//"))) {
                    add("misleading-directive", at, QStringLiteral("\"%1\" after the condition is ignored").arg(rest));
                }
            }
            // A Constant form is not checked for a tag name and stops here.
            if (d.kind == Directive::Constant) {
                return;
            }
            // Names that came out of a {{{ }}} group are not the author's.
            if (scanned.contains(QLatin1Char('%') + d.first + QLatin1Char('%'))) {
                // Checked only when scanned still holds %NAME%; a name made up from a {{{ }}}
                // group appears only in classified.
                useTag(d.first,
                       QStringLiteral("#if tests %1, which no field of the UI file gives, so the condition "
                                      "is always false"),
                       at);
            }
            int length = 0;
            QString operand;
            if (TemplateSyntax::findTagReference(d.second, 0, &length, &operand) >= 0
                && scanned.contains(QLatin1Char('%') + operand + QLatin1Char('%'))) {
                // The compared value counts as a tag only when it holds a %NAME% the author wrote,
                // not one that came out of a group.
                useTag(operand,
                       QStringLiteral("no field of the UI file gives %1, so the condition compares with that text "
                                      "itself"),
                       at);
            }
        }

        // A "#" line no directive form takes: the engine copies it into the configuration. That is
        // meant for comments, so only lines that look like a directive are reported.
        void checkNonDirective(const QString& line, const Keyword& keyword, const Directive& asLowered,
                               const TemplateLineOrigin& at)
        {
            const QString copied = QStringLiteral("; the line is copied into the configuration as it stands");
            const QString word = keyword.word.toLower();
            const QString written = line.mid(keyword.hash, keyword.start + keyword.word.size() - keyword.hash);
            // A "#" followed by no letters, like "#" alone or "# 1", is a comment.
            if (keyword.word.isEmpty()) {
                return;
            }
            // Blanks between "#" and the word are removed and the word is lower-cased. If that
            // then parses as a directive ("# endif" becomes "#endif"), the blank is what kept it
            // from being one; "# heading" parses as nothing and is not reported.
            if (keyword.start > keyword.hash + 1) {
                QString joined = line;
                joined.remove(keyword.hash + 1, keyword.start - keyword.hash - 1);
                joined.replace(keyword.hash + 1, keyword.word.size(), word);
                if (TemplateSyntax::parseDirective(joined).kind != Directive::None) {
                    add("unknown-directive", at,
                        QStringLiteral("\"%1\" is no directive: no blank may stand between # and %2").arg(written, word)
                            + copied);
                }
                return;
            }
            // Only the keyword's case kept it from being a directive, as in "#ENDIF".
            if (asLowered.kind != Directive::None) {
                add("unknown-directive", at,
                    QStringLiteral("%1 is no directive: write #%2 in lower case").arg(written, word) + copied);
                return;
            }
            QString why;
            // Words close to a directive get a specific explanation; other words are left as
            // comments.
            if (word == QLatin1String("if")) {
                why = QStringLiteral("%1 matches none of the #if forms (a tag is written %NAME%, a comparison "
                                     "%NAME% == value)")
                          .arg(written);
            } else if (word == QLatin1String("file") || word == QLatin1String("api")) {
                why = QStringLiteral("%1 needs a word after it").arg(written);
            } else if (word == QLatin1String("include")) {
                why = QStringLiteral("%1 needs a file name after it").arg(written);
            } else if (word == QLatin1String("elif") || word == QLatin1String("elsif")) {
                why = QStringLiteral("there is no %1: close the block with #endif and open another #if, or nest an "
                                     "#if inside #else")
                          .arg(written);
            } else if (word == QLatin1String("ifdef") || word == QLatin1String("ifndef")) {
                why = QStringLiteral("there is no %1: write #if %NAME% or #if !%NAME%").arg(written);
            } else if (word == QLatin1String("fi") || word == QLatin1String("end") || word == QLatin1String("endi")) {
                why = QStringLiteral("%1 is no directive (did you mean #endif?)").arg(written);
            } else {
                // Words of 3 or more letters one edit from a directive word get a guess: "esle"
                // gives else, "inclde" gives include.
                for (const char* directive : {"else", "endif", "file", "api", "include"}) {
                    if (word.size() >= 3 && editDistance(word, QLatin1String(directive)) == 1) {
                        why = QStringLiteral("%1 is no directive (did you mean #%2?)")
                                  .arg(written, QLatin1String(directive));
                        break;
                    }
                }
            }
            // A "#" line whose word matches none of these cases stays unreported.
            if (!why.isEmpty()) {
                add("unknown-directive", at, why + copied);
            }
        }

        // ---- questionnaire

        void checkQuestionnaire()
        {
            // Maps each name to the first page it was asked on. Only a later page other than that
            // one is reported, each against the first page; twice on the same page is not
            // reported.
            QHash<QString, int> firstPage;
            for (const Field& field : m_fields) {
                const auto earlier = firstPage.constFind(field.name);
                if (earlier == firstPage.constEnd()) {
                    firstPage.insert(field.name, field.page);
                } else if (earlier.value() != field.page) {
                    addUi("duplicate-field", m_uiLines.itemLine(field.page, field.item, QStringLiteral("paramName")),
                          QStringLiteral("%1 is asked on %2 and again on %3; the later page's answer wins")
                              .arg(field.name, pageName(earlier.value()), pageName(field.page)));
                }
                const UiItem& item = m_pages.at(field.page).items.at(field.item);
                // Validators are checked only for line edits.
                if (item.type == UiItem::Type::LineEdit && item.hasValidator) {
                    checkValidator(field, item);
                }
                if (item.type == UiItem::Type::ComboBox) {
                    checkComboBox(field, item);
                }
                if (item.hasDepends) {
                    checkDepends(item.depends, m_uiLines.itemLine(field.page, field.item, QStringLiteral("depends")),
                                 QStringLiteral("field %1").arg(field.name));
                }
            }
            for (int p = 0; p < m_pages.size(); ++p) {
                if (m_pages.at(p).hasDepends) {
                    // Page rules are checked after all fields, each at the line of its page's
                    // depends entry.
                    checkDepends(m_pages.at(p).depends, m_uiLines.pageLine(p, QStringLiteral("depends")), pageName(p));
                }
            }
        }

        void checkValidator(const Field& field, const UiItem& item)
        {
            // The line of the item's validator entry in the UI file, looked up by page and item
            // index.
            const int line = m_uiLines.itemLine(field.page, field.item, QStringLiteral("validator"));
            const FieldValidator validator = FieldValidator::fromText(item.validator);
            const QString text = quoted(item.validator);
            // A range validator is checked for bounds that are no numbers and for a lower bound
            // above the upper one; its regular expression side is not checked.
            if (validator.kind() == FieldValidator::Kind::IntRange) {
                if (!validator.boundsAreNumbers()) {
                    addUi("validator-range", line,
                          QStringLiteral("validator %1 of %2: a bound lies outside the whole numbers a field can "
                                         "take and reads as 0")
                              .arg(text, field.name));
                } else if (validator.bottom() > validator.top()) {
                    addUi("validator-range", line,
                          QStringLiteral("validator %1 of %2: the lower bound is above the upper one, so the field "
                                         "accepts nothing")
                              .arg(text, field.name));
                }
                return;
            }
            // A text starting with "int:" in any case that did not become a range falls back to a
            // regular expression. That fallback is reported instead of checking the expression.
            static const QRegExp intLike(QStringLiteral("^\\s*int\\s*:"), Qt::CaseInsensitive);
            if (intLike.indexIn(item.validator) == 0) {
                addUi("validator-range", line,
                      QStringLiteral("validator %1 of %2 is not of the form int:MIN,MAX (lower-case int, two whole "
                                     "numbers), so it is taken as a regular expression")
                          .arg(text, field.name));
            } else if (!validator.isValid()) {
                addUi("validator-regexp", line,
                      QStringLiteral("validator %1 of %2 is not a valid regular expression (%3), so the field "
                                     "accepts nothing")
                          .arg(text, field.name, validator.errorString()));
            }
        }

        void checkComboBox(const Field& field, const UiItem& item)
        {
            // Compared only when paramValues is given: 3 values and 2 paramValues leave the third
            // row with an empty tag.
            if (item.hasParamValues && item.paramValues.size() != item.values.size()) {
                addUi("combo-values", m_uiLines.itemLine(field.page, field.item, QStringLiteral("paramValues")),
                      QStringLiteral("combo box %1 has %2 values but %3 paramValues; %4")
                          .arg(field.name)
                          .arg(item.values.size())
                          .arg(item.paramValues.size())
                          .arg(item.paramValues.size() < item.values.size()
                                   ? QStringLiteral("rows without a paramValue give an empty tag")
                                   : QStringLiteral("the extra paramValues are never used")));
            }
            // The default is compared with the shown values, not the paramValues.
            if (item.hasDefault && !item.values.contains(item.defaultValue)) {
                addUi("combo-default", m_uiLines.itemLine(field.page, field.item, QStringLiteral("default")),
                      QStringLiteral("combo box %1: default %2 is not one of its values (the default names the "
                                     "shown text), so the first row is chosen")
                          .arg(field.name, quoted(item.defaultValue)));
            }
        }

        // Records the tag whether known or not, so a field named in a rule never counts as unused.
        void checkDepends(const QString& tag, int line, const QString& subject)
        {
            m_ruleTags.insert(tag);
            if (!m_defined.contains(tag)) {
                addUi("depends-unknown", line,
                      QStringLiteral("%1 depends on %2, which no page collects, so its value is always empty%3")
                          .arg(subject, tag, spellingHint(tag)));
            }
        }

        void checkUnusedFields()
        {
            QSet<QString> reported;
            // A field counts as used when any of its own or derived tags appears in the template
            // or in a rule. Each name is reported once, at its first entry.
            for (const Field& field : m_fields) {
                if (reported.contains(field.name)) {
                    continue;
                }
                bool used = false;
                for (const QString& tag : field.tagNames) {
                    used = used || m_used.contains(tag) || m_ruleTags.contains(tag);
                }
                if (!used) {
                    reported.insert(field.name);
                    addUi("unused-field", m_uiLines.itemLine(field.page, field.item, QStringLiteral("paramName")),
                          QStringLiteral("the template never uses %1 (%2), and no page or field depends on it")
                              .arg(QLatin1Char('%') + field.name + QLatin1Char('%'), pageName(field.page)));
                }
            }
        }

        CheckReport& m_report;
        const UiFileLines& m_uiLines;
        const QList<UiPage> m_pages;
        const QSet<QString> m_predefined;
        QList<Field> m_fields;
        QSet<QString> m_defined; // every tag a field gives, derived ones included
        QSet<QString> m_used; // tags the template refers to
        QSet<QString> m_ruleTags; // tags page and field rules depend on
        QSet<QString> m_assigned; // {{{ }}} variables assigned so far
        QList<TemplateLineOrigin> m_blocks; // the open #if lines
        QSet<QString> m_reported;
    };
} // namespace

bool CheckReport::ran() const
{
    // An empty error means the check ran; an empty findings list then means nothing was found.
    return error.isEmpty();
}

int CheckReport::sourceIndex(const QString& file, int line) const
{
    int after = -1;
    for (int i = 0; i < source.origins.size(); ++i) {
        const TemplateLineOrigin& origin = source.origins.at(i);
        if (origin.file != file) {
            continue;
        }
        if (origin.line == line) {
            return i;
        }
        if (origin.line < line) {
            after = i + 1;
        }
    }
    return after < source.lines.size() ? after : source.lines.size() - 1;
}

QStringList TemplateCheck::codes()
{
    QStringList list;
    for (const auto& entry : Codes) {
        list.append(QLatin1String(entry.code));
    }
    return list;
}

CheckReport TemplateCheck::run(const QString& templatePath)
{
    CheckReport report;
    // A cleaned absolute path, since finding files are compared with it and with uiPath as plain
    // strings.
    report.templatePath = QDir::cleanPath(QFileInfo(templatePath).absoluteFilePath());
    QString readError;
    if (!TemplateReader::readTemplate(report.templatePath, report.source, &readError)) {
        // Falls back to a plain message when the reader gave no text of its own.
        report.error = readError.isEmpty()
            ? QStringLiteral("cannot read template %1").arg(QDir::toNativeSeparators(templatePath))
            : readError;
        return report;
    }
    report.uiPath = QDir::cleanPath(UiFile::matchingPath(report.templatePath));
    if (!QFileInfo::exists(report.uiPath)) {
        report.error = UiFile::missingMessage(UiFile::matchingName(report.templatePath));
        return report;
    }
    // The bytes are read once and used both for parsing and for UiFileLines, which finds the line
    // of each item's entries.
    const QByteArray data = UiFile::readData(report.uiPath);
    const UiFile ui = UiFile::fromData(data);
    if (!ui.isValid()) {
        report.error = ui.errorMessage();
        return report;
    }
    const UiFileLines lines = UiFileLines::scan(data);
    // The Checker lives only for this call and writes its findings straight into report.
    Checker(report, ui, lines).run();
    return report;
}
