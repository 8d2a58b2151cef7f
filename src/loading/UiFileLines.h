#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVector>

// Line numbers in a UI file's text of its pages, its items and their keys, so a message about the
// questionnaire can point into the file. Pages and items are counted from 0 as UiFile gives them;
// lines from 1, 0 when unknown. Meant for text UiFile has accepted; other text gives what it can.
class UiFileLines
{
public:
    static UiFileLines scan(const QByteArray& data);

    // The line of key in that object, or the line where the object starts when it has no such key.
    int rootLine(const QString& key = QString()) const;
    int pageLine(int page, const QString& key = QString()) const;
    int itemLine(int page, int item, const QString& key = QString()) const;

private:
    struct Object
    {
        int line = 0;
        QHash<QString, int> keys;

        int lineOf(const QString& key) const;
    };

    class Scanner;

    Object m_root;
    QVector<Object> m_pages;
    QVector<QVector<Object>> m_items;
};
