#pragma once
// Shared test helpers: a private home folder per test, test data paths, the main window.

#include "gui/main_window.h"

#include <QPointer>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

// Readable QString values in assertion messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace ludrano::test {

// How many times longer than in a plain build a stretch of work may take: the sanitizer
// build runs the same code several times slower, so a bound on the window's longest stall
// is that many times wider there.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr int kLentezzaBuild = 4;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr int kLentezzaBuild = 4;
#else
inline constexpr int kLentezzaBuild = 1;
#endif
#else
inline constexpr int kLentezzaBuild = 1;
#endif

// "name=value" of every field of a record, in record order.
QStringList campi(const Qso& q);
// The call of each record, in list order.
QStringList calls(const QsoList& l);

// The folder of the real ADIF files from other loggers.
QString dati_adif();
// Writes bytes to a file and returns its path.
QString scrivi(const QString& path, const QByteArray& bytes);
// A file's bytes, none when it cannot be read.
QByteArray leggi(const QString& path);

// Points HOME at a fresh folder for the life of the object.
class TempHome {
public:
    TempHome();
    ~TempHome();
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QByteArray m_old;
};

// A test with its own home folder.
// For as long as it lives, the main window's start-up steps (first-run check, wizard, reopening
// the last log, colours) run at once instead of on their timers.
class AvvioImmediato {
public:
    AvvioImmediato() : m_salvati(LudranoApp::tempi)
    {
        LudranoApp::tempi.controllo_primo_avvio_ms = 0;
        LudranoApp::tempi.wizard_ms = 0;
        LudranoApp::tempi.riapri_ultimo_log_ms = 0;
        LudranoApp::tempi.colori_avvio_ms = 0;
    }
    ~AvvioImmediato() { LudranoApp::tempi = m_salvati; }
    AvvioImmediato(const AvvioImmediato&) = delete;
    AvvioImmediato& operator=(const AvvioImmediato&) = delete;

private:
    LudranoApp::Tempi m_salvati;
};

class HomeTest : public ::testing::Test {
protected:
    TempHome home;
};

// Builds the main window headless, without splash, and deletes it at the end unless it
// closed itself. The start-up profile road runs only when asked for.
class Finestra {
public:
    explicit Finestra(bool profilo_all_avvio = false);
    ~Finestra();
    LudranoApp* operator->() { return m_w; }
    LudranoApp* get() { return m_w; }

private:
    QPointer<LudranoApp> m_w;
};

} // namespace ludrano::test
