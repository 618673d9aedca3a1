#pragma once

#include <QAbstractListModel>
#include <QVariant>

// The part of every list model that does not depend on the item type, so
// that the widget helpers reach the items of a list whatever its model's
// type (MyQListModel<T> derives from it). Read-only for the views: display
// and edit roles only. Window thread only.
class MyQAbstractListModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit MyQAbstractListModel(QObject* parent) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    virtual int size() const = 0;
    // The item of the row as widget data (ItemSupport::toVariant).
    virtual QVariant itemData(int row) const = 0;
    virtual QString itemText(int row) const = 0;

protected:
    void beginChange() { beginResetModel(); }
    void endChange() { endResetModel(); }
};
