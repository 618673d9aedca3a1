#pragma once

#include "database/model/AbstractModel.h"
#include "enumeration/TextKey.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// One column of a table of records: the property it shows (a field name, a
// display operation such as "cityDisplayName", or a dotted path such as
// "patient.name"; Utilities::value reads it) and the key of its header.
struct TableColumn {
    QString property;
    std::optional<TextKey> header;
};
// The columns of a table in display order.
using TableColumns = QList<TableColumn>;

// The part of every table model of records that does not depend on the
// record type, so that the widget helpers find the record of a row
// whatever the model's type (MyQTableModel<T> derives from it).
//
// Read-only for the views: display and edit roles only, horizontal headers
// from the current text bundle on every call. Every change is announced as
// one reset of the whole model. Window thread only.
class MyQAbstractTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    MyQAbstractTableModel(const TableColumns& columns, QObject* parent);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The record of the row (0-based); the row must exist.
    virtual std::shared_ptr<AbstractModel> record(int row) const = 0;
    virtual int size() const = 0;

    const QList<std::optional<TextKey>>& headerList() const { return m_headerList; }
    const QStringList& fieldList() const { return m_fieldList; }

protected:
    // Around every change of the rows, so that the views read them anew.
    void beginChange() { beginResetModel(); }
    void endChange() { endResetModel(); }

    // Appends a page that a lazy model fetched to its rows, announced as
    // inserted rows so that the views keep their place and selection.
    template <class Row>
    void appendRows(QList<Row>& rows, const QList<Row>& page)
    {
        if (page.isEmpty())
            return;
        const int first = static_cast<int>(rows.size());
        beginInsertRows(QModelIndex(), first, first + static_cast<int>(page.size()) - 1);
        rows.append(page);
        endInsertRows();
    }

private:
    QList<std::optional<TextKey>> m_headerList;
    QStringList m_fieldList;
};
