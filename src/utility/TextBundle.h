#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// One text bundle as read from a properties resource: key to text, with the
// keys in the order the resource first defines them, and an optional parent
// that a missed lookup goes on in. Immutable once built, so any thread may
// read it while another swaps the current bundle.
class TextBundle {
public:
    TextBundle(QHash<QString, QString> texts, QStringList keyOrder,
               std::shared_ptr<const TextBundle> parent = nullptr);

    // The text of the key in this bundle or, failing that, up the parent chain.
    std::optional<QString> find(const QString& key) const;
    // The keys this bundle itself holds, in resource order (parents excluded).
    const QStringList& keys() const { return m_keyOrder; }
    bool containsOwn(const QString& key) const { return m_texts.contains(key); }
    std::shared_ptr<const TextBundle> parent() const { return m_parent; }

private:
    QHash<QString, QString> m_texts;
    QStringList m_keyOrder;
    std::shared_ptr<const TextBundle> m_parent;
};
