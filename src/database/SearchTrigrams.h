#pragma once

#include <QByteArray>
#include <QList>

struct sqlite3;

// The trigrams of a text, as the "contains" indexes (SearchIndex.h) store
// them: every run of three characters, each character as the engine reads
// UTF-8 for LIKE, packed into one positive 64-bit key (21 bits a character,
// the first character highest). A stored text is followed by two padding
// characters of code 0, so that each of its characters begins a trigram of
// its own: the trigrams that begin with one or two given characters form one
// range of keys (prefixRange()), which serves patterns shorter than three.
//
// The same reading serves both sides, the stored texts (through the SQL
// function registered here) and the searched texts (characters()), so a
// text that LIKE finds always holds every trigram of the pattern.
//
// Pure functions: safe on any thread.
class SearchTrigrams {
public:
    SearchTrigrams() = delete;

    // The characters of UTF-8 text as the engine's LIKE reads them (a
    // malformed sequence reads as U+FFFD, as there), up to the first NUL.
    static QList<quint32> characters(const QByteArray& utf8);

    // The same characters one at a time, for texts too long to hold as a
    // list of them. Reads the caller's bytes, which must outlive it.
    class CharacterReader {
    public:
        explicit CharacterReader(const QByteArray& utf8);
        // False at the end of the text.
        bool next(quint32& character);

    private:
        const unsigned char* m_byte;
        const unsigned char* m_end;
    };

    static qint64 key(quint32 first, quint32 second, quint32 third);
    // The first and last key of the trigrams beginning with the given one
    // or two characters.
    struct Range {
        qint64 first = 0;
        qint64 last = 0;
    };
    static Range prefixRange(const QList<quint32>& prefix);

    // The distinct keys of a stored text, padding included, in ascending
    // order; none for an empty text. The memory this takes follows the
    // distinct keys, not the length of the text: a name of millions of
    // characters that repeats a few of them costs what a short one does.
    static QList<qint64> ofStoredText(const QByteArray& utf8);
    // The same appended to keys, whose room is kept: a rebuild of an index
    // derives the keys of every record many times.
    static void appendOfStoredText(const QByteArray& utf8, QList<qint64>& keys);

    // Registers on the handle:
    //  - the table-valued function search_trigram(text): one row (column
    //    trigram) for each key of ofStoredText(text); none for NULL;
    //  - the aggregate search_keys(key): the integers of its rows, in the
    //    order the query gives them, as one blob that keysOf() reads, so
    //    that a list of tens of thousands of keys comes back in one step
    //    instead of a step for each;
    //  - the table-valued function search_candidate(keys): one row (column
    //    record_id) for each key of a blob of blobOf(), in its order; none
    //    for NULL; any other value fails the statement (SQLITE_MISMATCH).
    //    A search's candidates reach its query as one bound value, with
    //    nothing written.
    // Returns the engine's result code.
    static int registerFunctions(sqlite3* handle);
    // The keys as one blob (8 bytes each, this machine's order) and back.
    static QByteArray blobOf(const QList<qint64>& keys);
    static QList<qint64> keysOf(const QByteArray& blob);
};
