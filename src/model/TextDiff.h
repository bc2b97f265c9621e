#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

namespace scrivlet {

// The word-level difference between the text a fix started from and the text it produced: the
// segments in text order (unchanged stretches alternating with change groups, each a removed
// phrase, an added phrase, or a removed phrase followed by an added one) and the number of
// changes the program reports for the fix. The equal and removed segments give the old text; the
// equal and added segments give the new text (unchanged stretches carry the new text's
// characters, which matters only where the two differ in Unicode normalisation).
class TextDiff
{
public:
    enum class Kind {
        Equal,
        Deleted,
        Inserted,
    };

    struct Segment
    {
        Kind kind = Kind::Equal;
        QString text; // never empty

        bool operator==(const Segment&) const = default;
    };

    // The diff of two empty texts: no segments, no changes.
    TextDiff() = default;
    // A pure function of the two texts, without any size limit. Time grows with the length times
    // the number of changes (a rewrite of a long document in the same words can take seconds);
    // memory grows with the length only. Callers on the main thread use computeInBackground for
    // anything longer than a selection.
    TextDiff(const QString& oldText, const QString& newText);

    // Computes the diff on the thread pool and resumes the awaiting coroutine on its own thread.
    static QCoro::Task<TextDiff> computeInBackground(QString oldText, QString newText);

    const QList<Segment>& segments() const { return m_segments; }
    int changeCount() const { return m_changeCount; }
    bool hasChanges() const;

    // The tokens the comparison works on: each run of word characters (letters, numbers, the
    // apostrophes ' and ’), each run of white space, and each other character on its own.
    // Characters are grapheme clusters, classed by their first code point.
    static QStringList tokens(const QString& text);

    bool operator==(const TextDiff&) const = default;

private:
    QList<Segment> m_segments;
    int m_changeCount = 0;
};

} // namespace scrivlet
