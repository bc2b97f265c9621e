#pragma once

#include <QList>
#include <QString>

#include <array>

namespace scrivlet {

// cleanOutput(reply, QString()) of a reply that grows piece by piece, as the preview shows it while
// the model writes. Each piece is read once: the marks to remove (thinking blocks, a stray closing
// think mark, the text tags) are taken out as the pieces come, and what is left is kept with the
// places of its line breaks and quotation marks, so the rest of the cleaning (trimming, a code
// fence, a lead-in line, wrapping quotes) looks only at the ends of the text. Keeping up costs
// what the new text costs, not what came before; only cleaned() copies the text it returns.
class StreamedCleanup
{
public:
    // Reads `piece`, the continuation of the reply.
    void append(QStringView piece);
    // Starts over with an empty reply.
    void clear();
    // cleanOutput(reply so far, QString()).
    QString cleaned() const;

    // The text the marks' removal let through, with the places the rest of the cleaning asks for
    // (the part of its state that cleaned() reads from).
    struct Kept
    {
        QString text;
        QList<qsizetype> lineBreaks;
        // One list per mark of quotePairs' distinct characters, in the order of `quoteMarks`.
        std::array<QList<qsizetype>, 6> quotes;
        qsizetype firstNonSpace = -1;
        qsizetype lastNonSpace = -1;

        void append(QStringView more);
        void clear() { *this = Kept(); }
    };

private:
    // Removes every thinking block as cleanOutput does: a block's opening may also be made of what
    // stood before a removed block and what follows it, so output that could still begin such an
    // opening is held back until it cannot.
    struct ThinkingBlocks
    {
        bool inside = false;
        QString held;
        QString insideTail;

        QString take(QStringView in);
        QString finish();
    };

    // Drops everything up to and including the first closing think mark that no block took.
    struct StrayClose
    {
        bool found = false;
        QString held;

        // The text that passes; `restarted` when the mark was found and what passed before is void.
        QString take(QStringView in, bool& restarted);
        QString finish();
    };

    // Removes every occurrence of a tag, left to right.
    struct TagRemoval
    {
        QStringView tag;
        QString held;

        QString take(QStringView in);
        QString finish();
    };

    // The marks' removal, stage by stage; copied to see where a reply that ended now would stand.
    struct Stages
    {
        ThinkingBlocks thinking;
        StrayClose strayClose;
        TagRemoval textOpen;
        TagRemoval textClose;
    };

    // Passes what the thinking blocks' removal let through down the other stages into `kept`.
    static void passOn(Stages& stages, QStringView text, Kept& kept, bool& restarted);

    Stages m_stages = initialStages();
    Kept m_kept;

    static Stages initialStages();
};

} // namespace scrivlet
