// Another start of the program on a folder, as far as its lock goes, for the
// tests that need a second process: it takes the lock of the folder's
// database as the program's start does and answers on its standard output
// after "> ": "held", "refused KEY" (the text key of the refusal) or
// "failed: ..." (any other failure). A holder keeps the lock until its
// standard input gives a line or ends, then ends normally.
//
//   cliniveron-test-lock-taker FOLDER [--as-user ID]
//
// With --as-user (from root) it first becomes the user and group of that
// number, as another account of the practice.
#include "exception/ValidationException.h"
#include "operation/SingleInstanceLock.h"
#include "utility/Logging.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include <unistd.h>

namespace {

void answer(const std::string& line)
{
    // Marked, as the log may write to the same output.
    std::cout << "> " << line << std::endl;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc >= 4 && std::strcmp(argv[2], "--as-user") == 0) {
        const auto id = static_cast<uid_t>(std::strtoul(argv[3], nullptr, 10));
        if (::setgid(id) != 0 || ::setuid(id) != 0) {
            answer("failed: cannot become the user");
            return 1;
        }
    }
    QCoreApplication application(argc, argv);
    if (argc < 2) {
        answer("failed: no folder");
        return 1;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    // Beside the lock, where the test's folder takes it away.
    Logging::Options logging;
    logging.fileName = folder.filePath(QStringLiteral("logs.log"));
    Logging::initialize(logging);
    try {
        SingleInstanceLock::acquire(folder.filePath(QStringLiteral("data")));
        answer("held");
    } catch (const ValidationException& refusal) {
        answer("refused " + (refusal.textKey() ? value(*refusal.textKey()).toStdString() : std::string("?")));
        return 2;
    } catch (const std::exception& failure) {
        answer(std::string("failed: ") + failure.what());
        return 3;
    }
    std::string line;
    std::getline(std::cin, line);
    return 0;
}
