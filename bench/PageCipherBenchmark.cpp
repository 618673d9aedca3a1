// The engine's page functions, stock and this program's, on one thread: the
// processor time of a 1 KB page encrypted and MACed (written) and of one
// MACed and decrypted (read), the best of several rounds.

#include "database/PageCipherProvider.h"

#include <QCoreApplication>
#include <QTextStream>

#include <algorithm>
#include <ctime>
#include <vector>

namespace {

constexpr int pageBytes = 1008;

double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Nanoseconds a page, the best of seven rounds: the machine may be shared.
template<typename Step>
double nanosecondsPerPage(int pages, Step step)
{
    double best = 1e18;
    for (int round = 0; round < 7; ++round) {
        const double start = threadSeconds();
        for (int page = 0; page < pages; ++page)
            step(page);
        best = std::min(best, (threadSeconds() - start) * 1e9 / pages);
    }
    return best;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const int pages = argc > 1 ? std::max(1, QString::fromLatin1(argv[1]).toInt()) : 50000;
    PageCipherProvider::install();
    std::vector<unsigned char> page(pageBytes);
    for (int index = 0; index < pageBytes; ++index)
        page[size_t(index)] = static_cast<unsigned char>(index * 31 + 7);
    const unsigned char* key = page.data() + 5;
    const unsigned char* macKey = page.data() + 50;
    const unsigned char* iv = page.data() + 99;
    std::vector<unsigned char> out(pageBytes);
    unsigned char mac[20];

    QTextStream text(stdout);
    using Functions = PageCipherProvider::Functions;
    for (const Functions functions : {Functions::Stock, Functions::FetchedOnce}) {
        const auto pageStep = [&](int mode) {
            return [&, mode](int number) {
                PageCipherProvider::cipher(functions, mode, key, 32, iv, page.data(), pageBytes, out.data());
                PageCipherProvider::hmac(functions, macKey, 32, page.data(), pageBytes,
                                         reinterpret_cast<const unsigned char*>(&number), sizeof(number), mac);
            };
        };
        text << (functions == Functions::Stock ? "Stock page functions" : "Page functions fetched once")
             << QStringLiteral(": a page written %1 ns, a page read %2 ns\n")
                    .arg(nanosecondsPerPage(pages, pageStep(1)), 0, 'f', 0)
                    .arg(nanosecondsPerPage(pages, pageStep(0)), 0, 'f', 0);
    }
    return 0;
}
