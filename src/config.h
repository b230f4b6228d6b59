#pragma once
// The configuration loaded before any window exists: the translation table, the current
// language and the lookup T, and the appearance chosen for the start.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <initializer_list>
#include <utility>

namespace ludrano {

struct Testo {
    const char* key;
    const char* it;
    const char* en;
};

// The whole table, in its order; the one list entry (nomi_mesi_it) is comma-joined.
const Testo* tabella_traduzioni(std::size_t* count);

// The current language code ("IT" at load). Safe from any thread.
QString lingua();
// Sets the language code unchanged, with no check.
void imposta_lingua(const QString& code);

using Valori = std::initializer_list<std::pair<const char*, QVariant>>;

// The key's text in the current language, else the Italian text, else the key itself;
// "{name}" placeholders are filled only when named values are passed.
QString T(const char* key, Valori values = {});
QString T(const QString& key, Valori values = {});
// The text of a key that holds a list (nomi_mesi_it).
QStringList Tlist(const char* key);

} // namespace ludrano
