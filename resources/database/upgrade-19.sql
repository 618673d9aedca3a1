-- Version 19 ("1.09"): the indexes of the "contains" searches over the
-- patients' names and numbers and the presets' names, built from the stored
-- records. Must build exactly what SearchIndex::rebuild() builds.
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

-- Each text's trigrams in record order, as SearchIndex::rebuild() does: a
-- record's keys are larger than every stored one of the same trigram, so the
-- writes go to the end of each trigram's list, whose pages a cache of 64 MB
-- holds (a sort would hold every pair in memory, temp_store being memory).
PRAGMA cache_size = -65536;
INSERT OR IGNORE INTO patient_name_trigram (trigram, patient_id)
SELECT trigram.trigram, record.patient_id FROM patient AS record, search_trigram(unicode_lower(record.name)) AS trigram;
INSERT INTO patient_name_trigram_count (trigram, records)
SELECT trigram, count(*) FROM patient_name_trigram GROUP BY trigram;
INSERT INTO patient_name_trigram_count (trigram, records)
SELECT -1, count(*) FROM patient AS record WHERE length(unicode_lower(record.name)) > 0;

INSERT OR IGNORE INTO patient_number_trigram (trigram, patient_id)
SELECT trigram.trigram, record.patient_id FROM patient AS record, search_trigram(record.telephone) AS trigram;
INSERT OR IGNORE INTO patient_number_trigram (trigram, patient_id)
SELECT trigram.trigram, record.patient_id FROM patient AS record, search_trigram(record.mobile) AS trigram;
INSERT OR IGNORE INTO patient_number_trigram (trigram, patient_id)
SELECT trigram.trigram, record.patient_id FROM patient AS record, search_trigram(record.identification_card) AS trigram;
INSERT INTO patient_number_trigram_count (trigram, records)
SELECT trigram, count(*) FROM patient_number_trigram GROUP BY trigram;
INSERT INTO patient_number_trigram_count (trigram, records)
SELECT -1, count(*) FROM patient AS record
WHERE length(record.telephone) > 0 OR length(record.mobile) > 0 OR length(record.identification_card) > 0;

INSERT OR IGNORE INTO preset_name_trigram (trigram, preset_id)
SELECT trigram.trigram, record.preset_id FROM preset AS record, search_trigram(unicode_lower(record.name)) AS trigram;
INSERT INTO preset_name_trigram_count (trigram, records)
SELECT trigram, count(*) FROM preset_name_trigram GROUP BY trigram;
INSERT INTO preset_name_trigram_count (trigram, records)
SELECT -1, count(*) FROM preset AS record WHERE length(unicode_lower(record.name)) > 0;
-- The engine's default again.
PRAGMA cache_size = 2000;
