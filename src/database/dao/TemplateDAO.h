#pragma once

#include "database/dao/AbstractDAO.h"
#include "database/metamodel/QTemplate.h"
#include "database/model/Template.h"
#include "database/search/TemplateSearch.h"

#include <QList>

#include <memory>

// The data access of the text templates (table template). A template is
// stored as given, after its blank texts are cleared; it names no user.
//
// Threads and transactions: as AbstractDAO.
class TemplateDAO : public AbstractDAO<Template, TemplateSearch, Metamodel::QTemplate> {
public:
    explicit TemplateDAO(SpringConfiguration& configuration);

    // The running container's TemplateDAO (DataAccessObject::instanceOf).
    static std::shared_ptr<TemplateDAO> instance();

    using AbstractDAO::remove;
    using AbstractDAO::save;

    // The generic query over a QTemplate named "template".
    RecordList find(TemplateSearch* search) override;

    // As PresetDAO's: each in order, updated when it has a key, else
    // inserted; one transaction, a failure stores none. A null element:
    // std::invalid_argument before any write.
    void save(const RecordList& templates);
    void remove(const RecordList& templates);

    // Blank texts become none; nothing is refused.
    void validate(Template& model) override;

protected:
    // templateType: the type equals it exactly. systemUserId is not applied:
    // every user's templates are found.
    void addCriteria(TemplateSearch& search, const Metamodel::QTemplate& path, Query::SqlQuery& query) override;
};
