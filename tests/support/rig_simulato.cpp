/*
 * Answers property reads, writes and method calls from maps and sets that a test fills. Writes and
 * calls are checked first and only then change the value map, so later reads show their effect.
 * Each one is logged as done or as refused, never as both.
 */
#include "rig_simulato.h"

#include <limits>

namespace ludrano::test {

namespace {

platform::Lettura assente(const QString& nome)
{
    return {std::nullopt, QStringLiteral("MembroAssente"), QStringLiteral("member not found: ") + nome};
}

QString come_chiamata(const QString& metodo, const QVariantList& argomenti)
{
    QStringList testi;
    for (const QVariant& a : argomenti)
        testi << a.toString();
    return metodo + u'(' + testi.join(u',') + u')';
}

} // namespace

std::shared_ptr<RigSimulato> RigSimulato::standard()
{
    auto rig = std::make_shared<RigSimulato>();
    // Freq equals FreqA and Split holds what SetSimplexMode leaves, so the rig starts as if tuned
    // by a simplex call at 14074000.
    rig->valori = {
        {QStringLiteral("Freq"), 14074000},      {QStringLiteral("FreqA"), 14074000},
        {QStringLiteral("FreqB"), 14074000},     {QStringLiteral("Mode"), 0x08000000},
        {QStringLiteral("ModeB"), 0x02000000},   {QStringLiteral("TxMode"), 0},
        {QStringLiteral("Split"), 0x10000},      {QStringLiteral("RigType"), QStringLiteral("IC-7300")},
        {QStringLiteral("DeviceName"), QString()}, {QStringLiteral("StatusStr"), QStringLiteral("On-line")},
        {QStringLiteral("Status"), 4},           {QStringLiteral("Vfo"), 128},
        {QStringLiteral("Rit"), 0},              {QStringLiteral("Xit"), 0},
    };
    return rig;
}

platform::Lettura RigSimulato::proprieta(const QString& nome)
{
    // Checked before the look-up, so a name listed here gives the COM error even when valori lacks
    // it.
    if (letture_guaste.contains(nome))
        return {std::nullopt, QStringLiteral("ErroreCom"), QStringLiteral("Eccezione: la radio non risponde")};
    if (!valori.contains(nome))
        return assente(nome);
    return {valori.value(nome), {}, {}};
}

bool RigSimulato::intero32(const QVariant& v)
{
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    // A text such as "7000000" converts without error, so its type is checked to refuse it. The
    // range test on the 64-bit value refuses 2147483648, which the callers' toInt() could not
    // hold.
    return ok && v.typeId() != QMetaType::QString && n >= std::numeric_limits<int>::min()
           && n <= std::numeric_limits<int>::max();
}

bool RigSimulato::imposta(const QString& nome, const QVariant& valore)
{
    const QString voce = nome + u'=' + valore.toString();
    if (!valori.contains(nome) || scritture_rifiutate.contains(nome) || !intero32(valore)) {
        rifiutati << voce;
        return false;
    }
    valori[nome] = valore.toInt();
    registro << voce;
    return true;
}

bool RigSimulato::chiama(const QString& metodo, const QVariantList& argomenti)
{
    const QString voce = come_chiamata(metodo, argomenti);
    bool validi = true;
    for (const QVariant& a : argomenti)
        validi = validi && intero32(a);
    if (!metodi.contains(metodo) || metodi_rifiutati.contains(metodo) || !validi) {
        rifiutati << voce;
        return false;
    }
    // What OmniRig does with the rig for the two tuning methods.
    if (metodo == u"SetSimplexMode" && argomenti.size() == 1) {
        valori[QStringLiteral("Freq")] = valori[QStringLiteral("FreqA")] = argomenti[0].toInt();
        valori[QStringLiteral("Split")] = 0x10000;
    } else if (metodo == u"SetSplitMode" && argomenti.size() == 2) {
        // SetSplitMode(7000000,7001000) sets FreqA to 7000000 and FreqB to 7001000, but Freq keeps
        // its earlier value.
        valori[QStringLiteral("FreqA")] = argomenti[0].toInt();
        valori[QStringLiteral("FreqB")] = argomenti[1].toInt();
        valori[QStringLiteral("Split")] = 0x8000;
    }
    // An accepted call with another name or argument count is recorded too, though it changes no
    // value.
    registro << voce;
    return true;
}

platform::Lettura ServerSimulato::proprieta(const QString& nome)
{
    return assente(nome);
}

} // namespace ludrano::test
