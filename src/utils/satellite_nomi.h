#pragma once
// Satellite names: the canonical spelling and the typical uplink band.

#include <QString>

#include <optional>

namespace ludrano {

// The canonical name of a satellite as typed ("qo 100" -> "QO-100", "rs44" -> "RS-44"), or
// nothing for a blank or unknown name.
std::optional<QString> _normalizza_nome_satellite(const QString& nome);
// The typical uplink band of a canonical name in any case ("13cm", "2m"), or empty text.
QString _banda_da_satellite(const QString& nome);
// True when the whole text is one of the ways of writing QO-100.
bool is_qo100(const QString& nome);

} // namespace ludrano
