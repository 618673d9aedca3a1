// Linked into every test program: before main, the process moves into a
// fresh folder of its own under the system's temporary folder, and removes it
// again when it ends. Whatever the code under test writes into the working
// directory (the log, a database, a backup) so never lands in the checkout or
// in another test's way, however the program is started. Resources come from
// the Qt resources and the program's own folder, so nothing is looked up here.

#include <unistd.h>

#include <cerrno> // program_invocation_short_name (GNU)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

class TemporaryWorkingDirectory final {
public:
    TemporaryWorkingDirectory()
        : m_owner(getpid())
    {
        const char* temporaryRoot = std::getenv("TMPDIR");
        std::string pattern = temporaryRoot != nullptr && *temporaryRoot != '\0' ? temporaryRoot : "/tmp";
        pattern += '/';
        pattern += program_invocation_short_name;
        pattern += "-work-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) {
            // Running on in the caller's folder would write into it.
            std::fprintf(stderr, "Cannot move into a temporary working directory %s: %s\n", pattern.c_str(),
                         std::strerror(errno));
            std::abort();
        }
        m_path = pattern;
    }

    ~TemporaryWorkingDirectory()
    {
        // A child forked without exec ends through here too; only the process
        // that made the folder removes it.
        if (getpid() != m_owner)
            return;
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }

    TemporaryWorkingDirectory(const TemporaryWorkingDirectory&) = delete;
    TemporaryWorkingDirectory& operator=(const TemporaryWorkingDirectory&) = delete;

private:
    pid_t m_owner;
    std::string m_path;
};

const TemporaryWorkingDirectory workingDirectory;

} // namespace
