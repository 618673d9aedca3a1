#pragma once

#include <QList>
#include <QString>

// The key under which Utilities::toProperties and Utilities::fromProperties
// store one field of a type; a field without a mark is stored under its own
// name. A type marks its fields by offering
//     static const QList<Property>& propertyMarks();
// which the property helpers find through the type they are given.
struct Property {
    QString field; // the field's name in the type's descriptor
    QString value; // the key
};

using PropertyMarks = QList<Property>;
