#pragma once

#include <QString>

#include <memory>

class MainComputerStandIn;

// What the developer tool sets up around a window: the start-up over a
// program folder, the developer account as the logged-in user, the sample
// practice of the gallery and, for windows of a client computer, the main
// computer's stand-in. Window thread only.
namespace DeveloperSession {

// The developer account, settings of the configuration ("configuration.ini"
// beside the tool): "developer/username" (default: the built-in
// administrator) and "developer/storedPassword" (the stored password form
// that requests carry; default none).
QString developerUsername();

// The shared start-up (standalone) over the program folder (ending in "/";
// its database "data" is created when absent), then logIn().
void start(const QString& folder);

// Writes a small practice into "<folder>data" (which must not exist), runs
// start() over it and adds patient 1.
void startOverSamplePractice(const QString& folder);

// The developer account as the logged-in user, with every privilege.
void logIn();

// Client mode against a stand-in of the main computer over a database of
// its own in the folder, started on first use and logged in as its built-in
// administrator; useStandaloneMode() goes back.
void useClientMode(const QString& folder);
void useStandaloneMode();

// Stops the stand-in, the background work and the database.
void finish();

} // namespace DeveloperSession
