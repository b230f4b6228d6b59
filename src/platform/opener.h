#pragma once
// Opening a web page or a file with the system's default application, through one
// function that tests can replace.

#include <QString>

#include <functional>

namespace ludrano::platform {

// Opens an address (http/https/file); returns whether the system accepted it.
bool apri_indirizzo(const QString& url);
// Opens a local file with its default application.
bool apri_file(const QString& path);
// Replaces the opener (an empty function restores the system one).
void imposta_opener(std::function<bool(const QString& url)> opener);

} // namespace ludrano::platform
