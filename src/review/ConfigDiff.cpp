/*
 * Computes a line diff of two texts and shapes it into unified-diff hunks. findChanges turns lines
 * into integer ids, trims the common start and end, and runs dtl's edit-script search on the rest
 * unless estimatedWork exceeds the limit, in which case the whole middle becomes one change.
 * compare groups changes whose contexts meet, emits numbered context, removed and added lines, and
 * labels each hunk by its heading. summary and unifiedText only read the stored result.
 */
#include "review/ConfigDiff.h"

#include <QHash>
#include <QSet>

#include <dtl/dtl.hpp>

#include <algorithm>
#include <vector>

namespace {

    // A run of removed and added lines between two common ones, as 0-based half-open ranges.
    struct Change
    {
        int oldBegin;
        int oldEnd;
        int newBegin;
        int newEnd;
    };

    // INI headings may have whitespace around the brackets. A CLI heading is any non-empty line
    // whose first character is not whitespace, except one that trims to "exit".
    bool isHeading(const QString& line, ConfigDiff::Headings headings)
    {
        if (headings == ConfigDiff::IniSections) {
            const QString text = line.trimmed();
            return text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']'))
                && !text.midRef(1).trimmed().startsWith(QLatin1Char('\\'));
        }
        return !line.isEmpty() && !line.at(0).isSpace() && line.trimmed() != QLatin1String("exit");
    }

    // For each line, the index of the heading it falls in, or -1.
    std::vector<int> headingIndexes(const QStringList& lines, ConfigDiff::Headings headings)
    {
        // A heading maps to its own index. Example for INI lines [x, [A], y, [B]]: -1, 1, 1, 3.
        std::vector<int> indexes(static_cast<size_t>(lines.size()));
        int current = -1;
        for (int i = 0; i < lines.size(); ++i) {
            if (isHeading(lines.at(i), headings)) {
                current = i;
            }
            indexes[static_cast<size_t>(i)] = current;
        }
        return indexes;
    }

    // The changes between the two texts. Lines are compared as numbers standing for their text, and
    // the common start and end are taken off before the edit script is searched.
    // A floor under the search's cost: every line without a partner on the other side is at least one
    // edit, and the search costs about the lines of both sides for every edit.
    qint64 estimatedWork(const std::vector<int>& a, const std::vector<int>& b)
    {
        // Counts how much more often each id occurs in a than in b. Example: a = [x, y, z] and b =
        // [x, w] leave y:1, z:1, w:-1, so unmatched is 3 and the estimate is (3 + 2) * 3 = 15. The
        // floor of 1 covers sides that hold the same lines in another order.
        QHash<int, qint64> balance;
        for (const int id : a) {
            ++balance[id];
        }
        for (const int id : b) {
            --balance[id];
        }
        qint64 unmatched = 0;
        for (const qint64 count : qAsConst(balance)) {
            unmatched += count < 0 ? -count : count;
        }
        return static_cast<qint64>(a.size() + b.size()) * std::max<qint64>(unmatched, 1);
    }

    std::vector<Change> findChanges(const QStringList& before, const QStringList& after, qint64 maxWork)
    {
        QHash<QString, int> ids;
        // One table serves both sides, so equal texts get equal ids. The default ids.size() is
        // read before the insert, so a new text takes the next free id and a known one keeps its
        // own.
        const auto toIds = [&ids](const QStringList& lines) {
            std::vector<int> out;
            out.reserve(static_cast<size_t>(lines.size()));
            for (const QString& line : lines) {
                out.push_back(*ids.insert(line, ids.value(line, ids.size())));
            }
            return out;
        };
        const std::vector<int> a = toIds(before);
        const std::vector<int> b = toIds(after);

        size_t prefix = 0;
        while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix]) {
            ++prefix;
        }
        size_t suffix = 0;
        // Bounded by what the prefix left on each side, so prefix and suffix never share a line.
        // Example: a = [1, 2, 1] and b = [1, 1] give prefix 1 and suffix 1, so midA = [2], midB =
        // [] and one change {1, 2, 1, 1}.
        while (suffix < a.size() - prefix && suffix < b.size() - prefix
               && a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix]) {
            ++suffix;
        }
        const std::vector<int> midA(a.begin() + static_cast<std::ptrdiff_t>(prefix),
                                    a.end() - static_cast<std::ptrdiff_t>(suffix));
        const std::vector<int> midB(b.begin() + static_cast<std::ptrdiff_t>(prefix),
                                    b.end() - static_cast<std::ptrdiff_t>(suffix));

        std::vector<Change> changes;
        if (midA.empty() && midB.empty()) {
            return changes;
        }
        const int start = static_cast<int>(prefix);
        // A middle that is empty on one side is a pure insertion or deletion and needs no search.
        // An estimate over maxWork skips dtl entirely.
        if (midA.empty() || midB.empty() || estimatedWork(midA, midB) > maxWork) {
            changes.push_back(
                {start, start + static_cast<int>(midA.size()), start, start + static_cast<int>(midB.size())});
            return changes;
        }

        dtl::Diff<int, std::vector<int>> diff(midA, midB);
        diff.compose();
        int oldPos = start;
        int newPos = start;
        // open means the last Change is still growing. A common step closes it, so each run of
        // deletions and additions between common lines is one Change, with positions offset by the
        // prefix.
        bool open = false;
        for (const auto& step : diff.getSes().getSequence()) {
            const dtl::edit_t type = step.second.type;
            if (type == dtl::SES_COMMON) {
                open = false;
                ++oldPos;
                ++newPos;
                continue;
            }
            if (!open) {
                changes.push_back({oldPos, oldPos, newPos, newPos});
                open = true;
            }
            if (type == dtl::SES_DELETE) {
                changes.back().oldEnd = ++oldPos;
            } else {
                changes.back().newEnd = ++newPos;
            }
        }
        return changes;
    }

    QString rangeText(int start, int count)
    {
        // Example: (3, 7) gives "3,7", (3, 1) gives "3", and (0, 0) gives "0,0".
        return count == 1 ? QString::number(start) : QStringLiteral("%1,%2").arg(start).arg(count);
    }

} // namespace

QString DiffHunk::header() const
{
    QString text = QStringLiteral("@@ -%1 +%2 @@").arg(rangeText(oldStart, oldCount), rangeText(newStart, newCount));
    if (!section.isEmpty()) {
        text += QLatin1Char(' ') + section;
    }
    return text;
}

ConfigDiff::Headings ConfigDiff::headingsFor(FileType fileType)
{
    return fileType == FileType::Ini ? IniSections : CliBlocks;
}

ConfigDiff ConfigDiff::compare(const QStringList& before, const QStringList& after, Headings headings, int contextLines,
                               qint64 maxWork)
{
    ConfigDiff result;
    const std::vector<Change> changes = findChanges(before, after, maxWork);
    if (changes.empty()) {
        return result;
    }
    const std::vector<int> oldHeadings = headingIndexes(before, headings);
    const std::vector<int> newHeadings = headingIndexes(after, headings);
    const auto oldSection = [&](int line) {
        const int heading = oldHeadings[static_cast<size_t>(line)];
        return heading < 0 ? QString() : before.at(heading).trimmed();
    };
    const auto newSection = [&](int line) {
        const int heading = newHeadings[static_cast<size_t>(line)];
        return heading < 0 ? QString() : after.at(heading).trimmed();
    };

    QSet<QString> sections;
    // A negative context counts as none.
    const int context = std::max(0, contextLines);
    size_t first = 0;
    while (first < changes.size()) {
        // Changes whose contexts would touch or overlap share a hunk.
        size_t last = first;
        while (last + 1 < changes.size() && changes[last + 1].oldBegin - changes[last].oldEnd <= 2 * context) {
            ++last;
        }
        // Clipped at the text's ends. The lines covered are common, so reading them from before
        // serves both sides.
        const int lead = std::min(context, changes[first].oldBegin);
        const int trail = std::min(context, before.size() - changes[last].oldEnd);
        DiffHunk hunk;
        int oldLine = changes[first].oldBegin - lead;
        int newLine = changes[first].newBegin - lead;
        // Advances both positions together, keeping them aligned across the common lines between
        // two changes.
        const auto common = [&](int count) {
            for (int i = 0; i < count; ++i, ++oldLine, ++newLine) {
                hunk.lines.append({DiffLine::Context, before.at(oldLine), oldLine + 1, newLine + 1});
            }
        };
        hunk.oldStart = oldLine;
        hunk.newStart = newLine;
        common(lead);
        for (size_t c = first; c <= last; ++c) {
            const Change& change = changes[c];
            if (c > first) {
                common(change.oldBegin - oldLine);
            }
            // Removed lines are emitted before added ones. Each changed line adds its section
            // label to the set; the empty label for lines before any heading is one entry, so
            // those lines count as one section.
            for (; oldLine < change.oldEnd; ++oldLine) {
                hunk.lines.append({DiffLine::Removed, before.at(oldLine), oldLine + 1, 0});
                sections.insert(oldSection(oldLine));
            }
            for (; newLine < change.newEnd; ++newLine) {
                hunk.lines.append({DiffLine::Added, after.at(newLine), 0, newLine + 1});
                sections.insert(newSection(newLine));
            }
            // Example: 2 removed and 3 added lines add 3.
            result.m_changedLines += std::max(change.oldEnd - change.oldBegin, change.newEnd - change.newBegin);
        }
        common(trail);
        hunk.oldCount = oldLine - hunk.oldStart;
        hunk.newCount = newLine - hunk.newStart;
        // Counted from 1; an empty side names the line it follows, which is the 0-based start.
        hunk.oldStart += hunk.oldCount > 0 ? 1 : 0;
        hunk.newStart += hunk.newCount > 0 ? 1 : 0;
        const Change& opening = changes[first];
        // A hunk that opens with removed lines takes its label from the old text; one that only
        // adds takes it from the new text.
        hunk.section = opening.oldEnd > opening.oldBegin ? oldSection(opening.oldBegin) : newSection(opening.newBegin);
        result.m_hunks.append(hunk);
        first = last + 1;
    }
    result.m_changedSections = sections.size();
    return result;
}

QStringList ConfigDiff::splitLines(const QString& text)
{
    // A CR followed by LF is one line end; any other CR or LF ends a line alone. Example:
    // "a\r\nb\n" gives [a, b], "a\n\nb" gives [a, "", b], and "\r\r" gives two empty lines.
    QStringList lines;
    int start = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\n') && c != QLatin1Char('\r')) {
            continue;
        }
        lines.append(text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) {
            ++i;
        }
        start = i + 1;
    }
    if (start < text.size()) {
        lines.append(text.mid(start));
    }
    return lines;
}

QString ConfigDiff::summary() const
{
    if (m_hunks.isEmpty()) {
        return tr("No changes");
    }
    const QString lines = m_changedLines == 1 ? tr("1 line changed") : tr("%1 lines changed").arg(m_changedLines);
    const QString sections = m_changedSections == 1 ? tr("in 1 section") : tr("in %1 sections").arg(m_changedSections);
    return lines + QLatin1Char(' ') + sections;
}

QString ConfigDiff::unifiedText(const QString& beforeName, const QString& afterName) const
{
    if (m_hunks.isEmpty()) {
        return QString();
    }
    QString text = QLatin1String("--- ") + beforeName + QLatin1String("\n+++ ") + afterName + QLatin1Char('\n');
    for (const DiffHunk& hunk : m_hunks) {
        text += hunk.header() + QLatin1Char('\n');
        for (const DiffLine& line : hunk.lines) {
            // Indexed by DiffLine::Kind, whose order Context, Removed, Added matches the three
            // marks.
            static const char marks[] = {' ', '-', '+'};
            text += QLatin1Char(marks[line.kind]) + line.text + QLatin1Char('\n');
        }
    }
    return text;
}
