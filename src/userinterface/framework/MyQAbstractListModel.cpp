/*
 * Answers the views from the derived model's size() and itemText(), giving display and edit roles
 * the same text, nothing cached.
 */
#include "userinterface/framework/MyQAbstractListModel.h"

int MyQAbstractListModel::rowCount(const QModelIndex&) const
{
    return size();
}

QVariant MyQAbstractListModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    if (!index.isValid() || index.row() >= size())
        return QVariant();
    return itemText(index.row());
}
