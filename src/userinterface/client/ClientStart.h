#pragma once

#include "operation/ApplicationUtilitiesStartup.h"

#include <functional>

// The client entry of the program (cliniveron-client), for the other
// computers of the practice: client mode, the toolkit with the entry's own
// command line, the shared start-up up to the start counter, this
// computer's own settings (the main computer's address and the language
// kept in its preferences) with the text bundle of that language, the
// language choice on the first start, discovery's listener and the login.
// src/Client.cpp only calls Client::main().
//
// Window thread only.
namespace Client {

// Starts discovery's listener; by default Main::initializeMulticastResponseService().
// Tests put their own.
std::function<void()>& startListener();

// With the application object in place: every step after it, then the
// login shown (not modal). True when it is shown. A client takes no lock: any
// number of them may run on one computer. A failure takes the fatal path of
// the standalone entry (status 1), which gives false where the
// user-interaction seam returns (in tests).
bool start(const ApplicationUtilities::StartupOptions& options = ApplicationUtilities::StartupOptions());

// The whole entry; returns the process's exit status: 0 after the login's
// Cancel or closing, the connection problem's Cancel, Exit or closing the
// main window; 1 after a failed start-up or a failed recovery of a restore.
int main(int argc, char* argv[]);

} // namespace Client
