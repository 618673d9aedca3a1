-- The schema of a new Cliniveron database, data layout of version 19 (program "1.08"),
-- with its seed rows. Run once, in one transaction, when the database file
-- does not exist yet; the built-in administrator is added by the program in
-- the same transaction, since its password form is made at that moment.
--
-- Types: ids are 64-bit INTEGER PRIMARY KEY (drawn at random by the
-- data-access layer, negative values included; users and groups get theirs
-- from the database); times are INTEGER milliseconds since 1970-01-01 UTC,
-- date-only values the local midnight of their day; booleans are 0 or 1.
-- Engine: SQLite 3.15 (SQLCipher 3.4).
--
-- Ownership links cascade: removing a patient removes its visits, their items
-- and its profile, so no orphaned medical data stays behind. A removed user
-- leaves its visits and templates in place. Presets are referenced by id
-- without a foreign key: a removed pick-list entry must not touch records.

CREATE TABLE system_group (
    system_group_id INTEGER PRIMARY KEY,
    group_name TEXT,
    privileges INTEGER CHECK (privileges >= 0),
    last_update_date INTEGER
);

CREATE TABLE system_user (
    system_user_id INTEGER PRIMARY KEY,
    name TEXT,
    email TEXT,
    username TEXT,
    password TEXT,
    system_group_id INTEGER REFERENCES system_group (system_group_id),
    last_update_date INTEGER
);
-- A login names exactly one user.
CREATE UNIQUE INDEX system_user_username ON system_user (username);
CREATE INDEX system_user_system_group_id ON system_user (system_group_id);

CREATE TABLE patient (
    patient_id INTEGER PRIMARY KEY,
    name TEXT,
    telephone TEXT,
    mobile TEXT,
    gender TEXT,
    identification_card TEXT,
    email TEXT,
    city_preset_id INTEGER,
    address TEXT,
    birth_date INTEGER,
    marital_status TEXT,
    notes TEXT,
    creation_date INTEGER,
    last_update_date INTEGER
);
CREATE INDEX patient_name ON patient (name);
CREATE INDEX patient_identification_card ON patient (identification_card);
CREATE INDEX patient_telephone ON patient (telephone);
CREATE INDEX patient_mobile ON patient (mobile);
CREATE INDEX patient_creation_date ON patient (creation_date);

CREATE TABLE patient_visit (
    patient_visit_id INTEGER PRIMARY KEY,
    patient_id INTEGER REFERENCES patient (patient_id) ON DELETE CASCADE,
    visit_date INTEGER,
    notes TEXT,
    visit_creation_date INTEGER,
    temperature INTEGER,
    temperature_unit TEXT,
    systolic_blood_pressure INTEGER,
    diastolic_blood_pressure INTEGER,
    pulse_rate INTEGER,
    pulse_rate_type TEXT,
    respiratory_rate INTEGER,
    pain_level INTEGER,
    oxygen_saturation INTEGER,
    blood_glucose_level REAL,
    blood_glucose_level_unit TEXT,
    height REAL,
    height_unit TEXT,
    weight INTEGER,
    weight_unit TEXT,
    last_update_date INTEGER,
    -- The user who recorded the visit; not part of the visit record itself.
    system_user_id INTEGER REFERENCES system_user (system_user_id) ON DELETE SET NULL
);
CREATE INDEX patient_visit_patient_id_visit_date ON patient_visit (patient_id, visit_date);
CREATE INDEX patient_visit_visit_date ON patient_visit (visit_date);
CREATE INDEX patient_visit_visit_creation_date ON patient_visit (visit_creation_date);
CREATE INDEX patient_visit_system_user_id ON patient_visit (system_user_id);

CREATE TABLE complaint (
    complaint_id INTEGER PRIMARY KEY,
    patient_id INTEGER REFERENCES patient (patient_id) ON DELETE CASCADE,
    complaint_preset_id INTEGER,
    patient_visit_id INTEGER REFERENCES patient_visit (patient_visit_id) ON DELETE CASCADE,
    notes TEXT,
    last_update_date INTEGER
);
CREATE INDEX complaint_patient_visit_id ON complaint (patient_visit_id);
CREATE INDEX complaint_patient_id ON complaint (patient_id);

CREATE TABLE diagnosis (
    diagnosis_id INTEGER PRIMARY KEY,
    patient_id INTEGER REFERENCES patient (patient_id) ON DELETE CASCADE,
    patient_visit_id INTEGER REFERENCES patient_visit (patient_visit_id) ON DELETE CASCADE,
    diagnosis_preset_id INTEGER,
    notes TEXT,
    last_update_date INTEGER
);
CREATE INDEX diagnosis_patient_visit_id ON diagnosis (patient_visit_id);
CREATE INDEX diagnosis_patient_id ON diagnosis (patient_id);

CREATE TABLE investigation (
    investigation_id INTEGER PRIMARY KEY,
    patient_id INTEGER REFERENCES patient (patient_id) ON DELETE CASCADE,
    patient_visit_id INTEGER REFERENCES patient_visit (patient_visit_id) ON DELETE CASCADE,
    investigation_type TEXT,
    name TEXT,
    notes TEXT,
    creation_date INTEGER,
    last_update_date INTEGER
);
CREATE INDEX investigation_patient_visit_id ON investigation (patient_visit_id);
CREATE INDEX investigation_patient_id_creation_date ON investigation (patient_id, creation_date);
CREATE INDEX investigation_creation_date ON investigation (creation_date);

CREATE TABLE investigation_file (
    investigation_file_id INTEGER PRIMARY KEY,
    investigation_id INTEGER REFERENCES investigation (investigation_id) ON DELETE CASCADE,
    file BLOB,
    file_name TEXT,
    last_update_date INTEGER
);
CREATE INDEX investigation_file_investigation_id ON investigation_file (investigation_id);

CREATE TABLE treatment (
    treatment_id INTEGER PRIMARY KEY,
    patient_visit_id INTEGER REFERENCES patient_visit (patient_visit_id) ON DELETE CASCADE,
    patient_id INTEGER REFERENCES patient (patient_id) ON DELETE CASCADE,
    treatment_description TEXT,
    last_update_date INTEGER
);
CREATE INDEX treatment_patient_visit_id ON treatment (patient_visit_id);
CREATE INDEX treatment_patient_id ON treatment (patient_id);

CREATE TABLE prescription (
    prescription_id INTEGER PRIMARY KEY,
    patient_id INTEGER REFERENCES patient (patient_id) ON DELETE CASCADE,
    patient_visit_id INTEGER REFERENCES patient_visit (patient_visit_id) ON DELETE CASCADE,
    medicine_concentration REAL,
    medicine_concentration_unit TEXT,
    medicine_preset_id INTEGER,
    medicine_form TEXT,
    instruction TEXT,
    dispense INTEGER,
    refills INTEGER,
    notes TEXT,
    last_update_date INTEGER
);
CREATE INDEX prescription_patient_visit_id ON prescription (patient_visit_id);
CREATE INDEX prescription_patient_id ON prescription (patient_id);

CREATE TABLE medical_problem (
    medical_problem_id INTEGER PRIMARY KEY,
    patient_id INTEGER REFERENCES patient (patient_id) ON DELETE CASCADE,
    medical_problem_preset_id INTEGER,
    start_date INTEGER,
    end_date INTEGER,
    notes TEXT,
    last_update_date INTEGER
);
CREATE INDEX medical_problem_patient_id ON medical_problem (patient_id);

CREATE TABLE medication (
    medication_id INTEGER PRIMARY KEY,
    patient_id INTEGER REFERENCES patient (patient_id) ON DELETE CASCADE,
    medication_preset_id INTEGER,
    start_date INTEGER,
    end_date INTEGER,
    notes TEXT,
    last_update_date INTEGER
);
CREATE INDEX medication_patient_id ON medication (patient_id);

CREATE TABLE allergy (
    allergy_id INTEGER PRIMARY KEY,
    patient_id INTEGER REFERENCES patient (patient_id) ON DELETE CASCADE,
    allergy_type TEXT,
    allergy_preset_id INTEGER,
    start_date INTEGER,
    end_date INTEGER,
    notes TEXT,
    last_update_date INTEGER
);
CREATE INDEX allergy_patient_id ON allergy (patient_id);

CREATE TABLE patient_file (
    patient_file_id INTEGER PRIMARY KEY,
    patient_id INTEGER REFERENCES patient (patient_id) ON DELETE CASCADE,
    file_title TEXT,
    file BLOB,
    file_name TEXT,
    notes TEXT,
    last_update_date INTEGER
);
CREATE INDEX patient_file_patient_id ON patient_file (patient_id);

CREATE TABLE template (
    template_id INTEGER PRIMARY KEY,
    template_type TEXT,
    text TEXT,
    last_update_date INTEGER,
    -- The owning user, read only through the user's list of templates.
    system_user_id INTEGER REFERENCES system_user (system_user_id) ON DELETE SET NULL
);
CREATE INDEX template_template_type ON template (template_type);
CREATE INDEX template_system_user_id ON template (system_user_id);

CREATE TABLE preset (
    preset_id INTEGER PRIMARY KEY,
    preset_type TEXT,
    name TEXT,
    last_update_date INTEGER
);
-- Serves the pick lists (by type, in name order) and the name check within a type.
CREATE INDEX preset_preset_type_name ON preset (preset_type, name);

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

CREATE TABLE settings (
    settings_id INTEGER PRIMARY KEY,
    language TEXT,
    automatic_backup INTEGER CHECK (automatic_backup IN (0, 1)),
    duration_between_backups_in_days INTEGER,
    maximum_number_of_backups INTEGER,
    last_backup_date INTEGER,
    backup_location TEXT,
    synchronization_enabled INTEGER NOT NULL DEFAULT 0 CHECK (synchronization_enabled IN (0, 1)),
    synchronization_was_enabled_before INTEGER NOT NULL DEFAULT 0
        CHECK (synchronization_was_enabled_before IN (0, 1)),
    synchronization_service_provider TEXT,
    synchronization_password TEXT,
    last_update_date INTEGER
);

CREATE TABLE application_information (
    application_information_id INTEGER PRIMARY KEY,
    version_name TEXT,
    version_code INTEGER,
    last_update_date INTEGER
);

-- Seed rows.

INSERT INTO settings (settings_id, language, automatic_backup, synchronization_enabled,
                      synchronization_was_enabled_before, last_update_date)
VALUES (1, 'English', 0, 0, 0, CAST(strftime('%s', 'now') AS INTEGER) * 1000);

INSERT INTO application_information (application_information_id, version_name, version_code, last_update_date)
VALUES (1, '1.08', 19, CAST(strftime('%s', 'now') AS INTEGER) * 1000);

-- The search indexes hold no record yet (the count of the key -1).
INSERT INTO patient_name_trigram_count (trigram, records) VALUES (-1, 0);
INSERT INTO patient_number_trigram_count (trigram, records) VALUES (-1, 0);
INSERT INTO preset_name_trigram_count (trigram, records) VALUES (-1, 0);

-- Privilege masks: the privilege with code n is the bit 2^n.
-- Administrator: every privilege (codes 1 to 6 and 11 to 27).
-- Doctor: backup (1), templates (12), own password (13), patients (14 to 18),
--   profiles (19, 20), visits (21 to 26), investigations (27).
-- Assistant: templates (12), own password (13), add, edit, search and view
--   patients (14, 15, 17, 18), view profiles (20), add visits and edit own
--   visits (21, 22), search and view visits (25, 26).
INSERT INTO system_group (system_group_id, group_name, privileges, last_update_date)
VALUES (1, 'Administrator', 268433534, CAST(strftime('%s', 'now') AS INTEGER) * 1000);
INSERT INTO system_group (system_group_id, group_name, privileges, last_update_date)
VALUES (2, 'Doctor', 268431362, CAST(strftime('%s', 'now') AS INTEGER) * 1000);
INSERT INTO system_group (system_group_id, group_name, privileges, last_update_date)
VALUES (3, 'Assistant', 108457984, CAST(strftime('%s', 'now') AS INTEGER) * 1000);
