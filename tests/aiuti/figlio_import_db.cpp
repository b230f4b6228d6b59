// Imports a Log4OM database given on the command line and prints the number of contacts: the
// import that the tests kill mid-way, as a real program of its own.

#include "core/import_database.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    try {
        const auto letti = ludrano::database::leggi_database(ludrano::database::Sorgente::Log4om,
                                                              QString::fromLocal8Bit(argv[1]));
        std::printf("%lld\n", static_cast<long long>(letti.records.size()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
