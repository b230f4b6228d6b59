#include "core/formati_qsl.h"

#include "config.h"
#include "core/json_file.h"
#include "core/orologio.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace ludrano {

namespace {

bool numero(const json::Ordered& v, double* out)
{
    if (!v.is_number())
        return false;
    *out = v.get<double>();
    return std::isfinite(*out);
}

bool intero_positivo(const json::Ordered& v, int* out)
{
    if (!v.is_number_integer() || v.get<long long>() < 1 || v.get<long long>() > kMassimoColonneRighe)
        return false;
    *out = static_cast<int>(v.get<long long>());
    return true;
}

// The first and the last edge of `n` pieces of length `l` set `passo` apart from `inizio`
// (the step may be negative with a gap below -l).
std::pair<double, double> estremi(double inizio, double l, double passo, int n)
{
    const double ultimo = inizio + (n - 1) * passo;
    return {std::min(inizio, ultimo), std::max(inizio, ultimo) + l};
}

} // namespace

QSizeF carta_mm(const FormatoEtichetta& f)
{
    if (f.psize_key == u"LETTER")
        return QSizeF(215.9, 279.4);
    return QSizeF(210.0, 297.0);
}

std::optional<QString> difetto_formato(const FormatoEtichetta& f)
{
    for (const double v : {f.LW_MM, f.LH_MM, f.ML_MM, f.MT_MM, f.GH_MM, f.GV_MM})
        if (!std::isfinite(v))
            return T("etq_formato_finito");
    if (f.LW_MM < kLarghezzaMinimaEtichetta || f.LH_MM < kAltezzaMinimaEtichetta)
        return T("etq_formato_misure", {{"n1", QString::number(kLarghezzaMinimaEtichetta)},
                                        {"n2", QString::number(kAltezzaMinimaEtichetta)}});
    if (f.COLS < 1 || f.ROWS < 1 || f.COLS > kMassimoColonneRighe || f.ROWS > kMassimoColonneRighe)
        return T("etq_formato_conteggi", {{"n", kMassimoColonneRighe}});
    // Label edges as the PDF places them: columns from the left margin a gap apart, rows
    // from the top margin with the vertical gap above each of them.
    const QSizeF carta = carta_mm(f);
    const auto [sinistra, destra] = estremi(f.ML_MM, f.LW_MM, f.LW_MM + f.GH_MM, f.COLS);
    const auto [alto, basso] = estremi(f.MT_MM + f.GV_MM, f.LH_MM, f.LH_MM + f.GV_MM, f.ROWS);
    // A hundredth of a millimetre covers the rounding of sums such as 11 x 27 mm.
    constexpr double tolleranza = 0.01;
    if (sinistra < -tolleranza || alto < -tolleranza || destra > carta.width() + tolleranza
        || basso > carta.height() + tolleranza)
        return T("etq_formato_fuori", {{"f", QStringLiteral("%1 × %2").arg(carta.width()).arg(carta.height())},
                                       {"n1", QString::number(sinistra, 'g', 6)},
                                       {"n2", QString::number(destra, 'g', 6)},
                                       {"n3", QString::number(alto, 'g', 6)},
                                       {"tot", QString::number(basso, 'g', 6)}});
    return std::nullopt;
}

FormatiQsl carica_formati_qsl(const QString& path, bool* intero)
{
    FormatiQsl out;
    if (intero)
        *intero = true;
    const auto doc = json::leggi(path);
    if (!doc || !doc->is_object()) {
        if (intero)
            *intero = !QFileInfo::exists(path);
        return out;
    }
    for (const auto& [nome, v] : doc->items()) {
        FormatoEtichetta f;
        const bool letto = v.is_array() && v.size() == 9 && numero(v[0], &f.LW_MM) && numero(v[1], &f.LH_MM)
                           && intero_positivo(v[2], &f.COLS) && intero_positivo(v[3], &f.ROWS)
                           && numero(v[4], &f.ML_MM) && numero(v[5], &f.MT_MM) && numero(v[6], &f.GH_MM)
                           && numero(v[7], &f.GV_MM) && v[8].is_string();
        if (letto)
            f.psize_key = QString::fromStdString(v[8].get<std::string>());
        // A format that cannot be printed (one saved before a check it fails) is kept as it
        // stands: the window offers it and says why it cannot print it.
        if (!letto) {
            if (intero)
                *intero = false;
            continue;
        }
        out.append({QString::fromStdString(nome), f});
    }
    return out;
}

bool salva_formati_qsl(const QString& path, const FormatiQsl& formati, QString* copia)
{
    bool intero = true;
    carica_formati_qsl(path, &intero);
    if (!intero) {
        const QString base =
            path + QStringLiteral(".illeggibile-") + adesso().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        QString nuovo = base;
        for (int n = 2; QFileInfo::exists(nuovo); ++n)
            nuovo = base + QStringLiteral("-%1").arg(n);
        if (!QFile::copy(path, nuovo))
            return false;
        if (copia)
            *copia = nuovo;
    }
    json::Ordered doc = json::Ordered::object();
    for (const auto& [nome, f] : formati)
        doc[nome.toStdString()] = json::Ordered::array({f.LW_MM, f.LH_MM, f.COLS, f.ROWS, f.ML_MM, f.MT_MM, f.GH_MM,
                                                        f.GV_MM, f.psize_key.toStdString()});
    try {
        json::scrivi(path, doc);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace ludrano
