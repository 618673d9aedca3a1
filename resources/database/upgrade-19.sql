-- Version 19: the tables of the indexes of the "contains" searches
-- over the patients' names and numbers and the presets' names. The upgrade
-- fills them from the stored records in the same transaction
-- (SearchIndex::buildMissing()): a fill in SQL would sort every pair at once
-- in memory.
-- The indexes of the "contains" searches: for each record, every trigram
-- (search_trigram(), SearchTrigrams.h) of the searched text, and for each
-- trigram the number of records that hold it (the key -1 counts the records
-- that hold any), from which a search picks its rarest trigrams. Kept by the
-- data access in the transaction of every write of the record.
-- Patient names, lower case (unicode_lower), as the name search compares.
CREATE TABLE patient_name_trigram (
    trigram INTEGER NOT NULL,
    patient_id INTEGER NOT NULL,
    PRIMARY KEY (trigram, patient_id)
) WITHOUT ROWID;
CREATE TABLE patient_name_trigram_count (
    trigram INTEGER PRIMARY KEY,
    records INTEGER NOT NULL
);
-- Telephone, mobile and identification numbers together, as stored.
CREATE TABLE patient_number_trigram (
    trigram INTEGER NOT NULL,
    patient_id INTEGER NOT NULL,
    PRIMARY KEY (trigram, patient_id)
) WITHOUT ROWID;
CREATE TABLE patient_number_trigram_count (
    trigram INTEGER PRIMARY KEY,
    records INTEGER NOT NULL
);
-- Preset names, lower case.
CREATE TABLE preset_name_trigram (
    trigram INTEGER NOT NULL,
    preset_id INTEGER NOT NULL,
    PRIMARY KEY (trigram, preset_id)
) WITHOUT ROWID;
CREATE TABLE preset_name_trigram_count (
    trigram INTEGER PRIMARY KEY,
    records INTEGER NOT NULL
);
