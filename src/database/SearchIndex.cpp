#include "database/SearchIndex.h"

#include "database/DatabaseConnection.h"
#include "database/DatabaseStatement.h"
#include "database/DatabaseTransaction.h"
#include "database/SearchTrigrams.h"

#include <QSet>

#include <algorithm>
#include <exception>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// The count row of the records that hold any indexed text.
constexpr qint64 recordsKey = -1;

// Work is counted in entries of a trigram list read in order. Reading a
// record by its key to test its condition costs about this many, and so
// does one look-up of an entry by trigram and key.
constexpr qint64 fetchCost = 4;
constexpr qint64 probeCost = 6;
// A list longer than this is not read: the pattern is common, and walking
// the search's ordering (or the plain scan) answers sooner.
constexpr qint64 longestListRead = 300000;
// Candidates this few are tested directly: another list would not pay.
constexpr qsizetype fewCandidates = 32;
constexpr int mostListsRead = 6;
// Keys bound in one statement: the engine takes at most 999 parameters, and
// one more names the trigram.
constexpr qsizetype keysPerStatement = 998;
// Entries of a list written by one statement: two values each, within the
// engine's 999 parameters and its 500 rows of one VALUES.
constexpr std::size_t entriesPerInsert = 499;

QList<qint64> sortedUnique(QList<qint64> keys)
{
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

QList<qint64> intersection(const QList<qint64>& left, const QList<qint64>& right)
{
    QList<qint64> result;
    result.reserve(std::min(left.size(), right.size()));
    std::set_intersection(left.cbegin(), left.cend(), right.cbegin(), right.cend(), std::back_inserter(result));
    return result;
}

QList<qint64> difference(const QList<qint64>& left, const QList<qint64>& right)
{
    QList<qint64> result;
    std::set_difference(left.cbegin(), left.cend(), right.cbegin(), right.cend(), std::back_inserter(result));
    return result;
}

QList<qint64> readKeys(DatabaseStatement& statement)
{
    QList<qint64> keys;
    while (statement.step())
        keys.append(statement.columnInt64(0));
    return keys;
}

// A piece of a pattern with the number of records that hold it.
struct Gram : SearchIndex::Piece {
    qint64 records = 0;
    bool exact() const { return first == last; }
    // Trigrams that share characters of the pattern are held by nearly the
    // same records ("aya" and "ya "): one list does little to narrow the
    // other.
    bool overlaps(const Gram& other) const
    {
        return run == other.run && offset < other.offset + 3 && other.offset < offset + 3;
    }
};

// The records of a rebuild cut into slices of consecutive records, one for
// each thread that works on them: at most maximumThreads, and none of fewer
// than minimumRecords unless there is only one.
class RecordSlices {
public:
    static constexpr std::size_t maximumThreads = 4;

    RecordSlices(std::size_t records, std::size_t minimumRecords)
        : m_records(records)
        , m_count(std::clamp<std::size_t>(std::min<std::size_t>(std::thread::hardware_concurrency(), maximumThreads),
                                          1, std::max<std::size_t>(records / std::max<std::size_t>(minimumRecords, 1), 1)))
    {
    }

    std::size_t count() const { return m_count; }

    // Runs work(slice, first record, end) for every slice, each on a thread
    // of its own (the first on the caller's), and waits for all of them;
    // the first failure is thrown.
    void forEach(const std::function<void(std::size_t, std::size_t, std::size_t)>& work) const
    {
        std::vector<std::exception_ptr> failures(m_count);
        const auto run = [&](std::size_t slice) {
            try {
                work(slice, m_records * slice / m_count, m_records * (slice + 1) / m_count);
            } catch (...) {
                failures[slice] = std::current_exception();
            }
        };
        std::vector<std::thread> threads;
        threads.reserve(m_count - 1);
        try {
            for (std::size_t slice = 1; slice < m_count; ++slice)
                threads.emplace_back(run, slice);
        } catch (...) {
            for (std::thread& thread : threads)
                thread.join();
            throw;
        }
        run(0);
        for (std::thread& thread : threads)
            thread.join();
        for (const std::exception_ptr& failure : failures) {
            if (failure)
                std::rethrow_exception(failure);
        }
    }

private:
    std::size_t m_records;
    std::size_t m_count;
};

} // namespace

SearchIndex::SearchIndex(QString name, QString table, QString keyColumn, QStringList texts)
    : m_name(std::move(name))
    , m_table(std::move(table))
    , m_keyColumn(std::move(keyColumn))
    , m_texts(std::move(texts))
{
}

const SearchIndex& SearchIndex::patientName()
{
    static const SearchIndex index(QStringLiteral("patient_name"), QStringLiteral("patient"),
                                   QStringLiteral("patient_id"), {QStringLiteral("unicode_lower(record.name)")});
    return index;
}

const SearchIndex& SearchIndex::patientNumbers()
{
    static const SearchIndex index(
        QStringLiteral("patient_number"), QStringLiteral("patient"), QStringLiteral("patient_id"),
        {QStringLiteral("record.telephone"), QStringLiteral("record.mobile"), QStringLiteral("record.identification_card")});
    return index;
}

const SearchIndex& SearchIndex::presetName()
{
    static const SearchIndex index(QStringLiteral("preset_name"), QStringLiteral("preset"), QStringLiteral("preset_id"),
                                   {QStringLiteral("unicode_lower(record.name)")});
    return index;
}

const QList<const SearchIndex*>& SearchIndex::all()
{
    static const QList<const SearchIndex*> indexes{&patientName(), &patientNumbers(), &presetName()};
    return indexes;
}

QList<const SearchIndex*> SearchIndex::ofTable(const QString& table)
{
    QList<const SearchIndex*> found;
    for (const SearchIndex* index : all()) {
        if (index->table() == table)
            found.append(index);
    }
    return found;
}

bool SearchIndex::isIndexTable(const QString& table)
{
    for (const SearchIndex* index : all()) {
        if (index->tables().contains(table, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool SearchIndex::exists(DatabaseConnection& connection) const
{
    DatabaseStatement statement(connection,
                                QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN (?, ?)"));
    statement.bindText(1, postings());
    statement.bindText(2, counts());
    return statement.step() && statement.columnInt64(0) == 2;
}

QList<qint64> SearchIndex::storedTrigrams(DatabaseConnection& connection, qint64 key) const
{
    QStringList selects;
    for (const QString& text : m_texts) {
        selects.append(QStringLiteral("SELECT trigram.trigram FROM %1 AS record, search_trigram(%2) AS trigram "
                                      "WHERE record.%3 = ?1")
                           .arg(m_table, text, m_keyColumn));
    }
    DatabaseStatement statement(connection, selects.join(QStringLiteral(" UNION ")));
    statement.bindInt64(1, key);
    return sortedUnique(readKeys(statement));
}

void SearchIndex::replace(DatabaseConnection& connection, qint64 key, const QList<qint64>& before,
                          const QList<qint64>& after) const
{
    const QList<qint64> removed = difference(before, after);
    const QList<qint64> added = difference(after, before);
    if (removed.isEmpty() && added.isEmpty())
        return;

    DatabaseStatement newCount(connection,
                               QStringLiteral("INSERT OR IGNORE INTO %1 (trigram, records) VALUES (?, 0)").arg(counts()));
    DatabaseStatement changeCount(connection,
                                  QStringLiteral("UPDATE %1 SET records = records + ? WHERE trigram = ?").arg(counts()));
    DatabaseStatement dropCount(connection,
                                QStringLiteral("DELETE FROM %1 WHERE trigram = ? AND records <= 0").arg(counts()));
    const auto count = [&](qint64 trigram, qint64 change) {
        if (change > 0) {
            newCount.reset();
            newCount.bindInt64(1, trigram);
            newCount.execute();
        }
        changeCount.reset();
        changeCount.bindInt64(1, change);
        changeCount.bindInt64(2, trigram);
        changeCount.execute();
        if (change < 0) {
            dropCount.reset();
            dropCount.bindInt64(1, trigram);
            dropCount.execute();
        }
    };

    // Each entry removed or added, and its trigram's count with it when the
    // entry really was there or not.
    const auto apply = [&](const QString& sql, const QList<qint64>& trigrams, qint64 change) {
        if (trigrams.isEmpty())
            return;
        DatabaseStatement statement(connection, sql.arg(postings(), m_keyColumn));
        for (const qint64 trigram : trigrams) {
            statement.reset();
            statement.bindInt64(1, trigram);
            statement.bindInt64(2, key);
            statement.execute();
            if (connection.changes() > 0)
                count(trigram, change);
        }
    };
    DatabaseTransaction transaction(connection);
    apply(QStringLiteral("DELETE FROM %1 WHERE trigram = ?1 AND %2 = ?2"), removed, -1);
    apply(QStringLiteral("INSERT OR IGNORE INTO %1 (trigram, %2) VALUES (?1, ?2)"), added, 1);
    if (before.isEmpty() != after.isEmpty())
        count(recordsKey, after.isEmpty() ? -1 : 1);
    transaction.commit();
}

bool SearchIndex::built(DatabaseConnection& connection) const
{
    if (!exists(connection))
        return false;
    DatabaseStatement statement(connection, QStringLiteral("SELECT 1 FROM %1 WHERE trigram = ?").arg(counts()));
    statement.bindInt64(1, recordsKey);
    return statement.step();
}

void SearchIndex::rebuild(DatabaseConnection& connection, qint64 entriesPerPass, std::size_t recordsPerSlice) const
{
    DatabaseTransaction transaction(connection);
    connection.execute(QStringLiteral("DELETE FROM %1").arg(postings()));
    connection.execute(QStringLiteral("DELETE FROM %1").arg(counts()));

    // The indexed texts of every record, in key order, read once and kept
    // packed: a few tens of bytes a record, where the entries are ten times
    // as many. The lowering and the text conversion are the engine's, as
    // storedTrigrams() has them.
    std::vector<qint64> keys;
    // Where each of a record's texts ends in texts: m_texts.size() ends for
    // each record, in turn.
    std::vector<qsizetype> textEnds;
    QByteArray texts;
    {
        // Room for every record at once: grown by doubling, the lists would
        // hold up to twice their size at the largest moment of a restore.
        DatabaseStatement records(connection, QStringLiteral("SELECT count(*) FROM %1").arg(m_table));
        const std::size_t recordCount = records.step() ? static_cast<std::size_t>(records.columnInt64(0)) : 0;
        keys.reserve(recordCount);
        textEnds.reserve(recordCount * static_cast<std::size_t>(m_texts.size()));
    }
    {
        DatabaseStatement records(connection, QStringLiteral("SELECT record.%1, %2 FROM %3 AS record ORDER BY record.%1")
                                                  .arg(m_keyColumn, m_texts.join(QStringLiteral(", ")), m_table));
        while (records.step()) {
            keys.push_back(records.columnInt64(0));
            for (qsizetype text = 0; text < m_texts.size(); ++text) {
                texts += records.columnBlob(static_cast<int>(text) + 1);
                textEnds.push_back(texts.size());
            }
        }
    }
    const qsizetype textCount = m_texts.size();
    // The distinct trigrams of record number `record`, ascending.
    const auto trigramsOf = [&](std::size_t record, QList<qint64>& into) {
        into.clear();
        qsizetype begin = record == 0 ? 0 : textEnds[record * textCount - 1];
        for (qsizetype index = 0; index < textCount; ++index) {
            const qsizetype end = textEnds[record * textCount + index];
            SearchTrigrams::appendOfStoredText(QByteArray::fromRawData(texts.constData() + begin, end - begin), into);
            begin = end;
        }
        if (textCount > 1) {
            std::sort(into.begin(), into.end());
            into.erase(std::unique(into.begin(), into.end()), into.end());
        }
    };

    // How many records hold each trigram: the count table, and the room of
    // each trigram's list.
    std::unordered_map<qint64, qint64> recordsOf;
    qint64 recordsWithText = 0;
    {
        QList<qint64> trigrams;
        for (std::size_t record = 0; record < keys.size(); ++record) {
            trigramsOf(record, trigrams);
            for (const qint64 trigram : std::as_const(trigrams))
                ++recordsOf[trigram];
            if (!trigrams.isEmpty())
                ++recordsWithText;
        }
    }
    std::vector<std::pair<qint64, qint64>> counted(recordsOf.cbegin(), recordsOf.cend());
    recordsOf.clear();
    std::sort(counted.begin(), counted.end());
    const auto indexOf = [&counted](qint64 trigram, std::size_t first, std::size_t last) {
        return static_cast<std::size_t>(std::lower_bound(counted.cbegin() + static_cast<std::ptrdiff_t>(first),
                                                         counted.cbegin() + static_cast<std::ptrdiff_t>(last),
                                                         std::make_pair(trigram, std::numeric_limits<qint64>::min()))
                                        - counted.cbegin());
    };

    // Every pass derives the trigrams of every record again, which costs
    // about as much as writing its entries: the records are cut into slices
    // of their key order, each derived on a thread of its own. A slice's
    // entries of a trigram come after those of the slices before it, so
    // that each trigram's list stays in key order.
    const RecordSlices slices(keys.size(), recordsPerSlice);
    // For each slice, how many of its records hold each trigram (in the
    // order of counted).
    std::vector<std::vector<quint32>> sliceRecordsOf(slices.count(), std::vector<quint32>(counted.size(), 0));
    slices.forEach([&](std::size_t slice, std::size_t begin, std::size_t end) {
        QList<qint64> trigrams;
        std::vector<quint32>& recordsOfTrigram = sliceRecordsOf[slice];
        for (std::size_t record = begin; record < end; ++record) {
            trigramsOf(record, trigrams);
            for (const qint64 trigram : std::as_const(trigrams))
                ++recordsOfTrigram[indexOf(trigram, 0, counted.size())];
        }
    });

    // The list table written front to back, in passes over ranges of
    // trigrams of at most entriesPerPass entries (a trigram more common than
    // that has a pass of its own): each pass places every record's key, in
    // key order, straight into its trigram's part of one array.
    // The entries go in as many at a time as a statement takes (two values
    // each): a statement a row costs more than placing the row.
    const auto insertOf = [&](std::size_t rows) {
        QString sql = QStringLiteral("INSERT INTO %1 (trigram, %2) VALUES (?, ?)").arg(postings(), m_keyColumn);
        for (std::size_t row = 1; row < rows; ++row)
            sql += QStringLiteral(", (?, ?)");
        return DatabaseStatement(connection, sql);
    };
    DatabaseStatement insertMany = insertOf(entriesPerInsert);
    std::vector<std::pair<qint64, qint64>> pending;
    pending.reserve(entriesPerInsert);
    const auto insertPending = [&](DatabaseStatement& insert) {
        insert.reset();
        int parameter = 1;
        for (const auto& [trigram, key] : pending) {
            insert.bindInt64(parameter++, trigram);
            insert.bindInt64(parameter++, key);
        }
        insert.execute();
        pending.clear();
    };
    const qint64 perPass = std::max<qint64>(entriesPerPass, 1);
    std::vector<qint64> placed;
    // For each slice, where its next entry of each trigram of the pass goes.
    std::vector<std::vector<qint64>> sliceNext(slices.count());
    for (std::size_t first = 0; first < counted.size();) {
        std::size_t last = first;
        qint64 entries = 0;
        while (last < counted.size() && (last == first || entries + counted[last].second <= perPass))
            entries += counted[last++].second;
        const qint64 lowest = counted[first].first;
        const qint64 highest = counted[last - 1].first;
        for (std::vector<qint64>& next : sliceNext)
            next.resize(last - first);
        qint64 start = 0;
        for (std::size_t index = first; index < last; ++index) {
            for (std::size_t slice = 0; slice < slices.count(); ++slice) {
                sliceNext[slice][index - first] = start;
                start += sliceRecordsOf[slice][index];
            }
        }
        placed.assign(static_cast<std::size_t>(entries), 0);
        slices.forEach([&](std::size_t slice, std::size_t begin, std::size_t end) {
            QList<qint64> trigrams;
            std::vector<qint64>& next = sliceNext[slice];
            for (std::size_t record = begin; record < end; ++record) {
                trigramsOf(record, trigrams);
                auto from = std::lower_bound(trigrams.cbegin(), trigrams.cend(), lowest);
                for (; from != trigrams.cend() && *from <= highest; ++from)
                    placed[static_cast<std::size_t>(next[indexOf(*from, first, last) - first]++)] = keys[record];
            }
        });
        std::size_t position = 0;
        for (std::size_t index = first; index < last; ++index) {
            for (qint64 entry = 0; entry < counted[index].second; ++entry) {
                pending.emplace_back(counted[index].first, placed[position++]);
                if (pending.size() == entriesPerInsert)
                    insertPending(insertMany);
            }
        }
        first = last;
    }
    if (!pending.empty()) {
        DatabaseStatement insertRest = insertOf(pending.size());
        insertPending(insertRest);
    }

    DatabaseStatement count(connection, QStringLiteral("INSERT INTO %1 (trigram, records) VALUES (?, ?)").arg(counts()));
    const auto writeCount = [&](qint64 trigram, qint64 records) {
        count.reset();
        count.bindInt64(1, trigram);
        count.bindInt64(2, records);
        count.execute();
    };
    writeCount(recordsKey, recordsWithText);
    for (const auto& [trigram, records] : counted)
        writeCount(trigram, records);
    transaction.commit();
}

void SearchIndex::buildMissing(DatabaseConnection& connection)
{
    for (const SearchIndex* index : all()) {
        if (index->exists(connection) && !index->built(connection))
            index->rebuild(connection);
    }
}

SearchIndex::Candidates SearchIndex::candidates(DatabaseConnection& connection, const QList<Piece>& pieces) const
{
    Candidates result;
    QList<Gram> grams;
    grams.reserve(pieces.size());
    for (const Piece& piece : pieces)
        grams.append(Gram{piece, 0});
    if (grams.isEmpty())
        return result;

    DatabaseStatement exactCount(connection, QStringLiteral("SELECT records FROM %1 WHERE trigram = ?").arg(counts()));
    DatabaseStatement rangeCount(
        connection,
        QStringLiteral("SELECT coalesce(sum(records), 0) FROM %1 WHERE trigram BETWEEN ? AND ?").arg(counts()));
    const auto countOf = [&](qint64 first, qint64 last) {
        DatabaseStatement& statement = first == last ? exactCount : rangeCount;
        statement.reset();
        statement.bindInt64(1, first);
        if (first != last)
            statement.bindInt64(2, last);
        return statement.step() ? statement.columnInt64(0) : qint64(0);
    };
    for (Gram& gram : grams)
        gram.records = countOf(gram.first, gram.last);
    result.records = countOf(recordsKey, recordsKey);
    // Rarest first.
    std::stable_sort(grams.begin(), grams.end(), [](const Gram& left, const Gram& right) {
        return left.records < right.records || (left.records == right.records && left.first < right.first);
    });
    if (grams.constFirst().records > longestListRead)
        return result;

    // A list comes back whole in one step (search_keys()), in key order.
    DatabaseStatement exactList(
        connection, QStringLiteral("SELECT search_keys(%1) FROM %2 WHERE trigram = ?").arg(m_keyColumn, postings()));
    DatabaseStatement rangeList(
        connection,
        QStringLiteral("SELECT search_keys(%1) FROM %2 WHERE trigram BETWEEN ? AND ?").arg(m_keyColumn, postings()));
    const auto keysOf = [](DatabaseStatement& statement) {
        return statement.step() ? SearchTrigrams::keysOf(statement.columnBlob(0)) : QList<qint64>();
    };
    // The candidates that one trigram's list holds, looked up as many at a
    // time as a statement binds.
    const auto probed = [&](qint64 trigram, const QList<qint64>& keys) {
        QList<qint64> kept;
        for (qsizetype first = 0; first < keys.size(); first += keysPerStatement) {
            const qsizetype size = std::min(keysPerStatement, keys.size() - first);
            QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE trigram = ?1 AND %1 IN (").arg(m_keyColumn, postings());
            for (qsizetype index = 0; index < size; ++index)
                sql += index == 0 ? QStringLiteral("?2") : QStringLiteral(", ?%1").arg(index + 2);
            sql += QStringLiteral(") ORDER BY %1").arg(m_keyColumn);
            DatabaseStatement probe(connection, sql);
            probe.bindInt64(1, trigram);
            for (qsizetype index = 0; index < size; ++index)
                probe.bindInt64(static_cast<int>(index) + 2, keys.at(first + index));
            kept += readKeys(probe);
        }
        return kept;
    };
    const auto listOf = [&](const Gram& gram) {
        if (gram.exact()) {
            exactList.reset();
            exactList.bindInt64(1, gram.first);
            return keysOf(exactList);
        }
        rangeList.reset();
        rangeList.bindInt64(1, gram.first);
        rangeList.bindInt64(2, gram.last);
        return sortedUnique(keysOf(rangeList));
    };

    QList<qint64> found = grams.constFirst().records > 0 ? listOf(grams.constFirst()) : QList<qint64>();
    QList<Gram> read{grams.takeFirst()};
    while (!grams.isEmpty() && read.size() < mostListsRead && found.size() > fewCandidates) {
        const qint64 fetchWork = found.size() * fetchCost;
        const auto workOf = [&](const Gram& gram) {
            const qint64 probeWork = gram.exact() ? found.size() * probeCost : std::numeric_limits<qint64>::max();
            return std::min(gram.records, probeWork);
        };
        // The next list is the rarest that pays for itself, one that shares
        // no character with the lists read rather than one that does.
        qsizetype next = -1;
        bool nextApart = false;
        for (qsizetype index = 0; index < grams.size(); ++index) {
            const Gram& gram = grams.at(index);
            if (workOf(gram) > fetchWork)
                continue;
            const bool apart = std::none_of(read.cbegin(), read.cend(),
                                            [&](const Gram& done) { return gram.overlaps(done); });
            if (next < 0 || (apart && !nextApart)) {
                next = index;
                nextApart = apart;
            }
            if (apart)
                break;
        }
        if (next < 0)
            break;
        const Gram gram = grams.takeAt(next);
        if (gram.records <= workOf(gram))
            found = intersection(found, listOf(gram));
        else
            found = probed(gram.first, found);
        read.append(gram);
    }

    result.scan = false;
    result.keys = found;
    return result;
}

bool SearchIndex::narrows(const Candidates& candidates, const std::optional<int>& limit)
{
    if (candidates.scan)
        return false;
    const qint64 count = candidates.keys.size();
    if (limit) {
        if (count <= *limit)
            return true;
        // The rows a walk reads before its page is full, if the matches are
        // spread evenly over the ordering; each is read by its key, as the
        // candidates are.
        const double walked = static_cast<double>(*limit) * static_cast<double>(candidates.records) / count;
        return walked >= static_cast<double>(count);
    }
    return count * fetchCost <= candidates.records;
}

QList<SearchIndex::Piece> SearchIndex::pieces(const QString& text, const QString& wildcards)
{
    const QList<quint32> separators = SearchTrigrams::characters(wildcards.toUtf8());
    QList<Piece> found;
    // The first key of each piece found: no trigram of a pattern holds the
    // character 0 that ends the first key of a range.
    QSet<qint64> seen;
    const auto add = [&](qint64 first, qint64 last, qsizetype run, qsizetype offset) {
        if (found.size() < mostPieces && !seen.contains(first)) {
            seen.insert(first);
            found.append(Piece{first, last, run, offset});
        }
    };
    // The text is read a character at a time: a long one is never held as
    // a list of its characters, nor of its trigrams.
    qsizetype run = 0;
    qsizetype length = 0;
    quint32 secondLast = 0;
    quint32 last = 0;
    const auto endRun = [&] {
        if (length == 1 || length == 2) {
            const SearchTrigrams::Range range = SearchTrigrams::prefixRange(
                length == 1 ? QList<quint32>{last} : QList<quint32>{secondLast, last});
            add(range.first, range.last, run, 0);
        }
        if (length > 0)
            ++run;
        length = 0;
    };
    const QByteArray utf8 = text.toUtf8();
    SearchTrigrams::CharacterReader reader(utf8);
    quint32 character = 0;
    while (found.size() < mostPieces && reader.next(character)) {
        if (separators.contains(character)) {
            endRun();
            continue;
        }
        if (length >= 2) {
            const qint64 key = SearchTrigrams::key(secondLast, last, character);
            add(key, key, run, length - 2);
        }
        secondLast = last;
        last = character;
        ++length;
    }
    endRun();
    return found;
}

QString SearchIndex::lowered(DatabaseConnection& connection, const QString& text)
{
    DatabaseStatement statement(connection, QStringLiteral("SELECT unicode_lower(?)"));
    statement.bindText(1, text);
    return statement.step() ? statement.columnText(0) : QString();
}

// ---- SearchIndexUpkeep -------------------------------------------------------------------

struct SearchIndexUpkeep::State {
    DatabaseConnection& connection;
    DatabaseTransaction transaction;
    QList<const SearchIndex*> indexes;
    QList<QList<qint64>> before;

    State(DatabaseConnection& database, QList<const SearchIndex*> present)
        : connection(database)
        , transaction(database)
        , indexes(std::move(present))
    {
    }
};

SearchIndexUpkeep::SearchIndexUpkeep(DatabaseConnection& connection, const QString& table,
                                     const std::optional<qint64>& key)
{
    QList<const SearchIndex*> present;
    for (const SearchIndex* index : SearchIndex::ofTable(table)) {
        if (index->built(connection))
            present.append(index);
    }
    if (present.isEmpty())
        return;
    m_state = std::make_unique<State>(connection, present);
    for (const SearchIndex* index : present)
        m_state->before.append(key ? index->storedTrigrams(connection, *key) : QList<qint64>());
}

SearchIndexUpkeep::~SearchIndexUpkeep() = default;
SearchIndexUpkeep::SearchIndexUpkeep(SearchIndexUpkeep&&) noexcept = default;

void SearchIndexUpkeep::written(qint64 key)
{
    if (!m_state)
        return;
    for (qsizetype index = 0; index < m_state->indexes.size(); ++index) {
        const SearchIndex& searchIndex = *m_state->indexes.at(index);
        searchIndex.replace(m_state->connection, key, m_state->before.at(index),
                            searchIndex.storedTrigrams(m_state->connection, key));
    }
    m_state->transaction.commit();
    m_state.reset();
}
