#include "core/formati_qsl.h"

#include "core/json_file.h"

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
    if (!v.is_number_integer() || v.get<long long>() < 1 || v.get<long long>() > 1000)
        return false;
    *out = static_cast<int>(v.get<long long>());
    return true;
}

} // namespace

FormatiQsl carica_formati_qsl(const QString& path)
{
    FormatiQsl out;
    const auto doc = json::leggi(path);
    if (!doc || !doc->is_object())
        return out;
    for (const auto& [nome, v] : doc->items()) {
        FormatoEtichetta f;
        if (!v.is_array() || v.size() != 9 || !numero(v[0], &f.LW_MM) || !numero(v[1], &f.LH_MM)
            || !intero_positivo(v[2], &f.COLS) || !intero_positivo(v[3], &f.ROWS) || !numero(v[4], &f.ML_MM)
            || !numero(v[5], &f.MT_MM) || !numero(v[6], &f.GH_MM) || !numero(v[7], &f.GV_MM) || !v[8].is_string())
            continue;
        if (f.LW_MM <= 0 || f.LH_MM <= 0) // a sheet of labels without size cannot be laid out
            continue;
        f.psize_key = QString::fromStdString(v[8].get<std::string>());
        out.append({QString::fromStdString(nome), f});
    }
    return out;
}

bool salva_formati_qsl(const QString& path, const FormatiQsl& formati)
{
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
