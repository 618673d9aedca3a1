-- Cliniveron database backup, script format 1
DROP TABLE IF EXISTS "application_information";
DROP TABLE IF EXISTS "settings";
DROP TABLE IF EXISTS "preset";
DROP TABLE IF EXISTS "template";
DROP TABLE IF EXISTS "patient_file";
DROP TABLE IF EXISTS "allergy";
DROP TABLE IF EXISTS "medication";
DROP TABLE IF EXISTS "medical_problem";
DROP TABLE IF EXISTS "prescription";
DROP TABLE IF EXISTS "treatment";
DROP TABLE IF EXISTS "investigation_file";
DROP TABLE IF EXISTS "investigation";
DROP TABLE IF EXISTS "diagnosis";
DROP TABLE IF EXISTS "complaint";
DROP TABLE IF EXISTS "patient_visit";
DROP TABLE IF EXISTS "patient";
DROP TABLE IF EXISTS "system_user";
DROP TABLE IF EXISTS "system_group";
CREATE TABLE system_group (
    system_group_id INTEGER PRIMARY KEY,
    group_name TEXT,
    privileges INTEGER CHECK (privileges >= 0),
    last_update_date INTEGER
);
INSERT INTO "system_group" VALUES(1,'Administrator',268433534,1798302320000);
INSERT INTO "system_group" VALUES(2,'Doctor',268431362,1798302320000);
INSERT INTO "system_group" VALUES(3,'Assistant',108457984,1798302320000);
CREATE TABLE system_user (
    system_user_id INTEGER PRIMARY KEY,
    name TEXT,
    email TEXT,
    username TEXT,
    password TEXT,
    system_group_id INTEGER REFERENCES system_group (system_group_id),
    last_update_date INTEGER
);
INSERT INTO "system_user" VALUES(1,'Administrator',NULL,'admin','3dG/UBjmjJa9iqx6MyvfTw==/2DRRXIK3AHYiPDeIlLY+A==',1,1798302320896);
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
CREATE TABLE complaint (
    complaint_id INTEGER PRIMARY KEY,
    patient_id INTEGER REFERENCES patient (patient_id) ON DELETE CASCADE,
    complaint_preset_id INTEGER,
    patient_visit_id INTEGER REFERENCES patient_visit (patient_visit_id) ON DELETE CASCADE,
    notes TEXT,
    last_update_date INTEGER
);
CREATE TABLE diagnosis (
    diagnosis_id INTEGER PRIMARY KEY,
    patient_id INTEGER REFERENCES patient (patient_id) ON DELETE CASCADE,
    patient_visit_id INTEGER REFERENCES patient_visit (patient_visit_id) ON DELETE CASCADE,
    diagnosis_preset_id INTEGER,
    notes TEXT,
    last_update_date INTEGER
);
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
CREATE TABLE investigation_file (
    investigation_file_id INTEGER PRIMARY KEY,
    investigation_id INTEGER REFERENCES investigation (investigation_id) ON DELETE CASCADE,
    file BLOB,
    file_name TEXT,
    last_update_date INTEGER
);
CREATE TABLE treatment (
    treatment_id INTEGER PRIMARY KEY,
    patient_visit_id INTEGER REFERENCES patient_visit (patient_visit_id) ON DELETE CASCADE,
    patient_id INTEGER REFERENCES patient (patient_id) ON DELETE CASCADE,
    treatment_description TEXT,
    last_update_date INTEGER
);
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
CREATE TABLE medical_problem (
    medical_problem_id INTEGER PRIMARY KEY,
    patient_id INTEGER REFERENCES patient (patient_id) ON DELETE CASCADE,
    medical_problem_preset_id INTEGER,
    start_date INTEGER,
    end_date INTEGER,
    notes TEXT,
    last_update_date INTEGER
);
CREATE TABLE medication (
    medication_id INTEGER PRIMARY KEY,
    patient_id INTEGER REFERENCES patient (patient_id) ON DELETE CASCADE,
    medication_preset_id INTEGER,
    start_date INTEGER,
    end_date INTEGER,
    notes TEXT,
    last_update_date INTEGER
);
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
CREATE TABLE patient_file (
    patient_file_id INTEGER PRIMARY KEY,
    patient_id INTEGER REFERENCES patient (patient_id) ON DELETE CASCADE,
    file_title TEXT,
    file BLOB,
    file_name TEXT,
    notes TEXT,
    last_update_date INTEGER
);
CREATE TABLE template (
    template_id INTEGER PRIMARY KEY,
    template_type TEXT,
    text TEXT,
    last_update_date INTEGER,
    -- The owning user, read only through the user's list of templates.
    system_user_id INTEGER REFERENCES system_user (system_user_id) ON DELETE SET NULL
);
CREATE TABLE preset (
    preset_id INTEGER PRIMARY KEY,
    preset_type TEXT,
    name TEXT,
    last_update_date INTEGER
);
INSERT INTO "preset" VALUES(1,'CITY','Cairo; -- "Giza" /* x */',1456790400000);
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
INSERT INTO "settings" VALUES(1,'English',0,NULL,NULL,NULL,NULL,0,0,NULL,NULL,1798302320000);
CREATE TABLE application_information (
    application_information_id INTEGER PRIMARY KEY,
    version_name TEXT,
    version_code INTEGER,
    last_update_date INTEGER
);
INSERT INTO "application_information" VALUES(1,'1.08',18,1798302320000);
CREATE UNIQUE INDEX system_user_username ON system_user (username);
CREATE INDEX system_user_system_group_id ON system_user (system_group_id);
CREATE INDEX patient_name ON patient (name);
CREATE INDEX patient_identification_card ON patient (identification_card);
CREATE INDEX patient_telephone ON patient (telephone);
CREATE INDEX patient_mobile ON patient (mobile);
CREATE INDEX patient_creation_date ON patient (creation_date);
CREATE INDEX patient_visit_patient_id_visit_date ON patient_visit (patient_id, visit_date);
CREATE INDEX patient_visit_visit_date ON patient_visit (visit_date);
CREATE INDEX patient_visit_visit_creation_date ON patient_visit (visit_creation_date);
CREATE INDEX patient_visit_system_user_id ON patient_visit (system_user_id);
CREATE INDEX complaint_patient_visit_id ON complaint (patient_visit_id);
CREATE INDEX complaint_patient_id ON complaint (patient_id);
CREATE INDEX diagnosis_patient_visit_id ON diagnosis (patient_visit_id);
CREATE INDEX diagnosis_patient_id ON diagnosis (patient_id);
CREATE INDEX investigation_patient_visit_id ON investigation (patient_visit_id);
CREATE INDEX investigation_patient_id_creation_date ON investigation (patient_id, creation_date);
CREATE INDEX investigation_creation_date ON investigation (creation_date);
CREATE INDEX investigation_file_investigation_id ON investigation_file (investigation_id);
CREATE INDEX treatment_patient_visit_id ON treatment (patient_visit_id);
CREATE INDEX treatment_patient_id ON treatment (patient_id);
CREATE INDEX prescription_patient_visit_id ON prescription (patient_visit_id);
CREATE INDEX prescription_patient_id ON prescription (patient_id);
CREATE INDEX medical_problem_patient_id ON medical_problem (patient_id);
CREATE INDEX medication_patient_id ON medication (patient_id);
CREATE INDEX allergy_patient_id ON allergy (patient_id);
CREATE INDEX patient_file_patient_id ON patient_file (patient_id);
CREATE INDEX template_template_type ON template (template_type);
CREATE INDEX template_system_user_id ON template (system_user_id);
CREATE INDEX preset_preset_type_name ON preset (preset_type, name);
