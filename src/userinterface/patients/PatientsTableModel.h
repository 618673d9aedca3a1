#pragma once

#include "database/model/Patient.h"
#include "database/search/PatientSearch.h"
#include "userinterface/framework/MyQAbstractTableModel.h"

#include <QList>

#include <functional>
#include <memory>

// The rows of the patients page and of the patient chooser: a practice may
// hold a million patients, so the table reads them in pages, newest
// creation first (then the key descending), as the view scrolls
// (canFetchMore / fetchMore), on both roads.
//
// On the main computer (Paging::Keyset) each page continues from the last
// row read (keyset paging on the creation date and the key), so that a page
// costs the same however deep it lies and the rows come in the order of the
// whole list.
//
// On a client (Paging::GrowingLimit) the main computer's service knows no
// place to continue from, only a limit: each read asks again from the start
// for twice as many rows as the previous one asked for, so N rows cost at
// most about 2N rows sent. The rows of the answer after the last one
// already shown are appended; the rows shown stay as they are (the same
// records, in the same order), and none is shown twice when the list
// changed on the main computer in between.
//
// The page reader runs the search (PatientDAO::find on the main computer,
// the web service on a client); the model gives it the base search with the
// limit and, for keyset paging, the place set. The first page is read by
// the constructor, or handed to it already read (firstPageSearch says what
// to ask for), so that its failure reaches the caller (the search action)
// and no model replaces the table's old one. A later page that fails is
// shown as a message once and ends the fetching. Window thread only.
class PatientsTableModel final : public MyQAbstractTableModel {
    Q_OBJECT

public:
    using Rows = QList<std::shared_ptr<Patient>>;
    using PageReader = std::function<Rows(PatientSearch& search)>;

    enum class Paging { Keyset, GrowingLimit };

    static constexpr int defaultPageSize = 200;

    PatientsTableModel(const PatientSearch& search, PageReader reader, const TableColumns& columns,
                       int pageSize = defaultPageSize, Paging paging = Paging::Keyset, QObject* parent = nullptr);
    // Over a first page read elsewhere (for firstPageSearch of the same
    // search and page size); reads nothing now.
    PatientsTableModel(const PatientSearch& search, Rows firstPage, PageReader reader, const TableColumns& columns,
                       int pageSize, Paging paging, QObject* parent = nullptr);

    // What the first page asks for: the search in the creation order with
    // the limit of one page.
    static PatientSearch firstPageSearch(const PatientSearch& search, int pageSize);

    std::shared_ptr<AbstractModel> record(int row) const override { return rows.at(row); }
    int size() const override { return static_cast<int>(rows.size()); }

    bool canFetchMore(const QModelIndex& parent = QModelIndex()) const override;
    void fetchMore(const QModelIndex& parent = QModelIndex()) override;

    // How many pages were read so far, the first one included.
    int pagesRead() const { return pages; }
    // Whether fetchMore is reading a page now: on a client its request
    // waits in an event loop, where other events of the window thread run.
    bool reading() const { return readingPage; }

private:
    // The base search of every read: the creation order, no place.
    static PatientSearch ordered(const PatientSearch& search);
    // Reads the rows after the ones held; throws what the reader throws.
    Rows readPage();
    // Takes in what a read returned for the limit it asked: the rows it
    // adds at the end, and the place or the limit of the next read.
    Rows advance(const Rows& page, int limit);
    // The rows of an answer that follow the rows held (growing limit).
    Rows newRows(const Rows& answer) const;

    PatientSearch search;
    PageReader reader;
    int pageSize;
    Paging paging;
    // The limit of the next read on a client.
    int nextLimit = 0;
    Rows rows;
    int pages = 0;
    bool exhausted = false;
    bool readingPage = false;
};
