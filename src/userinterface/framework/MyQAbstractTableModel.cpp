/*
 * Turns records into table cells: the constructor splits the columns into property names and
 * header keys, and data() asks the derived model for the row's record and reads the column's
 * property from it by name. Values and header texts are looked up anew on each call.
 */
#include "userinterface/framework/MyQAbstractTableModel.h"

#include "enumeration/ApplicationUtilities.h"
#include "database/serialization/UtilitiesProperty.h"

MyQAbstractTableModel::MyQAbstractTableModel(const TableColumns& columns, QObject* parent)
    : QAbstractTableModel(parent)
{
    // Both lists grow in step, so one column index fits either: columnCount() counts the headers,
    // data() indexes the properties.
    for (const TableColumn& column : columns) {
        m_fieldList.append(column.property);
        m_headerList.append(column.header);
    }
}

int MyQAbstractTableModel::rowCount(const QModelIndex&) const
{
    return size();
}

int MyQAbstractTableModel::columnCount(const QModelIndex&) const
{
    return static_cast<int>(m_headerList.size());
}

QVariant MyQAbstractTableModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    if (!index.isValid() || index.row() >= size() || index.column() >= m_fieldList.size())
        return QVariant();
    const std::shared_ptr<AbstractModel> row = record(index.row());
    if (!row)
        return QVariant();
    try {
        return Utilities::value(row.get(), m_fieldList.at(index.column()));
    } catch (const std::exception&) {
        // A none met on a dotted path ("patient.name" of a visit without its
        // patient) shows as an empty cell.
        return QVariant();
    }
}

QVariant MyQAbstractTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QVariant();
    // A column without a header key yields no text here, before the key is dereferenced below.
    if (section < 0 || section >= m_headerList.size() || !m_headerList.at(section))
        return QVariant();
    return ApplicationUtilities::text(*m_headerList.at(section));
}
