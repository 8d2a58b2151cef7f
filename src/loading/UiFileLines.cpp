/*
 * Finds the text lines of the root object, each page object and each item object, and of every key
 * in them, by walking the raw bytes with a small scanner rather than the JSON parser. scan()
 * builds a Scanner, which first indexes every newline and then moves one position forward through
 * the text, filling the root, page and item records. The getters then look lines up by page and
 * item index, giving 0 for indices out of range.
 */
#include "loading/UiFileLines.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

// Walks the JSON text only as deep as the pages and their items; every other value is skipped
// without recursion, so deep nesting elsewhere costs nothing.
class UiFileLines::Scanner
{
public:
    explicit Scanner(const QByteArray& data)
        : m_data(data)
    {
        // Newline positions are stored in ascending order, which lineAt() relies on for its binary
        // search.
        for (int i = 0; i < data.size(); ++i) {
            if (data.at(i) == '\n') {
                m_newlines.append(i);
            }
        }
    }

    void scanRoot(UiFileLines& lines)
    {
        skipBlanks();
        scanObject(&lines.m_root, [&](const QString& key) {
            if (key != QLatin1String("pages") || !peek('[')) {
                return false;
            }
            // A later "pages" key replaces an earlier one, as in the parsed document.
            lines.m_pages.clear();
            lines.m_items.clear();
            scanArray([&] {
                // An entry is added for every element, object or not, so page indices stay in step
                // with UiFile's pages array, where non-objects count as empty pages.
                lines.m_pages.append(Object());
                lines.m_items.append(QVector<Object>());
                const int page = lines.m_pages.size() - 1;
                if (!peek('{')) {
                    return false;
                }
                // The pointer into m_pages stays valid while the page is scanned, since only
                // m_items grows inside it.
                scanObject(&lines.m_pages[page], [&](const QString& pageKey) {
                    if (pageKey != QLatin1String("items") || !peek('[')) {
                        return false;
                    }
                    lines.m_items[page].clear();
                    scanArray([&] {
                        lines.m_items[page].append(Object());
                        if (!peek('{')) {
                            return false;
                        }
                        scanObject(&lines.m_items[page].last(), [](const QString&) { return false; });
                        return true;
                    });
                    return true;
                });
                return true;
            });
            return true;
        });
    }

private:
    int lineAt(int pos) const
    {
        return static_cast<int>(std::lower_bound(m_newlines.begin(), m_newlines.end(), pos) - m_newlines.begin()) + 1;
    }

    bool atEnd() const
    {
        return m_pos >= m_data.size();
    }

    void skipBlanks()
    {
        while (!atEnd()) {
            const char c = m_data.at(m_pos);
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
                return;
            }
            ++m_pos;
        }
    }

    bool peek(char c)
    {
        skipBlanks();
        return !atEnd() && m_data.at(m_pos) == c;
    }

    // At a '"': the string's text, escapes decoded; m_pos ends after the closing quote.
    QString readString()
    {
        const int start = m_pos++;
        bool escaped = false;
        while (!atEnd()) {
            const char c = m_data.at(m_pos++);
            if (c == '\\') {
                escaped = true;
                // The byte after a backslash is skipped too, so an escaped quote does not end the
                // string.
                ++m_pos;
            } else if (c == '"') {
                break;
            }
        }
        const QByteArray raw = m_data.mid(start, m_pos - start);
        if (!escaped) {
            return QString::fromUtf8(raw.mid(1, raw.size() - 2));
        }
        // With escapes present, the raw quoted text is wrapped in an array and decoded by the JSON
        // parser, which applies the escape rules.
        return QJsonDocument::fromJson("[" + raw + "]").array().at(0).toString();
    }

    // Skips one value of any kind.
    void skipValue()
    {
        skipBlanks();
        // depth counts the brackets this value has opened; at depth 0 a ',' or a closing bracket
        // belongs to the enclosing container and is left unread. Skipping {"a":[1,2]} reaches
        // depth 2 at '[' and returns after the final '}'; skipping 12 steps over each digit and
        // stops before the next ','.
        int depth = 0;
        while (!atEnd()) {
            const char c = m_data.at(m_pos);
            if (c == '"') {
                readString();
            } else if (c == '{' || c == '[') {
                ++depth;
                ++m_pos;
            } else if (c == '}' || c == ']') {
                if (depth == 0) {
                    return;
                }
                --depth;
                ++m_pos;
            } else if (c == ',' && depth == 0) {
                return;
            } else {
                ++m_pos;
            }
            // A string, or a closing bracket that brings depth back to 0, completes the value.
            if (depth == 0 && (c == '"' || c == '}' || c == ']')) {
                return;
            }
        }
    }

    // At a '{': records each key's line; value(key) scans the value itself and returns true, or
    // returns false to have it skipped.
    template <typename Value> void scanObject(Object* object, Value value)
    {
        if (!peek('{')) {
            return;
        }
        object->line = lineAt(m_pos);
        ++m_pos;
        while (!atEnd()) {
            skipBlanks();
            if (peek('}')) {
                ++m_pos;
                return;
            }
            if (peek(',')) {
                ++m_pos;
                continue;
            }
            if (!peek('"')) {
                // Anything other than a key, ',' or '}' ends the object scan where it stands,
                // leaving the position for the caller.
                return;
            }
            const int keyLine = lineAt(m_pos);
            const QString key = readString();
            // QHash::insert replaces, so a key given twice keeps the line of its last occurrence.
            object->keys.insert(key, keyLine);
            if (!peek(':')) {
                return;
            }
            ++m_pos;
            if (!value(key)) {
                skipValue();
            }
        }
    }

    // At a '[': element() scans one element and returns true, or returns false to have it skipped.
    template <typename Element> void scanArray(Element element)
    {
        ++m_pos;
        while (!atEnd()) {
            if (peek(']')) {
                ++m_pos;
                return;
            }
            if (peek(',')) {
                ++m_pos;
                continue;
            }
            const int start = m_pos;
            if (!element()) {
                skipValue();
            }
            if (m_pos == start) {
                // A stray '}' or ':' where an element belongs is no value; step over it instead of
                // trying it again forever.
                ++m_pos;
            }
        }
    }

    const QByteArray& m_data;
    QVector<int> m_newlines;
    int m_pos = 0;
};

UiFileLines UiFileLines::scan(const QByteArray& data)
{
    UiFileLines lines;
    Scanner(data).scanRoot(lines);
    return lines;
}

int UiFileLines::Object::lineOf(const QString& key) const
{
    // An empty key, or one the object lacks, falls back to the line of the object's '{'.
    return key.isEmpty() ? line : keys.value(key, line);
}

int UiFileLines::rootLine(const QString& key) const
{
    return m_root.lineOf(key);
}

int UiFileLines::pageLine(int page, const QString& key) const
{
    // Also 0 when the page element was not an object, since its record keeps the default line of
    // 0.
    return page >= 0 && page < m_pages.size() ? m_pages.at(page).lineOf(key) : 0;
}

int UiFileLines::itemLine(int page, int item, const QString& key) const
{
    if (page < 0 || page >= m_items.size() || item < 0 || item >= m_items.at(page).size()) {
        return 0;
    }
    return m_items.at(page).at(item).lineOf(key);
}
