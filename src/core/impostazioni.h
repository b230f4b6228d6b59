#pragma once
// The three small files of the home folder that are not station profiles: the settings
// file (window settings and report appearance, saved on request), the recent-files
// history and the open-options file. Reads never fail: what cannot be read is a default.

#include "core/aspetto_report.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace ludrano::impostazioni {

// The settings file's values besides the report appearance. An empty text is a key that
// was absent, empty, unusable or not reached.
struct ValoriProfilo {
    QString callsign;     // the sidebar callsign, trimmed, case as typed
    QString lingua;       // "IT" or "EN"
    QString note_op;      // the sidebar's operator details, trimmed
    QString tema;         // "System", "Light" or "Dark"
    QString window_state; // "zoomed" when maximised, else "normal"
    bool operator==(const ValoriProfilo&) const = default;
};

// Reads the settings file in its own order (callsign, note_op, tema, the report appearance
// keys onto `aspetto`, lingua, window_state) and stops at the first value of the wrong
// type: what was read before it stays. A missing, empty or non-JSON file, or one that is
// not an object, reads as nothing at all.
ValoriProfilo leggi_profilo(const QString& path, AspettoReport& aspetto);
// Writes the 14 keys (callsign, lingua, note_op, tema, the appearance keys, window_state)
// atomically, replacing the file. Throws std::runtime_error with the reason.
void scrivi_profilo(const QString& path, const ValoriProfilo& valori, const AspettoReport& aspetto);
// The window goes maximised unless the file stored another state.
bool massimizza(const ValoriProfilo& valori);

// The recent-files history: absolute paths, newest first, each once, at most this many.
inline constexpr int kStoricoMassimo = 10;

// The history file's paths (texts only, each once, the first ten); nothing when the file is
// missing, unreadable or not a JSON array.
std::optional<QStringList> leggi_storico(const QString& path);
// The path made absolute and put first, its earlier entry removed, the list cut to ten.
QStringList con_in_testa(QStringList storico, const QString& path);
// Writes the list atomically; false when the write failed.
bool scrivi_storico(const QString& path, const QStringList& storico);
// After an open: the working copy (the file's list when it reads as one, else `attuale`)
// with the path first, written back (a failed write is not reported). Returns the new copy.
QStringList aggiungi_storico(const QString& storico_path, const QStringList& attuale, const QString& path);
// For the recent-files window: the file's list (empty when it cannot be read), or
// `attuale` when there is no file.
QStringList storico_da_file(const QString& storico_path, const QStringList& attuale);
// The paths that still exist on disk, files or folders, in their order.
QStringList esistenti(const QStringList& storico);

// The open-options file: whether the key-field check runs after a log is opened. False
// when the file is missing or unreadable or holds no such flag.
bool leggi_controllo_post_apertura(const QString& path);
// False when the write failed.
bool scrivi_controllo_post_apertura(const QString& path, bool attivo);

} // namespace ludrano::impostazioni
