#pragma once

#include <cstddef>

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class DatabaseConnection;

// A trigram index that answers the "contains" searches of one kind of text
// without reading every record: the patients' names, the patients' numbers
// (telephone, mobile and identification number together) and the presets'
// names. Its two tables (<name>_trigram and <name>_trigram_count) are part
// of the schema; SearchTrigrams.h says what a trigram is.
//
// The index never decides a result. It finds candidates, a set of records
// that holds every record whose text contains the pattern, and the search
// keeps its own condition (the LIKE of the plain scan) on top of them: the
// rows found, and their order, are those of the scan by construction. The
// candidates travel to the query as one bound value that the table-valued
// function search_candidate() reads (Query::NumberPath's inCandidates(),
// SearchTrigrams.h).
//
// Upkeep: SearchIndexUpkeep (below) is called by the data access around
// every insert, update and delete of an indexed table, in the transaction
// of that write. A database whose index tables are missing (a restored file
// of an older version, before its upgrade) or never built is searched by the
// plain scan and its writes keep no index; the upgrade then builds it whole.
//
// Every function runs on the connection's thread, inside the caller's
// transaction where there is one. Throws DatabaseException.
class SearchIndex {
public:
    static const SearchIndex& patientName();
    static const SearchIndex& patientNumbers();
    static const SearchIndex& presetName();
    // The indexes over a table ("patient"): none for most tables.
    static QList<const SearchIndex*> ofTable(const QString& table);
    static const QList<const SearchIndex*>& all();

    const QString& name() const { return m_name; }
    const QString& table() const { return m_table; }
    // Its two tables: the lists and the counts. Their rows are derived from
    // the records, so a backup leaves them out and a restore builds them.
    QStringList tables() const { return {postings(), counts()}; }
    // Whether the table is one of an index's ("patient_name_trigram").
    static bool isIndexTable(const QString& table);

    bool exists(DatabaseConnection& connection) const;
    // Whether its tables exist and were filled (made by the schema or by
    // rebuild()): the upgrade makes them empty, and an index that was
    // never built neither answers nor is kept.
    bool built(DatabaseConnection& connection) const;

    // The keys that the stored record holds now (none when there is no such
    // row), as the index should hold them.
    QList<qint64> storedTrigrams(DatabaseConnection& connection, qint64 key) const;
    // Brings the record's entries from before to after (both ascending).
    void replace(DatabaseConnection& connection, qint64 key, const QList<qint64>& before,
                 const QList<qint64>& after) const;
    // Empties the index and builds it again from every record, in one
    // transaction. The records' indexed texts are held in memory (about 60
    // bytes a patient) and the entries written in passes of at most
    // entriesPerPass (8 bytes each), each pass in the list table's order.
    // Each pass derives the records' trigrams on a few threads, in slices of
    // at least recordsPerSlice records.
    void rebuild(DatabaseConnection& connection, qint64 entriesPerPass = qint64(1) << 21,
                 std::size_t recordsPerSlice = 16384) const;
    // Builds every index whose tables exist but were never built: after the
    // upgrade script that made them, in its transaction.
    static void buildMissing(DatabaseConnection& connection);

    // The plan of one contains search.
    struct Candidates {
        // No index plan: the search scans (or walks its ordering) as it is.
        bool scan = true;
        // Otherwise the candidates' keys, ascending.
        QList<qint64> keys;
        // The records that hold any indexed text.
        qint64 records = 0;
    };
    // A piece of a pattern that every text it matches holds: one of its
    // trigrams, or for a literal run shorter than three characters the
    // range of trigrams that begin with that run; and where it first lies,
    // its run and its first character there.
    struct Piece {
        qint64 first = 0;
        qint64 last = 0;
        qsizetype run = 0;
        qsizetype offset = 0;
    };
    // Enough distinct pieces to narrow by: a pattern holding more is
    // narrowed by its first ones, so that a search costs the same however
    // long its text.
    static constexpr qsizetype mostPieces = 256;

    // The candidates for a pattern's pieces, all of which a matching text
    // holds. The rarest piece's list is read first; then, while another list
    // pays for itself, the rarest of those that share no character with the
    // lists read (rather than one that does, which narrows little) is
    // merged with the candidates or looked up for each of them. A pattern
    // whose every piece is common gets scan = true.
    Candidates candidates(DatabaseConnection& connection, const QList<Piece>& pieces) const;

    // Whether a search should test only these candidates. Not when it may
    // rather walk its ordering and stop at limit (a common pattern fills a
    // page early), nor when most records are candidates (the scan is
    // cheaper).
    static bool narrows(const Candidates& candidates, const std::optional<int>& limit);

    // The distinct pieces of a pattern in which each of wildcards (and "\",
    // an escape character) only separates literal runs, in the order they
    // first appear, at most mostPieces of them. What this holds follows the
    // distinct pieces, not the length of the text: a text of one letter
    // repeated is one piece.
    static QList<Piece> pieces(const QString& text, const QString& wildcards);
    // The text in lower case as unicode_lower() makes it on the connection.
    static QString lowered(DatabaseConnection& connection, const QString& text);

private:
    SearchIndex(QString name, QString table, QString keyColumn, QStringList texts);

    QString postings() const { return m_name + QStringLiteral("_trigram"); }
    QString counts() const { return m_name + QStringLiteral("_trigram_count"); }

    QString m_name;
    QString m_table;
    QString m_keyColumn;
    // SQL expressions over the record's row (alias "record") whose texts
    // are indexed.
    QStringList m_texts;
};

// The upkeep of the indexes of one record's write: made before the write
// (it reads what the record holds), finished after it. Without indexes on
// the table (or without index tables) it does nothing. Opens a transaction
// scope of its own so that the write and its entries are one.
class SearchIndexUpkeep {
public:
    // key: none for a record that is being inserted.
    SearchIndexUpkeep(DatabaseConnection& connection, const QString& table, const std::optional<qint64>& key);
    ~SearchIndexUpkeep();
    SearchIndexUpkeep(const SearchIndexUpkeep&) = delete;
    SearchIndexUpkeep& operator=(const SearchIndexUpkeep&) = delete;
    SearchIndexUpkeep(SearchIndexUpkeep&&) noexcept;
    SearchIndexUpkeep& operator=(SearchIndexUpkeep&&) = delete;

    // After the write of the record with this key.
    void written(qint64 key);

private:
    struct State;
    std::unique_ptr<State> m_state;
};
