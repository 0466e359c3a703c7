#ifndef SONTESTUTIL_H
#define SONTESTUTIL_H

// Helpers shared by the project-model tests: text in, record out and back.

#include "sonnetstream.h"
#include "sonproject.h"

#include <QFile>
#include <QString>
#include <QTest>
#include <QTextStream>

template <typename T>
QString writeText(const T& record)
{
    QString text;
    QTextStream out(&text);
    out << record;
    out.flush();
    return text;
}

// Reads one record from text and returns what is left unread.
template <typename T>
QString readText(const QString& text, T& record)
{
    QString buffer = text;
    QTextStream in(&buffer, QIODevice::ReadOnly);
    in >> record;
    return in.readAll();
}

inline QString readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline cSonProject projectFromText(QString text)
{
    cSonProject project;
    QTextStream in(&text, QIODevice::ReadOnly);
    project.read(in);
    return project;
}

// Compact text forms so that a failed comparison prints the records.
namespace QTest {
inline char* toString(const cSonVertex& v)
{
    return qstrdup(QByteArray("(" + QByteArray::number(v.x) + ", " + QByteArray::number(v.y) + ")").constData());
}
} // namespace QTest

inline bool operator==(const cSonVertex& a, const cSonVertex& b)
{
    return a.x == b.x && a.y == b.y;
}

// On a mismatch, names the first differing line of two texts.
#define COMPARE_TEXT(actual, expected)                                                                                 \
    do {                                                                                                               \
        const QStringList a_ = (actual).split(QLatin1Char('\n'));                                                      \
        const QStringList e_ = (expected).split(QLatin1Char('\n'));                                                    \
        for (int i_ = 0; i_ < qMin(a_.size(), e_.size()); ++i_) {                                                      \
            if (a_.at(i_) != e_.at(i_))                                                                                \
                QFAIL(qPrintable(QStringLiteral("line %1 differs:\n  actual:   [%2]\n  expected: [%3]")               \
                                     .arg(i_ + 1)                                                                      \
                                     .arg(a_.at(i_), e_.at(i_))));                                                     \
        }                                                                                                              \
        QCOMPARE(a_.size(), e_.size());                                                                                \
    } while (false)

#endif
